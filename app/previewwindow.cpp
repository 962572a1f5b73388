/*
 * Builds the preview dialog and shows pages that a PageRender draws on its own thread, with
 * results handed back to the window thread as queued calls. page_ is the page last asked for,
 * while image_ and shownPage_ hold the last page actually drawn, so results for pages the user has
 * left are dropped. The scale is recomputed from the viewport whenever an image arrives, the
 * window resizes in a fit mode, or Ctrl+wheel zooms. The two Open functions build the print and
 * delete actions for a queued file or a kept history file and open a modeless window that deletes
 * itself on close.
 */
#include "app/previewwindow.h"

#include "app/queuetable.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/printresult.h"
#include "service/historyformat.h"
#include "service/pagerange.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Ctrl+wheel zooms by this factor a notch, within these bounds.
constexpr double kZoomStep = 1.25;
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 8.0;

} // namespace

TfrmPreview::TfrmPreview(const std::string &fileName, const QString &shownName, int dpi,
                         QWidget *parent, PrintAction print, DeleteAction remove, PageSetup setup)
    : QDialog(parent), print_(std::move(print)), remove_(std::move(remove))
{
    setWindowTitle(u"Náhľad – %1"_s.arg(shownName));

    lblPage = new QLabel(this);
    cbZoom = new QComboBox(this);
    // The items follow the order of Zoom, so index i is Zoom(i); Wheel has no item.
    cbZoom->addItems({u"Na šírku"_s, u"Celá strana"_s, u"100 %"_s});
    imgPage = new QLabel;
    imgPage->setAlignment(Qt::AlignCenter);
    imgPage->setText(u"Strana sa pripravuje…"_s);
    scrPage = new QScrollArea(this);
    scrPage->setWidget(imgPage);
    // Not resizable: ShowImage sizes the label itself, and the area scrolls when the label is
    // larger than the viewport.
    scrPage->setWidgetResizable(false);
    scrPage->setAlignment(Qt::AlignCenter);
    scrPage->setFocusPolicy(Qt::NoFocus);
    edRange = new QLineEdit(this);
    edRange->setPlaceholderText(u"všetky"_s);
    // Only digits, spaces, commas and hyphens get in; PageRange checks whether they form a range
    // when printing.
    edRange->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9 ,-]*"_s), edRange));
    btnPrint = new QPushButton(u"&Tlačiť"_s, this);
    btnDelete = new QPushButton(u"&Zmazať"_s, this);
    btnClose = new QPushButton(u"Za&vrieť"_s, this);
    // Without an action the button stays disabled, and the click handlers return early as well.
    btnPrint->setEnabled(bool(print_));
    btnDelete->setEnabled(bool(remove_));

    auto *top = new QHBoxLayout;
    top->addWidget(lblPage);
    top->addStretch();
    top->addWidget(new QLabel(u"&Mierka:"_s, this));
    top->addWidget(cbZoom);
    auto *bottom = new QHBoxLayout;
    lblRange = new QLabel(u"&Strany:"_s, this);
    lblRange->setBuddy(edRange);
    bottom->addWidget(lblRange);
    bottom->addWidget(edRange);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnDelete);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scrPage, 1);
    layout->addLayout(bottom);
    resize(720, 820);

    connect(cbZoom, &QComboBox::activated, this, [this](int i) { SetZoom(Zoom(i)); });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPreview::btnPrintClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPreview::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The drawing thread hands its results over to this window's thread.
    render_ = std::make_unique<PageRender>(
        fileName, dpi, std::move(setup),
        [this](unsigned page, const QImage &image, int result) {
            // Queued so that PageDrawn and Counted run on the window's thread and never on the
            // drawing thread; the image is captured by value.
            QMetaObject::invokeMethod(
                this, [this, page, image, result] { PageDrawn(page, image, result); },
                Qt::QueuedConnection);
        },
        [this](unsigned pages, int result) {
            QMetaObject::invokeMethod(
                this, [this, pages, result] { Counted(pages, result); }, Qt::QueuedConnection);
        });
    // page_ is 1 and PageRender already asks for page 1 itself, so the caption can show that page
    // at once.
    ShowCaption();
}

// The drawing thread ends before the window goes.
TfrmPreview::~TfrmPreview() { render_.reset(); }

void TfrmPreview::ShowPage(unsigned page)
{
    // Clamps to at least 1 and, once the count is known, to at most the last page; before that, a
    // page past the end comes back as a null image with kPrinted.
    page = std::max(page, 1u);
    if (pages_ != 0)
        page = std::min(page, pages_);
    // A repeat for the page already on screen asks for nothing, but a repeat while it is still
    // being drawn is requested again.
    if (page == page_ && PageShown())
        return;
    page_ = page;
    render_->Request(page);
    ShowCaption();
}

void TfrmPreview::SetZoom(Zoom zoom)
{
    zoom_ = zoom;
    cbZoom->setCurrentIndex(int(zoom));
    ShowImage();
}

void TfrmPreview::PageDrawn(unsigned page, const QImage &image, int result)
{
    if (page != page_)
        return; // the user has moved on; the page asked for is on its way
    // kPrinted with no image means the job ran but the file has no such page; any other result is
    // a failure, kept in failure_ for the caption.
    if (image.isNull()) {
        failure_ = result;
        imgPage->setText(result == kPrinted ? u"Táto strana neexistuje."_s
                                            : u"Súbor sa nedá zobraziť."_s);
        imgPage->adjustSize();
        ShowCaption();
        return;
    }
    image_ = image;
    shownPage_ = page;
    ShowImage();
    ShowCaption();
}

void TfrmPreview::Counted(unsigned pages, int result)
{
    pages_ = pages;
    // A count of 0 carries the result that stopped it.
    if (pages == 0)
        failure_ = result;
    // A page asked for past the end, for example 12 of 9 pages, moves to page 9.
    if (pages != 0 && page_ > pages)
        ShowPage(pages);
    ShowCaption();
}

void TfrmPreview::ShowCaption()
{
    // The failure text replaces the page caption only while no count is known; kPrinted is not
    // treated as a failure.
    if (failure_ != 0 && failure_ != kPrinted && PageCount() == 0) {
        lblPage->setText(failure_ == kLocked ? u"Súbor sa používa, ešte ho zapisuje iný program."_s
                                             : u"Súbor sa nedá prečítať."_s);
        return;
    }
    lblPage->setText(pages_ == 0 ? u"Strana %1 z …"_s.arg(page_)
                                 : u"Strana %1 z %2"_s.arg(page_).arg(pages_));
}

void TfrmPreview::ShowImage()
{
    if (image_.isNull())
        return;
    const QSize room = scrPage->viewport()->size();
    // For example, a page 1400 px wide in a 700 px viewport gives 0.5 for FitWidth; FitPage takes
    // the smaller of the width and height ratios.
    switch (zoom_) {
    case Zoom::FitWidth:
        scale_ = double(room.width()) / image_.width();
        break;
    case Zoom::FitPage:
        scale_ = std::min(double(room.width()) / image_.width(),
                          double(room.height()) / image_.height());
        break;
    case Zoom::Actual:
        scale_ = 1.0;
        break;
    case Zoom::Wheel:
        // Wheel keeps the scale that wheelEvent left, which is still clamped below.
        break;
    }
    // Storing the clamped value keeps repeated wheel steps from drifting past the bounds.
    scale_ = std::clamp(scale_, kMinScale, kMaxScale);
    const QSize size = (QSizeF(image_.size()) * scale_).toSize();
    // At 1:1 the image is converted without scaling.
    imgPage->setPixmap(size == image_.size()
                           ? QPixmap::fromImage(image_)
                           : QPixmap::fromImage(image_.scaled(size, Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation)));
    imgPage->resize(size);
}

void TfrmPreview::SetRangeShown(bool shown)
{
    lblRange->setVisible(shown);
    edRange->setVisible(shown);
    // A hidden field is emptied, so print_ receives an empty range.
    if (!shown)
        edRange->clear();
}

void TfrmPreview::btnPrintClick()
{
    if (!print_)
        return;
    const QString refusal = print_(edRange->text().trimmed());
    // An empty answer means the file printed, so the dialog closes through accept.
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    Messages().Show(u"Súbor sa nevytlačil: %1."_s.arg(refusal), u"Velotyp"_s, MsgButtons::Ok,
                    MsgIcon::Error);
}

void TfrmPreview::btnDeleteClick()
{
    // No question: the claimed file is kept like a printed one, and the
    // grid's delete does not ask either.
    if (!remove_)
        return;
    remove_();
    accept();
}

void TfrmPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        ShowPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        // Stays at 1 instead of wrapping the unsigned page below zero.
        ShowPage(page_ > 1 ? page_ - 1 : 1);
        return;
    case Qt::Key_Home:
        ShowPage(1);
        return;
    case Qt::Key_End:
        // Before the count is known, End waits for it.
        if (pages_ != 0)
            ShowPage(pages_);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmPreview::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl, or before any page is drawn, the wheel scrolls as usual.
    if (!(event->modifiers() & Qt::ControlModifier) || image_.isNull()) {
        QDialog::wheelEvent(event);
        return;
    }
    // Each event zooms one step whatever its delta: a factor of 1.25 in, or 0.8 out.
    const double factor = event->angleDelta().y() > 0 ? kZoomStep : 1.0 / kZoomStep;
    scale_ *= factor;
    zoom_ = Zoom::Wheel;
    // Index -1 leaves the combo showing no item, since no fixed zoom applies.
    cbZoom->setCurrentIndex(-1);
    ShowImage();
    event->accept();
}

void TfrmPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fit modes depend on the viewport size.
    if (zoom_ == Zoom::FitWidth || zoom_ == Zoom::FitPage)
        ShowImage();
}

bool OpenQueuedPreview(QWidget *parent, QueueTable &queue, std::function<void()> deleteSelected,
                       PrintNowAction printNow,
                       const std::function<PageSetup(const std::string &name)> &setupOf)
{
    const int row = queue.SelectedRow();
    // Row 0 is never taken as a file; remove below starts at row 1 as well.
    if (row < 1 || row >= queue.RowCount())
        return false;
    const std::string name = queue.Name(row);
    // The queue may have moved on while the window was open: the row to
    // delete is the one that holds the file then, if any still does.
    auto remove = [&queue, name, deleteSelected = std::move(deleteSelected)] {
        // queue is captured by reference, so it must outlive the window. If no row holds the name
        // any more, nothing is deleted.
        for (int r = 1; r < queue.RowCount(); ++r) {
            if (queue.Name(r) == name) {
                queue.SetSelectedRow(r);
                deleteSelected();
                return;
            }
        }
    };
    auto print = [name, printNow = std::move(printNow)](const QString &text) {
        PageRange pages;
        QString error;
        // An empty field becomes "1-", from page 1 on; a parse error is returned as the refusal
        // the window shows.
        if (!pages.Parse(text.isEmpty() ? u"1-"_s : text, &error))
            return error;
        return printNow(name, pages);
    };
    auto *preview =
        new TfrmPreview(name, QFileInfo(ShownName(name)).fileName(), parent->logicalDpiY(), parent,
                        std::move(print), std::move(remove), setupOf ? setupOf(name) : PageSetup());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return true;
}

bool OpenKeptPreview(QWidget *parent, const HistoryRecord &record, std::function<void()> reprint)
{
    const std::string kept = record.ClaimedPath();
    // Nothing opens for a purged record, one with no claimed path, or one whose file no longer
    // exists.
    if (record.purged || kept.empty() || !QFileInfo::exists(ShownName(kept)))
        return false;
    // No delete action is passed, so Zmazať stays disabled. The print action ignores the range and
    // always returns empty, so the window closes after reprint.
    auto *preview = new TfrmPreview(kept, QFileInfo(ShownName(record.queuedName)).fileName(),
                                    parent->logicalDpiY(), parent,
                                    [reprint = std::move(reprint)](const QString &) {
                                        reprint();
                                        return QString();
                                    });
    // The range field is hidden because reprint takes no pages.
    preview->SetRangeShown(false);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return true;
}
