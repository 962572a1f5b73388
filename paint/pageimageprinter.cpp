#include "paint/pageimageprinter.h"

#include "paint/paintercanvas.h"
#include "platform/platformerror.h"

namespace {

// Points are 1/72 inch.
constexpr int kPointsPerInch = 72;

} // namespace

PageImagePrinter::PageImagePrinter(int dpi, const PageLayout &layout, SheetDone sheetDone,
                                   Wanted wanted)
    : dpi_(dpi), layout_(layout), sheetDone_(std::move(sheetDone)), wanted_(std::move(wanted))
{
}

PageImagePrinter::~PageImagePrinter()
{
    if (painter_.isActive())
        painter_.end();
}

QStringList PageImagePrinter::Printers() { return {QStringLiteral("PNG")}; }

void PageImagePrinter::SetPrinterIndex(int index)
{
    if (index > 0)
        throw PlatformError("printer index out of range");
}

QSize PageImagePrinter::SheetPixels() const
{
    const QSize points = layout_.Sheet();
    return {(points.width() * dpi_ + kPointsPerInch / 2) / kPointsPerInch,
            (points.height() * dpi_ + kPointsPerInch / 2) / kPointsPerInch};
}

void PageImagePrinter::BeginDoc()
{
    if (printing_)
        throw PlatformError("a document is open already");
    printing_ = true;
    sheet_ = 0;
    StartSheet();
    // One canvas for the whole document: the engine keeps the canvas it was
    // given, and the painter below it moves on to each new sheet's image.
    canvas_ = std::make_unique<PainterCanvas>(painter_, dpi_, dpi_);
}

void PageImagePrinter::NewPage()
{
    FinishSheet();
    StartSheet();
}

void PageImagePrinter::EndDoc()
{
    if (!printing_)
        return;
    FinishSheet();
    printing_ = false;
}

void PageImagePrinter::Abort()
{
    if (painter_.isActive())
        painter_.end();
    image_ = QImage();
    printing_ = false;
}

Canvas &PageImagePrinter::GetCanvas()
{
    if (!canvas_)
        throw PlatformError("no document is open");
    return *canvas_;
}

int PageImagePrinter::PageHeight() { return layout_.PrintableAreaPixels(dpi_).height(); }

int PageImagePrinter::PageWidth() { return layout_.PrintableAreaPixels(dpi_).width(); }

void PageImagePrinter::StartSheet()
{
    ++sheet_;
    // A sheet nobody wants is drawn on a single pixel: the fonts are formed at
    // the printer's resolution whatever the image, so the pages break as they
    // would, and skipping to a late page costs little.
    const bool wanted = sheetDone_ && (!wanted_ || wanted_(sheet_));
    image_ = QImage(wanted ? SheetPixels() : QSize(1, 1), QImage::Format_RGB32);
    image_.setDotsPerMeterX(qRound(dpi_ / 0.0254));
    image_.setDotsPerMeterY(qRound(dpi_ / 0.0254));
    image_.fill(Qt::white);
    painter_.begin(&image_);
    // What is drawn lands where the printable area starts on paper.
    painter_.translate(layout_.PrintableAreaPixels(dpi_).topLeft());
}

void PageImagePrinter::FinishSheet()
{
    if (painter_.isActive())
        painter_.end();
    if (sheetDone_ && (!wanted_ || wanted_(sheet_)))
        sheetDone_(sheet_, image_);
    image_ = QImage();
}
