#pragma once

// ESC/P, the escape sequences of Epson-compatible dot-matrix printers, as a
// second input language beside the own control characters. The reader turns a
// print file into the same canvas calls the line renderer makes: text runs in
// a style's font (or stretched from it) at the positions the printer would
// use, 1-bit images for bit-image graphics, and a call to start every sheet.
//
// Positions are kept in 1/2160 inch, which holds every ESC/P pitch, line
// spacing and graphics density of 9-pin and 24-pin printers exactly; they
// become device pixels only when drawn, counted from the document's margins
// (leftPx, topPx).
//
// A 9-pin printer counts ESC 3 and ESC J in 1/216 inch, ESC A in 1/72 and
// puts 8-dot image rows 1/72 inch apart; a 24-pin printer uses 1/180, 1/60
// and 1/60. doc.escpPins chooses, or 0 lets the file tell (EscpPinsOf).

#include "engine/printdoc.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Values of [System] Escp.
inline constexpr int32_t kEscpNever = 0;  // own control characters only
inline constexpr int32_t kEscpAlways = 1; // every file is ESC/P
inline constexpr int32_t kEscpDetect = 2; // ESC/P when the file starts like it
// How much of a file detection looks at.
inline constexpr std::size_t kEscpDetectBytes = 4096;

// True when head holds ESC followed by a command the reader knows.
bool LooksLikeEscp(std::string_view head);
// The NUL bytes of head that a printer would take as text: not those among
// ESC/P commands' parameters and bit-image data, where they are white dots.
std::size_t EscpTextNuls(std::string_view head);
// Calls each with every byte of head that a printer would take as text, in
// order: the bytes outside ESC/P commands with their parameters and data.
void EscpForEachTextByte(std::string_view head, const std::function<void(uint8_t)> &each);
// Whether doc's open file is read as ESC/P under doc.escp. Looks at the first
// kEscpDetectBytes without moving the file position.
bool ReadsAsEscp(TxtDoc &doc);
// How much of a file the choice of pins looks at.
inline constexpr std::size_t kEscpPinsBytes = 64 * 1024;
// The pins a stream was written for, 9 or 24: 24 as soon as head uses what
// only 24-pin printers have (24- or 48-dot images, ESC +, ESC (, ESC .,
// ESC 3 with a 24-pin line spacing such as 30/180 inch); otherwise 9 when it
// uses what 9-pin printers use (ESC A, nine-dot ESC ^, 8-dot images, ESC 3
// with a 9-pin line spacing such as 36/216 inch); otherwise 24.
int EscpPinsOf(std::string_view head);

// The style a pitch and size choose. Font mode: 10 cpi PICA, 12 ELITE, 15 and
// 17 CONDENS, 20 NARROW, double width WIDE, double height HIGH, both BIG.
// Graphic mode: PICA, or BIG for double height; the width comes from stretching.
int EscpStyleSlot(int cpi, bool doubleWidth, bool doubleHeight, bool graphicMode);

class EscpReader {
public:
    // Reads doc's open file; doc must have been begun on its canvas (BeginDraw).
    explicit EscpReader(TxtDoc &doc);
    // Reads bytes instead (the settings preview); they must outlive the reader.
    EscpReader(TxtDoc &doc, std::string_view bytes);

    // Called before anything is drawn on a sheet, for the first sheet too: the
    // caller starts it. A form feed on a sheet with nothing on it yet still
    // gives a blank sheet once something follows it.
    std::function<void()> startSheet;

    // Reads and draws up to the next line advance. False at the end of the
    // input, or after a failed read (doc.errorCode is set then).
    bool Next();

    // Right edge of what was drawn on the current sheet, in device pixels from
    // the left margin (the preview sizes its image by it).
    int32_t DrawnRight() const { return drawnRight_; }
    // Vertical position from the top of the sheet's form, device pixels.
    int32_t CurrentY() const;
    // Bytes of the input taken so far (read ahead but not yet taken not counted).
    std::size_t Taken() const;
    // The pins the stream is read for, 9 or 24 (a job's history names it).
    int Pins() const { return pins_; }

private:
    struct Style {
        int pitch = 10; // 10, 12 or 15 characters per inch
        bool condensed = false;
        bool doubleWidth = false;     // lasting (ESC W, ESC !)
        bool doubleWidthLine = false; // until the line ends (SO)
        bool doubleHeight = false;
        bool bold = false;
        bool doubleStrike = false;
        bool italic = false;
        bool underline = false;
        int script = 0; // 1 superscript, 2 subscript
        // The text's bytes index the supplement of characters 852 lacks.
        bool supplement = false;
        bool operator==(const Style &) const = default;
    };
    // Something drawn on the current line, kept until the line is done: CAN
    // and DEL still take text back from it.
    struct Item {
        bool dots = false;
        int32_t x = 0;      // position units from the left margin
        int32_t width = 0;  // position units
        Style style;        // text
        int cpi = 10;       // text: the pitch class that chose the style
        int32_t cell = 0;   // text: width of one character
        std::string text;   // text: code page 852
        DotImage image;     // dots
        int32_t height = 0; // dots: position units
    };

    void Reset();
    void ChoosePins(std::string_view head);
    // One step of ESC 3 and ESC J: 1/216 inch on 9 pins, 1/180 on 24, or
    // the unit ESC ( U set.
    int32_t FineFeed() const;
    int Byte();
    // The next byte without taking it; -1 at the end.
    int Peek();
    bool Need(std::size_t n);
    void Fill();

    // A parameter byte; false at the end of the input.
    bool Param(int *value);
    void Control(int c);
    void Escape(int c);
    // The command groups after ESC, each in a file of its own: true when c
    // belongs to the group (and was read with its parameters).
    bool StyleCommand(int c);
    bool SpacingCommand(int c);
    bool GraphicsCommand(int c);
    bool TableCommand(int c);
    // ESC/P2: job headers, remote mode and ESC i raster images (escp2.cpp).
    bool Escp2Command(int c);
    void SkipHeaderLines();
    // After ESC ( R of length bytes: true when it entered remote mode, which
    // is then read to its end.
    bool RemoteCommand(std::size_t length);
    void RasterImage();
    void Graphics(int mode);
    void NineDotGraphics(int mode);
    void RasterGraphics();
    // ESC . 2: rows sent one at a time in TIFF mode's binary commands, up to
    // its EXIT (escptiff.cpp); step or rowStep 0 reads them without drawing.
    void TiffGraphics(int32_t rowStep, int32_t step);
    // Puts an image of width x height position units at the pen and moves the
    // pen by advance.
    void AddDots(DotImage image, int32_t width, int32_t height, int32_t advance);
    void Extended(int command, std::size_t length);
    // n steps of the unit ESC ( U set, or of defaultUnit (position units)
    // before it.
    int32_t Horizontal(int32_t n, int32_t defaultUnit) const;
    int32_t Vertical(int32_t n, int32_t defaultUnit) const;
    void Character(uint8_t c);
    // Character(first), then the text bytes after it already read, up to a
    // control code or the right margin.
    void TextRun(uint8_t first);
    void Print(uint8_t cp852, const Style &style);

    int CpiClass() const;
    int32_t Cell() const;
    int32_t BaseCell() const;
    void CarriageReturn();
    void Feed(int32_t units, bool carriageReturn);
    void FormFeed();
    void EndLine();
    void StartSheetIfNeeded();
    const FontSlot &SlotOf(const Item &item) const;
    void DrawText(const Item &item, int32_t y);
    void DrawDots(const Item &item, int32_t y);
    int32_t PxX(int32_t units) const;
    int32_t PxY(int32_t units) const;
    int DotsPerInchY() const;
    // The form length before any page-length command: the sheet's printable
    // height below the top margin, so that a full-height page fills one
    // sheet; 66 lines of 1/6 inch where there is no sheet (the preview).
    int32_t SheetFormLength() const;

    TxtDoc &doc_;
    bool fromFile_;
    int pins_ = 24;
    int colour_ = 0; // ESC r: 0 black, 1 magenta, 2 cyan, 3 violet, 4 yellow, 5 red, 6 green
    std::string buffer_;
    std::size_t pos_ = 0;
    bool end_ = false;
    bool lineDone_ = false;

    Style style_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t lineSpacing_ = 120;
    int32_t formLength_ = 0;
    int32_t bottomMargin_ = 0; // skip over perforation; 0 none
    int32_t topMargin_ = 0;    // ESC ( c: where a sheet's first line goes
    int32_t pageBottom_ = 0;   // ESC ( c: a line from here on goes to the next sheet; 0 none
    int32_t leftMargin_ = 0;
    int32_t rightMargin_ = 5760;
    bool defaultTabs_ = true;
    std::vector<int32_t> tabs_;         // from the left margin
    std::vector<int32_t> verticalTabs_; // from the top of the form
    int table_ = 1;                     // 0 italic, otherwise the code page
    bool upperControls_ = true;         // ESC 7: 128..159 are controls under the italic table
    int country_ = 0;
    // What each byte of text prints as under table_ and country_: a byte of
    // code page 852 or of the supplement.
    struct Glyph {
        uint8_t byte = 0;
        bool supplement = false;
    };
    Glyph glyphs_[256];
    void ChooseGlyphs();
    int graphicsModes_[4] = {0, 1, 2, 3}; // ESC K, L, Y, Z
    // A unit set by ESC ( U: num / den position units; den 0 while none is set.
    struct Unit {
        int32_t num = 0;
        int32_t den = 0;
    };
    Unit unitH_;
    Unit unitV_;
    bool rasterGraphics_ = false; // ESC ( G 1: ESC i sends raster images
    int32_t rasterStepH_ = 0;     // ESC ( D: dot pitch of ESC i images
    int32_t rasterStepV_ = 0;

    std::vector<Item> items_;
    bool sheetStarted_ = false;
    int blankSheets_ = 0;
    int32_t drawnRight_ = 0;
};
