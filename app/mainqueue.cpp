// The queue grid's actions: keys, context menu, delete, preview, history.

#include "app/velotypmain.h"

#include "app/application.h"
#include "app/historywindow.h"
#include "app/previewwindow.h"
#include "platform/messages.h"
#include "platform/platformerror.h"
#include "platform/printer.h"
#include "service/pagerange.h"
#include "service/routing.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

bool TfrmMain::tblFilesKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Del deletes the selected file and always consumes the key. Enter is consumed only when
    // ShowPreview reports it handled it. Any other key returns false, so the grid handles it
    // itself.
    if (key == Qt::Key_Delete && modifiers.testFlag(Qt::ControlModifier)) {
        pmniDeleteClick();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ShowPreview();
    return false;
}

void TfrmMain::pmniDeleteClick() { service_.DeleteSelected(); }

void TfrmMain::pmniPrintHeldClick()
{
    const int row = queue_.SelectedRow();
    // Row 0 is never a file: the file count elsewhere is RowCount() - 1. So only rows 1 to
    // RowCount() - 1 can be printed.
    if (row < 1 || row >= queue_.RowCount())
        return;
    const QString refusal = service_.PrintNow(queue_.Name(row), PageRange());
    // A non-empty result from PrintNow is the reason it refused, and it is shown in an error box.
    if (!refusal.isEmpty())
        Messages().Show(u"Súbor sa nevytlačil: %1."_s.arg(refusal), u"Velotyp"_s, MsgButtons::Ok,
                        MsgIcon::Error);
}

bool TfrmMain::ShowPreview()
{
    // The preview is given three callbacks. One deletes the selected file, one prints a page range
    // at once, and one builds the page setup for a queued name.
    return OpenQueuedPreview(
        this, queue_, [this] { pmniDeleteClick(); },
        [this](const std::string &name, const PageRange &pages) {
            return service_.PrintNow(name, pages);
        },
        [this](const std::string &name) {
            // As the file's job lays it out: its route's settings, its
            // printer's sheet.
            PageSetup setup;
            setup.route = RouteOf(RouteNumberOf(name));
            if (sheetOf_) {
                try {
                    // Without sheetOf_, or when it throws PlatformError, the setup keeps its
                    // default sheet.
                    setup.sheet = sheetOf_(PrinterOfFile(name, printer_.PrinterName()));
                } catch (const PlatformError &) {
                    // No printer at all: the sheet of the built-in printer.
                }
            }
            return setup;
        });
}

void TfrmMain::pmniDeleteAllClick()
{
    const int files = queue_.RowCount() - 1;
    // A positive deleteAllRow_ means a delete-all is still running, so a second request is
    // ignored. For example, with RowCount() 4 there are 3 files, and the run starts at row 3.
    if (files <= 0 || deleteAllRow_ > 0)
        return;
    const MsgAnswer answer = Messages().Show(
        u"Zmazať všetky súbory vo fronte (%1)?\nZ priečinkov zmiznú, ich kópie ostanú v histórii."_s
            .arg(files),
        u"Velotyp"_s, MsgButtons::YesNo, MsgIcon::None);
    if (answer != MsgAnswer::Yes)
        return;
    deleteAllRow_ = queue_.RowCount() - 1;
    DeleteSomeOfAll();
}

void TfrmMain::DeleteSomeOfAll()
{
    // A slice at a time, from the last row up, so that the window answers
    // between slices however long the queue is; a file that cannot be
    // deleted is passed over with a beep, as one at a time would be.
    QElapsedTimer spent;
    spent.start();
    // Each slice ends at row 1, after kDeleteSliceRows rows, or after kDeleteSliceMs, whichever
    // comes first.
    for (int done = 0;
         deleteAllRow_ >= 1 && done < kDeleteSliceRows && spent.elapsed() < kDeleteSliceMs;
         ++done, --deleteAllRow_) {
        // The queue can shrink between slices. A row past its end is skipped but still counted,
        // and the index still steps down.
        if (deleteAllRow_ >= queue_.RowCount())
            continue;
        queue_.SetSelectedRow(deleteAllRow_);
        service_.DeleteSelected();
    }
    // The next slice is posted through a zero timer. On finishing or closing, the counter is reset
    // to 0 so that a later delete-all can start.
    if (deleteAllRow_ >= 1 && !Closing())
        QTimer::singleShot(0, this, [this] { Guarded([this] { DeleteSomeOfAll(); }); });
    else
        deleteAllRow_ = 0;
}

void TfrmMain::tblFilesContextPopup(const QPoint &pos)
{
    const int row = queue_.RowAt(pos.y());
    const int column = tblFiles->columnAt(pos.x());
    // A click outside every column passes row -1, and ContextPopupAt decides whether any menu
    // opens.
    const int gridRow = column >= 0 ? row : -1;
    if (!service_.ContextPopupAt(gridRow))
        return;
    // The print item appears only for a file that Held reports as waiting.
    pmniPrintHeld->setVisible(service_.Held(queue_.Name(gridRow)));
    pmnuFile->popup(tblFiles->viewport()->mapToGlobal(pos));
}

void TfrmMain::ShowHistory()
{
    // One history window is built and reused. On later calls it rereads its logs instead.
    if (!frmHistory_) {
        frmHistory_ = new TfrmHistory(this);
        frmHistory_->setAttribute(Qt::WA_DeleteOnClose);
        // Reprints list the printers installed now and queue the copy through service_.PrintOn on
        // the chosen printer.
        frmHistory_->SetReprintPrinters({[this] { return printer_.Printers(); },
                                         [this](const std::string &copy, const QString &printer) {
                                             service_.PrintOn(copy, printer);
                                         }});
    } else {
        frmHistory_->Reload();
    }
    frmHistory_->show();
    frmHistory_->raise();
    frmHistory_->activateWindow();
    // Focus goes to the filter field, so typing narrows the list at once.
    frmHistory_->edFilter->setFocus();
}
