// Fonts and text of the PCL reader: primary and secondary font selection,
// symbol sets into code page 852, underline, and text runs drawn at their
// base line in a style's font, stretched to a fixed pitch where the face
// does not fill it.

#include "engine/readers/pcl.h"

#include "codepages/codepage.h"
#include "codepages/pclsymbols.h"
#include "engine/pixels.h"
#include "engine/readers/escp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Characters a run holds at most before it is drawn.
constexpr std::size_t kMostInRun = 256;
constexpr int kDefaultFont = 3;
// Fonts kept resolved at once; more are resolved again when used.
constexpr std::size_t kMostCachedFonts = 16;

// Typefaces of the serif families (Times, CG Times, Times New, Garamond,
// Century Schoolbook), as the low twelve bits of the typeface number;
// every other proportional request is drawn with a sans-serif face.
bool IsSerif(int typeface)
{
    switch (typeface % 4096) {
    case 5:
    case 6:
    case 23:
    case 101:
    case 197:
    case 517:
        return true;
    default:
        return false;
    }
}

// The configured style a fixed pitch is drawn with: 10, 12, 15 to 17 and
// 20 characters per inch as ESC/P's pitches, 5 and 6 as its double size.
int SlotForPitch(double pitch, bool graphicMode)
{
    if (pitch < 7.5)
        return EscpStyleSlot(10, true, true, graphicMode);
    const int cpi = pitch < 11 ? 10 : pitch < 13.5 ? 12 : pitch < 18.5 ? 15 : 20;
    return EscpStyleSlot(cpi, false, false, graphicMode);
}

} // namespace

void PclReader::FontCommand(const PclCommand &c, bool secondary)
{
    if (c.parameterized == '&') {
        if (c.group == 'd') {
            Flush();
            underline_ = c.letter == 'D';
        } else if (c.group == 'p' && c.letter == 'X' && c.value > 0) {
            // Transparent print data: every byte is a character.
            const std::size_t length = std::size_t(c.value);
            const std::string bytes(in_.Take(length));
            in_.Skip(length - bytes.size());
            for (char b : bytes)
                Character(uint8_t(b));
        }
        return;
    }
    FontRequest &font = fonts_[secondary ? 1 : 0];
    const FontRequest before = font;
    if (c.group == 's') {
        switch (c.letter) {
        case 'P':
            font.proportional = c.Int() == 1;
            break;
        case 'H':
            if (c.value > 0)
                font.pitch = std::min(c.value, 576.0);
            break;
        case 'V':
            if (c.value > 0)
                font.height = std::min(c.value, 999.0);
            break;
        case 'S':
            font.style = std::abs(c.Int());
            break;
        case 'B':
            font.weight = c.Int();
            break;
        case 'T':
            font.typeface = std::abs(c.Int());
            break;
        case 'W': // a downloaded font's header or character: not used
            in_.Skip(std::size_t(std::max(0.0, c.value)));
            break;
        default:
            break;
        }
    } else if (c.letter == '@') {
        if (c.Int() == kDefaultFont) {
            font = FontRequest();
            font.symbolSet = -1;
        }
    } else if (c.letter != 'X' && c.letter >= 'A' && c.letter <= 'Z') {
        const uint8_t *upper = nullptr;
        const int id = PclSymbolSetId(std::clamp(c.Int(), 0, 2047), c.letter);
        if (PclSymbolSetTo852(id, &upper))
            font.symbolSet = id;
    }
    if (!(font == before) && secondary == secondary_)
        FontChanged();
}

void PclReader::FontChanged()
{
    Flush();
    active_ = -1;
    const FontRequest &r = fonts_[secondary_ ? 1 : 0];
    hmi_ = Units(1 / r.pitch, kPclInch);
}

PclReader::ActiveFont &PclReader::Resolve()
{
    const FontRequest &r = fonts_[secondary_ ? 1 : 0];
    for (std::size_t i = 0; i < fontCache_.size(); ++i)
        if (fontCache_[i].request == r) {
            active_ = int(i);
            return fontCache_[i];
        }
    if (fontCache_.size() >= kMostCachedFonts)
        fontCache_.clear();
    ActiveFont &a = fontCache_.emplace_back();
    active_ = int(fontCache_.size() - 1);
    a.request = r;
    if (r.symbolSet < 0) {
        // The configured code page, read as the own codes read it.
        a.upper = TableTo852(doc_.codePage) + 128;
    } else {
        PclSymbolSetTo852(r.symbolSet, &a.upper);
    }
    if (r.proportional) {
        a.font.name = IsSerif(r.typeface) ? "Times New Roman" : "Arial";
        a.font.size = std::max(1, int(std::lround(r.height)));
    } else {
        const FontSlot &slot = doc_.slots[SlotForPitch(r.pitch, doc_.stretch != 0)];
        a.font.name = slot.face;
        a.font.size = std::max(1, slot.size);
        a.cell = Units(1 / r.pitch, kPclInch);
    }
    a.font.bold = r.weight > 0;
    a.font.italic = r.style % 4 != 0;
    return a;
}

Font PclReader::DrawnFont()
{
    Font font = Active().font;
    font.underline = underline_;
    return font;
}

void PclReader::Character(uint8_t c)
{
    if (raster_.active)
        EndRaster();
    ActiveFont &a = Active();
    uint8_t glyph = c;
    if (c >= 128 && a.upper) {
        glyph = a.upper[c - 128];
        if (glyph == 0)
            return; // no character there in this symbol set
    }
    const int32_t width = Advance(glyph);
    if (x_ + width > rightMargin_ && x_ > leftMargin_) {
        if (wrap_) {
            CarriageReturn();
            LineFeed();
        } else if (x_ + width > pageWidth_) {
            return; // past the page's edge nothing prints
        }
    }
    if (run_.text.size() >= kMostInRun || run_.x + run_.width != x_ || run_.baseline != y_
        || run_.step != (a.cell > 0 ? width : 0))
        Flush();
    if (run_.text.empty()) {
        run_.x = x_;
        run_.baseline = y_;
        run_.step = a.cell > 0 ? width : 0;
    }
    run_.text += char(glyph);
    run_.width += width;
    x_ += width;
}

void PclReader::TextRun(uint8_t first)
{
    Character(first);
    if (run_.text.empty() || run_.x + run_.width != x_ || run_.baseline != y_)
        return;
    const ActiveFont &a = Active();
    const std::string_view held = in_.Held();
    // The checks Character makes for each byte, with the font and the run
    // looked up once: anything else (a control code, a character not yet
    // measured, the right margin, a full run) is left to Character. The run
    // is written in place, with room made once.
    const std::size_t had = run_.text.size();
    if (had >= kMostInRun)
        return;
    const std::size_t most = std::min(held.size(), kMostInRun - had);
    run_.text.resize(had + most);
    char *out = run_.text.data() + had;
    std::size_t n = 0;
    for (; n < most; ++n) {
        const auto c = static_cast<uint8_t>(held[n]);
        if (c < 32)
            break;
        uint8_t glyph = c;
        if (c >= 128 && a.upper) {
            glyph = a.upper[c - 128];
            if (glyph == 0)
                break;
        }
        const int32_t width = a.cell > 0 ? hmi_ : a.widths[glyph];
        if (width == 0 || run_.step != (a.cell > 0 ? width : 0)
            || (x_ + width > rightMargin_ && x_ > leftMargin_))
            break;
        out[n] = char(glyph);
        run_.width += width;
        x_ += width;
    }
    run_.text.resize(had + n);
    in_.TakeHeld(n);
}

int32_t PclReader::Advance(uint8_t cp852)
{
    ActiveFont &a = Active();
    // Fixed-pitch characters are spaced by the motion index, which a font
    // sets to its pitch and the file may change.
    if (a.cell > 0)
        return hmi_;
    int32_t &width = a.widths[cp852];
    if (width == 0) {
        Canvas &canvas = *doc_.canvas;
        canvas.SetFont(DrawnFont());
        const char text[1] = {char(cp852)};
        const int dpi = doc_.slots[0].metrics.tmDigitizedAspectX > 0
                            ? doc_.slots[0].metrics.tmDigitizedAspectX
                            : canvas.PixelsPerInch();
        width = std::max<int32_t>(
            1, int32_t(int64_t(canvas.TextExtent(std::string_view(text, 1)).width()) * kPclInch
                       / std::max(dpi, 1)));
    }
    return width;
}

void PclReader::Flush()
{
    if (run_.text.empty())
        return;
    DrawRun(run_);
    run_ = Run();
}

void PclReader::DrawRun(const Run &run)
{
    ActiveFont &a = Active();
    // Blanks alone do not start a sheet.
    if (!sheetStarted_ && !underline_ && run.text.find_first_not_of(' ') == std::string::npos)
        return;
    StartSheetIfNeeded();
    Canvas &canvas = *doc_.canvas;
    const Font font = DrawnFont();
    canvas.SetFont(font);
    if (a.ascent < 0)
        a.ascent = canvas.GetTextMetrics().tmAscent;
    const int32_t top = ClampWholePixels(int64_t(doc_.topPx) + PxY(run.baseline) - a.ascent);
    drawnRight_ = std::max(drawnRight_, PxX(run.x + run.width));
    if (a.cell == 0) {
        canvas.TextOut(ClampWholePixels(int64_t(doc_.leftPx) + PxX(run.x)), top, run.text);
        return;
    }
    if (run.step == a.cell) {
        DrawFixed(font, run.x, top, run.text, run.width);
        return;
    }
    // Spaced by a motion index other than the font's pitch: each character
    // at its own place, in its own cell.
    for (std::size_t i = 0; i < run.text.size(); ++i)
        DrawFixed(font, run.x + int32_t(i) * run.step, top, std::string_view(run.text).substr(i, 1),
                  a.cell);
}

void PclReader::DrawFixed(const Font &font, int32_t x, int32_t top, std::string_view text,
                          int32_t width)
{
    Canvas &canvas = *doc_.canvas;
    const int32_t left = ClampWholePixels(int64_t(doc_.leftPx) + PxX(x));
    const int32_t right = ClampWholePixels(int64_t(doc_.leftPx) + PxX(x + width));
    const int32_t cells = right - left;
    // A face that fills the pitch within 5% is drawn as it is; any other is
    // stretched to the pitch, as the ESC/P reader does.
    const QSize extent = canvas.TextExtent(text);
    if (std::abs(int64_t(extent.width()) - cells) * 20 <= cells) {
        canvas.TextOut(left, top, text);
        return;
    }
    if (extent.width() <= 0 || extent.height() <= 0 || cells <= 0)
        return;
    std::unique_ptr<Bitmap> bitmap = canvas.CreateBitmap();
    bitmap->SetSize(extent.width(), extent.height());
    const TextMetrics &m = doc_.slots[0].metrics;
    const int dpi = std::min(m.tmDigitizedAspectX, m.tmDigitizedAspectY);
    bitmap->SetPixelsPerInch(dpi > 0 ? dpi : canvas.PixelsPerInch());
    bitmap->GetCanvas().SetFont(font);
    bitmap->GetCanvas().TextOut(0, 0, text);
    canvas.StretchDraw(QRect(left, top, cells, extent.height()), *bitmap);
}
