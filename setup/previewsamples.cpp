#include "setup/previewsamples.h"

#include "engine/printdoc.h"
#include "settings/settings.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Control characters put ahead of each sample line to select its style: SO
// clears the mode flags, SOH, ETX, SI and DLE toggle ELITE, CONDENS, WIDE and
// HIGH. Padded with SO to three characters.
const char *const kStylePrefix[kSlotCount] = {
    "\x0e\x0e\x0e", "\x0e\x0e\x01", "\x0e\x0e\x03", "\x0e\x01\x03",
    "\x0e\x0e\x0f", "\x0e\x0e\x10", "\x0e\x10\x0f",
};
// ESC/P commands that choose each style in font mode: PICA 10 cpi, ELITE 12,
// CONDENS 17, NARROW 20, WIDE double width, HIGH double height, BIG both.
const char *const kEscpStyle[kSlotCount] = {
    "\x1bP", "\x1bM", "\x0f", "\x1bM\x0f", "\x1bW1", "\x1bw1", "\x1bW1\x1bw1",
};
// The Slovak letters čšťýž in Windows-1250, the code page the preview is drawn in.
const char kSampleLetters[] = "\xe8\x9a\x9d\xfd\x9e";

// The style's name and the font that draws it: in graphic mode another
// style's font may draw it, and the sample says whose.
std::string SampleText(const TxtDoc &doc, int style)
{
    const int drawn = DrawnSlot(style, doc.stretch != 0);
    const FontSlot &slot = doc.slots[drawn];
    const std::string font = slot.face + ", " + std::to_string(slot.size);
    return StyleName(style) + ": " + (drawn == style ? font : StyleName(drawn) + " (" + font + ")")
           + " [" + kSampleLetters + "]";
}

} // namespace

TxtDoc &PreviewDoc()
{
    static TxtDoc doc;
    return doc;
}

std::string StyleName(int slot)
{
    const std::string &name = FontSetting(slot).name;
    const std::size_t eq = name.find('=');
    return eq == std::string::npos ? name : name.substr(eq + 1);
}

std::string PreviewSampleLine(const TxtDoc &doc, int style)
{
    return std::string(kStylePrefix[style]) + SampleText(doc, style);
}

std::string PreviewEscpSampleLine(const TxtDoc &doc, int style)
{
    return std::string("\x1b@") + kEscpStyle[style] + SampleText(doc, style) + "\r\n";
}

std::string PreviewEscpColourLine()
{
    // 24 columns of eight dots at 60 per inch, 30 columns apart (ESC $ in
    // 1/60 inch); the last swatch is sent twice, in cyan and in yellow.
    const std::string swatch = std::string("\x1bK\x18\x00", 4) + std::string(24, '\xff');
    const auto at = [](char column) { return std::string("\x1b$") + column + '\0'; };
    return "\x1b@\x1br\x01" + at(0) + swatch + "\x1br\x02" + at(30) + swatch + "\x1br\x04" + at(60)
           + swatch + "\x1br\x02" + at(90) + swatch + "\x1br\x04" + at(90) + swatch
           + std::string("\x1br\x00\r\n", 5);
}

std::string PreviewPclSample(const TxtDoc &doc)
{
    // Pitches that choose each style, as the reader maps them; BIG, twice
    // the height, takes the line above as well. No top margin, so the
    // sample starts at the top of the preview.
    static const std::pair<int, const char *> kPitches[] = {
        {Slot::PICA, "10"},   {Slot::ELITE, "12"}, {Slot::CONDENS, "16.67"},
        {Slot::NARROW, "20"}, {Slot::BIG, "5"},
    };
    std::string sample = "\x1b"
                         "E\x1b&l0E\x1b&a0R";
    for (const auto &[style, pitch] : kPitches) {
        if (style == Slot::BIG)
            sample += "\n";
        sample += std::string("\x1b(s0p") + pitch + "H" + SampleText(doc, style) + "\r\n";
    }
    // A proportional face, then a rule two inches long below it.
    sample += std::string("\x1b(s1p12v16602T") + "Arial, 12 [" + kSampleLetters + "]\r\n";
    sample += "\x1b*c600a4b0P\r\n";
    return sample;
}

int SlotOfRow(bool graphic, int row)
{
    if (!graphic)
        return row;
    return row == 0 ? Slot::PICA : Slot::BIG;
}

QString FaceAndSize(const FontSlot &slot)
{
    return u"%1, %2"_s.arg(QString::fromLocal8Bit(slot.face)).arg(slot.size);
}

QFont SlotFont(const FontSlot &slot)
{
    QFont font;
    if (slot.font) {
        font.setFamily(QString::fromLocal8Bit(slot.font->name));
        if (slot.font->size > 0)
            font.setPointSize(slot.font->size);
        font.setBold(slot.font->bold);
        font.setItalic(slot.font->italic);
        font.setUnderline(slot.font->underline);
    } else {
        font.setFamily(QString::fromLocal8Bit(slot.face));
        if (slot.size > 0)
            font.setPointSize(slot.size);
    }
    return font;
}
