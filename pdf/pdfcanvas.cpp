#include "pdf/pdfcanvas.h"

#include "pdf/fonts/ftfonts.h"
#include "pdf/fonts/sfnt.h"
#include "pdf/pdfdocument.h"
#include "pdf/recordedbitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Slant of Qt's synthetic italic in its PDF output.
constexpr double kObliqueSlant = 0.3;
// How far, in device pixels, the reader's pen may stray from Qt's before a
// shift is written: far below what a sheet shows, above rounding's drift.
constexpr double kTolerance = 0.01;

} // namespace

// A glyph drawn from another face because the font's own face lacks it.
struct PdfFallback {
    int face = -1; // none: the cell stays empty
    quint32 glyph = 0;
    double size = 0;
    double dx = 0; // from the cell's left edge
};

// How the document writes a formed font (a ResolvedFont): its face, the
// widths a reader advances by, and where the face lacks a glyph.
struct PdfFont {
    // The font as asked for: formed alike, it is written alike.
    Font request;
    int pixelSize = 0;
    int face = -1;
    double size = 0; // em in pixels
    // Added to every glyph's advance (character spacing): where all glyphs of
    // the face advance alike, the reader's pen then keeps to Qt's without shifts.
    double spacing = 0;
    // A face without bold is struck twice, the second time this far to the
    // left (the face's line thickness), as Qt's own PDF output does.
    double syntheticBold = 0;
    bool syntheticItalic = false;
    std::array<double, 256> pdfAdvance{}; // as the document's widths advance, in pixels
    std::array<PdfFallback, 256> substitute{};
};

namespace {

std::unique_ptr<PdfFont> Describe(const ResolvedFont &f, PdfDocument &document)
{
    auto r = std::make_unique<PdfFont>();
    r->request = f.request;
    r->pixelSize = f.pixelSize;
    r->size = f.pixelSize;
    if (f.face) {
        r->face = document.Fonts().FaceOf(f.face, f.request.table, document);
        // A face without the weight or slant asked for is drawn emboldened or
        // slanted, as Qt does.
        const QByteArray head = f.face->Table("head");
        const QByteArray os2 = f.face->Table("OS/2");
        const quint16 macStyle = TableU16(head, 44);
        const quint16 weightClass = TableU16(os2, 4);
        const quint16 selection = TableU16(os2, 62);
        if (f.request.bold && !(macStyle & 1) && weightClass < 600)
            r->syntheticBold = f.lineThickness;
        r->syntheticItalic = f.request.italic && !(macStyle & 2) && !(selection & 0x201);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const FallbackGlyph &other = f.substitute[std::size_t(byte)];
        if (f.fallback[byte] && other.face) {
            PdfFallback &s = r->substitute[std::size_t(byte)];
            s.face = document.Fonts().FaceOf(other.face, f.request.table, document);
            s.glyph = other.glyph;
            s.size = f.pixelSize;
        } else if (!f.fallback[byte] && r->face >= 0) {
            r->pdfAdvance[byte] =
                document.Fonts().Advance(r->face, f.glyph[byte]) * r->size / 1000.0;
        }
    }
    double qtAdvance = -1;
    double pdfAdvance = 0;
    bool alike = true;
    for (int byte = 0; byte < 256 && alike; ++byte) {
        if (f.fallback[byte])
            continue;
        if (qtAdvance < 0) {
            qtAdvance = f.advance[byte];
            pdfAdvance = r->pdfAdvance[byte];
        } else {
            alike = f.advance[byte] == qtAdvance && r->pdfAdvance[byte] == pdfAdvance;
        }
    }
    if (alike && qtAdvance >= 0) {
        r->spacing = std::round((qtAdvance - pdfAdvance) * 10000.0) / 10000.0;
        for (double &a : r->pdfAdvance)
            a += r->spacing;
    }
    return r;
}

} // namespace

// The document's view of every font drawn so far: a handful per document.
class PdfFontTable {
public:
    explicit PdfFontTable(PdfDocument &document) : document_(document) {}

    const PdfFont &Of(const ResolvedFont &font)
    {
        const auto same = [&font](const PdfFont &f) {
            return f.pixelSize == font.pixelSize && f.request == font.request;
        };
        if (last_ && same(*last_))
            return *last_;
        for (const auto &f : fonts_) {
            if (same(*f)) {
                last_ = f.get();
                return *f;
            }
        }
        fonts_.push_back(Describe(font, document_));
        last_ = fonts_.back().get();
        return *last_;
    }

private:
    PdfDocument &document_;
    std::vector<std::unique_ptr<PdfFont>> fonts_;
    const PdfFont *last_ = nullptr;
};

// The content stream of one sheet, and the text state it has set, so that
// unchanged fonts and modes are not written again.
struct PdfCanvas::Page {
    QByteArray content;
    bool turned = false; // a turn's state is open on the content
    bool colour = true;  // false: a black-only printer's sheet
    int face = -1;
    double size = 0;
    double spacing = 0;

    void Forget()
    {
        face = -1;
        size = 0;
        spacing = 0;
    }

    void Spacing(double s)
    {
        if (s == spacing)
            return;
        spacing = s;
        Num(s, 4);
        content += "Tc\n";
    }

    void Num(double v, int decimals = 3)
    {
        AppendNumber(content, v, decimals);
        content += ' ';
    }

    void Rect(const PdfTransform &t, const QRectF &r)
    {
        Num(t.dx + t.sx * r.x());
        Num(t.dy + t.sy * r.y());
        Num(t.sx * r.width());
        Num(t.sy * r.height());
        content += "re ";
    }

    void PushClip(const PdfTransform &t, const QRect &r)
    {
        content += "q ";
        Rect(t, r);
        content += "W n\n";
    }

    void PopClip()
    {
        content += "Q\n";
        Forget();
    }

    void SelectFont(int f, double s)
    {
        if (f == face && s == size)
            return;
        face = f;
        size = s;
        content += PdfFontSet::ResourceName(f);
        content += ' ';
        Num(s);
        content += "Tf\n";
    }

    // The scale is written to six places: across a 4800-pixel run three would
    // leave the end pixels astray.
    void Matrix(const PdfTransform &t, bool italic, double x, double baseline)
    {
        Num(t.sx, 6);
        content += "0 ";
        Num(italic ? t.sx * kObliqueSlant : 0.0, 6);
        Num(-t.sy, 6);
        Num(t.dx + t.sx * x);
        Num(t.dy + t.sy * baseline);
        content += "Tm\n";
    }

    // A byte in a literal string: the delimiters and line ends escaped, since
    // a reader turns a raw carriage return into a line feed.
    static void StringByte(std::string &out, unsigned char b)
    {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += char(b);
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += char(b);
        }
    }

    std::string scratch; // a run's text array, built apart: appending to it is cheaper

    // A 1-bit image as a stencil of its set bits, scaled onto target without
    // interpolation, so each dot covers exactly its share of target and a
    // bar code keeps its bar widths at any resolution the sheet is printed at.
    void Dots(const PdfTransform &t, const QRect &target, const DotImage &image)
    {
        if (target.isEmpty() || image.width <= 0 || image.height <= 0)
            return;
        const std::size_t stride = std::size_t(image.Stride());
        if (image.bits.size() < stride * std::size_t(image.height))
            return;
        content += "q ";
        const uint32_t ink = colour ? image.ink : 0;
        if (ink != 0) {
            // A stencil paints in the fill colour: the ink of the dots,
            // multiplied with the inks already on the spot.
            content += kInkBlend;
            content += " gs ";
            Num(double((ink >> 16) & 0xFF) / 255);
            Num(double((ink >> 8) & 0xFF) / 255);
            Num(double(ink & 0xFF) / 255);
            content += "rg ";
        }
        UnitSquareOnto(t, target);
        content += "BI/W ";
        AppendNumber(content, image.width);
        content += "/H ";
        AppendNumber(content, image.height);
        // A stencil paints where a sample decodes to 0: set bits decode so.
        content += "/IM true/D[1 0]/I false ID ";
        content.append(reinterpret_cast<const char *>(image.bits.data()),
                       qsizetype(stride) * qsizetype(image.height));
        content += "\nEI Q\n";
        Forget();
    }

    // The image's first row is the top of its unit square, and the sheet's y
    // runs downward: the square is flipped onto target.
    void UnitSquareOnto(const PdfTransform &t, const QRect &target)
    {
        Num(t.sx * target.width(), 6);
        content += "0 0 ";
        Num(-t.sy * target.height(), 6);
        Num(t.dx + t.sx * target.x());
        Num(t.dy + t.sy * (target.y() + target.height()));
        content += "cm\n";
    }

    void Text(const PdfTransform &t, const ResolvedFont &f, const PdfFont &p, PdfFontSet &fonts,
              double x, double y, std::string_view cp852, int width, bool underline);
};

void PdfCanvas::Page::Text(const PdfTransform &t, const ResolvedFont &f, const PdfFont &p,
                           PdfFontSet &fonts, double x, double y, std::string_view cp852, int width,
                           bool underline)
{
    const double baseline = y + f.metrics.tmAscent;
    bool any = false;
    bool anyFallback = false;
    for (char c : cp852) {
        const auto byte = static_cast<unsigned char>(c);
        any = any || !f.fallback[byte];
        anyFallback = anyFallback || (f.fallback[byte] && p.substitute[byte].face >= 0);
    }
    if ((any && p.face >= 0) || anyFallback)
        content += "BT\n";
    if (any && p.face >= 0) {
        SelectFont(p.face, p.size);
        Spacing(p.spacing);
        Matrix(t, p.syntheticItalic, x, baseline);
        // Each glyph goes where Qt's advances put it; the reader's pen follows
        // the font's widths, and a shift in the array mends any difference.
        std::string &out = scratch;
        out.clear();
        out += '[';
        bool open = false;
        double want = 0; // Qt's pen, from the run's start
        double pen = 0;  // the reader's pen
        for (char c : cp852) {
            const auto byte = static_cast<unsigned char>(c);
            if (!f.fallback[byte]) {
                fonts.Use(p.face, byte, f.glyph[byte]);
                if (std::fabs(pen - want) > kTolerance) {
                    const double shift =
                        std::round((pen - want) * 1000.0 / p.size * 1000.0) / 1000.0;
                    if (open)
                        out += ')';
                    open = false;
                    QByteArray number;
                    AppendNumber(number, shift);
                    out.append(number.constData(), std::size_t(number.size()));
                    pen -= shift * p.size / 1000.0;
                }
                if (!open)
                    out += '(';
                open = true;
                StringByte(out, byte);
                pen += p.pdfAdvance[byte];
            }
            want += f.advance[byte];
        }
        if (open)
            out += ')';
        out += "]TJ\n";
        content.append(out.data(), qsizetype(out.size()));
        if (p.syntheticBold > 0) {
            // The second strike carries no text of its own for a reader.
            content += "/Span<</ActualText()>>BDC\n";
            Matrix(t, p.syntheticItalic, x - p.syntheticBold, baseline);
            content.append(out.data(), qsizetype(out.size()));
            content += "EMC\n";
        }
    }
    if (anyFallback) {
        double want = 0;
        for (char c : cp852) {
            const auto byte = static_cast<unsigned char>(c);
            const PdfFallback &s = p.substitute[byte];
            if (f.fallback[byte] && s.face >= 0) {
                fonts.Use(s.face, byte, s.glyph);
                SelectFont(s.face, s.size);
                Spacing(0);
                Matrix(t, false, x + want + s.dx, baseline);
                scratch.assign(1, '(');
                StringByte(scratch, byte);
                scratch += ")Tj\n";
                content.append(scratch.data(), qsizetype(scratch.size()));
            }
            want += f.advance[byte];
        }
    }
    if ((any && p.face >= 0) || anyFallback)
        content += "ET\n";
    if (underline) {
        Rect(t, QRectF(x, baseline + f.underlinePosition - f.lineThickness / 2, width,
                       f.lineThickness));
        content += "f\n";
    }
}

// Replayed bitmaps written onto the sheet: the stack of stretches they are
// inside, each a transform and a clip.
class PdfCanvas::Sink : public BitmapSink {
public:
    Sink(Page &page, PdfFontTable &table, PdfFontSet &fonts)
        : page_(page), table_(table), fonts_(fonts), stack_{PdfTransform{}}
    {
    }

    void Enter(const QRect &target, const QSize &size) override
    {
        const PdfTransform &t = stack_.back();
        page_.PushClip(t, target);
        PdfTransform inner;
        inner.sx = t.sx * target.width() / size.width();
        inner.sy = t.sy * target.height() / size.height();
        inner.dx = t.dx + t.sx * target.x();
        inner.dy = t.dy + t.sy * target.y();
        stack_.push_back(inner);
    }
    void Leave() override
    {
        stack_.pop_back();
        page_.PopClip();
    }
    void PushClip(const QRect &rect) override { page_.PushClip(stack_.back(), rect); }
    void PopClip() override { page_.PopClip(); }
    void Text(const ResolvedFont &font, int x, int y, std::string_view cp852, int width,
              bool underline) override
    {
        page_.Text(stack_.back(), font, table_.Of(font), fonts_, x, y, cp852, width, underline);
    }
    void Dots(const QRect &target, const DotImage &image) override
    {
        page_.Dots(stack_.back(), target, image);
    }

private:
    Page &page_;
    PdfFontTable &table_;
    PdfFontSet &fonts_;
    std::vector<PdfTransform> stack_;
};

// PdfCanvas

PdfCanvas::PdfCanvas(PdfDocument &document, int dpiX, int dpiY)
    : font_(FontconfigFontCache(), dpiX, dpiY), table_(std::make_unique<PdfFontTable>(document)),
      fontSet_(&document.Fonts()), page_(std::make_unique<Page>())
{
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::SetFont(const Font &font) { font_.Assign(font); }

TextMetrics PdfCanvas::GetTextMetrics() { return font_.Metrics(); }

QSize PdfCanvas::TextExtent(std::string_view cp852) { return font_.Extent(cp852); }

void PdfCanvas::TextOut(int x, int y, std::string_view cp852)
{
    if (cp852.empty())
        return;
    const ResolvedFont &f = font_.Current();
    page_->Text(PdfTransform{}, f, table_->Of(f), *fontSet_, x, y, cp852, f.Width(cp852),
                font_.Requested().underline);
}

void PdfCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    Sink sink(*page_, *table_, *fontSet_);
    bitmap.Replay(sink, rect);
}

void PdfCanvas::SetColour(bool colour) { page_->colour = colour; }

void PdfCanvas::DrawDots(const QRect &rect, const DotImage &image)
{
    page_->Dots(PdfTransform{}, rect, image);
}

std::unique_ptr<Bitmap> PdfCanvas::CreateBitmap()
{
    return CreateRecordedBitmap(font_.Cache(), std::min(font_.DpiX(), font_.DpiY()));
}

const QByteArray &PdfCanvas::Content() const { return page_->content; }

void PdfCanvas::StartContent(const QByteArray &prefix)
{
    // Cut back rather than cleared, which would free the buffer.
    page_->content.resize(0);
    page_->content += prefix;
    page_->Forget();
    page_->turned = false;
}

void PdfCanvas::TurnPage(PageTurn turn, QSize printable)
{
    Page &p = *page_;
    if (p.turned) {
        p.content += "Q\n";
        p.Forget();
        p.turned = false;
    }
    if (turn == PageTurn::Upright)
        return;
    const TurnMatrix m = MatrixOf(turn, printable);
    p.content += "q ";
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
        p.Num(v);
    p.content += "cm\n";
    p.turned = true;
}
