#include "platform/pdfcanvas.h"

#include "platform/cp852.h"
#include "platform/pdfdocument.h"
#include "platform/platformerror.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Em height in pixels of a font of so many points, rounded to the nearest
// pixel as the classic MulDiv(points, dpi, 72) does.
int PixelSizeFor(int points, int dpi)
{
    const long long product = std::llabs(static_cast<long long>(points) * dpi);
    return static_cast<int>(std::clamp<long long>((product + 36) / 72, 1, 1 << 20));
}

quint16 TableU16(const QByteArray &table, qsizetype at)
{
    if (at + 2 > table.size())
        return 0;
    return quint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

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

// A Font formed at one em height in pixels: the glyph and advance of every
// code page 852 byte as Qt measures them, the metrics, and the document's
// face for it.
struct PdfFont {
    QFont font;
    QRawFont raw;
    TextMetrics metrics;
    int face = -1;
    double size = 0; // em in pixels
    // Added to every glyph's advance (character spacing): where all glyphs of
    // the face advance alike, the reader's pen then keeps to Qt's without shifts.
    double spacing = 0;
    // A face without bold is struck twice, the second time this far to the
    // left (the face's line thickness), as Qt does in its PDF output.
    double syntheticBold = 0;
    bool syntheticItalic = false;
    std::array<quint32, 256> glyph{};
    std::array<qreal, 256> advance{};
    std::array<double, 256> pdfAdvance{}; // as the document's widths advance, in pixels
    std::array<bool, 256> fallback{};
    std::array<PdfFallback, 256> substitute{};
    qreal underlinePosition = 0; // below the baseline
    qreal lineThickness = 1;

    int Width(std::string_view cp852) const
    {
        qreal width = 0;
        for (char c : cp852)
            width += advance[static_cast<unsigned char>(c)];
        return qRound(width);
    }
};

namespace {

// The glyph Qt's own text layout draws for a character the face lacks.
PdfFallback FallbackFor(const QFont &font, char16_t ch, PdfDocument &document)
{
    PdfFallback result;
    QTextLayout layout(QString(QChar(ch)), font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return result;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.isEmpty() || !run.rawFont().isValid() || glyphs.first() == 0)
            continue;
        result.face = document.Fonts().FaceOf(run.rawFont(), document);
        result.glyph = glyphs.first();
        result.size = run.rawFont().pixelSize();
        result.dx = positions.isEmpty() ? 0 : positions.first().x();
        break;
    }
    return result;
}

std::shared_ptr<const PdfFont> Resolve(const Font &request, int pixelSize, PdfDocument &document)
{
    auto r = std::make_shared<PdfFont>();
    QFont font(QString::fromStdString(request.name));
    font.setPixelSize(pixelSize);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    // Underline is drawn under the whole cell run by the canvas itself.
    font.setUnderline(false);
    r->font = font;
    r->raw = QRawFont::fromFont(font);

    const QFontMetrics fm(font);
    TextMetrics &m = r->metrics;
    m.tmAscent = fm.ascent();
    m.tmDescent = fm.descent();
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max(0, m.tmHeight - pixelSize);
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();

    const bool valid = r->raw.isValid();
    if (valid) {
        r->face = document.Fonts().FaceOf(r->raw, document);
        r->size = r->raw.pixelSize();
        // A face without the weight or slant asked for is drawn emboldened or
        // slanted, as Qt does on the screen.
        const QByteArray head = r->raw.fontTable("head");
        const QByteArray os2 = r->raw.fontTable("OS/2");
        const quint16 macStyle = TableU16(head, 44);
        const quint16 weightClass = TableU16(os2, 4);
        const quint16 selection = TableU16(os2, 62);
        if (request.bold && !(macStyle & 1) && weightClass < 600)
            r->syntheticBold = r->raw.lineThickness();
        r->syntheticItalic = request.italic && !(macStyle & 2) && !(selection & 0x201);
    }

    const QFontMetricsF fallbackMetrics(font);
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unicode = Cp852ToUnicode(static_cast<unsigned char>(byte));
        const QChar ch(unicode);
        quint32 glyph = 0;
        int count = 1;
        if (valid && r->raw.glyphIndexesForChars(&ch, 1, &glyph, &count) && count == 1
            && glyph != 0) {
            QPointF advance;
            r->raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            r->glyph[byte] = glyph;
            r->advance[byte] = advance.x();
            r->pdfAdvance[byte] = document.Fonts().Advance(r->face, glyph) * r->size / 1000.0;
        } else {
            r->fallback[byte] = true;
            r->advance[byte] = fallbackMetrics.horizontalAdvance(ch);
            r->substitute[byte] = FallbackFor(font, unicode, document);
        }
    }
    double qtAdvance = -1;
    double pdfAdvance = 0;
    bool alike = true;
    for (int byte = 0; byte < 256 && alike; ++byte) {
        if (r->fallback[byte])
            continue;
        if (qtAdvance < 0) {
            qtAdvance = r->advance[byte];
            pdfAdvance = r->pdfAdvance[byte];
        } else {
            alike = r->advance[byte] == qtAdvance && r->pdfAdvance[byte] == pdfAdvance;
        }
    }
    if (alike && qtAdvance >= 0) {
        r->spacing = std::round((qtAdvance - pdfAdvance) * 10000.0) / 10000.0;
        for (double &a : r->pdfAdvance)
            a += r->spacing;
    }
    if (valid) {
        r->underlinePosition = r->raw.underlinePosition();
        r->lineThickness = std::max<qreal>(r->raw.lineThickness(), 1.0);
    } else {
        r->underlinePosition = fm.underlinePos();
        r->lineThickness = std::max(fm.lineWidth(), 1);
    }
    return r;
}

} // namespace

// Forming a font asks fontconfig and reads the face, so each distinct font is
// formed once per document and shared with the canvas's bitmaps.
class PdfFontCache {
public:
    explicit PdfFontCache(PdfDocument &document) : document_(document) {}

    std::shared_ptr<const PdfFont> Get(const Font &font, int pixelSize)
    {
        for (const Entry &e : entries_) {
            if (e.pixelSize == pixelSize && e.font == font)
                return e.resolved;
        }
        if (entries_.size() >= kLimit)
            entries_.erase(entries_.begin());
        entries_.push_back({font, pixelSize, Resolve(font, pixelSize, document_)});
        return entries_.back().resolved;
    }

private:
    static constexpr std::size_t kLimit = 32;
    struct Entry {
        Font font;
        int pixelSize;
        std::shared_ptr<const PdfFont> resolved;
    };
    PdfDocument &document_;
    std::vector<Entry> entries_;
};

// What was drawn on a recorded bitmap, to be replayed onto the sheet.
struct PdfRecording {
    struct Op {
        QRect clip; // the bitmap's area when drawn, narrowed by later shrinking
        bool stretch = false;
        // text
        QPoint pos;
        std::string bytes;
        std::shared_ptr<const PdfFont> font;
        bool underline = false;
        // a stretched bitmap
        QRect target;
        std::shared_ptr<const PdfRecording> picture;
        QSize pictureSize;
    };
    std::vector<Op> ops;
};

// The content stream of one sheet, and the text state it has set, so that
// unchanged fonts and modes are not written again.
struct PdfCanvas::Page {
    QByteArray content;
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

    void Text(const PdfTransform &t, const PdfFont &f, PdfFontSet &fonts, double x, double y,
              std::string_view cp852, int width, bool underline);
    void Replay(const PdfRecording &recording, const PdfTransform &t, const QRect &bounds,
                PdfFontSet &fonts);
};

void PdfCanvas::Page::Text(const PdfTransform &t, const PdfFont &f, PdfFontSet &fonts, double x,
                           double y, std::string_view cp852, int width, bool underline)
{
    const double baseline = y + f.metrics.tmAscent;
    bool any = false;
    bool anyFallback = false;
    for (char c : cp852) {
        const auto byte = static_cast<unsigned char>(c);
        any = any || !f.fallback[byte];
        anyFallback = anyFallback || (f.fallback[byte] && f.substitute[byte].face >= 0);
    }
    if ((any && f.face >= 0) || anyFallback)
        content += "BT\n";
    if (any && f.face >= 0) {
        SelectFont(f.face, f.size);
        Spacing(f.spacing);
        Matrix(t, f.syntheticItalic, x, baseline);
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
                fonts.Use(f.face, byte, f.glyph[byte]);
                if (std::fabs(pen - want) > kTolerance) {
                    const double shift =
                        std::round((pen - want) * 1000.0 / f.size * 1000.0) / 1000.0;
                    if (open)
                        out += ')';
                    open = false;
                    QByteArray number;
                    AppendNumber(number, shift);
                    out.append(number.constData(), std::size_t(number.size()));
                    pen -= shift * f.size / 1000.0;
                }
                if (!open)
                    out += '(';
                open = true;
                StringByte(out, byte);
                pen += f.pdfAdvance[byte];
            }
            want += f.advance[byte];
        }
        if (open)
            out += ')';
        out += "]TJ\n";
        content.append(out.data(), qsizetype(out.size()));
        if (f.syntheticBold > 0) {
            // The second strike carries no text of its own for a reader.
            content += "/Span<</ActualText()>>BDC\n";
            Matrix(t, f.syntheticItalic, x - f.syntheticBold, baseline);
            content.append(out.data(), qsizetype(out.size()));
            content += "EMC\n";
        }
    }
    if (anyFallback) {
        double want = 0;
        for (char c : cp852) {
            const auto byte = static_cast<unsigned char>(c);
            const PdfFallback &s = f.substitute[byte];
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
    if ((any && f.face >= 0) || anyFallback)
        content += "ET\n";
    if (underline) {
        Rect(t, QRectF(x, baseline + f.underlinePosition - f.lineThickness / 2, width,
                       f.lineThickness));
        content += "f\n";
    }
}

void PdfCanvas::Page::Replay(const PdfRecording &recording, const PdfTransform &t,
                             const QRect &bounds, PdfFontSet &fonts)
{
    for (const PdfRecording::Op &op : recording.ops) {
        const bool clipped = op.clip != bounds;
        if (clipped) {
            if (op.clip.isEmpty())
                continue;
            PushClip(t, op.clip);
        }
        if (!op.stretch) {
            Text(t, *op.font, fonts, op.pos.x(), op.pos.y(), op.bytes, op.font->Width(op.bytes),
                 op.underline);
        } else if (!op.target.isEmpty() && !op.pictureSize.isEmpty()) {
            PushClip(t, op.target);
            PdfTransform inner;
            inner.sx = t.sx * op.target.width() / op.pictureSize.width();
            inner.sy = t.sy * op.target.height() / op.pictureSize.height();
            inner.dx = t.dx + t.sx * op.target.x();
            inner.dy = t.dy + t.sy * op.target.y();
            Replay(*op.picture, inner, QRect(QPoint(0, 0), op.pictureSize), fonts);
            PopClip();
        }
        if (clipped)
            PopClip();
    }
}

namespace {

class PdfBitmap;

// The canvas of a recorded bitmap: measures like the sheet's canvas at the
// bitmap's resolution and records what is drawn.
class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(std::shared_ptr<PdfFontCache> fonts, int dpi, PdfRecording &recording)
        : fonts_(std::move(fonts)), dpi_(dpi), recording_(recording)
    {
    }

    void SetFont(const Font &font) override
    {
        const int pixelSize = PixelSizeFor(font.size, dpi_);
        if (resolved_ && font == font_ && pixelSize == pixelSize_)
            return;
        font_ = font;
        pixelSize_ = pixelSize;
        resolved_.reset();
    }
    int PixelsPerInch() const override { return dpi_; }
    TextMetrics GetTextMetrics() override
    {
        TextMetrics m = Current().metrics;
        m.tmDigitizedAspectX = dpi_;
        m.tmDigitizedAspectY = dpi_;
        return m;
    }
    QSize TextExtent(std::string_view cp852) override
    {
        const PdfFont &f = Current();
        return QSize(f.Width(cp852), f.metrics.tmHeight);
    }
    void TextOut(int x, int y, std::string_view cp852) override
    {
        if (cp852.empty())
            return;
        PdfRecording::Op op;
        op.clip = QRect(QPoint(0, 0), size_);
        op.pos = QPoint(x, y);
        op.bytes.assign(cp852);
        Current();
        op.font = resolved_;
        op.underline = font_.underline;
        recording_.ops.push_back(std::move(op));
    }
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override;
    std::unique_ptr<Bitmap> CreateBitmap() override;

    void SetResolution(int dpi) { dpi_ = dpi; }
    void SetSize(const QSize &size) { size_ = size; }

private:
    const PdfFont &Current()
    {
        if (!resolved_) {
            if (pixelSize_ == 0)
                pixelSize_ = PixelSizeFor(font_.size, dpi_);
            resolved_ = fonts_->Get(font_, pixelSize_);
        }
        return *resolved_;
    }

    std::shared_ptr<PdfFontCache> fonts_;
    int dpi_;
    PdfRecording &recording_;
    QSize size_{0, 0};
    Font font_;
    int pixelSize_ = 0;
    std::shared_ptr<const PdfFont> resolved_;
};

// A bitmap that keeps its drawing as a recording; stretched, the recording is
// replayed scaled and clipped to the target, which gives the sheet what a
// rasterised bitmap would, as sharp text.
class PdfBitmap : public Bitmap {
public:
    PdfBitmap(std::shared_ptr<PdfFontCache> fonts, int dpi)
        : canvas_(std::move(fonts), dpi, recording_)
    {
    }

    void SetSize(int width, int height) override
    {
        const QSize size(std::max(width, 0), std::max(height, 0));
        // Drawing cut off by a smaller size stays cut off when the bitmap grows
        // again; what grows in is white.
        const QRect area(QPoint(0, 0), size);
        for (PdfRecording::Op &op : recording_.ops)
            op.clip = op.clip.intersected(area);
        size_ = size;
        canvas_.SetSize(size);
    }
    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    void SetPixelsPerInch(int dpi) override { canvas_.SetResolution(dpi); }
    Canvas &GetCanvas() override { return canvas_; }

    const PdfRecording &Recorded() const { return recording_; }
    QSize Size() const { return size_; }

private:
    PdfRecording recording_;
    QSize size_{0, 0};
    RecordingCanvas canvas_;
};

const PdfBitmap &RecordedOf(const Bitmap &bitmap)
{
    const auto *recorded = dynamic_cast<const PdfBitmap *>(&bitmap);
    if (!recorded)
        throw PlatformError("StretchDraw: the bitmap was not made by a PDF canvas");
    return *recorded;
}

void RecordingCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    const PdfBitmap &recorded = RecordedOf(bitmap);
    PdfRecording::Op op;
    op.stretch = true;
    op.clip = QRect(QPoint(0, 0), size_);
    op.target = rect;
    op.picture = std::make_shared<const PdfRecording>(recorded.Recorded());
    op.pictureSize = recorded.Size();
    recording_.ops.push_back(std::move(op));
}

std::unique_ptr<Bitmap> RecordingCanvas::CreateBitmap()
{
    return std::make_unique<PdfBitmap>(fonts_, dpi_);
}

} // namespace

// PdfCanvas

PdfCanvas::PdfCanvas(PdfDocument &document, int dpiX, int dpiY)
    : fonts_(std::make_shared<PdfFontCache>(document)), dpiX_(dpiX), dpiY_(dpiY),
      fontSet_(&document.Fonts()), page_(std::make_unique<Page>())
{
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::SetFont(const Font &font)
{
    const int pixelSize = PixelSizeFor(font.size, dpiY_);
    if (resolved_ && font == font_ && pixelSize == pixelSize_)
        return;
    font_ = font;
    pixelSize_ = pixelSize;
    resolved_.reset();
}

const PdfFont &PdfCanvas::Current()
{
    if (!resolved_) {
        if (pixelSize_ == 0)
            pixelSize_ = PixelSizeFor(font_.size, dpiY_);
        resolved_ = fonts_->Get(font_, pixelSize_);
    }
    return *resolved_;
}

TextMetrics PdfCanvas::GetTextMetrics()
{
    TextMetrics m = Current().metrics;
    m.tmDigitizedAspectX = dpiX_;
    m.tmDigitizedAspectY = dpiY_;
    return m;
}

QSize PdfCanvas::TextExtent(std::string_view cp852)
{
    const PdfFont &f = Current();
    return QSize(f.Width(cp852), f.metrics.tmHeight);
}

void PdfCanvas::TextOut(int x, int y, std::string_view cp852)
{
    if (cp852.empty())
        return;
    const PdfFont &f = Current();
    page_->Text(PdfTransform{}, f, *fontSet_, x, y, cp852, f.Width(cp852), font_.underline);
}

void PdfCanvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    const PdfBitmap &recorded = RecordedOf(bitmap);
    const QSize size = recorded.Size();
    page_->PushClip(PdfTransform{}, rect);
    PdfTransform t;
    t.sx = double(rect.width()) / size.width();
    t.sy = double(rect.height()) / size.height();
    t.dx = rect.x();
    t.dy = rect.y();
    page_->Replay(recorded.Recorded(), t, QRect(QPoint(0, 0), size), *fontSet_);
    page_->PopClip();
}

std::unique_ptr<Bitmap> PdfCanvas::CreateBitmap()
{
    return std::make_unique<PdfBitmap>(fonts_, std::min(dpiX_, dpiY_));
}

const QByteArray &PdfCanvas::Content() const { return page_->content; }

void PdfCanvas::StartContent(const QByteArray &prefix)
{
    // Cut back rather than cleared, which would free the buffer.
    page_->content.resize(0);
    page_->content += prefix;
    page_->Forget();
}
