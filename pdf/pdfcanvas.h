#pragma once

// The canvas of the PDF writer: text is written as the print file's own code
// page 852 bytes in fonts of the document, each run with a text matrix in the
// sheet's device pixels. Bitmaps the canvas creates record what is drawn on
// them, and stretched they are replayed through a scaled text matrix, so
// graphic mode's narrowed and widened runs stay text. The fonts are formed
// through fontconfig and FreeType; nothing is painted through Qt.

#include "pdf/fonts/glyphs.h"
#include "platform/canvas.h"

#include <QByteArray>

#include <memory>

class PdfDocument;
class PdfFontSet;
class PdfFontTable;

// Where recorded drawing lands on the sheet: x' = sx * x + dx, y' = sy * y + dy.
struct PdfTransform {
    double sx = 1, sy = 1, dx = 0, dy = 0;
};

class PdfCanvas : public Canvas {
public:
    // document: where the fonts go. dpiX, dpiY: the sheet's device resolution.
    PdfCanvas(PdfDocument &document, int dpiX, int dpiY);
    ~PdfCanvas() override;
    PdfCanvas(const PdfCanvas &) = delete;
    PdfCanvas &operator=(const PdfCanvas &) = delete;

    void SetFont(const Font &font) override;
    int PixelsPerInch() const override { return font_.DpiY(); }
    TextMetrics GetTextMetrics() override;
    QSize TextExtent(std::string_view cp852) override;
    void TextOut(int x, int y, std::string_view cp852) override;
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    void DrawDots(const QRect &rect, const DotImage &image) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;
    void TurnPage(PageTurn turn, QSize printable) override;

    // False for a black-only printer: dots of every ink are drawn black.
    void SetColour(bool colour);

    // The content stream of the sheet: prefix, then what was drawn since, in
    // device pixels with y downward (prefix maps them onto the page).
    const QByteArray &Content() const;
    // Starts the next sheet's content with prefix, keeping the buffer.
    void StartContent(const QByteArray &prefix);

private:
    struct Page;
    class Sink;

    CanvasFont font_; // formed through fontconfig (ftfonts.h)
    std::unique_ptr<PdfFontTable> table_;
    PdfFontSet *fontSet_;
    std::unique_ptr<Page> page_;
};
