#pragma once

// The font and open-file dialogs the settings dialog opens, behind a seam so
// that tests can answer them.

#include <QString>

class QFont;
class QWidget;

class SetupDialogs {
public:
    virtual ~SetupDialogs() = default;
    // The font dialog, starting from initial. True with *chosen set when the
    // user confirms.
    virtual bool SelectFont(QWidget *parent, const QFont &initial, QFont *chosen) = 0;
    // The open-file dialog in folder (empty: the dialog's default folder) with
    // fileName in its name box. True with the full path in *chosen when the user
    // confirms.
    virtual bool SelectPath(QWidget *parent, const QString &folder, const QString &fileName,
                            QString *chosen) = 0;
};

// The dialogs in use: the Qt ones unless SetSetupDialogs installed others.
SetupDialogs &SetupDialogBoxes();
// Installs dialogs (nullptr puts back the Qt ones); the caller keeps ownership.
void SetSetupDialogs(SetupDialogs *dialogs);
