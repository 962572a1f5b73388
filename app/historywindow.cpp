/*
 * Shows the print history as a sortable, filterable table and offers to print a kept copy again,
 * open its folder or open the PDF that was written. HistoryModel holds the records from
 * ReadAllHistory as five columns and gives times and page counts a numeric sort role. A
 * QSortFilterProxyModel sorts by that role and filters on the file name column. TfrmHistory maps
 * the view's current row back through the proxy to a record, and the reprint and open handlers
 * start from that record. UpdateButtons must follow any change of row, filter or records so the
 * buttons match the record.
 */
#include "app/historywindow.h"

#include "app/previewwindow.h"
#include "platform/filestatus.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/printer.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// The view's own sort key of each column: times and page counts as numbers.
constexpr int kSortRole = Qt::UserRole;
// Slovak numeric date and time, whatever the system's language.
constexpr QStringView kTimeFormat = u"d. M. yyyy H:mm:ss";

// One argument, never through a shell; an absolute path cannot pass for an option.
bool XdgOpen(const QString &path) { return QProcess::startDetached(u"xdg-open"_s, {path}); }

// A PDF file the PDF printer wrote: a regular file (not a link) ending in .pdf
// inside its output folder. A log can be edited by hand; it must not become a
// way to open anything else.
bool IsPdfOutput(const std::string &path)
{
    // The status of the path itself must say regular file; a path that is empty or cannot be
    // examined is refused.
    FileStatus st;
    if (path.empty() || LinkStatusOf(path, &st) != 0 || st.kind != FileKind::Regular)
        return false;
    const QFileInfo file(ShownName(path));
    if (file.suffix().compare(u"pdf"_s, Qt::CaseInsensitive) != 0)
        return false;
    // Both sides are canonical, so the match concerns the file's own folder, and a file in a
    // subfolder fails. The emptiness check keeps a missing PDF folder from matching a missing
    // file, where both canonical paths come back empty.
    const QString folder = QFileInfo(PdfFolder()).canonicalFilePath();
    return !folder.isEmpty() && file.canonicalPath() == folder;
}

// The width a cell of the view needs to show text whole: the delegate's
// margin at each side and the grid line at the right.
int CellWidth(const QTableView &view, const QString &text)
{
    // The margin is the style's focus-frame margin plus one pixel. If the style gives 2, a text
    // 100.2 px wide needs 101 + 2 × 3 + 1 = 108 px with the grid shown.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return qCeil(QFontMetricsF(view.font()).horizontalAdvance(text)) + 2 * margin
           + (view.showGrid() ? 1 : 0);
}

} // namespace

// Builds the result text from the outcome, then appends the ESC/P pin count when PinsOfHow gives a
// nonzero one and a note when the kept file was purged. A purged Refused record with reason "x"
// reads "odmietnutý: x, súbor odstránený".
QString HistoryResultText(const HistoryRecord &record)
{
    QString text;
    switch (record.result) {
    case HistoryResult::Printed:
        // A print server's job: what the server last said of it.
        text = record.jobState == JobState::None
                   ? u"vytlačený"_s
                   : QString::fromUtf8(JobStateCaption(record.jobState));
        break;
    case HistoryResult::Discarded:
        text = u"odložený do histórie"_s;
        break;
    case HistoryResult::Deleted:
        text = u"zmazaný z frontu"_s;
        break;
    case HistoryResult::Changed:
        // With a server state this reads "zmenený, " followed by that state's caption.
        text = record.jobState == JobState::None
                   ? u"zmenený a vytlačený znova"_s
                   : u"zmenený, "_s + QString::fromUtf8(JobStateCaption(record.jobState));
        break;
    case HistoryResult::Refused:
        text = u"odmietnutý"_s;
        // Without a reason the text ends at the word, with no trailing colon.
        if (!record.reason.empty())
            text += u": "_s + QString::fromStdString(record.reason);
        break;
    }
    // An ESC/P file says for which printer it was read.
    if (const int pins = PinsOfHow(record.how))
        text += u", ESC/P %1 ihiel"_s.arg(pins);
    if (record.purged)
        text += u", súbor odstránený"_s;
    return text;
}

// A full reset makes views and the proxy drop their rows and current index. Callers must restore
// the selection themselves, as Reload does.
void HistoryModel::SetRecords(std::vector<HistoryRecord> records)
{
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(records_.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The index is a source index, already mapped by the proxy that asks.
    const HistoryRecord &r = Record(index.row());
    // A refusal's reason may be longer than its column.
    if (role == Qt::ToolTipRole && index.column() == Result)
        return HistoryResultText(r);
    // Only display text and the sort key are served; other roles fall to the view's defaults.
    if (role != Qt::DisplayRole && role != kSortRole)
        return {};
    switch (index.column()) {
    case Time:
        // Times sort as seconds, because the text would put "10. 1. 2026" before "2. 1. 2026".
        if (role == kSortRole)
            return qint64(r.time);
        return QDateTime::fromSecsSinceEpoch(r.time).toString(kTimeFormat);
    case Name:
        return ShownName(r.queuedName);
    case Pages:
        if (role == kSortRole)
            return r.pages;
        // A page count of zero or less shows an empty cell but still sorts by its number, so such
        // rows gather at one end.
        return r.pages > 0 ? QString::number(r.pages) : QString();
    case Printer:
        return QString::fromUtf8(r.printer);
    case Result:
        return HistoryResultText(r);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t *const kCaptions[] = {u"Čas", u"Súbor", u"Strany", u"Tlačiareň",
                                                u"Výsledok"};
    // A section outside the five columns gets no header text.
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(kCaptions[section])
                                                 : QVariant();
}

// Builds, lays out and connects the controls, then loads the records. A null opener falls back to
// XdgOpen.
TfrmHistory::TfrmHistory(QWidget *parent, DesktopOpener opener)
    : QDialog(parent), opener_(opener ? std::move(opener) : DesktopOpener(XdgOpen))
{
    setObjectName(u"frmHistory"_s);
    setWindowTitle(u"História"_s);
    // Room for a path beside the time, pages, printer and result.
    resize(860, 420);

    auto *filterLabel = new QLabel(u"&Hľadať súbor:"_s, this);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(u"edFilter"_s);
    edFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(edFilter);

    // Filtering looks only at the file name column, case-insensitively, so typed text never
    // matches a printer or result.
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(&model_);
    sorted_->setSortRole(kSortRole);
    sorted_->setFilterKeyColumn(HistoryModel::Name);
    sorted_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    tblHistory = new QTableView(this);
    tblHistory->setObjectName(u"tblHistory"_s);
    tblHistory->setModel(sorted_);
    tblHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    tblHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblHistory->setSortingEnabled(true);
    tblHistory->setTabKeyNavigation(false);
    tblHistory->verticalHeader()->hide();
    tblHistory->horizontalHeader()->setSectionResizeMode(HistoryModel::Name, QHeaderView::Stretch);
    // The time and result columns as wide as their longest texts, found
    // without measuring every record.
    tblHistory->setWordWrap(false);
    // The sample has two-digit day, month, hour, minute and second, the most digits the format can
    // give, so a real time should fit.
    tblHistory->setColumnWidth(
        HistoryModel::Time,
        CellWidth(*tblHistory,
                  QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)).toString(kTimeFormat)));
    // Each result is measured with and without the purged note, with the record's other fields at
    // their defaults. Longer texts, such as a refusal with its reason, are left to the tooltip.
    int resultWidth = 0;
    for (const HistoryResult result :
         {HistoryResult::Printed, HistoryResult::Discarded, HistoryResult::Deleted,
          HistoryResult::Changed, HistoryResult::Refused}) {
        for (const bool purged : {false, true}) {
            HistoryRecord r;
            r.result = result;
            r.purged = purged;
            resultWidth = qMax(resultWidth, CellWidth(*tblHistory, HistoryResultText(r)));
        }
    }
    tblHistory->setColumnWidth(HistoryModel::Result, resultWidth);
    tblHistory->sortByColumn(HistoryModel::Time, Qt::DescendingOrder);

    btnReprint = new QPushButton(u"&Vytlačiť znova"_s, this);
    btnOpenFolder = new QPushButton(u"Otvoriť &priečinok"_s, this);
    btnOpenPdf = new QPushButton(u"Otvoriť P&DF"_s, this);
    btnClose = new QPushButton(u"&Zavrieť"_s, this);
    // With no auto-default button, focus on a button never turns it into the one Enter presses.
    btnReprint->setAutoDefault(false);
    btnOpenFolder->setAutoDefault(false);
    btnOpenPdf->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(u"lblStatus"_s);
    // Selectable so the user can copy a path or name from the status.
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edFilter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReprint);
    buttons->addWidget(btnOpenFolder);
    buttons->addWidget(btnOpenPdf);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(tblHistory, 1);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    // Typing a name first, then the list, then what to do with the chosen row.
    setTabOrder(edFilter, tblHistory);
    setTabOrder(tblHistory, btnReprint);
    setTabOrder(btnReprint, btnOpenFolder);
    setTabOrder(btnOpenFolder, btnOpenPdf);
    setTabOrder(btnOpenPdf, btnClose);

    // Filtering can change or drop the current row, so the buttons are updated as well.
    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        sorted_->setFilterFixedString(text);
        UpdateButtons();
    });
    // Down from the filter goes into the list (eventFilter), so the keyboard
    // never has to tab.
    edFilter->installEventFilter(this);
    connect(tblHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateButtons(); });
    connect(btnReprint, &QPushButton::clicked, this, [this] { btnReprintClick(); });
    // A double-click opens the kept copy's preview, which can ask for a reprint through the same
    // handler as the button.
    connect(tblHistory, &QAbstractItemView::doubleClicked, this, [this] {
        if (const HistoryRecord *r = Current())
            OpenKeptPreview(this, *r, [this] { btnReprintClick(); });
    });
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] { btnOpenFolderClick(); });
    connect(btnOpenPdf, &QPushButton::clicked, this, [this] { btnOpenPdfClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    Reload();
}

// Down in the filter moves focus to the list and selects the first visible row if none is current.
// The key is consumed, so the line edit never sees it. Other keys and objects pass on.
bool TfrmHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edFilter && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        tblHistory->setFocus();
        if (!tblHistory->currentIndex().isValid() && sorted_->rowCount() > 0)
            tblHistory->selectRow(0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Remembers the current record's id, reloads, and selects the visible row with that id. If the id
// is gone or empty, the first visible row is selected. If several rows share the id, the last one
// found wins.
void TfrmHistory::Reload()
{
    const QString id = Current() ? QString::fromStdString(Current()->id) : QString();
    model_.SetRecords(ReadAllHistory());
    int row = sorted_->rowCount() > 0 ? 0 : -1;
    for (int r = 0; !id.isEmpty() && r < sorted_->rowCount(); ++r)
        if (QString::fromStdString(
                model_.Record(sorted_->mapToSource(sorted_->index(r, 0)).row()).id)
            == id)
            row = r;
    if (row >= 0)
        tblHistory->selectRow(row);
    UpdateButtons();
}

// Null when no row is current. The pointer is valid only until the next SetRecords replaces the
// records.
const HistoryRecord *TfrmHistory::Current() const
{
    const QModelIndex index = tblHistory->currentIndex();
    if (!index.isValid())
        return nullptr;
    return &model_.Record(sorted_->mapToSource(index).row());
}

void TfrmHistory::UpdateButtons()
{
    const HistoryRecord *r = Current();
    // A refused file was never claimed: there is no copy to print.
    btnReprint->setEnabled(r && !r->purged && r->result != HistoryResult::Refused);
    btnOpenFolder->setEnabled(r != nullptr);
    btnOpenPdf->setEnabled(r && !r->pdfPath.empty());
}

// Copies the kept file back into the queue with CopyBackForReprint. When the recorded printer is
// still installed, it also sends the copy there. Otherwise the copy only waits in the queue.
void TfrmHistory::btnReprintClick()
{
    const HistoryRecord *r = Current();
    if (!r)
        return;
    // The printer it was printed on, while it is installed; else the current
    // one, once the user agrees.
    QString printer = QString::fromStdString(r->printer);
    // If either printers_.installed or printOn is empty, the recorded printer is ignored and the
    // copy is only queued.
    if (!printers_.installed || !printers_.printOn)
        printer.clear();
    // For a record printed on a printer since removed, IndexOfPrinter gives -1. Only Yes lets the
    // copy go to the current printer; No returns before anything is copied.
    if (!printer.isEmpty() && IndexOfPrinter(printers_.installed(), printer) < 0) {
        const MsgAnswer answer = Messages().Show(
            u"Tlačiareň \"%1\", na ktorej sa súbor tlačil, už nie je nainštalovaná.\n"
            "Vytlačiť ho znova na tlačiarni, ktorá je vybraná teraz?"_s.arg(printer),
            u"Velotyp"_s, MsgButtons::YesNo, MsgIcon::None);
        if (answer != MsgAnswer::Yes) {
            lblStatus->setText(u"Súbor sa znova netlačí."_s);
            return;
        }
        printer.clear();
    }
    std::string copy;
    // A nonzero result is a failure. The status names the queued name, as no copy name exists.
    if (CopyBackForReprint(*r, &copy) != 0) {
        lblStatus->setText(
            u"Súbor \"%1\" sa nedá vytlačiť znova: už bol odstránený alebo sa nedá skopírovať."_s
                .arg(ShownName(r->queuedName)));
        return;
    }
    if (printer.isEmpty()) {
        lblStatus->setText(u"Súbor je znova vo fronte ako \"%1\"."_s.arg(ShownName(copy)));
        return;
    }
    printers_.printOn(copy, printer);
    lblStatus->setText(u"Súbor je znova vo fronte ako \"%1\" pre tlačiareň \"%2\"."_s.arg(
        ShownName(copy), printer));
}

// A folder stored as a relative path is made absolute against the current directory.
void TfrmHistory::btnOpenFolderClick()
{
    const HistoryRecord *r = Current();
    if (!r)
        return;
    const QString folder = QFileInfo(ShownName(r->folder)).absoluteFilePath();
    if (!opener_(folder))
        lblStatus->setText(u"Priečinok \"%1\" sa nepodarilo otvoriť."_s.arg(folder));
}

void TfrmHistory::btnOpenPdfClick()
{
    const HistoryRecord *r = Current();
    if (!r || r->pdfPath.empty())
        return;
    // The path is checked again at click time, as the file may have changed since the records were
    // read. Any failed check is reported as the file no longer existing.
    if (!IsPdfOutput(r->pdfPath)) {
        lblStatus->setText(u"Súbor PDF \"%1\" už neexistuje."_s.arg(ShownName(r->pdfPath)));
        return;
    }
    if (!opener_(QFileInfo(ShownName(r->pdfPath)).absoluteFilePath()))
        lblStatus->setText(u"Súbor PDF \"%1\" sa nepodarilo otvoriť."_s.arg(ShownName(r->pdfPath)));
}
