// What the window says about the service: pause state, status line, tray
// tooltip and the causes that hold up printing.

#include "app/velotypmain.h"

#include "app/watchedfolders.h"
#include "platform/messages.h"
#include "service/routing.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

const QColor kMaroon(0x80, 0x00, 0x00);

} // namespace

void TfrmMain::SetPaused(PauseState state)
{
    if (state != pauseState_) {
        pauseState_ = state;
        const bool paused = state == PauseState::Paused;
        QPalette palette = btnPause->palette();
        palette.setColor(QPalette::ButtonText,
                         paused ? kMaroon : QGuiApplication::palette().color(QPalette::WindowText));
        btnPause->setPalette(palette);
        btnPause->setText(paused ? u"&Pokračovať"_s : u"&Pozastaviť"_s);
        pmniPause->setText(btnPause->text());
    }
    ShowTrayState();
    ShowProblems();
}

void TfrmMain::SetStatusCaption(const QString &caption)
{
    statusCaption_ = caption;
    ShowProblems();
}

void TfrmMain::SetWaitHint(const QString &hint)
{
    waitHint_ = hint;
    ShowProblems();
}

void TfrmMain::SetHeldFiles(int files)
{
    heldFiles_ = files;
    // A running job's frames are left alone; its end shows the state.
    if (trayIconIndex_ < TrayImageId::FirstJobFrame || trayIconIndex_ == TrayImageId::Held)
        ShowTrayState();
    ShowProblems();
}

void TfrmMain::FilePrinted(const QString &name)
{
    lastPrinted_ = name + u" o "_s + QTime::currentTime().toString(u"H:mm"_s);
}

void TfrmMain::ShowProblems()
{
    // The watched folders: a missing one is a cause like any other, and it
    // goes once the folder is back.
    const std::vector<WatchedFolder> watched = WatchedFolders();
    QStringList folders;
    for (const WatchedFolder &folder : watched) {
        folders << WatchedFolderLine(folder);
        const QString key = u"folder:"_s + folder.folder;
        if (folder.missing)
            ReportProblem(key, u"Sledovaný priečinok %1 chýba."_s.arg(folder.folder), QString());
        else
            ClearProblem(key);
    }
    lblWatched_->setText(u"Sledované priečinky:\n"_s + folders.join(u'\n'));
    lblWatched_->setVisible(queue_.RowCount() <= 1);
    tblFiles->setToolTip(lblWatched_->text());

    const QStringList problems = Problems();
    QString status = statusCaption_;
    if (!problems.isEmpty())
        status += (status.isEmpty() ? QString() : u" \u2013 "_s) + problems.first();
    // A group box takes '&' as an access key; file names in the status line
    // must show it as it is.
    grpFiles->setTitle(status.replace(u'&', u"&&"_s));
    // The hint of a minimised window is all the user sees of a stuck queue.
    QStringList tip{u"Modul Velotyp – "_s
                    + (IsPaused() == PauseState::Paused ? u"tlač pozastavená"_s : u"tlačí"_s)};
    tip << u"Tlačiareň: "_s + cbxPrnList->currentText();
    for (const QString &folder : folders)
        tip << u"Sleduje: "_s + folder;
    if (!lastPrinted_.isEmpty())
        tip << u"Naposledy: "_s + lastPrinted_;
    if (heldFiles_ > 0) {
        QString held = HeldText(heldFiles_);
        held[0] = held[0].toUpper();
        tip << held;
    }
    if (!waitHint_.isEmpty())
        tip << waitHint_;
    tip << problems;
    icoTray->setToolTip(tip.join(u'\n'));
    SetTrayImage(trayIconIndex_);
}

QStringList TfrmMain::Problems() const { return problems_ ? problems_->Lines() : QStringList(); }

// Without a display nobody sees a window, a tray or a notification: the
// console boxes say it all, as for any other host.
void TfrmMain::ReportProblem(const QString &key, const QString &text, const QString &boxCaption)
{
    if (!Messages().Attended())
        ServiceHost::ReportProblem(key, text, boxCaption);
    else
        problems_->Report(key, text, boxCaption);
}

void TfrmMain::ClearProblem(const QString &key) { problems_->Clear(key); }

RetryAnswer TfrmMain::AskRetry(const std::string &name, const QString &question)
{
    if (!Messages().Attended())
        return ServiceHost::AskRetry(name, question);
    return problems_->AskRetry(name, question);
}

RetryAnswer TfrmMain::TakeAnswer(const std::string &name) { return problems_->TakeAnswer(name); }
