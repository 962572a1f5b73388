#include "service/pagefilter.h"

#include "platform/canvas.h"
#include "platform/platformerror.h"

// The printer's canvas with drawing switched off on the sheets not chosen.
// Fonts and measuring still go through, so lines break and runs advance as
// they do when every sheet prints.
class MutedCanvas : public Canvas {
public:
    explicit MutedCanvas(Printer &printer) : printer_(printer) {}

    void SetFont(const Font &font) override { Target().SetFont(font); }
    int PixelsPerInch() const override { return printer_.GetCanvas().PixelsPerInch(); }
    TextMetrics GetTextMetrics() override { return Target().GetTextMetrics(); }
    QSize TextExtent(std::string_view cp852) override { return Target().TextExtent(cp852); }
    void TextOut(int x, int y, std::string_view cp852) override
    {
        if (!muted)
            Target().TextOut(x, y, cp852);
    }
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override
    {
        if (!muted)
            Target().StretchDraw(rect, bitmap);
    }
    void DrawDots(const QRect &rect, const DotImage &image) override
    {
        if (!muted)
            Target().DrawDots(rect, image);
    }
    std::unique_ptr<Bitmap> CreateBitmap() override { return Target().CreateBitmap(); }
    void TurnPage(PageTurn turn, QSize printable) override { Target().TurnPage(turn, printable); }

    bool muted = false;

private:
    Canvas &Target() { return printer_.GetCanvas(); }

    Printer &printer_;
};

PageFilterPrinter::PageFilterPrinter(Printer &printer, PageRange pages)
    : printer_(printer), pages_(std::move(pages)), canvas_(std::make_unique<MutedCanvas>(printer))
{
}

PageFilterPrinter::~PageFilterPrinter() = default;

void PageFilterPrinter::BeginDoc()
{
    sheet_ = 0;
    sent_ = 0;
    printer_.BeginDoc();
    EnterSheet();
}

void PageFilterPrinter::NewPage() { EnterSheet(); }

void PageFilterPrinter::EnterSheet()
{
    ++sheet_;
    const bool chosen = pages_.Contains(sheet_);
    canvas_->muted = !chosen;
    if (!chosen)
        return;
    // The printer's first sheet began with the document; it waits blank
    // until the first sheet chosen is drawn on it.
    if (sent_ != 0)
        printer_.NewPage();
    ++sent_;
}

void PageFilterPrinter::EndDoc()
{
    if (sent_ == 0)
        printer_.Abort();
    else
        printer_.EndDoc();
}

void PageFilterPrinter::Abort() { printer_.Abort(); }

Canvas &PageFilterPrinter::GetCanvas() { return *canvas_; }

void PageFilterPrinter::SendDocument(const QByteArray &, const QString &)
{
    throw PlatformError("Zo súboru, ktorý tlačiareň číta sama (bez úprav alebo PDF), sa strany "
                        "vybrať nedajú; vytlačte ho celý.");
}
