// The entry point: one instance per user, the application object, the main
// window and its message loop.

#include "app/application.h"
#include "app/formstyle.h"
#include "app/rootnotice.h"
#include "app/singleinstance.h"
#include "app/slovaktexts.h"
#include "app/trayimages.h"
#include "app/velotypmain.h"
#include "platform/process.h"
#include "platform/runtimefolder.h"
#include "printing/cupsprinter.h"
#include "printing/dialog/printersetupdialog.h"
#include "settings/settings.h"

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
    ChooseRuntimeFolder();
    // Taken before the display is opened, so a second instance costs nothing.
    std::unique_ptr<QLockFile> lock;
    if (AcquireSingleInstance(&lock) == InstanceLock::HeldElsewhere)
        return 0;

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
        CupsPrinter printer(PdfFolder);
        TfrmMain frmMain(printer, [&printer](QWidget *parent) {
            return RunPrinterSetupDialog(printer, parent);
        });
        frmMain.FormCreate();
        // Until the first tick; a box would hold up the window and the queue.
        if (const QString notice = RootNotice(EffectiveUserId()); !notice.isEmpty()) {
            std::fprintf(stderr, "Velotyp: %s\n", notice.toLocal8Bit().constData());
            frmMain.SetStatusCaption(notice);
        }
        frmMain.show();
        QApplication::exec();
    } catch (const std::exception &error) {
        ReportError(error);
    }
    SetMessages(nullptr);
    return 0;
}
