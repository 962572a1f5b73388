#pragma once

// The preview's samples: the document the settings dialog draws its preview
// with, one sample line per type style, and how the font grid names a style
// and its font.

#include <QFont>
#include <QString>

#include <string>

class TxtDoc;
struct FontSlot;

// The preview document: made on first use, kept until the program ends. Its
// font slots are the dialog's working copy of the font table.
TxtDoc &PreviewDoc();

// The preview's sample line for a style (0 PICA ... 6 BIG), in Windows-1250:
// the style's control characters, its name, and the face and size of the
// preview document's slot.
std::string PreviewSampleLine(const TxtDoc &doc, int style);
// The same sample line as ESC/P: the commands that choose the style, the
// text, CR LF.
std::string PreviewEscpSampleLine(const TxtDoc &doc, int style);
// A line of ESC/P colour swatches: magenta, cyan and yellow ribbon passes,
// and cyan overprinted with yellow, which a colour printer prints green and
// a black-only one black.
std::string PreviewEscpColourLine();
// The sample as PCL: a line for each style a pitch chooses (PICA, ELITE,
// CONDENS, NARROW and BIG), a line in a proportional face, and a rule below.
std::string PreviewPclSample(const TxtDoc &doc);

// The style name of a slot: the key of its font entry, "PICA" ... "BIG".
std::string StyleName(int slot);

// The slot a row of the font grid (from 0) stands for: in graphic mode the
// grid lists only the two styles that have fonts, PICA and BIG.
int SlotOfRow(bool graphic, int row);

// A slot's face and size as the font grid shows them: "Courier New, 12".
QString FaceAndSize(const FontSlot &slot);
// The font the last preview drew a style with, or its face and size when none
// has been made yet.
QFont SlotFont(const FontSlot &slot);
