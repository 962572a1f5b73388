#pragma once

// Fonts formed without a window system: fontconfig chooses the face as every
// desktop program does, FreeType reads it, and the metrics and advances are
// worked out as Qt's own font engine works them out for the same face. A page
// laid out here therefore breaks and places its text exactly as the preview,
// which forms its fonts through Qt, while a job that writes a PDF needs no
// more than QtCore.

#include "pdf/fonts/glyphs.h"

#include <QByteArray>

#include <memory>
#include <string>

// A face file as FreeType opened it: the same file is one FontFace however
// many sizes and fonts are formed from it.
class FontFace {
public:
    struct Data;
    explicit FontFace(std::unique_ptr<Data> data);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    const std::string &File() const;
    int Index() const; // of the face within its file
    std::string Family() const;
    std::string Style() const;
    // The face's own form, whatever was asked for.
    bool Italic() const;
    int WeightClass() const; // OS/2 usWeightClass: 400 regular, 700 bold
    // A table of the font file (tag as four characters); empty where the face
    // has none, as a Type 1 face has none at all.
    QByteArray Table(const char *tag) const;

    Data &Internals() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

// Forms font at an em of pixelSize pixels: the former of the PDF canvas and
// of the bitmaps it creates.
std::shared_ptr<const ResolvedFont> FormWithFontconfig(const Font &font, int pixelSize);

// The fonts FormWithFontconfig formed in this process. Every print job asks
// for the same few fonts, and forming one (a fontconfig match, the face's
// glyphs and fallbacks) costs more than laying out a page, so jobs share them.
std::shared_ptr<FontCache> FontconfigFontCache();
