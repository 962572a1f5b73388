// Feeds arbitrary bytes through the document engine the way the print job
// does: open, read lines, draw each one on a recording canvas, advance and break
// pages, and ask after every form feed whether only blanks remain. The same
// bytes also go through the ESC/P reader, from the file and from memory.
//
// Build and run (clang with its fuzzer runtime):
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELOTYP_FUZZ=ON -DVELOTYP_BENCH=OFF
//   ninja -C build-fuzz fuzz_document
//   build-fuzz/fuzz/fuzz_document -max_total_time=60 -rss_limit_mb=2048 CORPUS_DIR
//
// The first byte of an input chooses the options (mode, code page, CONDENS
// pitch, line size, a PICA face of size 0, margins); the rest is the print file.
// Besides the sanitizers' findings it traps when RestIsBlank changes what is
// read afterwards, when RenderLine leaves part of a line behind, when the
// ESC/P or PCL reader draws differently from a file than from memory (their
// 1024-byte blocks must not matter), or when it returns more lines than there
// are bytes. The printout check judges the same bytes: it traps when a refusal
// gives no reason, a pass gives one, or the bytes past what it judges change
// its word.

#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "engine/readers/pcl.h"
#include "service/printoutcheck.h"

#include "recordingcanvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    int stretch;
    int codePage;
    int condens17;
    int lineSize;
    bool picaWithoutSize;
    int offset;
    int pins; // ESC/P: 0 decided from the file, 9 or 24
};

Options OptionsFrom(uint8_t b)
{
    static const int codePages[] = {895, 852, 0, 1250};
    static const int pins[] = {0, 9, 24};
    return Options{
        b & 1,
        codePages[(b >> 1) & 3],
        (b >> 3) & 1,
        75 + ((b >> 4) & 7) % 6,
        ((b >> 4) & 7) == 7,
        (b >> 7) * 25,
        pins[((b >> 4) & 7) % 3],
    };
}

// The print file as a file of its own: an anonymous memory file, reopened
// read-only through /proc so that no writer is left to make it "in use".
class MemoryFile {
public:
    MemoryFile(const uint8_t *data, std::size_t size)
    {
        const int writer = memfd_create("print-file", MFD_CLOEXEC);
        if (writer < 0)
            __builtin_trap();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = write(writer, data + done, size - done);
            if (n <= 0)
                __builtin_trap();
            done += std::size_t(n);
        }
        reader_ = open(("/proc/self/fd/" + std::to_string(writer)).c_str(), O_RDONLY | O_CLOEXEC);
        close(writer);
        if (reader_ < 0)
            __builtin_trap();
        path_ = "/proc/self/fd/" + std::to_string(reader_);
    }
    ~MemoryFile() { close(reader_); }
    const std::string &Path() const { return path_; }

private:
    int reader_ = -1;
    std::string path_;
};

struct Piece {
    std::string line;
    int result;
    bool operator==(const Piece &) const = default;
};

void Prepare(TxtDoc &doc, const Options &o, const std::string &path)
{
    static const int sizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};
    for (int i = 0; i < kSlotCount; ++i) {
        doc.slots[i].face = i == Slot::BIG ? "Tall" : "Courier New";
        doc.slots[i].size = sizes[i];
    }
    if (o.picaWithoutSize)
        doc.slots[Slot::PICA].size = 0;
    doc.stretch = o.stretch;
    doc.codePage = CodePage(o.codePage);
    doc.condens17 = o.condens17;
    doc.lineSize = o.lineSize;
    doc.offsetX = o.offset;
    doc.offsetY = o.offset;
    doc.escpPins = o.pins;
    doc.fileName = path;
}

// Prints the document as the print job does and returns the pieces read.
std::vector<Piece> Print(const Options &o, const std::string &path)
{
    RecordingCanvas canvas(600, 600);
    TxtDoc doc;
    Prepare(doc, o, path);
    if (!doc.OpenDoc())
        __builtin_trap();
    doc.BeginDraw(&canvas);
    doc.pageHeight = 1200; // a dozen lines a sheet, so pages break often

    std::vector<Piece> pieces;
    bool newPage = true;
    for (;;) {
        const int8_t result = doc.ReadLine();
        pieces.push_back({doc.line, result});
        if (result == kNothingLeft)
            break;
        if (newPage) {
            newPage = false;
            doc.NextLine(1);
        }
        doc.RenderLine();
        if (!doc.line.empty())
            __builtin_trap();
        canvas.ops.clear();
        if (result == kLineFeed) {
            if (!doc.NextLine(0))
                newPage = true;
        } else if (result == kFormFeed) {
            newPage = true;
            if (doc.RestIsBlank())
                break;
        }
    }
    return pieces;
}

// Reads the document without drawing, asking RestIsBlank before every line
// when probe is set.
std::vector<Piece> Read(const Options &o, const std::string &path, bool probe)
{
    TxtDoc doc;
    Prepare(doc, o, path);
    if (!doc.OpenDoc())
        __builtin_trap();
    std::vector<Piece> pieces;
    for (;;) {
        if (probe)
            doc.RestIsBlank();
        const int8_t result = doc.ReadLine();
        pieces.push_back({doc.line, result});
        if (result == kNothingLeft || doc.errorCode != 0)
            break;
    }
    return pieces;
}

struct Drawn {
    int kind;
    QRect rect;
    int x;
    int y;
    std::string text;
    std::vector<uint8_t> dots;
    bool operator==(const Drawn &) const = default;
};

// Prints the bytes as ESC/P, from the file at path or from memory.
std::vector<Drawn> PrintEscp(const Options &o, const std::string &path, const uint8_t *data,
                             std::size_t size, bool fromFile)
{
    RecordingCanvas canvas(600, 600);
    TxtDoc doc;
    Prepare(doc, o, path);
    if (!doc.OpenDoc())
        __builtin_trap();
    doc.BeginDraw(&canvas);
    doc.pageHeight = 1200;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    EscpReader reader = fromFile ? EscpReader(doc) : EscpReader(doc, bytes);
    std::vector<Drawn> drawn;
    int sheets = 0;
    reader.startSheet = [&] { ++sheets; };
    std::size_t lines = 0;
    while (reader.Next())
        // Every line ends at a byte of its own.
        if (++lines > size)
            __builtin_trap();
    for (const DrawOp &op : canvas.ops)
        drawn.push_back({int(op.kind), op.rect, op.x, op.y, op.text, op.dots.bits});
    drawn.push_back({-1, {}, sheets, 0, {}, {}});
    return drawn;
}

// Prints the bytes as PCL, from the file at path or from memory.
std::vector<Drawn> PrintPcl(const Options &o, const std::string &path, const uint8_t *data,
                            std::size_t size, bool fromFile)
{
    RecordingCanvas canvas(600, 600);
    TxtDoc doc;
    Prepare(doc, o, path);
    if (!doc.OpenDoc())
        __builtin_trap();
    doc.BeginDraw(&canvas);
    doc.pageHeight = 1200;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    PclReader reader = fromFile ? PclReader(doc) : PclReader(doc, bytes);
    int sheets = 0;
    reader.startSheet = [&] { ++sheets; };
    std::size_t calls = 0;
    while (reader.Next())
        if (++calls > size)
            __builtin_trap();
    std::vector<Drawn> drawn;
    for (const DrawOp &op : canvas.ops)
        drawn.push_back({int(op.kind), op.rect, op.x, op.y, op.text, op.dots.bits});
    drawn.push_back({-1, {}, sheets, 0, {}, {}});
    return drawn;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Options options = OptionsFrom(data[0]);
    const MemoryFile file(data + 1, size - 1);

    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const PrintoutVerdict verdict = JudgePrintout(bytes);
    if (verdict.printout != verdict.why.isEmpty())
        __builtin_trap();
    if (JudgePrintout(bytes.substr(0, kJudgedBytes)).printout != verdict.printout)
        __builtin_trap();

    const std::vector<Piece> printed = Print(options, file.Path());
    const std::vector<Piece> plain = Read(options, file.Path(), false);
    if (Read(options, file.Path(), true) != plain)
        __builtin_trap();
    // What was printed is what a plain read gives, up to where printing stopped.
    if (printed.size() > plain.size())
        __builtin_trap();
    for (std::size_t i = 0; i < printed.size(); ++i)
        if (!(printed[i] == plain[i]))
            __builtin_trap();

    if (PrintEscp(options, file.Path(), data + 1, size - 1, true)
        != PrintEscp(options, file.Path(), data + 1, size - 1, false))
        __builtin_trap();
    if (PrintPcl(options, file.Path(), data + 1, size - 1, true)
        != PrintPcl(options, file.Path(), data + 1, size - 1, false))
        __builtin_trap();
    // The binary-file check walks ESC/P commands in what may be any bytes:
    // it stays inside them and never finds more NULs than there are.
    const std::string_view head(reinterpret_cast<const char *>(data), size);
    if (EscpTextNuls(head) > std::size_t(std::count(head.begin(), head.end(), '\0')))
        __builtin_trap();
    // The pin decision walks the same commands: it stays inside the bytes
    // and always answers.
    const int decided = EscpPinsOf(head);
    if (decided != 9 && decided != 24)
        __builtin_trap();

    return 0;
}
