#include "service/printoutcheck.h"

#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "engine/readers/pcl.h"
#include "platform/files.h"
#include "platform/filestatus.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::string_view_literals;

// A judge says what the first bytes are, or leaves it to the next judge. The
// last judge, the text judge, always decides.
enum class Judgement { Printout, NotPrintout, NoOpinion };
using Judge = Judgement (*)(std::string_view head, QString *why);

struct Signature {
    std::size_t at;
    std::string_view bytes;
    const char16_t *what;
};

constexpr char16_t kProgram[] = u"spustiteľný program";
constexpr char16_t kArchive[] = u"archív";
constexpr char16_t kCompressed[] = u"komprimované údaje";

// Executables, archives and compressed data: none of them starts like text a
// program prints.
constexpr Signature kSignatures[] = {
    {0,
     "\x7f"
     "ELF"sv,
     kProgram},
    {0, "PK\x03\x04"sv, kArchive},
    {0, "\x1f\x8b"sv, kCompressed},
    {0, "BZh"sv, kCompressed},
    {0,
     "\xfd"
     "7zXZ\0"sv,
     kCompressed},
    {0, "\x28\xb5\x2f\xfd"sv, kCompressed},
    {0, "7z\xbc\xaf\x27\x1c"sv, kArchive},
    {0, "Rar!\x1a\x07"sv, kArchive},
    {0, "!<arch>\n"sv, kArchive},
    {257, "ustar"sv, kArchive},
};

Judgement BySignature(std::string_view head, QString *why)
{
    for (const Signature &s : kSignatures)
        if (head.size() >= s.at + s.bytes.size() && head.substr(s.at, s.bytes.size()) == s.bytes) {
            *why = QString::fromUtf16(s.what);
            return Judgement::NotPrintout;
        }
    // "MZ" alone opens many a payroll printout ("MZDY"); a DOS or Windows
    // executable's header holds NUL bytes right after it.
    const std::string_view header = head.substr(0, 64);
    if (header.size() >= 2 && header.starts_with("MZ"sv)
        && header.find('\0') != std::string_view::npos) {
        *why = QString::fromUtf16(kProgram);
        return Judgement::NotPrintout;
    }
    return Judgement::NoOpinion;
}

// Control bytes a printout may hold: the line ends, the program's own codes
// and the controls DOS programs send to printers (bell, backspace for
// overstrike, vertical tab, condensed and wide on and off, cancel, escape).
bool PrinterControl(uint8_t c)
{
    switch (c) {
    case 7:  // BEL
    case 8:  // BS
    case 10: // LF
    case 11: // VT
    case 12: // FF
    case 17: // DC1
    case 18: // DC2
    case 20: // DC4
    case 24: // CAN
    case 26: // SUB
    case 27: // ESC
        return true;
    default:
        return IsControl(c);
    }
}

// What the text bytes of a head hold.
struct TextShares {
    std::size_t text = 0;  // bytes taken as text
    std::size_t noise = 0; // of them, controls no printout holds (NUL among them)
    std::size_t high = 0;  // of them, bytes above 127
    void Count(uint8_t c)
    {
        ++text;
        if ((c < 32 && !PrinterControl(c)) || c == 127)
            ++noise;
        else if (c >= 128)
            ++high;
    }
};

// Text with more than one byte in 50 that no printout holds is binary data:
// random bytes have one in 28, a file with 5% NUL bytes one in 20. Where half
// the text lies above 127 (random bytes, not even a page of box drawing),
// one byte in 256 is enough.
Judgement JudgeShares(const TextShares &s, QString *why)
{
    const bool noisy = s.noise * 50 > s.text;
    const bool mostlyHigh = s.high * 100 > s.text * 35 && s.noise * 256 > s.text;
    if (!noisy && !mostlyHigh)
        return Judgement::Printout;
    *why = u"binárne údaje (%1 z %2 bajtov nie je text ani riadiaci kód tlačiarne)"_s.arg(
        QString::number(s.noise), QString::number(s.text));
    return Judgement::NotPrintout;
}

// A printer stream with ESC/P commands: its parameters and bit-image data may
// hold any byte (white dots are NUL bytes), only its text is judged. A real
// stream with hardly any text begins with a command (ESC @) or, in a
// driver's remote mode, with NUL bytes; a head whose text is swallowed by
// an image command out of the blue is noise that happens to hold ESC K.
Judgement AsEscp(std::string_view head, QString *why)
{
    if (!LooksLikeEscp(head))
        return Judgement::NoOpinion;
    TextShares shares;
    EscpForEachTextByte(head, [&shares](uint8_t c) { shares.Count(c); });
    constexpr std::size_t kFewTextBytes = 64;
    const bool swallowed = shares.text < kFewTextBytes && shares.text * 4 < head.size();
    if (swallowed && head.front() != '\x1b' && head.front() != '\0') {
        *why = u"binárne údaje"_s;
        return Judgement::NotPrintout;
    }
    return JudgeShares(shares, why);
}

// A PCL file (behind its PJL header) holds raster rows and font headers whose
// bytes are anything; the PCL reader says whether its commands hold together.
Judgement AsPcl(std::string_view head, QString *)
{
    return AcceptsAsPcl(head) ? Judgement::Printout : Judgement::NoOpinion;
}

Judgement AsText(std::string_view head, QString *why)
{
    TextShares shares;
    for (char c : head)
        shares.Count(static_cast<uint8_t>(c));
    return JudgeShares(shares, why);
}

// In order; a reader of another printer language adds its judge before the
// text judge.
constexpr Judge kJudges[] = {BySignature, AsPcl, AsEscp, AsText};

} // namespace

PrintoutVerdict JudgePrintout(std::string_view head)
{
    head = head.substr(0, kJudgedBytes);
    PrintoutVerdict verdict;
    if (head.empty())
        return verdict;
    for (const Judge judge : kJudges) {
        const Judgement said = judge(head, &verdict.why);
        if (said == Judgement::NoOpinion)
            continue;
        verdict.printout = said == Judgement::Printout;
        if (verdict.printout)
            verdict.why.clear();
        return verdict;
    }
    return verdict;
}

PrintoutVerdict JudgePrintoutFile(const std::string &path)
{
    char data[kJudgedBytes];
    const long size = ReadFirstBytes(path, data, sizeof data);
    if (size < 0)
        return {};
    return JudgePrintout(std::string_view(data, std::size_t(size)));
}

bool LooksLikeText(const char *data, std::size_t size)
{
    return JudgePrintout(std::string_view(data, size)).printout;
}

bool FileLooksLikeText(const std::string &path) { return JudgePrintoutFile(path).printout; }

bool LinkMayBeFollowed(const std::string &path)
{
    FileStatus link;
    if (LinkStatusOf(path, &link) != 0 || link.kind != FileKind::Link)
        return true;
    FileStatus target;
    if (StatusOf(path, &target) != 0)
        return true;
    return link.owner == target.owner;
}

void OwnFiles::Add(const std::string &path)
{
    FileStatus st;
    if (!path.empty() && StatusOf(path, &st) == 0)
        files_.push_back({st.identity.device, st.identity.inode});
}

void OwnFiles::AddFolder(const std::string &folder)
{
    FileStatus st;
    if (!folder.empty() && StatusOf(folder, &st) == 0)
        folders_.push_back({st.identity.device, st.identity.inode});
}

bool OwnFiles::Contains(const std::vector<Id> &ids, const std::string &path)
{
    if (ids.empty())
        return false;
    FileStatus st;
    if (StatusOf(path.empty() ? std::string(".") : path, &st) != 0)
        return false;
    return std::any_of(ids.begin(), ids.end(), [&](const Id &id) {
        return id.device == st.identity.device && id.inode == st.identity.inode;
    });
}

bool OwnFiles::IsOwnFile(const std::string &path) const { return Contains(files_, path); }

bool OwnFiles::IsOwnFolder(const std::string &folder) const { return Contains(folders_, folder); }
