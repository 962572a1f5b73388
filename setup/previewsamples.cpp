#include "setup/previewsamples.h"

#include "engine/printdoc.h"
#include "settings/settings.h"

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
