// The PCL reader: detection, the byte loop, control characters, escape
// sequences handed to their command groups, PJL and HP-GL/2 passed over, and
// the start of each sheet.

#include "engine/readers/pcl.h"

#include "engine/pixels.h"
#include "engine/readers/escp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kEsc = 27;
// Bytes detection looks at.
constexpr std::size_t kDetectBytes = 4096;
// Bytes Next reads at most before it returns, so the job can check its pause
// and the window its events in a file without line ends.
constexpr std::size_t kMostPerNext = 8192;
// The Universal Exit Language command ends a job and may bring a PJL header.
constexpr int kUniversalExit = -12345;
constexpr std::string_view kPjl = "@PJL";

bool StartsWith(std::string_view s, std::size_t at, std::string_view prefix)
{
    return s.size() >= at + prefix.size() && s.substr(at, prefix.size()) == prefix;
}

// ESC followed by what only a laser printer file has: a parameterized
// command with a lower-case group (ESC & l, ESC * p) or a symbol set or font
// (ESC ( 10U, ESC ( s). ESC/P's ESC * and ESC ( take other bytes there.
bool HasPclCommand(std::string_view head)
{
    for (std::size_t i = 0; i + 2 < head.size(); ++i) {
        if (head[i] != kEsc)
            continue;
        const char p = head[i + 1];
        const char g = head[i + 2];
        if ((p == '&' || p == '*') && g >= 'a' && g <= 'z')
            return true;
        if ((p == '(' || p == ')') && (g == 's' || (g >= '0' && g <= '9')))
            return true;
    }
    return false;
}

} // namespace

bool LooksLikePcl(std::string_view head)
{
    std::size_t at = 0;
    while (at < head.size() && std::strchr("\r\n\f", head[at]) && head[at] != 0)
        ++at;
    static constexpr std::string_view kOpenings[] = {"\x1b&l", "\x1b(s", "\x1b*p", "\x1b&a",
                                                     "\x1b%-12345X"};
    for (std::string_view opening : kOpenings)
        if (StartsWith(head, at, opening))
            return true;
    // A reset alone is also ESC/P's bold: it counts when laser printer
    // commands follow it.
    return StartsWith(head, at,
                      "\x1b"
                      "E")
           && HasPclCommand(head.substr(at + 2));
}

bool AcceptsAsPcl(std::string_view head)
{
    if (!LooksLikePcl(head))
        return false;
    PclInput in(head);
    std::size_t nuls = 0;
    for (int c = in.Byte(); c >= 0; c = in.Byte()) {
        if (c == 0)
            ++nuls;
        else if (c == kEsc)
            ReadPclEscape(in, [&in](const PclCommand &command) {
                if (command.letter == 'W' && command.value > 0)
                    in.Skip(std::size_t(command.value));
            });
    }
    return nuls * 10 <= head.size();
}

PrintLanguage LanguageOf(TxtDoc &doc)
{
    if (doc.escp == kEscpNever)
        return PrintLanguage::Own;
    if (doc.escp == kEscpAlways)
        return PrintLanguage::Escp;
    if (doc.escp == kEscpPcl)
        return PrintLanguage::Pcl;
    std::string head(kDetectBytes, '\0');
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
    if (LooksLikePcl(head))
        return PrintLanguage::Pcl;
    return LooksLikeEscp(head) ? PrintLanguage::Escp : PrintLanguage::Own;
}

PclReader::PclReader(TxtDoc &doc) : doc_(doc), in_(doc) { Reset(); }

PclReader::PclReader(TxtDoc &doc, std::string_view bytes) : doc_(doc), in_(bytes) { Reset(); }

void PclReader::Reset()
{
    landscape_ = false;
    turn_ = PageTurn::Upright;
    pageSize_ = 26;
    perforationSkip_ = true;
    wrap_ = false;
    lineTermination_ = 0;
    unit_ = kPclInch / 300;
    registrationX_ = 0;
    registrationY_ = 0;
    pushed_.clear();
    fonts_[0] = FontRequest();
    fonts_[0].symbolSet = -1; // the configured code page
    fonts_[1] = fonts_[0];
    secondary_ = false;
    underline_ = false;
    rectWidth_ = 0;
    rectHeight_ = 0;
    fillId_ = 0;
    raster_ = Raster();
    FontChanged();
    ResetPage();
}

bool PclReader::Next()
{
    lineDone_ = false;
    const std::size_t start = in_.Taken();
    while (!lineDone_ && in_.Taken() - start < kMostPerNext) {
        const int c = in_.Byte();
        if (c < 0) {
            EndRaster();
            Flush();
            return false;
        }
        if (c == kEsc)
            Escape();
        else if (c < 32)
            Control(c);
        else
            TextRun(uint8_t(c));
    }
    return true;
}

void PclReader::Escape()
{
    ReadPclEscape(in_, [this](const PclCommand &c) { Command(c); });
}

void PclReader::Command(const PclCommand &c)
{
    // Raster graphics end implicitly at any command that is not their own.
    if (raster_.active && !(c.parameterized == '*' && (c.group == 'b' || c.group == 'r')))
        EndRaster();
    const auto in = [&c](char parameterized, char group) {
        return c.parameterized == parameterized && c.group == group;
    };
    if (c.parameterized == 0) {
        switch (c.letter) {
        case 'E': // reset: the page so far comes out
            Flush();
            EndPage();
            Reset();
            break;
        case '9': // margins back to the page's edges
            leftMargin_ = 0;
            rightMargin_ = pageWidth_;
            break;
        case '=': // half a line down
            Flush();
            MoveY(y_ + vmi_ / 2);
            break;
        default: // display functions and the like print nothing here
            break;
        }
    } else if (in('%', 0)) {
        if (c.letter == 'X' && c.Int() == kUniversalExit) {
            Flush();
            EndPage();
            Reset();
            SkipPjl();
        } else if (c.letter == 'B') {
            SkipHpgl();
        }
    } else if (in('&', 'l') || in('&', 'a') || in('&', 'k') || in('&', 's') || in('&', 'f')
               || in('*', 'p') || in('&', 'u')) {
        if (c.group == 'l' || c.group == 'k' || c.group == 's')
            PageCommand(c);
        else
            CursorCommand(c);
    } else if (in('(', 's') || in('(', 0) || in(')', 's') || in(')', 0) || in('&', 'd')
               || in('&', 'p')) {
        FontCommand(c, c.parameterized == ')');
    } else if (in('*', 'c')) {
        RectangleCommand(c);
    } else if (in('*', 't') || in('*', 'r') || in('*', 'b')) {
        RasterCommand(c);
    } else if (c.letter == 'W' && c.value > 0) {
        // Downloaded fonts, patterns, macros, palettes: their data is skipped.
        in_.Skip(std::size_t(c.value));
    }
}

void PclReader::Control(int c)
{
    // A control code ends raster graphics as text does: rows after it would
    // no longer join the band above.
    if (raster_.active)
        EndRaster();
    switch (c) {
    case 8: // BS
        Flush();
        x_ = std::max<int32_t>(
            0, x_ - (active_ >= 0 && !fonts_[secondary_].proportional ? Active().cell : hmi_));
        break;
    case 9: { // HT: the next stop of eight columns from the left margin
        Flush();
        const int32_t every = 8 * std::max<int32_t>(hmi_, 1);
        const int32_t at = x_ - leftMargin_;
        x_ = std::min(leftMargin_ + (at / every + 1) * every, rightMargin_);
        break;
    }
    case 10: // LF
        if (lineTermination_ >= 2)
            CarriageReturn();
        LineFeed();
        break;
    case 12: // FF
        if (lineTermination_ >= 2)
            CarriageReturn();
        FormFeed();
        break;
    case 13: // CR
        CarriageReturn();
        if (lineTermination_ == 1 || lineTermination_ == 3)
            LineFeed();
        break;
    case 14: // SO: the secondary font
        if (!secondary_) {
            secondary_ = true;
            FontChanged();
        }
        break;
    case 15: // SI: the primary font
        if (secondary_) {
            secondary_ = false;
            FontChanged();
        }
        break;
    default: // other control codes print nothing
        break;
    }
}

// PJL lines after a Universal Exit: each starts with @PJL and ends at a line
// feed; blank lines between them are passed over too.
void PclReader::SkipPjl()
{
    for (;;) {
        int c = in_.Peek();
        while (c == '\r' || c == '\n') {
            in_.Byte();
            c = in_.Peek();
        }
        for (std::size_t i = 0; i < kPjl.size(); ++i) {
            const int b = in_.Peek(i);
            if (b < 0 || std::toupper(b) != kPjl[i])
                return;
        }
        for (c = in_.Byte(); c >= 0 && c != '\n'; c = in_.Byte())
            continue;
    }
}

// HP-GL/2 vector graphics: passed over up to the escape that returns to PCL
// (ESC % # A), a reset or the end of the job, which are then read as usual.
void PclReader::SkipHpgl()
{
    for (;;) {
        const int c = in_.Byte();
        if (c < 0)
            return;
        if (c != kEsc)
            continue;
        const int next = in_.Peek();
        if (next == 'E' || next == '%') {
            Escape();
            return;
        }
    }
}

void PclReader::StartSheetIfNeeded()
{
    if (sheetStarted_)
        return;
    for (; blankSheets_ > 0; --blankSheets_)
        if (startSheet)
            startSheet();
    if (startSheet)
        startSheet();
    // A landscape or reversed page is printed turned on the upright sheet,
    // as a laser printer does. Without a known sheet width the page's own
    // stands for it.
    const int32_t width =
        doc_.pageWidth > 0 ? doc_.pageWidth : PxX(landscape_ ? pageLength_ : pageWidth_);
    doc_.canvas->TurnPage(turn_, QSize(width, doc_.pageHeight));
    sheetStarted_ = true;
    drawnRight_ = 0;
}

namespace {

// Truncated toward zero, as the integer division does.
int32_t Scaled(int64_t units, int dpi) { return ClampWholePixels(units * dpi / kPclInch); }

} // namespace

int32_t PclReader::PxX(int32_t units) const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectX;
    return Scaled(int64_t(units) + registrationX_, dpi > 0 ? dpi : doc_.canvas->PixelsPerInch());
}

int32_t PclReader::PxY(int32_t units) const
{
    const int dpi = doc_.slots[0].metrics.tmDigitizedAspectY;
    return Scaled(int64_t(units) + registrationY_, dpi > 0 ? dpi : doc_.canvas->PixelsPerInch());
}
