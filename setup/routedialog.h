#pragma once

// The dialog "Vlastnosti cesty": the printer and settings of one pattern's
// files, each either its own or the common one.

#include <QDialog>
#include <QStringList>

#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

class RouteDialog : public QDialog {
    Q_OBJECT

public:
    // Loads the route of pattern number from the INI file.
    RouteDialog(QWidget *owner, int number, const QStringList &printers);

    // The route's keys as the dialog leaves them; empty: the common value.
    std::map<std::string, std::string> Values() const;

    QComboBox *cbxPrinter = nullptr;
    QComboBox *cbxCodepage = nullptr;
    QComboBox *cbxMode = nullptr;
    QComboBox *cbxLineSize = nullptr;
    QComboBox *cbxEscp = nullptr;
    QComboBox *cbxPins = nullptr;
    QLineEdit *edOffsetY = nullptr;
    QLineEdit *edOffsetX = nullptr;
    QCheckBox *cbtHold = nullptr;
    QCheckBox *cbtRaw = nullptr;
    QLineEdit *edPdfFolder = nullptr;
    QLineEdit *edPdfName = nullptr;

    void done(int result) override;
};
