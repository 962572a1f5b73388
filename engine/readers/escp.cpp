// The ESC/P reader: a 24-pin printer's state (pitch, size, emphasis, spacing,
// margins, tabs, page length) driven by the byte stream, drawing each line on
// the document's canvas when the line is done.

#include "engine/readers/escp.h"

#include "codepages/doctables.h"
#include "engine/pixels.h"

#include <QRect>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEsc = 27;
constexpr int32_t kInch = 720;           // position units per inch
constexpr int32_t kDefaultSpacing = 120; // 1/6 inch
constexpr int32_t kDefaultFormLines = 66;
constexpr int32_t kDefaultColumns = 80; // a narrow carriage at 10 cpi
// Commands with parameters take at most this many of them (ESC & aside).
constexpr std::size_t kMaxTabs = 32;
constexpr std::size_t kMaxVerticalTabs = 16;
// Blank sheets in a row, at most: a damaged file that feeds over thousands of
// tiny forms must not empty the paper tray.
constexpr int kMaxBlankSheets = 100;
// Pieces one line may hold. A line of 136 columns changing style at every
// letter and overprinted a few times stays far below; a file that returns to
// the left margin without end would otherwise keep the line growing in memory.
constexpr std::size_t kMaxLineItems = 4096;
// The longest form ESC C 0 allows: 22 inches.
constexpr int32_t kMaxFormLength = 22 * kInch;

// The commands the reader knows after ESC; detection looks for these.
bool KnownCommand(uint8_t c)
{
    static constexpr char kCommands[] = "@PMgWw!pEFGH45-ST0123A+JCNOlQ$\\DBtR67*KLYZ(x k U?.^";
    return c == 14 || c == 15 || (c != 0 && std::memchr(kCommands, c, sizeof kCommands - 1));
}

// Parameter bytes of commands that are read but have no effect here. The
// value is the count after the command letter.
int SkippedLength(uint8_t c)
{
    switch (c) {
    case 'p': // proportional: drawn at a fixed pitch
    case 'x': // draft or letter quality
    case 'k': // typeface
    case ' ': // space between characters
    case 'U': // one-direction printing
    case 'r': // colour
    case 'a': // justification
    case 'q': // outline and shadow
    case 'I': // printable control codes
    case 'i': // immediate print
    case 's': // half speed
    case 'j': // reverse feed
    case '/': // vertical tab channel
    case '%': // user-defined characters on or off
    case 'm': // upper control codes on 9-pin printers
    case 25:  // sheet feeder
        return 1;
    case 'c': // horizontal motion index
    case 'e': // fixed tab increment
    case 'f': // horizontal or vertical skip
        return 2;
    case 'X': // scalable font pitch and size
    case ':': // copy the ROM characters
        return 3;
    case '8':
    case '9':
    case '<':
    case '#':
    case '=':
    case '>':
        return 0;
    default:
        return -1;
    }
}

// The twelve places a national character set changes, and what they show
// there in code page 852; a letter the code page lacks becomes its base letter.
constexpr char kNationalPlaces[] = "#$@[\\]^`{|}~";
constexpr int kCountries = 8;
const uint8_t kNational[kCountries][12] = {
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},         // USA
    {'#', '$', 'a', 0xF8, 0x87, 0xF5, '^', '`', 0x82, 'u', 'e', 0xF9},     // France
    {'#', '$', 0xF5, 0x8E, 0x99, 0x9A, '^', '`', 0x84, 0x94, 0x81, 0xE1},  // Germany
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},         // UK (no pound)
    {'#', '$', '@', 'A', 'O', 'A', '^', '`', 'a', 'o', 'a', '~'},          // Denmark
    {'#', 0xCF, 0x90, 0x8E, 0x99, 'A', 0x9A, 0x82, 0x84, 0x94, 'a', 0x81}, // Sweden
    {'#', '$', '@', 0xF8, '\\', 0x82, '^', 'u', 'a', 'o', 'e', 'i'},       // Italy
    {'P', '$', '@', '!', 'N', '?', '^', '`', 0xF9, 'n', '}', '~'},         // Spain
};

// Horizontal step of one column and dot rows of a bit-image mode, or 0 for
// a mode a 24-pin printer does not have (its data is skipped).
struct GraphicsMode {
    int32_t step;    // 1/720 inch per column
    int rows;        // dots per column
    int32_t rowStep; // 1/720 inch per dot down
};

GraphicsMode ModeOf(int m)
{
    switch (m) {
    case 0:
        return {12, 8, 12};
    case 1:
        return {6, 8, 12};
    case 2:
        return {6, 8, 12};
    case 3:
        return {3, 8, 12};
    case 4:
        return {9, 8, 12};
    case 6:
        return {8, 8, 12};
    case 32:
        return {12, 24, 4};
    case 33:
        return {6, 24, 4};
    case 38:
        return {8, 24, 4};
    case 39:
        return {4, 24, 4};
    case 40:
        return {2, 24, 4};
    default:
        return {0, m >= 64 ? 48 : m >= 32 ? 24 : 8, 0};
    }
}

int32_t Scaled(int32_t units, int32_t dpi)
{
    return ClampToPixels(static_cast<long double>(units) * dpi / kInch);
}

// A sum of pixel positions, clamped to the 32-bit range.
int32_t Pixels(int64_t v) { return ClampToPixels(static_cast<long double>(v)); }

// Raster graphics (ESC .) as the file may send them: plain, or run-length
// coded with a count byte before each run (0..127: that many plus one bytes
// follow as they are; 128..255: the next byte repeats 257 minus the count
// times). next() gives the next byte or -1 at the end. Unpacks up to size
// bytes into out (only counts them without out) and returns how many.
template <class NextByte>
std::size_t UnpackRaster(int compression, NextByte next, uint8_t *out, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const int count = next();
        if (count < 0)
            break;
        const auto put = [out, &got](int b) {
            if (out)
                out[got] = uint8_t(b);
            ++got;
        };
        if (compression == 0) {
            put(count);
            continue;
        }
        if (count < 128) {
            for (int i = 0; i <= count; ++i) {
                const int b = next();
                if (b < 0)
                    return got;
                // A run that would overfill the band is read to its end, so
                // the next command starts where the file has it.
                if (got < size)
                    put(b);
            }
        } else {
            const int b = next();
            if (b < 0)
                break;
            for (int i = 0; i < 257 - count && got < size; ++i)
                put(b);
        }
    }
    return got;
}

// A density in 1/3600 inch as ESC . and ESC ( U give it, in 1/720 inch; 0
// for one the position units cannot hold exactly.
int32_t From3600(int n) { return n > 0 && n % 5 == 0 ? n / 5 : 0; }

} // namespace

bool LooksLikeEscp(std::string_view head)
{
    for (std::size_t i = 0; i + 1 < head.size(); ++i)
        if (head[i] == kEsc && KnownCommand(static_cast<uint8_t>(head[i + 1])))
            return true;
    return false;
}

namespace {

// Bytes an ESC/P command takes after ESC, its letter included, as far as head
// tells; what lies past head's end counts too. modes: what ESC K, L, Y and Z
// draw, changed by ESC ? as the reader changes them.
std::size_t CommandLength(std::string_view head, std::size_t at, int *modes)
{
    const auto byte = [head](std::size_t i) {
        return i < head.size() ? static_cast<uint8_t>(head[i]) : -1;
    };
    const auto word = [&byte](std::size_t i) {
        return std::max(byte(i), 0) + 256 * std::max(byte(i + 1), 0);
    };
    const auto untilNul = [&byte, at](std::size_t first, std::size_t most) {
        std::size_t n = first;
        while (n < first + most && byte(at + n) > 0)
            ++n;
        return n + 1;
    };
    const auto bitImage = [&word, at](int mode, std::size_t before) {
        const GraphicsMode m = ModeOf(mode);
        if (m.step == 0)
            return before;
        return before + 2 + std::size_t(word(at + before)) * std::size_t(m.rows / 8);
    };
    static constexpr char kLetters[] = "KLYZ";
    const int c = byte(at);
    switch (c) {
    case '*':
        return bitImage(byte(at + 1), 2);
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return bitImage(modes[std::strchr(kLetters, c) - kLetters], 1);
    case '?': {
        const char *letter = byte(at + 1) > 0 ? std::strchr(kLetters, byte(at + 1)) : nullptr;
        if (letter && byte(at + 2) >= 0)
            modes[letter - kLetters] = byte(at + 2);
        return 3;
    }
    case '^':
        return byte(at + 1) == 0 || byte(at + 1) == 1 ? 4 + 2 * std::size_t(word(at + 2)) : 2;
    case '.': {
        const int compression = byte(at + 1);
        const std::size_t size =
            std::size_t(std::max(byte(at + 4), 0)) * std::size_t((word(at + 5) + 7) / 8);
        std::size_t i = at + 7;
        if (compression == 1) {
            UnpackRaster(
                1, [&] { return byte(i++); }, nullptr, size);
            return i - at;
        }
        return compression == 0 ? 7 + size : 7;
    }
    case '(':
        return 4 + std::size_t(word(at + 2));
    case 'D':
        return untilNul(1, kMaxTabs);
    case 'B':
        return untilNul(1, kMaxVerticalTabs);
    case 'b':
        return untilNul(2, kMaxVerticalTabs);
    case 'C':
        return byte(at + 1) == 0 ? 3 : 2;
    case 'W':
    case 'w':
    case '!':
    case '-':
    case 'S':
    case '3':
    case 'A':
    case '+':
    case 'J':
    case 'N':
    case 'l':
    case 'Q':
    case 't':
    case 'R':
        return 2;
    case '$':
    case '\\':
        return 3;
    default:
        return 1 + std::size_t(std::max(SkippedLength(uint8_t(std::max(c, 0))), 0));
    }
}

} // namespace

std::size_t EscpTextNuls(std::string_view head)
{
    int modes[4] = {0, 1, 2, 3};
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < head.size();) {
        const char c = head[i++];
        if (c == 0)
            ++nuls;
        else if (c == kEsc && i < head.size())
            i += CommandLength(head, i, modes);
    }
    return nuls;
}

bool ReadsAsEscp(TxtDoc &doc)
{
    if (doc.escp == kEscpNever)
        return false;
    if (doc.escp == kEscpAlways)
        return true;
    std::string head(kEscpDetectBytes, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        int error = 0;
        const long n =
            PeekFileBytes(doc.fileHandle, off_t(got), head.data() + got, head.size() - got, &error);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    head.resize(got);
    return LooksLikeEscp(head);
}

int EscpStyleSlot(int cpi, bool doubleWidth, bool doubleHeight, bool graphicMode)
{
    using namespace Slot;
    if (doubleHeight)
        return graphicMode || doubleWidth ? BIG : HIGH;
    if (graphicMode)
        return PICA;
    if (doubleWidth)
        return WIDE;
    switch (cpi) {
    case 12:
        return ELITE;
    case 15:
    case 17:
        return CONDENS;
    case 20:
        return NARROW;
    default:
        return PICA;
    }
}

EscpReader::EscpReader(TxtDoc &doc) : doc_(doc), fromFile_(true) { Reset(); }

EscpReader::EscpReader(TxtDoc &doc, std::string_view bytes)
    : doc_(doc), fromFile_(false), buffer_(bytes)
{
    Reset();
}

void EscpReader::Reset()
{
    style_ = Style();
    style_ = Style();
    lineSpacing_ = kDefaultSpacing;
    formLength_ = kDefaultFormLines * kDefaultSpacing;
    bottomMargin_ = 0;
    leftMargin_ = 0;
    rightMargin_ = kDefaultColumns * (kInch / 10);
    defaultTabs_ = true;
    tabs_.clear();
    verticalTabs_.clear();
    table_ = 1;
    upperControls_ = true;
    country_ = 0;
    for (int i = 0; i < 4; ++i)
        graphicsModes_[i] = i;
    unitH_ = Unit();
    unitV_ = Unit();
}

int32_t EscpReader::CurrentY() const { return PxY(y_); }

// Input

void EscpReader::Fill()
{
    if (end_)
        return;
    if (!fromFile_) {
        end_ = true;
        return;
    }
    // What was read is dropped before the buffer grows, so a long file is
    // never held whole; a long bit image is, up to its length.
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    const std::size_t n = buffer_.size();
    buffer_.resize(n + kBlockSize);
    int error = 0;
    const long got = ReadFileBytes(doc_.fileHandle, buffer_.data() + n, kBlockSize, &error);
    if (got <= 0) {
        buffer_.resize(n);
        end_ = true;
        if (got < 0)
            doc_.errorCode = error;
        return;
    }
    buffer_.resize(n + std::size_t(got));
    doc_.readSum.Add(buffer_.data() + n, std::size_t(got));
}

bool EscpReader::Need(std::size_t n)
{
    while (buffer_.size() - pos_ < n && !end_)
        Fill();
    return buffer_.size() - pos_ >= n;
}

int EscpReader::Byte()
{
    if (!Need(1))
        return -1;
    return static_cast<uint8_t>(buffer_[pos_++]);
}

bool EscpReader::Next()
{
    lineDone_ = false;
    while (!lineDone_) {
        const int c = Byte();
        if (c < 0) {
            EndLine();
            return false;
        }
        if (c == kEsc)
            Escape(Byte());
        else if (c < 32 || c == 127)
            Control(c);
        else
            Character(uint8_t(c));
    }
    return true;
}

// Pitch and position

int EscpReader::CpiClass() const
{
    if (style_.pitch == 15)
        return 15;
    if (style_.condensed)
        return style_.pitch == 12 ? 20 : 17;
    return style_.pitch;
}

int32_t EscpReader::BaseCell() const { return kInch / style_.pitch; }

int32_t EscpReader::Cell() const
{
    // 17.14 and 20 cpi: 42 and 36 of 720.
    int32_t cell;
    switch (CpiClass()) {
    case 17:
        cell = 42;
        break;
    case 20:
        cell = 36;
        break;
    default:
        cell = BaseCell();
        break;
    }
    return style_.doubleWidth || style_.doubleWidthLine ? 2 * cell : cell;
}

int32_t EscpReader::PxX(int32_t units) const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectX;
    return Scaled(units, dpi > 0 ? dpi : doc_.canvas->PixelsPerInch());
}

int32_t EscpReader::PxY(int32_t units) const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectY;
    return Scaled(units, dpi > 0 ? dpi : doc_.canvas->PixelsPerInch());
}

void EscpReader::CarriageReturn() { x_ = leftMargin_; }

void EscpReader::Feed(int32_t units, bool carriageReturn)
{
    EndLine();
    if (carriageReturn)
        CarriageReturn();
    y_ += std::max<int32_t>(units, 0);
    if (bottomMargin_ > 0 && y_ >= formLength_ - bottomMargin_) {
        FormFeed();
        return;
    }
    if (y_ >= formLength_) {
        // On continuous paper the line lands on the next form as far down;
        // forms passed over whole come out blank.
        int32_t forms = y_ / formLength_;
        if (sheetStarted_) {
            sheetStarted_ = false;
            --forms;
        }
        blankSheets_ = std::min(blankSheets_ + forms, kMaxBlankSheets);
        y_ %= formLength_;
    }
}

void EscpReader::FormFeed()
{
    EndLine();
    CarriageReturn();
    if (sheetStarted_)
        sheetStarted_ = false;
    else
        blankSheets_ = std::min(blankSheets_ + 1, kMaxBlankSheets);
    y_ = 0;
    lineDone_ = true;
}

// Control characters

void EscpReader::Control(int c)
{
    switch (c) {
    case 8: // BS
        x_ = std::max(leftMargin_, x_ - Cell());
        break;
    case 9: { // HT
        const int32_t at = x_ - leftMargin_;
        int32_t stop = -1;
        if (defaultTabs_) {
            const int32_t every = 8 * Cell();
            stop = (at / every + 1) * every;
        } else {
            for (int32_t t : tabs_)
                if (t > at) {
                    stop = t;
                    break;
                }
        }
        if (stop >= 0 && leftMargin_ + stop < rightMargin_)
            x_ = leftMargin_ + stop;
        break;
    }
    case 10: // LF
        style_.doubleWidthLine = false;
        Feed(lineSpacing_, true);
        lineDone_ = true;
        break;
    case 11: { // VT
        style_.doubleWidthLine = false;
        if (verticalTabs_.empty()) {
            Feed(lineSpacing_, true);
            lineDone_ = true;
            break;
        }
        const auto below = std::upper_bound(verticalTabs_.begin(), verticalTabs_.end(), y_);
        if (below == verticalTabs_.end() || *below >= formLength_) {
            FormFeed();
        } else {
            Feed(*below - y_, true);
            lineDone_ = true;
        }
        break;
    }
    case 12: // FF
        style_.doubleWidthLine = false;
        FormFeed();
        break;
    case 13: // CR
        CarriageReturn();
        break;
    case 14: // SO
        style_.doubleWidthLine = true;
        break;
    case 15: // SI
        style_.condensed = true;
        break;
    case 18: // DC2
        style_.condensed = false;
        break;
    case 20: // DC4
        style_.doubleWidthLine = false;
        break;
    case 24: // CAN: the text of the current line is dropped
        std::erase_if(items_, [](const Item &item) { return !item.dots; });
        CarriageReturn();
        break;
    case 127: // DEL: the last character of the line is taken back
        if (!items_.empty() && !items_.back().dots && !items_.back().text.empty()) {
            Item &last = items_.back();
            last.text.pop_back();
            last.width -= last.cell;
            x_ = std::max(leftMargin_, x_ - last.cell);
            if (last.text.empty())
                items_.pop_back();
        }
        break;
    default: // NUL, BEL, DC1, DC3 and the rest print nothing
        break;
    }
}

// Escape sequences

void EscpReader::Escape(int c)
{
    if (c < 0)
        return;
    // A parameter missing at the end of the file drops the command.
    auto param = [this](int *value) {
        *value = Byte();
        return *value >= 0;
    };
    auto onOff = [](int n) { return n == 1 || n == '1'; };
    int n = 0;
    switch (c) {
    case '@':
        EndLine();
        Reset();
        break;
    case 'P':
        style_.pitch = 10;
        break;
    case 'M':
        style_.pitch = 12;
        break;
    case 'g':
        style_.pitch = 15;
        break;
    case 15:
        style_.condensed = true;
        break;
    case 14:
        style_.doubleWidthLine = true;
        break;
    case 'W':
        if (param(&n))
            style_.doubleWidth = onOff(n);
        break;
    case 'w':
        if (param(&n))
            style_.doubleHeight = onOff(n);
        break;
    case '!':
        if (param(&n)) {
            style_.pitch = (n & 1) ? 12 : 10;
            style_.condensed = n & 4;
            style_.bold = n & 8;
            style_.doubleStrike = n & 16;
            style_.doubleWidth = n & 32;
            style_.italic = n & 64;
            style_.underline = n & 128;
        }
        break;
    case 'E':
        style_.bold = true;
        break;
    case 'F':
        style_.bold = false;
        break;
    case 'G':
        style_.doubleStrike = true;
        break;
    case 'H':
        style_.doubleStrike = false;
        break;
    case '4':
        style_.italic = true;
        break;
    case '5':
        style_.italic = false;
        break;
    case '-':
        if (param(&n))
            style_.underline = onOff(n);
        break;
    case 'S':
        if (param(&n))
            style_.script = (n == 0 || n == '0') ? 1 : (onOff(n) ? 2 : style_.script);
        break;
    case 'T':
        style_.script = 0;
        break;
    case '0':
        lineSpacing_ = 90;
        break;
    case '1':
        lineSpacing_ = 70;
        break;
    case '2':
        lineSpacing_ = kDefaultSpacing;
        break;
    case '3':
        if (param(&n))
            lineSpacing_ = 4 * n;
        break;
    case 'A':
        if (param(&n))
            lineSpacing_ = 12 * n;
        break;
    case '+':
        if (param(&n))
            lineSpacing_ = 2 * n;
        break;
    case 'J':
        if (param(&n) && n > 0) {
            Feed(4 * n, false);
            lineDone_ = true;
        }
        break;
    case 'C':
        if (param(&n)) {
            if (n == 0) {
                if (param(&n) && n >= 1 && n * kInch <= kMaxFormLength) {
                    formLength_ = n * kInch;
                    bottomMargin_ = 0;
                }
            } else if (lineSpacing_ > 0) {
                formLength_ = n * lineSpacing_;
                bottomMargin_ = 0;
            }
        }
        break;
    case 'N':
        if (param(&n) && n > 0 && lineSpacing_ > 0 && n * lineSpacing_ < formLength_)
            bottomMargin_ = n * lineSpacing_;
        break;
    case 'O':
        bottomMargin_ = 0;
        break;
    case 'l':
        if (param(&n) && n * BaseCell() < rightMargin_) {
            leftMargin_ = n * BaseCell();
            x_ = std::max(x_, leftMargin_);
        }
        break;
    case 'Q':
        if (param(&n) && n * BaseCell() > leftMargin_)
            rightMargin_ = n * BaseCell();
        break;
    case '$': {
        int high = 0;
        if (param(&n) && param(&high)) {
            const int32_t to = leftMargin_ + Horizontal(n + 256 * high, 12);
            if (to < rightMargin_)
                x_ = to;
        }
        break;
    }
    case '\\': {
        int high = 0;
        if (param(&n) && param(&high)) {
            const int32_t by = int16_t(uint16_t(n + 256 * high)); // signed
            const int32_t to = x_ + Horizontal(by, 4);
            if (to >= leftMargin_ && to < rightMargin_)
                x_ = to;
        }
        break;
    }
    case 'D': {
        std::vector<int32_t> stops;
        const int32_t cell = Cell();
        for (std::size_t i = 0; i < kMaxTabs; ++i) {
            if (!param(&n) || n == 0)
                break;
            if (stops.empty() || n * cell > stops.back())
                stops.push_back(n * cell);
        }
        tabs_ = std::move(stops);
        defaultTabs_ = false;
        break;
    }
    case 'B': {
        std::vector<int32_t> stops;
        for (std::size_t i = 0; i < kMaxVerticalTabs; ++i) {
            if (!param(&n) || n == 0)
                break;
            if (stops.empty() || n * lineSpacing_ > stops.back())
                stops.push_back(n * lineSpacing_);
        }
        verticalTabs_ = std::move(stops);
        break;
    }
    case 't':
        if (param(&n))
            table_ = (n == 0 || n == '0') ? 0 : 1;
        break;
    case 'R':
        if (param(&n))
            country_ = n < kCountries ? n : 0;
        break;
    case '6':
        upperControls_ = false;
        break;
    case '7':
        upperControls_ = true;
        break;
    case '*':
        if (param(&n))
            Graphics(n);
        break;
    case 'K':
        Graphics(graphicsModes_[0]);
        break;
    case 'L':
        Graphics(graphicsModes_[1]);
        break;
    case 'Y':
        Graphics(graphicsModes_[2]);
        break;
    case 'Z':
        Graphics(graphicsModes_[3]);
        break;
    case '?': {
        int mode = 0;
        if (param(&n) && param(&mode)) {
            static constexpr char kLetters[] = "KLYZ";
            if (const char *at = std::strchr(kLetters, n); at && n != 0)
                graphicsModes_[at - kLetters] = mode;
        }
        break;
    }
    case '^':
        if (param(&n))
            NineDotGraphics(n);
        break;
    case '.':
        RasterGraphics();
        break;
    case '(': { // extended commands: a letter and a 16-bit length
        int low = 0, high = 0;
        if (param(&n) && param(&low) && param(&high))
            Extended(n, std::size_t(low + 256 * high));
        break;
    }
    case 'b': { // vertical tabs of a channel: up to 16 stops and NUL, unused
        int channel = 0;
        std::size_t stops = 0;
        if (param(&channel))
            while (stops++ < kMaxVerticalTabs && param(&n) && n != 0)
                continue;
        break;
    }
    case '&': { // user-defined characters: drawn with the font instead
        int first = 0, last = 0;
        if (!param(&n) || !param(&first) || !param(&last))
            break;
        for (int code = first; code <= last; ++code) {
            int left = 0, columns = 0, right = 0;
            if (!param(&left) || !param(&columns) || !param(&right))
                break;
            const std::size_t skip = 3 * std::size_t(columns);
            Need(skip);
            pos_ += std::min(skip, buffer_.size() - pos_);
        }
        break;
    }
    default: {
        const int length = SkippedLength(uint8_t(c));
        for (int i = 0; i < length; ++i)
            if (!param(&n))
                break;
        // An unknown command drops itself and its letter.
        break;
    }
    }
}

void EscpReader::Graphics(int mode)
{
    int low = 0, high = 0;
    low = Byte();
    if (low < 0)
        return;
    high = Byte();
    if (high < 0)
        return;
    const GraphicsMode m = ModeOf(mode);
    const int columns = low + 256 * high;
    const int bytesPerColumn = m.rows / 8;
    const std::size_t length = std::size_t(columns) * std::size_t(bytesPerColumn);
    // What the file holds of the data, up to its end: a huge length from a
    // damaged file reads no further than the file goes.
    Need(length);
    const std::size_t have = std::min(length, buffer_.size() - pos_);
    const char *data = buffer_.data() + pos_;
    pos_ += have;
    if (m.step == 0 || columns == 0)
        return;
    const int whole = int(have / std::size_t(bytesPerColumn));
    if (whole == 0)
        return;

    DotImage image;
    image.width = whole;
    image.height = m.rows;
    image.bits.assign(std::size_t(image.Stride()) * std::size_t(m.rows), 0);
    const std::size_t stride = std::size_t(image.Stride());
    for (int col = 0; col < whole; ++col)
        for (int b = 0; b < bytesPerColumn; ++b) {
            const uint8_t bits = static_cast<uint8_t>(data[col * bytesPerColumn + b]);
            for (int bit = 0; bit < 8; ++bit)
                if (bits & (0x80 >> bit)) {
                    const std::size_t row = std::size_t(b * 8 + bit);
                    image.bits[row * stride + std::size_t(col / 8)] |= uint8_t(0x80 >> (col % 8));
                }
        }
    AddDots(std::move(image), whole * m.step, m.rows * m.rowStep);
}

void EscpReader::AddDots(DotImage image, int32_t width, int32_t height)
{
    if (items_.size() >= kMaxLineItems) {
        x_ += width;
        return;
    }
    Item item;
    item.dots = true;
    item.x = x_;
    item.width = width;
    item.height = height;
    item.image = std::move(image);
    x_ += width;
    items_.push_back(std::move(item));
}

// Nine-dot graphics of 9-pin printers: two bytes a column, the first the top
// eight dots, the second's top bit the ninth; dots 1/72 inch apart.
void EscpReader::NineDotGraphics(int mode)
{
    const int low = Byte();
    const int high = low < 0 ? -1 : Byte();
    if (high < 0)
        return;
    const int columns = low + 256 * high;
    const std::size_t length = 2 * std::size_t(columns);
    Need(length);
    const std::size_t have = std::min(length, buffer_.size() - pos_);
    const char *data = buffer_.data() + pos_;
    pos_ += have;
    const int32_t step = mode == 0 ? 12 : mode == 1 ? 6 : 0; // 60 or 120 dpi
    const int whole = int(have / 2);
    if (step == 0 || whole == 0)
        return;
    DotImage image;
    image.width = whole;
    image.height = 9;
    const std::size_t stride = std::size_t(image.Stride());
    image.bits.assign(stride * 9, 0);
    for (int col = 0; col < whole; ++col) {
        const unsigned bits = (unsigned(static_cast<uint8_t>(data[2 * col])) << 1)
                              | (static_cast<uint8_t>(data[2 * col + 1]) >> 7);
        for (int row = 0; row < 9; ++row)
            if (bits & (0x100u >> row))
                image.bits[std::size_t(row) * stride + std::size_t(col / 8)] |=
                    uint8_t(0x80 >> (col % 8));
    }
    AddDots(std::move(image), whole * step, 9 * 10);
}

// Raster graphics: ESC . c v h m nL nH, then m rows of n dots, each row in
// whole bytes, plain (c 0) or run-length coded (c 1).
void EscpReader::RasterGraphics()
{
    int p[6];
    for (int &v : p)
        if ((v = Byte()) < 0)
            return;
    const int compression = p[0];
    const int32_t rowStep = From3600(p[1]);
    const int32_t step = From3600(p[2]);
    const int rows = p[3];
    const int columns = p[4] + 256 * p[5];
    if (compression > 1)
        return; // its data follows in commands of its own that are not ESC/P
    const std::size_t stride = std::size_t(columns + 7) / 8;
    const std::size_t size = stride * std::size_t(rows);
    DotImage image;
    image.width = columns;
    image.height = rows;
    image.bits.assign(size, 0);
    const std::size_t got = UnpackRaster(
        compression, [this] { return Byte(); }, image.bits.data(), size);
    if (got < size || step == 0 || rowStep == 0 || columns == 0 || rows == 0)
        return;
    AddDots(std::move(image), columns * step, rows * rowStep);
}

// ESC ( x nL nH and the n parameter bytes. Units, page length and vertical
// moves are kept; the rest is skipped by its length.
void EscpReader::Extended(int command, std::size_t length)
{
    uint8_t p[5] = {};
    const std::size_t kept = std::min(length, sizeof p);
    for (std::size_t i = 0; i < kept; ++i) {
        const int b = Byte();
        if (b < 0)
            return;
        p[i] = uint8_t(b);
    }
    Need(length - kept);
    pos_ += std::min(length - kept, buffer_.size() - pos_);
    const auto word = [&p](int at) { return int(p[at]) + 256 * int(p[at + 1]); };
    switch (command) {
    case 'U':
        // One unit for both directions in 1/3600 inch, or a base with
        // vertical and horizontal units in its parts.
        if (length == 1 && p[0] > 0) {
            unitV_ = {p[0], 5};
            unitH_ = {p[0], 5};
        } else if (length == 5 && word(3) > 0 && p[1] > 0 && p[2] > 0) {
            unitV_ = {kInch * p[1], word(3)};
            unitH_ = {kInch * p[2], word(3)};
        }
        break;
    case 'C': // page length in units
        if (length == 2 || length == 4) {
            const int32_t to = Vertical(word(0), 2);
            if (to > 0 && to <= kMaxFormLength) {
                formLength_ = to;
                bottomMargin_ = 0;
            }
        }
        break;
    case 'V': // absolute vertical position from the top of the form, forward only
        if (length == 2 || length == 4) {
            const int32_t to = Vertical(word(0), 2);
            if (to > y_ && to < formLength_) {
                Feed(to - y_, false);
                lineDone_ = true;
            }
        }
        break;
    case 'v': // relative vertical move, forward only
        if (length == 2 || length == 4) {
            const int32_t by = Vertical(int16_t(uint16_t(word(0))), 2);
            if (by > 0) {
                Feed(by, false);
                lineDone_ = true;
            }
        }
        break;
    default:
        break;
    }
}

namespace {

// A move of n steps of unit, or of defaultUnit while none is set; a huge
// unit stays far inside the 32-bit range (no form is that long).
int32_t Steps(int32_t n, int32_t num, int32_t den, int32_t defaultUnit)
{
    const int64_t units = den == 0 ? int64_t(n) * defaultUnit : int64_t(n) * num / den;
    constexpr int64_t kFar = int64_t(1) << 30;
    return int32_t(std::clamp(units, -kFar, kFar));
}

} // namespace

int32_t EscpReader::Horizontal(int32_t n, int32_t defaultUnit) const
{
    return Steps(n, unitH_.num, unitH_.den, defaultUnit);
}

int32_t EscpReader::Vertical(int32_t n, int32_t defaultUnit) const
{
    return Steps(n, unitV_.num, unitV_.den, defaultUnit);
}

// Text

void EscpReader::Character(uint8_t c)
{
    Style style = style_;
    if (table_ == 0 && c >= 128) {
        // The italic table: the upper half repeats the lower one in italics,
        // and 128..159 are control codes unless ESC 6 made them printable.
        const uint8_t low = c & 0x7F;
        if (low < 32 && upperControls_) {
            Control(low);
            return;
        }
        style.italic = true;
        c = low < 32 || low == 127 ? ' ' : low;
    } else if (c >= 128) {
        const uint8_t *table = doc_.codePage == 895 ? kKamenickyTable
                               : doc_.codePage == 0 ? kAnsiTable
                                                    : nullptr;
        if (table)
            c = table[c];
    }
    if (c < 128) {
        if (const char *at = std::strchr(kNationalPlaces, c); at && c != 0)
            c = kNational[country_][at - kNationalPlaces];
    }
    Print(c, style);
}

void EscpReader::Print(uint8_t cp852, const Style &style)
{
    const int32_t cell = Cell();
    if (x_ + cell > rightMargin_ && x_ > leftMargin_) {
        // Past the right margin the printer starts a new line by itself.
        Feed(lineSpacing_, true);
        lineDone_ = true;
    }
    Item *last = items_.empty() ? nullptr : &items_.back();
    if (!last || last->dots || !(last->style == style) || last->cell != cell
        || last->x + last->width != x_) {
        if (items_.size() >= kMaxLineItems) {
            x_ += cell;
            return;
        }
        Item item;
        item.x = x_;
        item.style = style;
        item.cpi = CpiClass();
        item.cell = cell;
        items_.push_back(std::move(item));
        last = &items_.back();
    }
    last->text += char(cp852);
    last->width += cell;
    x_ += cell;
}

// Drawing

void EscpReader::StartSheetIfNeeded()
{
    if (sheetStarted_)
        return;
    // Form feeds on sheets with nothing on them give blank sheets, but only
    // when something follows them.
    for (; blankSheets_ > 0; --blankSheets_)
        if (startSheet)
            startSheet();
    if (startSheet)
        startSheet();
    sheetStarted_ = true;
    drawnRight_ = 0;
}

void EscpReader::EndLine()
{
    if (items_.empty())
        return;
    // A line that does not fit below on the sheet goes to the top of the next.
    int32_t bottom = 0;
    for (const Item &item : items_)
        bottom = std::max(bottom, item.dots ? item.height : SlotOf(item).size * (kInch / 72));
    if (doc_.pageHeight > 0 && y_ > 0
        && int64_t(doc_.topPx) + PxY(y_) + PxY(bottom) > doc_.pageHeight) {
        if (sheetStarted_)
            sheetStarted_ = false;
        y_ = 0;
    }
    // Blanks alone do not start a sheet: a form feed followed by spaces and
    // line ends at the end of a file gives no empty sheet.
    const bool invisible = std::all_of(items_.begin(), items_.end(), [](const Item &item) {
        return !item.dots && !item.style.underline
               && item.text.find_first_not_of(' ') == std::string::npos;
    });
    if (invisible && !sheetStarted_) {
        items_.clear();
        return;
    }
    StartSheetIfNeeded();
    for (const Item &item : items_) {
        if (item.dots)
            DrawDots(item, y_);
        else
            DrawText(item, y_);
        drawnRight_ = std::max(drawnRight_, PxX(item.x + item.width));
    }
    items_.clear();
}

const FontSlot &EscpReader::SlotOf(const Item &item) const
{
    const Style &s = item.style;
    return doc_.slots[EscpStyleSlot(item.cpi, s.doubleWidth || s.doubleWidthLine, s.doubleHeight,
                                    doc_.stretch != 0)];
}

void EscpReader::DrawText(const Item &item, int32_t y)
{
    const Style &s = item.style;
    const FontSlot &slot = SlotOf(item);
    Font font;
    font.name = slot.face;
    font.size = s.script ? std::max(1, slot.size * 2 / 3) : slot.size;
    font.bold = s.bold || s.doubleStrike;
    font.italic = s.italic;
    font.underline = s.underline;

    Canvas &canvas = *doc_.canvas;
    canvas.SetFont(font);
    const QSize extent = canvas.TextExtent(item.text);
    const int32_t left = Pixels(int64_t(doc_.leftPx) + PxX(item.x));
    const int32_t right = Pixels(int64_t(doc_.leftPx) + PxX(item.x + item.width));
    const int32_t width = right - left;
    int64_t top = int64_t(doc_.topPx) + PxY(y);
    if (s.script == 2) // subscript: the lower two thirds of the cell
        top += int64_t(slot.size) * canvas.PixelsPerInch() / 72 / 3;

    // Super- and subscripts are small glyphs, each at the start of its cell.
    if (s.script) {
        for (std::size_t i = 0; i < item.text.size(); ++i)
            canvas.TextOut(Pixels(int64_t(doc_.leftPx) + PxX(item.x + int32_t(i) * item.cell)),
                           Pixels(top), std::string_view(item.text).substr(i, 1));
        return;
    }
    // A style whose font fills the pitch within 5% is drawn as it is; any
    // other is stretched to the pitch from that font.
    if (std::abs(int64_t(extent.width()) - width) * 20 <= width) {
        canvas.TextOut(left, Pixels(top), item.text);
        return;
    }
    if (extent.width() <= 0 || extent.height() <= 0)
        return;
    std::unique_ptr<Bitmap> bitmap = canvas.CreateBitmap();
    bitmap->SetSize(extent.width(), extent.height());
    const TextMetrics &m = doc_.slots[0].metrics;
    const int dpi = std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY);
    bitmap->SetPixelsPerInch(dpi > 0 ? dpi : canvas.PixelsPerInch());
    bitmap->GetCanvas().SetFont(font);
    bitmap->GetCanvas().TextOut(0, 0, item.text);
    canvas.StretchDraw(QRect(left, Pixels(top), width, extent.height()), *bitmap);
}

void EscpReader::DrawDots(const Item &item, int32_t y)
{
    const int32_t left = Pixels(int64_t(doc_.leftPx) + PxX(item.x));
    const int32_t right = Pixels(int64_t(doc_.leftPx) + PxX(item.x + item.width));
    const int32_t top = Pixels(int64_t(doc_.topPx) + PxY(y));
    const int32_t bottom = Pixels(int64_t(doc_.topPx) + PxY(y + item.height));
    doc_.canvas->DrawDots(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), item.image);
}
