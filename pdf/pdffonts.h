#pragma once

// The fonts of a PDF being written: one composite font per face, with a
// one-byte encoding of its own so that content streams carry the print file's
// code page 852 bytes as they are. Which bytes a face drew is collected while
// pages are written; at the end each face is cut down to the glyphs used and
// embedded with its widths, its encoding and a map back to Unicode, so the
// text can be searched and copied.

#include "platform/canvas.h"

#include <QByteArray>

#include <memory>

#include <array>
#include <vector>

class FontFace;
class PdfDocument;

// The graphics state, among the page resources the font set writes, that
// paints coloured dots multiplied with what lies below.
inline constexpr char kInkBlend[] = "/Ink";

class PdfFontSet {
public:
    PdfFontSet();
    ~PdfFontSet();
    PdfFontSet(const PdfFontSet &) = delete;
    PdfFontSet &operator=(const PdfFontSet &) = delete;

    // face as a font of this document whose codes stand for the characters
    // of table; the same face at any size is one font. Its resource name is
    // ResourceName(index).
    int FaceOf(const std::shared_ptr<const FontFace> &face, TextTable table, PdfDocument &document);
    static QByteArray ResourceName(int face);

    // Code byte code of face draws glyph and stands for the character the
    // code page 852 byte code is. A code keeps the glyph it was first given.
    void Use(int face, unsigned char code, quint32 glyph)
    {
        qint32 &used = faces_[std::size_t(face)].glyph[code];
        if (used < 0)
            used = qint32(glyph);
    }
    // The advance of glyph in thousandths of an em, as the font's widths give it.
    double Advance(int face, quint32 glyph) const;

    // Writes every face and the resource dictionary numbered resources.
    bool Write(PdfDocument &document, int resources);

private:
    struct Face {
        std::shared_ptr<const FontFace> face;
        TextTable table = TextTable::Cp852;
        int object = 0; // the composite font's object number
        std::array<qint32, 256> glyph;
        std::vector<quint16> advances; // per glyph, in font units
        int unitsPerEm = 1000;
    };
    bool WriteFace(PdfDocument &document, int index, Face &face);

    std::vector<Face> faces_;
};
