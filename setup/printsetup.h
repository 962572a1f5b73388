#pragma once

// The settings dialog: edits every setting but the printer, with a preview of
// the seven type styles drawn by the document engine onto an image. The main
// window opens it with btnSetupClick and acts on the button that closed it.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;

class ImageBitmap;
class TxtDoc;
struct SettingEntry;

// What the dialog's caller does once the dialog has closed with Uložiť or
// Použiť. The main window implements it.
class SetupHost {
public:
    virtual ~SetupHost() = default;
    // Restarts the poll timer with the interval in seconds.
    virtual void StartPollTimer(int seconds) = 0;
    // Shows or hides the notification-area icon.
    virtual void ShowTrayIcon(bool visible) = 0;
    // Raised while the settings dialog is open, so that no poll tick reads
    // settings half edited.
    virtual void SetSetupOpen(bool open) = 0;
    // The printers a route may name, as the printer list spells them.
    virtual QStringList PrinterNames() { return {}; }
    // Whether the chosen printer prints in colour: the preview shows its
    // colours, or black for a black-only printer.
    virtual bool PrintsColour() { return true; }
};

// Results the dialog closes with.
inline constexpr int kSetupSave = 1;   // Uložiť
inline constexpr int kSetupCancel = 2; // Zrušiť, Esc, the close box
inline constexpr int kSetupApply = 6;  // Použiť

// The main window's settings button: shows the dialog modally over owner.
// Uložiť writes the INI file and applies, Použiť applies without writing (poll
// timer and tray icon through host), Zrušiť puts the settings block back as it
// was before the dialog opened. The setup-open flag is raised meanwhile.
void btnSetupClick(QWidget *owner, SetupHost &host);

class TfrmSetup : public QDialog {
    Q_OBJECT

public:
    // Builds the controls and loads them from the settings table. colour: the
    // chosen printer prints colours, which the preview then shows.
    explicit TfrmSetup(QWidget *owner = nullptr, bool colour = true);
    ~TfrmSetup() override;

    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QGroupBox *grpCP = nullptr;
    QRadioButton *rbCPAnsi = nullptr;
    QRadioButton *rbCPLatin2 = nullptr;
    QRadioButton *rbCPKamen = nullptr;
    QGroupBox *grpMode = nullptr;
    QRadioButton *rbModeStretch = nullptr;
    QRadioButton *rbModeFont = nullptr;
    QGroupBox *grpFont = nullptr;
    QTableWidget *sagridFont = nullptr;
    QLabel *lblLineSize = nullptr;
    QLineEdit *edInterval = nullptr;
    QGroupBox *grpPath = nullptr;
    QTableWidget *sagridPath = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnApply = nullptr;
    QCheckBox *cbtMinimize = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edOffsetY = nullptr;
    QLineEdit *edOffsetX = nullptr;
    QScrollArea *scrlBox = nullptr;
    QLabel *imgShow = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cblLineSize = nullptr;
    QCheckBox *cbtTrayIcon = nullptr;
    QLabel *lblCondens17 = nullptr;
    QComboBox *cblCondens17 = nullptr;
    QLabel *lblEscp = nullptr;
    QComboBox *cblEscp = nullptr;     // print file language: own codes, ESC/P, automatic
    QComboBox *cblEscpPins = nullptr; // ESC/P printer: pins decided per file, 9 or 24

    // Handlers.
    void rbModeStretchClick();
    void cblLineSizeChange();
    void cblCondens17Change();
    void cblEscpChange();
    void cblEscpPinsChange();
    void sagridFontDblClick();
    // Stores the controls into the settings table; false, with the box of
    // the first field that holds no number shown and that field marked and
    // focused, when one does not.
    bool btnSaveClick();
    // "Vlastnosti cesty…" of the path list's context menu.
    void pmniRouteClick();
    // The names the route dialog offers; set by the dialog's opener.
    std::function<QStringList()> printerNames;
    void btnEditClick();
    void btnAddClick();
    void btnRemoveClick();

    // Routines.
    void FillFontGrid();
    void DrawPreview();
    void DrawEscpPreview();
    void DrawPclPreview();
    // The image takes its bitmap's size whenever both sides are above 0.
    void ShowPreview();
    void StoreFontChoice(int slot, const QFont &font);
    // The number in edit: an integer for scale 1, a decimal number (with a
    // comma or a point, in any locale) times scale for scale 10, limited to
    // min..max. Empty when the text is not a decimal number (scale 10 only).
    std::optional<int32_t> ReadClampedNumber(const QLineEdit *edit, int min, int max,
                                             int scale) const;
    bool BrowsePath(SettingEntry &entry);

    // The preview image, at the screen's resolution.
    const ImageBitmap &PreviewBitmap() const { return *bitmap_; }

    // Result 2 for Esc and the close box, like Zrušiť.
    void reject() override;

private:
    std::unique_ptr<ImageBitmap> bitmap_;

    void CreateControls();
    void LoadControls();
};
