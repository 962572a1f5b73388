#pragma once

// PCL 5, the language of HP-compatible laser printers, as a third input
// language beside the own control characters and ESC/P. The reader keeps a
// printer's state (page format, margins, cursor, fonts, symbol sets,
// rectangles, raster graphics) and turns the file into the canvas calls the
// other readers make: text in a style's font, 1-bit images, a call to start
// every sheet.
//
// Positions are kept in 1/7200 inch, which holds dots at 75 to 600 per inch,
// decipoints and the motion indexes (1/120 and 1/48 inch) exactly. x counts
// from the left edge of the logical page, y from its top; both become device
// pixels only when drawn, counted from the document's margins.

#include "engine/printdoc.h"
#include "engine/readers/pclinput.h"
#include "engine/readers/pclparse.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// [System] Escp: every file is PCL (0, 1 and 2 are in escp.h).
inline constexpr int32_t kEscpPcl = 3;

// The language a print file is read in.
enum class PrintLanguage { Own, Escp, Pcl };

// True when head starts as a laser printer file does: a PJL header, or one
// of the commands that open such files (reset, page format, font, cursor).
bool LooksLikePcl(std::string_view head);
// True when head starts like a PCL file and holds no more NUL bytes outside
// commands and their binary data than text may (a tenth): raster graphics
// are mostly NULs where a logo is white.
bool AcceptsAsPcl(std::string_view head);
// The language of doc's open file under doc.escp; looks at its first bytes
// without moving the file position.
PrintLanguage LanguageOf(TxtDoc &doc);

inline constexpr int32_t kPclInch = 7200;

class PclReader {
public:
    // Reads doc's open file; doc must have been begun on its canvas (BeginDraw).
    explicit PclReader(TxtDoc &doc);
    // Reads bytes instead; they must outlive the reader.
    PclReader(TxtDoc &doc, std::string_view bytes);

    // Called before anything is drawn on a sheet, the first one too.
    std::function<void()> startSheet;
    // Receives the job options the file chooses (copies, two-sided
    // printing), as CUPS names them.
    std::function<void(const std::string &name, const std::string &value)> jobOption;

    // Reads and draws up to the next line advance, sheet or image band. False
    // at the end of the input, or after a failed read (doc.errorCode is set).
    bool Next();

    int32_t DrawnRight() const { return drawnRight_; }
    // The cursor's vertical position (a base line) from the top of the
    // sheet, device pixels.
    int32_t CurrentY() const { return PxY(y_); }
    // Bytes of the input taken so far.
    std::size_t Taken() const { return in_.Taken(); }

private:
    // A font as the file selects it.
    struct FontRequest {
        int symbolSet = 0;
        bool proportional = false;
        double pitch = 10;  // characters per inch
        double height = 12; // points
        int style = 0;
        int weight = 0;
        int typeface = 3; // Courier
        bool operator==(const FontRequest &) const = default;
    };
    // What a request draws with here.
    struct ActiveFont {
        FontRequest request;
        Font font;                         // without the underline, which is drawn as it stands
        bool stretch = false;              // fixed pitch: text stretched to the pitch
        int32_t cell = 0;                  // fixed pitch: 1/7200 inch a character
        const uint8_t *upper = nullptr;    // symbol set's upper half into 852; null: as it is
        int ascent = -1;                   // device pixels, measured on first use
        std::array<int32_t, 256> widths{}; // proportional: 1/7200 inch, 0 not yet measured
    };
    // Text waiting to be drawn: characters of one font side by side.
    struct Run {
        int32_t x = 0;
        int32_t baseline = 0;
        int32_t width = 0;
        int32_t step = 0; // fixed pitch: 1/7200 inch a character; 0 proportional
        std::string text; // code page 852
    };
    struct Raster {
        bool active = false;
        int32_t left = 0;
        int32_t dot = kPclInch / 75; // 1/7200 inch a dot
        int resolution = 75;
        int compression = 0;
        int sourceWidth = 0; // dots; 0 none given
        std::vector<uint8_t> seed;
        std::vector<std::vector<uint8_t>> rows; // waiting to be drawn
        int32_t bandTop = 0;
    };

    void Reset();
    void ResetPage();
    void Escape();
    void Command(const PclCommand &c);
    void Control(int c);
    void SkipPjl();
    void SkipHpgl();

    // Page control and cursor (pclpage.cpp).
    void PageCommand(const PclCommand &c);
    void CursorCommand(const PclCommand &c);
    void SetPageSize(int size);
    void SetOrientation(int orientation);
    void DefaultMargins();
    int32_t TextBottom() const;
    void CarriageReturn();
    void LineFeed();
    void FormFeed();
    void EndPage();
    void MoveY(int32_t y);
    int32_t Units(double value, int32_t unit) const;

    // Fonts and text (pclfont.cpp).
    void FontCommand(const PclCommand &c, bool secondary);
    void FontChanged();
    // The current font's, resolved on first use after a change.
    ActiveFont &Active() { return active_ >= 0 ? fontCache_[std::size_t(active_)] : Resolve(); }
    ActiveFont &Resolve();
    Font DrawnFont();
    void Character(uint8_t c);
    // Character(first), then the text bytes held after it that join its run
    // as Character would join them, taken at once.
    void TextRun(uint8_t first);
    int32_t Advance(uint8_t cp852);
    void Flush();
    void DrawRun(const Run &run);
    void DrawFixed(const Font &font, int32_t x, int32_t top, std::string_view text, int32_t width);

    // Rectangles and raster graphics (pclgraphics.cpp).
    void RectangleCommand(const PclCommand &c);
    void FillRectangle(int pattern);
    void RasterCommand(const PclCommand &c);
    void StartRaster(int mode);
    void RasterRow(std::size_t length);
    void EndRaster();
    void FlushBand();
    void DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const DotImage &image);

    void StartSheetIfNeeded();
    int32_t PxX(int32_t units) const;
    int32_t PxY(int32_t units) const;

    TxtDoc &doc_;
    PclInput in_;
    bool lineDone_ = false;

    // Page format.
    int pageSize_ = 26; // A4
    bool landscape_ = false;
    PageTurn turn_ = PageTurn::Upright; // how the page lies on the sheet
    int32_t pageWidth_ = 0;             // logical page
    int32_t pageLength_ = 0;            // logical page
    int32_t topMargin_ = 0;
    int32_t textLength_ = 0;
    int32_t leftMargin_ = 0;
    int32_t rightMargin_ = 0;
    bool perforationSkip_ = true;
    bool wrap_ = false;
    int lineTermination_ = 0;
    int32_t vmi_ = 0;
    int32_t hmi_ = 0;
    int32_t unit_ = 24; // 1/7200 inch a PCL unit (300 per inch)
    int32_t registrationX_ = 0;
    int32_t registrationY_ = 0;

    // Cursor: x from the left edge of the logical page, y (the baseline of
    // text) from its top.
    int32_t x_ = 0;
    int32_t y_ = 0;
    std::vector<std::pair<int32_t, int32_t>> pushed_;

    FontRequest fonts_[2];
    bool secondary_ = false;
    bool underline_ = false;
    // Fonts resolved so far: a file switches among a few, and each keeps its
    // measured widths.
    std::vector<ActiveFont> fontCache_;
    int active_ = -1;
    int defaultSymbolSet_ = 0;
    Run run_;

    int32_t rectWidth_ = 0;
    int32_t rectHeight_ = 0;
    int fillId_ = 0;
    Raster raster_;

    bool sheetStarted_ = false;
    bool sourceChosen_ = false; // the job's paper source was passed on
    int blankSheets_ = 0;
    int32_t drawnRight_ = 0;
};
