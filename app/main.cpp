// The entry point: one instance per user, the application object, the main
// window and its message loop.

#include "app/application.h"
#include "app/commandline.h"
#include "app/formstyle.h"
#include "app/printersheet.h"
#include "app/rootnotice.h"
#include "app/singleinstance.h"
#include "app/slovaktexts.h"
#include "app/trayimages.h"
#include "app/velotypmain.h"
#include "platform/process.h"
#include "platform/runtimefolder.h"
#include "printing/dialog/printersetupdialog.h"
#include "printing/printerchoicesfile.h"
#include "printing/printerlist.h"
#include "settings/settings.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(ProgramImage(size)));
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything else: neither the lock nor the folders are
    // touched for the help, the version or a mistyped option.
    const CommandLine line = ReadCommandLine(argc, argv);
    switch (line.request) {
    case StartRequest::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartRequest::Version:
        std::fputs(VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartRequest::Error:
        std::fprintf(stderr, "velotyp: %s\n%s", line.error.toLocal8Bit().constData(),
                     UsageText().toLocal8Bit().constData());
        return 2;
    case StartRequest::Run:
        break;
    }

    ChooseRuntimeFolder();
    // Taken before the display is opened, so a second instance costs nothing.
    std::unique_ptr<QLockFile> lock;
    if (AcquireSingleInstance(&lock) == InstanceLock::HeldElsewhere) {
        RequestShow(SingleInstancePath());
        return 0;
    }

    // Without a display the program still polls and prints.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    VelotypApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Velotyp"_s);
    QGuiApplication::setDesktopFileName(u"velotyp"_s);
    QGuiApplication::setWindowIcon(ProgramIcon());
    // Hidden in the notification area the window is not visible; the program
    // ends when the window closes, not when no window is visible.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The same look on every desktop: the windows place their controls at
    // fixed pixels, which only the metrics they were laid out for fit.
    InstallFormStyle();

    // Qt's own texts (the file, font and printer dialogs) in Slovak like the
    // rest of the interface, whatever the system's language.
    InstallSlovakTexts();

    QtMessageBoxes boxes;
    HeadlessMessageBoxes console;
    if (QGuiApplication::platformName() == u"offscreen"_s)
        SetMessages(&console);
    else
        SetMessages(&boxes);
    try {
        PrinterList printer(PdfFolder);
        QString choicesFile;
        TfrmMain frmMain(
            printer,
            [&printer, &choicesFile](QWidget *parent) {
                if (!RunPrinterSetupDialog(printer, parent))
                    return false;
                // Kept for the next start, each printer's under its name.
                QString error;
                if (!WritePrinterChoices(choicesFile, printer.AllChoices(), &error))
                    ReportError(u"Nastavenia tlačiarne sa nedajú uložiť do %1: %2"_s.arg(
                        choicesFile, error));
                return true;
            },
            [&printer](const QString &name) { return PrinterSheetOf(printer, name); });
        // Beside the INI file, which the window's construction has found.
        choicesFile =
            PrinterChoicesPath(QFile::decodeName(QByteArray::fromStdString(Settings().iniPath)));
        printer.SetAllChoices(ReadPrinterChoices(choicesFile));
        frmMain.FormCreate();
        // Until the first tick; a box would hold up the window and the queue.
        if (const QString notice = RootNotice(EffectiveUserId()); !notice.isEmpty()) {
            std::fprintf(stderr, "Velotyp: %s\n", notice.toLocal8Bit().constData());
            frmMain.SetStatusCaption(notice);
        }
        frmMain.show();
        // A later start brings this window back instead of a second one.
        std::unique_ptr<ShowRequests> showRequests;
        if (lock) {
            showRequests = std::make_unique<ShowRequests>(SingleInstancePath());
            QObject::connect(showRequests.get(), &ShowRequests::showRequested, &frmMain,
                             [&frmMain] { frmMain.pmniRestoreClick(); });
        }
        QApplication::exec();
    } catch (const std::exception &error) {
        ReportError(error);
    }
    SetMessages(nullptr);
    return 0;
}
