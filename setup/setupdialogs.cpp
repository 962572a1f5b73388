#include "setup/setupdialogs.h"

#include "platform/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

using namespace Qt::StringLiterals;

namespace {

// The open-file dialog of BrowsePath: any name is accepted (a mask, or a file
// the producing program has not written yet), but only in a folder that
// exists, as the scan could find nothing elsewhere.
class PathDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty()) {
            const QString folder = QFileInfo(files.first()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                Messages().Show(u"Priečinok „%1“ neexistuje.\nVyberte existujúci priečinok."_s.arg(
                                    QDir::toNativeSeparators(folder)),
                                windowTitle(), MsgButtons::Ok, MsgIcon::Error);
                return;
            }
        }
        QFileDialog::accept();
    }
};

class QtSetupDialogs : public SetupDialogs {
public:
    bool SelectFont(QWidget *parent, const QFont &initial, QFont *chosen) override
    {
        // A face the system only substitutes (Courier New drawn by its metric
        // twin) is not in the dialog's list, which would then start on its
        // first face and hand that back unless the user picked the face again.
        // Start on the face that really draws it, and keep the name the
        // settings carry when the user keeps that face.
        const QString requested = initial.family();
        QFont start = initial;
        if (!QFontDatabase::hasFamily(requested))
            start.setFamily(QFontInfo(initial).family());
        bool ok = false;
        // Qt's own dialog, whose texts are Slovak, rather than the desktop's.
        QFont font =
            QFontDialog::getFont(&ok, start, parent, QString(), QFontDialog::DontUseNativeDialog);
        if (!ok)
            return false;
        if (font.family() == start.family())
            font.setFamily(requested);
        *chosen = font;
        return true;
    }

    bool SelectPath(QWidget *parent, const QString &folder, const QString &fileName,
                    QString *chosen) override
    {
        PathDialog dialog(parent);
        dialog.setObjectName(u"dlgPath"_s);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(u"všetky súbory (*.*)"_s);
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty())
            return false;
        *chosen = files.first();
        return true;
    }
};

QtSetupDialogs g_qtDialogs;
SetupDialogs *g_dialogs = &g_qtDialogs;

} // namespace

SetupDialogs &SetupDialogBoxes() { return *g_dialogs; }

void SetSetupDialogs(SetupDialogs *dialogs) { g_dialogs = dialogs ? dialogs : &g_qtDialogs; }
