/*
 * Tests the setup dialog TfrmSetup with googletest under a QApplication: opening and closing it
 * through btnSetupClick, storing and saving settings, reading typed numbers, the font and path
 * lists, the tab order and how focus is drawn, and the preview bitmap. FakeDialogs and
 * FakeMessages are installed through SetSetupDialogs and SetMessages in place of the font, path
 * and message boxes. They hand out queued answers and record each request. FakeHost records the
 * timer, tray icon and open-state calls the dialog makes. SetupTest gives each test freshly reset
 * settings tied to an INI file in a temporary folder, and removes the fakes afterwards. Tests that
 * need the real Qt dialogs pass nullptr to SetSetupDialogs and act on the modal dialog from a
 * zero-time timer.
 */
#include "setup/printsetup.h"

#include "engine/printdoc.h"
#include "fakemessages.h"
#include "paint/paintercanvas.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "setup/previewsamples.h"
#include "setup/setupdialogs.h"
#include "setup/setupwidgets.h"
#include "skipexit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Key;

using namespace Qt::StringLiterals;

namespace {

// Stands in for the font and path choosers. Each call records its request, then pops the next
// queued answer. An empty queue or a nullopt answer returns false as a cancelled choice and leaves
// *chosen untouched.
class FakeDialogs : public SetupDialogs {
public:
    std::deque<std::optional<QFont>> fontAnswers; // nullopt: cancelled
    // Holds the starting font of each SelectFont call, in call order, so tests can check which
    // slot's font the chooser opened with.
    std::vector<QFont> fontRequests;
    // Answers for SelectPath, taken from the front under the same rules as fontAnswers.
    std::deque<std::optional<QString>> pathAnswers;
    std::vector<std::pair<QString, QString>> pathRequests; // folder, file name

    bool SelectFont(QWidget *, const QFont &initial, QFont *chosen) override
    {
        fontRequests.push_back(initial);
        // Running out of answers counts as a cancel, so a test that queues nothing still lets the
        // dialog carry on.
        if (fontAnswers.empty())
            return false;
        const std::optional<QFont> answer = fontAnswers.front();
        fontAnswers.pop_front();
        // Only a real answer writes *chosen; on a cancel the caller's value stays as it was.
        if (answer)
            *chosen = *answer;
        return answer.has_value();
    }

    bool SelectPath(QWidget *, const QString &folder, const QString &fileName,
                    QString *chosen) override
    {
        // The request is recorded before the queue is checked, so BrowseTest sees it even when no
        // answer is queued and the call returns false.
        pathRequests.emplace_back(folder, fileName);
        if (pathAnswers.empty())
            return false;
        const std::optional<QString> answer = pathAnswers.front();
        pathAnswers.pop_front();
        if (answer)
            *chosen = *answer;
        return answer.has_value();
    }
};

// Records what the dialog asks of the main window: each StartPollTimer interval and ShowTrayIcon
// flag, in call order, and the latest SetSetupOpen value. Tests use it to tell whether Apply or
// Save reached the host, and whether the open flag was set while the dialog was shown and cleared
// afterwards.
class FakeHost : public SetupHost {
public:
    std::vector<int> timers;
    std::vector<bool> icons;

    void StartPollTimer(int seconds) override { timers.push_back(seconds); }
    void ShowTrayIcon(bool visible) override { icons.push_back(visible); }
    void SetSetupOpen(bool open) override { setupOpen = open; }
    // Read by RunDialog while the dialog is shown, and by tests after it has closed.
    bool setupOpen = false;
};

// Compares the INI path and the text, text2 and number of each of the kSettingCount entries. Every
// failure is traced with the expected entry's name, so a mismatch points straight at the setting.
void ExpectSameBlock(const SettingsBlock &actual, const SettingsBlock &expected)
{
    EXPECT_EQ(actual.iniPath, expected.iniPath);
    for (int i = 0; i < kSettingCount; ++i) {
        SCOPED_TRACE(expected.entries[i].name);
        EXPECT_EQ(actual.entries[i].text, expected.entries[i].text);
        EXPECT_EQ(actual.entries[i].text2, expected.entries[i].text2);
        EXPECT_EQ(actual.entries[i].number, expected.entries[i].number);
    }
}

// Returns an empty string for a cell that has no item, so a blank row compares equal to QString()
// instead of dereferencing null.
QString Cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Collects the first column of every row of the path grid, to compare what the user sees with what
// PathEntries reads from the table.
std::vector<QString> PathRows(const TfrmSetup &dialog)
{
    std::vector<QString> rows;
    for (int r = 0; r < dialog.sagridPath->rowCount(); ++r)
        rows.push_back(Cell(dialog.sagridPath, r, 0));
    return rows;
}

// Reads the kPathCount path settings from Path1 on, relying on their keys being consecutive.
// Emptied entries come back as empty strings, so tests see compaction and clearing.
std::vector<std::string> PathEntries()
{
    std::vector<std::string> entries;
    for (int i = 0; i < kPathCount; ++i)
        entries.push_back(Setting(SettingId(Key::Path1 + i)).text);
    return entries;
}

// setCurrentIndex alone does not emit activated, which Qt sends only for user picks. Emitting it
// by hand runs the dialog's handlers as a choice from the list would.
void ChooseFromList(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

// Makes the row current, then clicks and double-clicks the centre of its first cell, so the
// dialog's double-click handler opens the chooser for that row.
void DoubleClickRow(QTableWidget *grid, int row)
{
    grid->setCurrentCell(row, 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // A view takes a double click only on the cell its first click pressed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Returns an empty array when the file can't be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture that gives each test settings reset and reloaded from an INI file in its own temporary
// folder, with the fake choosers and message box installed. TearDown uninstalls both, so nothing
// keeps pointing at fakes that are destroyed with the fixture.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder the INI path would be meaningless, so the test stops
        // here.
        ASSERT_TRUE(dir_.isValid());
        ResetSettings();
        // The path is set before LoadSettings, so loading and any later save use the temporary
        // file. encodeName turns it into the local 8-bit form the std::string field holds.
        Settings().iniPath = QFile::encodeName(IniFile()).toStdString();
        LoadSettings();
        SetSetupDialogs(&dialogs);
        SetMessages(&messages);
    }

    void TearDown() override
    {
        SetSetupDialogs(nullptr);
        SetMessages(nullptr);
    }

    QString IniFile() const { return dir_.filePath(u"velotyp.ini"_s); }

    // Opens the dialog through the main window's handler, lets act work on it
    // while it is shown, and returns once the handler has returned.
    void RunDialog(const std::function<void(TfrmSetup &)> &act)
    {
        // Set inside the timer callback. If it stays false, the dialog never became the active
        // modal widget while btnSetupClick ran.
        bool acted = false;
        // A zero timeout fires once the modal dialog's event loop is running, so the lambda acts
        // while btnSetupClick is still blocked inside it.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmSetup *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            acted = true;
            // Captured here because the open flag is expected to be cleared again by the time
            // btnSetupClick returns.
            setupOpenWhileShown = host.setupOpen;
            act(*dialog);
            // A test that leaves the dialog open must not hang the run.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->done(0);
            }
        });
        // Blocks until the dialog closes. host receives the timer, icon and open-state calls.
        btnSetupClick(nullptr, host);
        EXPECT_TRUE(acted);
    }

    FakeDialogs dialogs;
    FakeMessages messages;
    FakeHost host;
    // Copy of host.setupOpen taken while the dialog was shown.
    bool setupOpenWhileShown = false;

private:
    // Removed together with its INI file when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Closing the dialog -----------------------------------------------------------

enum class CloseBy { CancelButton, EscapeKey, CloseBox };

// Runs the cancel test once for each way of closing: the Cancel button, the Escape key and the
// window's close box.
class CancelTest : public SetupTest, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(CancelTest, PutsTheSettingsBackExactlyAsTheyWere)
{
    Setting(Key::Path2).text = "/b/*.prn";
    Setting(Key::Path3).text = "/c/*.txt";
    // Copied before the dialog runs. Every change made inside must be undone by whichever way the
    // dialog is closed.
    const SettingsBlock before = Settings();
    dialogs.pathAnswers = {u"/new/*.lst"_s};
    dialogs.fontAnswers = {QFont(u"DejaVu Sans"_s, 20)};

    RunDialog([&](TfrmSetup &dialog) {
        // Each of these writes straight into the settings table while the dialog is open, so
        // cancelling has to restore all of them.
        dialog.rbModeFont->click();
        ChooseFromList(dialog.cblLineSize, 3);
        ChooseFromList(dialog.cblCondens17, 0);
        ChooseFromList(dialog.cblEscp, 1);
        dialog.sagridPath->setCurrentCell(1, 0);
        dialog.btnRemove->click();
        dialog.btnAdd->click();
        // Double-clicking the first font row takes the queued 20-point answer.
        DoubleClickRow(dialog.sagridFont, 0);
        // These act on the table at once.
        EXPECT_EQ(Setting(Key::Stretch).number, 0);
        // LineSize index 3 is expected to store 77, and Escp index 1 to store 1.
        EXPECT_EQ(Setting(Key::LineSize).number, 77);
        EXPECT_EQ(Setting(Key::Condens17).number, 0);
        EXPECT_EQ(Setting(Key::Escp).number, 1);
        EXPECT_EQ(PathEntries(),
                  (std::vector<std::string>{"*.prn", "/c/*.txt", "/new/*.lst", "", ""}));

        // Each branch closes the dialog; none of them should store, save or call the host.
        switch (GetParam()) {
        case CloseBy::CancelButton:
            dialog.btnCancel->click();
            break;
        case CloseBy::EscapeKey:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case CloseBy::CloseBox:
            dialog.close();
            break;
        }
    });

    // After closing, the settings equal the copy taken before, no timer or icon call was made, and
    // no INI file exists.
    ExpectSameBlock(Settings(), before);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.icons.empty());
    EXPECT_FALSE(QFile::exists(IniFile()));
    EXPECT_TRUE(setupOpenWhileShown);
    EXPECT_FALSE(host.setupOpen);
}

INSTANTIATE_TEST_SUITE_P(Closing, CancelTest,
                         ::testing::Values(CloseBy::CancelButton, CloseBy::EscapeKey,
                                           CloseBy::CloseBox));

TEST_F(SetupTest, CancelAlsoUndoesTheCompactedPathEntries)
{
    // An empty Path1 with Path3 set makes the dialog move entries up when it loads. Cancelling
    // without any other change must restore that gap as well.
    Setting(Key::Path1).text = "";
    Setting(Key::Path3).text = "/c/*.prn";
    const SettingsBlock before = Settings();

    RunDialog([](TfrmSetup &dialog) { dialog.btnCancel->click(); });

    ExpectSameBlock(Settings(), before);
}

TEST_F(SetupTest, ApplyRestartsTheTimerAndSetsTheIconButWritesNothing)
{
    // Writes the file first, so there is something to compare against after Apply.
    SaveSettings();
    const QByteArray fileBefore = ReadFile(IniFile());
    ASSERT_FALSE(fileBefore.isEmpty());

    RunDialog([](TfrmSetup &dialog) {
        dialog.edInterval->setText(u"12"_s);
        dialog.cbtTrayIcon->setChecked(false);
        dialog.rbCPAnsi->setChecked(true);
        // The lambda does nothing after Apply, so Apply itself must close the dialog; otherwise
        // RunDialog reports it was left open.
        dialog.btnApply->click();
    });

    // Apply passes the typed interval 12 to StartPollTimer and the unchecked tray box as false.
    // The table holds 12 and 0, and the Ansi button stores code page 0, but the file is byte for
    // byte as before.
    EXPECT_EQ(host.timers, std::vector<int>{12});
    EXPECT_EQ(host.icons, std::vector<bool>{false});
    EXPECT_EQ(Setting(Key::Timer).number, 12);
    EXPECT_EQ(Setting(Key::TrayIcon).number, 0);
    EXPECT_EQ(Setting(Key::Codepage).number, 0);
    EXPECT_EQ(ReadFile(IniFile()), fileBefore);
    EXPECT_TRUE(setupOpenWhileShown);
    EXPECT_FALSE(host.setupOpen);
}

TEST_F(SetupTest, SaveWritesEverySettingToTheFile)
{
    dialogs.fontAnswers = {QFont(u"DejaVu Sans"_s, 14)};
    // A path with a non-ASCII letter checks that saving and reloading keep it intact through the
    // file.
    dialogs.pathAnswers = {u"/spool/tlač/*.prn"_s};

    RunDialog([](TfrmSetup &dialog) {
        dialog.rbModeFont->click();
        DoubleClickRow(dialog.sagridFont, 0);
        dialog.btnAdd->click();
        dialog.rbCPLatin2->setChecked(true);
        dialog.cbtMinimize->setChecked(false);
        dialog.edOffsetY->setText(u"1,5"_s);
        dialog.edOffsetX->setText(u"2"_s);
        // Return pressed next in this box triggers the default button, btnSave, which stores,
        // writes the file and closes the dialog.
        dialog.edInterval->setText(u"30"_s);
        QTest::keyClick(dialog.edInterval, Qt::Key_Return); // the default button
    });

    EXPECT_EQ(host.timers, std::vector<int>{30});
    EXPECT_EQ(host.icons, std::vector<bool>{true});
    // What a fresh start reads back.
    ResetSettings();
    Settings().iniPath = QFile::encodeName(IniFile()).toStdString();
    LoadSettings();
    EXPECT_EQ(Setting(Key::PICA).text, "DejaVu Sans");
    EXPECT_EQ(Setting(Key::PICA).number, 14);
    // ELITE was never touched, so it keeps its loaded size of 10.
    EXPECT_EQ(Setting(Key::ELITE).number, 10);
    EXPECT_EQ(Setting(Key::Path2).text, "/spool/tlač/*.prn");
    EXPECT_EQ(Setting(Key::Codepage).number, 852);
    EXPECT_EQ(Setting(Key::Stretch).number, 0);
    EXPECT_EQ(Setting(Key::Minimize).number, 0);
    // Margins are stored in tenths of a centimetre: "1,5" becomes 15 and "2" becomes 20.
    EXPECT_EQ(Setting(Key::OffsetY).number, 15);
    EXPECT_EQ(Setting(Key::OffsetX).number, 20);
    EXPECT_EQ(Setting(Key::Timer).number, 30);
    // The raw file holds the font as the face and the size after the key, each followed by an
    // equals sign.
    EXPECT_TRUE(ReadFile(IniFile()).contains("PICA=DejaVu Sans=14\n"));
}

// Storing stops at a box that holds no number; the dialog still closes with
// its button's result, so Uložiť still saves what was stored.
struct BadMarginCase {
    const char *top;
    const char *left;
    // OffsetY and OffsetX expected after the failed save. Where storing stopped before a margin it
    // keeps the starting 5 or 7; where storing got that far it holds the typed value in tenths.
    int32_t offsetY;
    int32_t offsetX;
    // The exact message expected in the box, which quotes the refused text.
    const char *shownText;
};

class BadMarginTest : public SetupTest, public ::testing::WithParamInterface<BadMarginCase> {};

// A bad margin once showed its box and closed the dialog anyway, losing
// what was typed after it: the dialog now stays open on the marked field,
// and saves once it is put right.
TEST_P(BadMarginTest, KeepsTheDialogOpenOnTheMarkedFieldUntilItIsRight)
{
    const BadMarginCase &c = GetParam();
    // Starting values 5 and 7 let the test tell which margins storing reached before it stopped.
    Setting(Key::OffsetY).number = 5;
    Setting(Key::OffsetX).number = 7;

    RunDialog([&](TfrmSetup &dialog) {
        dialog.rbCPLatin2->setChecked(true);
        dialog.cbtTrayIcon->setChecked(false);
        dialog.edOffsetY->setText(QString::fromUtf8(c.top));
        dialog.edOffsetX->setText(QString::fromUtf8(c.left));
        dialog.edInterval->setText(u"40"_s);
        // Save meets the bad margin: one message is shown, the dialog stays visible, and the host
        // gets no timer call.
        dialog.btnSave->click();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, u"Velotyp"_s);
        EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(c.shownText));
        // OffsetY is still 5 only when the top margin was the bad one, so that decides which box
        // should carry the invalid mark.
        QLineEdit *bad = c.offsetY == 5 ? dialog.edOffsetY : dialog.edOffsetX;
        EXPECT_TRUE(IsMarkedInvalid(bad));
        // Storing runs top margin then left margin. In the second case "1,0" is stored as 10
        // before the empty left box stops it.
        EXPECT_EQ(Setting(Key::OffsetY).number, c.offsetY);
        EXPECT_EQ(Setting(Key::OffsetX).number, c.offsetX);
        EXPECT_EQ(dialog.edInterval->text(), u"40"_s) << "the other values stay typed";
        EXPECT_TRUE(host.timers.empty());

        // Typing into the marked box clears its invalid mark at once, before any further save.
        QTest::keyClicks(bad, u"1,5"_s);
        EXPECT_FALSE(IsMarkedInvalid(bad));
        // Both margins get valid values, so the second Save stores 10 and 20 and closes the
        // dialog.
        dialog.edOffsetY->setText(u"1,0"_s);
        dialog.edOffsetX->setText(u"2,0"_s);
        dialog.btnSave->click();
        EXPECT_FALSE(dialog.isVisible());
    });

    // Still only one message, so the second save raised none.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(Setting(Key::Codepage).number, 852);
    EXPECT_EQ(Setting(Key::TrayIcon).number, 0);
    EXPECT_EQ(Setting(Key::OffsetY).number, 10);
    EXPECT_EQ(Setting(Key::OffsetX).number, 20);
    EXPECT_EQ(Setting(Key::Timer).number, 40);
    EXPECT_EQ(host.timers, std::vector<int>{40});
    EXPECT_EQ(host.icons, std::vector<bool>{false});
    EXPECT_TRUE(ReadFile(IniFile()).contains("Codepage=852\n"));
}

// The cases are a non-number top margin, an empty left margin after a good top margin, and a top
// margin that mixes a comma and a point.
INSTANTIATE_TEST_SUITE_P(
    Margins, BadMarginTest,
    ::testing::Values(BadMarginCase{"abc", "2,0", 5, 7, "„abc“ nie je platné číslo."},
                      BadMarginCase{"1,0", "", 10, 7, "„“ nie je platné číslo."},
                      BadMarginCase{"1,5.0", "2,0", 5, 7, "„1,5.0“ nie je platné číslo."}));

TEST_F(SetupTest, ListValuesTheListsDoNotOffer)
{
    // Neither 72 nor 5 is among the lists' values, so both combo boxes load with no current item.
    Setting(Key::LineSize).number = 72;
    Setting(Key::Condens17).number = 5;
    TfrmSetup dialog;
    EXPECT_EQ(dialog.cblLineSize->currentIndex(), -1);
    EXPECT_EQ(dialog.cblCondens17->currentIndex(), -1);

    dialog.edInterval->setText(u"9"_s);
    // btnSaveClick is called directly, without showing the dialog, so no event loop is involved.
    dialog.btnSaveClick();

    // Storing fails at the line width, after the interval; the pitch is not reached.
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message is raised while storing the line width, which has no chosen item.
    EXPECT_EQ(messages.shown[0].caption, u"Velotyp"_s);
    EXPECT_EQ(Setting(Key::Timer).number, 9);
    EXPECT_EQ(Setting(Key::LineSize).number, 72);
    EXPECT_EQ(Setting(Key::Condens17).number, 5);

    // Picking index 0 gives line width 80. The pitch list still has no item and is stored as -1.
    ChooseFromList(dialog.cblLineSize, 0);
    dialog.btnSaveClick();
    EXPECT_EQ(Setting(Key::LineSize).number, 80);
    EXPECT_EQ(Setting(Key::Condens17).number, -1);
}

// Loading ------------------------------------------------------------------------

struct LoadCase {
    // Value put into the settings table before the dialog is built.
    int32_t codePage;
    int32_t stretch;
    int32_t offsetY;
    int32_t timer;
    // Text of the code-page radio button expected to be checked, with its & shortcut marker.
    const char *checkedCodePage;
    // Expected top margin text: the stored tenths with one decimal after a comma, e.g. 15 shows as
    // "1,5".
    const char *offsetText;
};

class LoadTest : public SetupTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, ShowsTheSettings)
{
    const LoadCase &c = GetParam();
    Setting(Key::Codepage).number = c.codePage;
    Setting(Key::Stretch).number = c.stretch;
    Setting(Key::OffsetY).number = c.offsetY;
    Setting(Key::Timer).number = c.timer;
    TfrmSetup dialog;

    // Any non-zero stretch counts as graphic mode; the case with 3 checks that.
    const bool graphic = c.stretch != 0;
    EXPECT_EQ(dialog.rbModeStretch->isChecked(), graphic);
    EXPECT_EQ(dialog.rbModeFont->isChecked(), !graphic);
    // The graphic-mode lists are usable in graphic mode only, from the start.
    for (QWidget *widget :
         {static_cast<QWidget *>(dialog.lblLineSize), static_cast<QWidget *>(dialog.cblLineSize),
          static_cast<QWidget *>(dialog.lblCondens17), static_cast<QWidget *>(dialog.cblCondens17)})
        EXPECT_EQ(widget->isEnabled(), graphic);
    // Graphic mode lists two font rows, font mode lists seven.
    EXPECT_EQ(dialog.sagridFont->rowCount(), graphic ? 2 : 7);

    // Picks whichever of the three buttons is checked, falling through to the Kamenických button
    // when neither of the others is.
    const QRadioButton *checked = dialog.rbCPAnsi->isChecked()     ? dialog.rbCPAnsi
                                  : dialog.rbCPLatin2->isChecked() ? dialog.rbCPLatin2
                                                                   : dialog.rbCPKamen;
    EXPECT_EQ(checked->text(), QString::fromUtf8(c.checkedCodePage));
    EXPECT_EQ(dialog.edOffsetY->text(), QString::fromUtf8(c.offsetText));
    EXPECT_EQ(dialog.edOffsetX->text(), u"0,0"_s);
    EXPECT_EQ(dialog.edInterval->text(), QString::number(c.timer));
    // The lists show the entries for the loaded line width and pitch, which these cases leave as
    // loaded.
    EXPECT_EQ(dialog.cblLineSize->currentText(), u"80"_s);
    EXPECT_EQ(dialog.cblCondens17->currentText(), u"17cpi"_s);
}

// Code pages 0 and 1250 both check the Ansi button. Offsets 99 and 100 show as "9,9" and "10,0",
// so the shown text is not clamped. Timers 999 and 1 show as stored.
INSTANTIATE_TEST_SUITE_P(Settings, LoadTest,
                         ::testing::Values(LoadCase{895, 1, 0, 5, "&Kamenických", "0,0"},
                                           LoadCase{852, 0, 15, 12, "&Latin2", "1,5"},
                                           LoadCase{0, 3, 99, 999, "&Ansi", "9,9"},
                                           LoadCase{1250, 0, 100, 1, "&Ansi", "10,0"}));

TEST_F(SetupTest, DialogFrameAndTabOrder)
{
    TfrmSetup dialog;
    EXPECT_TRUE(dialog.windowTitle().startsWith(u"Velotyp - nastavenie parametrov ("_s))
        << dialog.windowTitle().toStdString();
    // The size is fixed at 516 by 416, and equal minimum and maximum sizes keep the dialog from
    // being resized.
    EXPECT_EQ(dialog.size(), QSize(516, 416));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.btnSave->isDefault());

    const std::vector<QWidget *> expected = {
        dialog.grpCP,       dialog.rbCPAnsi,     dialog.rbCPLatin2,  dialog.rbCPKamen,
        dialog.cblEscp,     dialog.cblEscpPins,  dialog.grpFont,     dialog.sagridFont,
        dialog.scrlBox,     dialog.grpMode,      dialog.rbModeFont,  dialog.rbModeStretch,
        dialog.cblLineSize, dialog.cblCondens17, dialog.edOffsetY,   dialog.edOffsetX,
        dialog.edInterval,  dialog.grpPath,      dialog.sagridPath,  dialog.btnEdit,
        dialog.btnAdd,      dialog.btnRemove,    dialog.cbtMinimize, dialog.cbtTrayIcon,
        dialog.btnCancel,   dialog.btnApply,     dialog.btnSave,
    };
    std::vector<QWidget *> chain;
    // Walks the focus chain from grpCP and keeps only the listed widgets. It stops when the chain
    // wraps round to grpCP, or once one more widget than expected has been collected, so a chain
    // that never wraps can't loop forever.
    QWidget *widget = dialog.grpCP;
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog.grpCP && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
    // Tab stops at the checked radio button of a group only.
    for (QWidget *w : expected) {
        const auto *radio = qobject_cast<QRadioButton *>(w);
        // Every widget that is not a radio button must take Tab focus; a radio button only when it
        // is checked.
        EXPECT_EQ(bool(w->focusPolicy() & Qt::TabFocus), !radio || radio->isChecked())
            << w->metaObject()->className();
    }
}

// Tab and Shift+Tab go round the dialog as its tab order says, out of both
// grids as well, and the control with the focus looks different.
TEST_F(SetupTest, TabGoesRoundEveryControlAndShowsWhereTheFocusIs)
{
    Setting(Key::Stretch).number = 1; // every control enabled
    TfrmSetup dialog;
    // The dialog must be shown and active for key clicks to move focus between its controls.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    std::vector<QWidget *> order = {
        dialog.grpCP,       dialog.rbCPAnsi,     dialog.rbCPLatin2,  dialog.rbCPKamen,
        dialog.cblEscp,     dialog.cblEscpPins,  dialog.grpFont,     dialog.sagridFont,
        dialog.scrlBox,     dialog.grpMode,      dialog.rbModeFont,  dialog.rbModeStretch,
        dialog.cblLineSize, dialog.cblCondens17, dialog.edOffsetY,   dialog.edOffsetX,
        dialog.edInterval,  dialog.grpPath,      dialog.sagridPath,  dialog.btnEdit,
        dialog.btnAdd,      dialog.btnRemove,    dialog.cbtMinimize, dialog.cbtTrayIcon,
        dialog.btnCancel,   dialog.btnApply,     dialog.btnSave,
    };
    // Of a group of radio buttons Tab stops at the checked one; the arrow keys
    // move within the group.
    std::erase_if(order, [](QWidget *widget) {
        const auto *radio = qobject_cast<QRadioButton *>(widget);
        return radio && !radio->isChecked();
    });
    // The same walk runs forward with Tab and backward with Shift+Tab, each starting from grpCP.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        const bool back = modifiers == Qt::ShiftModifier;
        dialog.grpCP->setFocus();
        for (std::size_t step = 1; step <= order.size(); ++step) {
            QWidget *before = QApplication::focusWidget();
            // A grab taken before each key press and compared with one taken after shows that the
            // newly focused control is drawn differently.
            const QImage unfocused = dialog.grab().toImage();
            QTest::keyClick(before, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
            // With n controls, step s forward lands on order[s mod n], wrapping to grpCP after the
            // last control. Backward, step s lands on order[(n - s) mod n], so step 1 reaches the
            // last control and step n returns to grpCP.
            const std::size_t i = back ? (order.size() - step) % order.size() : step % order.size();
            EXPECT_EQ(QApplication::focusWidget(), order[i])
                << (back ? "Shift+Tab " : "Tab ") << step << " to control "
                << std::distance(order.begin(),
                                 std::find(order.begin(), order.end(), QApplication::focusWidget()))
                << " " << QApplication::focusWidget()->metaObject()->className() << " "
                << QApplication::focusWidget()->parentWidget()->metaObject()->className();
            EXPECT_NE(dialog.grab().toImage(), unfocused)
                << "focus invisible on " << order[i]->metaObject()->className() << " " << i;
        }
    }
}

// Each list shows in itself whether it has the focus: its current row is drawn
// in the highlight colour with the focus and grey without it, whether the
// focus came by the keyboard or by a click.
TEST_F(SetupTest, EveryListShowsInItselfWhetherItHasTheFocus)
{
    Setting(Key::Path1).text = "/tmp/*.prn";
    TfrmSetup dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The active Highlight colour that a focused current row is compared with.
    const QColor highlight = dialog.palette().color(QPalette::Active, QPalette::Highlight);
    struct List {
        const char *name;
        QTableWidget *grid;
    };
    for (const List &list : {List{"fonts", dialog.sagridFont}, List{"paths", dialog.sagridPath}}) {
        for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
            SCOPED_TRACE(std::string(list.name)
                         + (reason == Qt::TabFocusReason ? " by Tab" : " by a click"));
            QTableWidget *grid = list.grid;
            // Both grids are expected to start with row 0 current; the path grid has a row because
            // Path1 was set.
            ASSERT_EQ(grid->currentRow(), 0);
            const QPoint inRow = grid->visualRect(grid->model()->index(0, 0)).center();
            auto rowColour = [&] { return grid->viewport()->grab().toImage().pixelColor(inRow); };
            // Focus goes to btnSave first, with the same reason, so the row's colour without the
            // focus can be sampled.
            dialog.btnSave->setFocus(reason);
            QApplication::processEvents();
            const QColor without = rowColour();
            grid->setFocus(reason);
            QApplication::processEvents();
            ASSERT_TRUE(grid->hasFocus());
            // The style shades a selection slightly: near is alike.
            auto near = [](const QColor &a, const QColor &b) {
                // A sum of channel differences below 24 counts as the same colour.
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                           + std::abs(a.blue() - b.blue())
                       < 24;
            };
            EXPECT_TRUE(near(rowColour(), highlight)) << rowColour().name().toStdString();
            EXPECT_FALSE(near(without, highlight)) << without.name().toStdString();
            // Without the focus, the row must also differ from the Base colour, so it stays
            // visibly marked.
            EXPECT_FALSE(near(without, grid->palette().color(QPalette::Base)))
                << "the row stays marked without the focus";
        }
    }
}

// The caption names the INI file Uložiť writes, the home folder shortened to "~".
TEST_F(SetupTest, CaptionNamesTheIniFileInUse)
{
    // HOME is saved and replaced, so the "~" shortening has a known home folder; the old value is
    // put back at the end.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/eva");
    // A folder that only starts like home is shown in full, as is a path outside home. An empty
    // INI path drops the parenthesis altogether.
    struct Case {
        std::string iniPath;
        QString title;
    } cases[] = {
        {"/home/eva/.config/velotyp/velotyp.ini",
         u"Velotyp - nastavenie parametrov (~/.config/velotyp/velotyp.ini)"_s},
        {"/home/eva2/velotyp.ini", u"Velotyp - nastavenie parametrov (/home/eva2/velotyp.ini)"_s},
        {"/opt/tlac/velotyp.ini", u"Velotyp - nastavenie parametrov (/opt/tlac/velotyp.ini)"_s},
        // Doubled, the title shows "[*]" as it stands instead of taking it
        // for the mark of unsaved changes.
        {"/tmp/a[*]b/velotyp.ini",
         u"Velotyp - nastavenie parametrov (/tmp/a[*][*]b/velotyp.ini)"_s},
        {"", u"Velotyp - nastavenie parametrov"_s},
    };
    for (const Case &c : cases) {
        Settings().iniPath = c.iniPath;
        // A new dialog is built for each case, so each one reads the iniPath just set.
        TfrmSetup dialog;
        EXPECT_EQ(dialog.windowTitle(), c.title) << c.iniPath;
    }
    qputenv("HOME", oldHome);
}

// Numbers typed into the boxes ----------------------------------------------------

struct NumberCase {
    const char *text;
    // The value expected from ReadClampedNumber, or nullopt where the text is refused.
    std::optional<int32_t> stored;
};

class IntervalTest : public SetupTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(IntervalTest, IsReadLenientlyWithin1To999)
{
    TfrmSetup dialog;
    dialog.edInterval->setText(QString::fromUtf8(GetParam().text));
    // The interval is read with bounds 1 to 999 and a multiplier of 1.
    EXPECT_EQ(dialog.ReadClampedNumber(dialog.edInterval, 1, 999, 1), GetParam().stored);
}

// The interval is read leniently. Junk or empty text gives 1. A leading space or no-break space
// and a trailing unit are skipped. A sign is read, and "-5" clamps up to 1. Too large values,
// including one that overflows 32 bits, clamp to 999.
INSTANTIATE_TEST_SUITE_P(Texts, IntervalTest,
                         ::testing::Values(NumberCase{"0", 1}, NumberCase{"abc", 1},
                                           NumberCase{"", 1}, NumberCase{"2000", 999},
                                           NumberCase{" 12", 12}, NumberCase{"12s", 12},
                                           NumberCase{"+7", 7}, NumberCase{"-5", 1},
                                           NumberCase{"\u00a012", 12}, // no-break space
                                           NumberCase{"99999999999999999999", 999}));

class MarginTest : public SetupTest, public ::testing::WithParamInterface<NumberCase> {};

// Whatever the system's decimal separator (this table runs under sk_SK and
// under C), a comma and a point both separate the decimals.
TEST_P(MarginTest, IsReadInCentimetresWithACommaOrAPoint)
{
    SCOPED_TRACE(QLocale::system().name().toStdString());
    TfrmSetup dialog;
    dialog.edOffsetY->setText(QString::fromUtf8(GetParam().text));
    // A multiplier of 10 with bounds 0 to 99 turns centimetres into tenths, clamped to that range.
    EXPECT_EQ(dialog.ReadClampedNumber(dialog.edOffsetY, 0, 99, 10), GetParam().stored);
}

// Out-of-range numbers clamp: "10" gives 99 and "-1" gives 0. Surrounding spaces, a leading
// separator and an exponent are accepted. Text that is not wholly a number, such as "1,5cm" or a
// grouped "1.000,5", is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarginTest,
    ::testing::Values(NumberCase{"1,5", 15}, NumberCase{"9,99", 99}, NumberCase{"10", 99},
                      NumberCase{"-1", 0}, NumberCase{"0,05", 0}, NumberCase{" 2,3 ", 23},
                      NumberCase{"1e300", 99}, NumberCase{"abc", std::nullopt},
                      NumberCase{"", std::nullopt}, NumberCase{"1.5", 15}, NumberCase{"9.99", 99},
                      NumberCase{"0.05", 0}, NumberCase{"1,0", 10}, NumberCase{",5", 5},
                      NumberCase{"1.000,5", std::nullopt}, NumberCase{"1,5cm", std::nullopt}));

TEST_F(SetupTest, EveryTenthOfACentimetreComesBackAsTyped)
{
    TfrmSetup dialog;
    for (int tenths = 0; tenths <= 99; ++tenths) {
        // Builds each text from "0,0" to "9,9" (tenths 37 gives "3,7") and expects it back as 37,
        // so no tenth is lost to floating-point rounding.
        const QString text = u"%1,%2"_s.arg(tenths / 10).arg(tenths % 10);
        dialog.edOffsetX->setText(text);
        EXPECT_EQ(dialog.ReadClampedNumber(dialog.edOffsetX, 0, 99, 10), tenths)
            << text.toStdString();
    }
}

// Fonts ------------------------------------------------------------------------------

TEST_F(SetupTest, GraphicModeListsPicaAndBigAndItsSecondRowEditsBig)
{
    // Stretch 1 means graphic mode, which lists only PICA and BIG.
    Setting(Key::Stretch).number = 1;
    TfrmSetup dialog;
    dialog.show();
    ASSERT_EQ(dialog.sagridFont->rowCount(), 2);
    EXPECT_EQ(dialog.sagridFont->horizontalHeaderItem(0)->text(), u"Štýl písma"_s);
    EXPECT_EQ(dialog.sagridFont->horizontalHeaderItem(1)->text(), u"Font"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 0, 0), u"PICA"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 0, 1), u"Courier New, 12"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 1, 0), u"BIG"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 1, 1), u"Courier New, 24"_s);

    dialogs.fontAnswers = {QFont(u"DejaVu Sans Mono"_s, 30)};
    // In graphic mode row 1 is BIG, so the chooser starts from BIG's 24-point font.
    DoubleClickRow(dialog.sagridFont, 1);

    ASSERT_EQ(dialogs.fontRequests.size(), 1u);
    EXPECT_EQ(dialogs.fontRequests[0].family(), u"Courier New"_s);
    EXPECT_EQ(dialogs.fontRequests[0].pointSize(), 24);
    // PreviewDoc holds the dialog's working copy of the fonts. The choice lands there and in the
    // grid at once.
    EXPECT_EQ(PreviewDoc().slots[Slot::BIG].face, "DejaVu Sans Mono");
    EXPECT_EQ(PreviewDoc().slots[Slot::BIG].size, 30);
    EXPECT_EQ(Cell(dialog.sagridFont, 1, 1), u"DejaVu Sans Mono, 30"_s);
    // The table changes only when the user stores.
    EXPECT_EQ(Setting(Key::BIG).number, 24);

    // ELITE to HIGH keep their fonts and show again in font mode.
    dialog.rbModeFont->click();
    ASSERT_EQ(dialog.sagridFont->rowCount(), 7);
    // In font mode rows 5 and 6 are HIGH and BIG. HIGH kept its own font, and BIG shows the one
    // chosen in graphic mode.
    EXPECT_EQ(Cell(dialog.sagridFont, 5, 0), u"HIGH"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 5, 1), u"Courier New, 24"_s);
    EXPECT_EQ(Cell(dialog.sagridFont, 6, 1), u"DejaVu Sans Mono, 30"_s);
}

TEST_F(SetupTest, FontModeEditsTheSlotOfTheRowAndCancellingChangesNothing)
{
    Setting(Key::Stretch).number = 0;
    TfrmSetup dialog;
    dialog.show();

    // The first double-click is cancelled; the second takes a 9-point font.
    dialogs.fontAnswers = {std::nullopt, QFont(u"Liberation Serif"_s, 9)};
    // Row 2 in font mode is CONDENS. After the cancel, its face and its grid cell are unchanged.
    DoubleClickRow(dialog.sagridFont, 2);
    EXPECT_EQ(PreviewDoc().slots[CONDENS].face, "Courier New");
    EXPECT_EQ(Cell(dialog.sagridFont, 2, 1), u"Courier New, 7"_s);

    DoubleClickRow(dialog.sagridFont, 2);
    ASSERT_EQ(dialogs.fontRequests.size(), 2u);
    // The second request still starts from the unchanged 7-point font.
    EXPECT_EQ(dialogs.fontRequests[1].pointSize(), 7);
    EXPECT_EQ(PreviewDoc().slots[CONDENS].face, "Liberation Serif");
    EXPECT_EQ(PreviewDoc().slots[CONDENS].size, 9);
    EXPECT_EQ(Cell(dialog.sagridFont, 2, 1), u"Liberation Serif, 9"_s);

    // Storing puts the face in text and the size in both text2 and number.
    dialog.btnSaveClick();
    EXPECT_EQ(Setting(Key::CONDENS).text, "Liberation Serif");
    EXPECT_EQ(Setting(Key::CONDENS).text2, "9");
    EXPECT_EQ(Setting(Key::CONDENS).number, 9);
}

TEST_F(SetupTest, EachOpeningStartsFromTheFontTable)
{
    {
        TfrmSetup dialog;
        // A choice made in a dialog that is destroyed without storing.
        dialog.StoreFontChoice(PICA, QFont(u"DejaVu Sans"_s, 20));
    }
    TfrmSetup dialog;
    // A new dialog reloads its fonts from the settings table, so the earlier choice is gone from
    // PreviewDoc and the grid.
    EXPECT_EQ(PreviewDoc().slots[PICA].face, "Courier New");
    EXPECT_EQ(Cell(dialog.sagridFont, 0, 1), u"Courier New, 12"_s);
}

// The Qt dialogs behind the seam.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog &)> &act)
{
    // act is copied into the lambda because the timer fires after WhenShown has returned. The next
    // modal dialog opened is expected to be a Dialog.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST_F(SetupTest, TheFontDialogKeepsTheFaceNameWhenOnlyTheSizeChanges)
{
    SetSetupDialogs(nullptr);
    Setting(Key::Stretch).number = 0;
    TfrmSetup dialog;
    dialog.show();

    QString shownFamily;
    // Only the point size of the font the chooser shows is changed before accepting.
    WhenShown<QFontDialog>([&](QFontDialog &fonts) {
        shownFamily = fonts.currentFont().family();
        QFont font = fonts.currentFont();
        font.setPointSize(14);
        fonts.setCurrentFont(font);
        QMetaObject::invokeMethod(&fonts, "accept");
    });
    DoubleClickRow(dialog.sagridFont, 0);
    // Courier New is drawn by a face of another name here; the dialog shows that face.
    EXPECT_EQ(shownFamily, QFontInfo(QFont(u"Courier New"_s)).family());
    // The stored face stays the name from the settings table rather than the substituted family
    // the chooser showed, while the size becomes 14.
    EXPECT_EQ(PreviewDoc().slots[PICA].face, "Courier New");
    EXPECT_EQ(PreviewDoc().slots[PICA].size, 14);

    WhenShown<QFontDialog>([](QFontDialog &fonts) {
        fonts.setCurrentFont(QFont(u"DejaVu Serif"_s, 10));
        QMetaObject::invokeMethod(&fonts, "accept");
    });
    // Row 1 in font mode is ELITE, which takes both the face and the size chosen.
    DoubleClickRow(dialog.sagridFont, 1);
    EXPECT_EQ(PreviewDoc().slots[ELITE].face, "DejaVu Serif");
    EXPECT_EQ(PreviewDoc().slots[ELITE].size, 10);
    EXPECT_EQ(Cell(dialog.sagridFont, 1, 1), u"DejaVu Serif, 10"_s);

    // Rejecting the chooser leaves ELITE's face as it was.
    WhenShown<QFontDialog>([](QFontDialog &fonts) { QMetaObject::invokeMethod(&fonts, "reject"); });
    DoubleClickRow(dialog.sagridFont, 1);
    EXPECT_EQ(PreviewDoc().slots[ELITE].face, "DejaVu Serif");
}

TEST_F(SetupTest, TheOpenDialogStartsInTheEntrysFolderAndTakesAMask)
{
    SetSetupDialogs(nullptr);
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    // The entry is the temporary folder's path plus a mask, in the local 8-bit encoding entry.text
    // holds.
    const std::string start = QFile::encodeName(spool.path() + u"/*.prn"_s).toStdString();
    SettingEntry entry;
    entry.text = start;
    TfrmSetup dialog;

    QString shownFolder;
    QStringList shownSelection;
    WhenShown<QFileDialog>([&](QFileDialog &files) {
        shownFolder = files.directory().absolutePath();
        // The chooser is expected to open in the entry's folder, with the whole entry, mask
        // included, selected.
        shownSelection = files.selectedFiles();
        // A wildcard name is accepted as the choice, not only an existing file.
        files.selectFile(u"LIST?.PRN"_s);
        QMetaObject::invokeMethod(&files, "accept");
    });
    EXPECT_TRUE(dialog.BrowsePath(entry));
    EXPECT_EQ(shownFolder, spool.path());
    EXPECT_EQ(shownSelection, QStringList{spool.path() + u"/*.prn"_s});
    EXPECT_EQ(entry.text, QFile::encodeName(spool.path() + u"/LIST?.PRN"_s).toStdString());

    entry.text = start;
    WhenShown<QFileDialog>([](QFileDialog &files) { QMetaObject::invokeMethod(&files, "reject"); });
    // Rejecting returns false and leaves entry.text as it was.
    EXPECT_FALSE(dialog.BrowsePath(entry));
    EXPECT_EQ(entry.text, start);
}

// Preview ----------------------------------------------------------------------------

TEST(PreviewSampleLineTest, CarriesTheStylePrefixNameFontAndSlovakLetters)
{
    ResetSettings();
    LoadSettings();
    TxtDoc doc;
    doc.LoadFromSettings();
    doc.stretch = 0; // font mode: each style draws with its own font
    // Each sample line ends with these same bytes in brackets, after the style name and font
    // description.
    const std::string letters = " [\xe8\x9a\x9d\xfd\x9e]";
    // Each expected line starts with a three-byte prefix that differs by style, followed by the
    // style's name and its own font and size.
    const std::pair<int, std::string> cases[] = {
        {PICA, "\x0e\x0e\x0ePICA: Courier New, 12" + letters},
        {ELITE, "\x0e\x0e\x01"
                "ELITE: Courier New, 10"
                    + letters},
        {CONDENS, "\x0e\x0e\x03"
                  "CONDENS: Courier New, 7"
                      + letters},
        {NARROW, "\x0e\x01\x03NARROW: Courier New, 6" + letters},
        {WIDE, "\x0e\x0e\x0fWIDE: Courier New, 12" + letters},
        {HIGH, "\x0e\x0e\x10HIGH: Courier New, 24" + letters},
        {BIG, "\x0e\x10\x0f"
              "BIG: Courier New, 24"
                  + letters},
    };
    for (const auto &[style, expected] : cases)
        EXPECT_EQ(PreviewSampleLine(doc, style), expected) << style;
}

// In graphic mode PICA's font draws the narrow styles and BIG's the tall ones:
// each sample names the font that draws it, not the style's own unused one.
TEST(PreviewSampleLineTest, InGraphicModeNamesTheFontThatDraws)
{
    ResetSettings();
    LoadSettings();
    TxtDoc doc;
    doc.LoadFromSettings();
    doc.stretch = 1;
    // Distinct faces for PICA and BIG make it visible which slot's font each sample names.
    doc.slots[PICA].face = "Liberation Mono";
    doc.slots[BIG].face = "DejaVu Sans Mono";
    const std::string letters = " [\xe8\x9a\x9d\xfd\x9e]";
    const std::pair<int, std::string> cases[] = {
        {PICA, "PICA: Liberation Mono, 12" + letters},
        {ELITE, "ELITE: PICA (Liberation Mono, 12)" + letters},
        {NARROW, "NARROW: PICA (Liberation Mono, 12)" + letters},
        {WIDE, "WIDE: PICA (Liberation Mono, 12)" + letters},
        {HIGH, "HIGH: BIG (DejaVu Sans Mono, 24)" + letters},
        {BIG, "BIG: DejaVu Sans Mono, 24" + letters},
    };
    for (const auto &[style, expected] : cases) {
        // substr(3) skips the three-byte prefix. The same text must also appear inside the line
        // PreviewEscpSampleLine gives for the style.
        EXPECT_EQ(PreviewSampleLine(doc, style).substr(3), expected) << style;
        EXPECT_NE(PreviewEscpSampleLine(doc, style).find(expected), std::string::npos) << style;
    }
}

// Counts the rows from top up to, but not including, bottom, clipped to the image, that hold at
// least one pixel darker than mid grey. The break counts each row once.
int InkedRows(const QImage &image, int top, int bottom)
{
    int rows = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel with qGray below 128 counts as ink.
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// The parameter is the stretch setting: 0 for font mode, 1 for graphic mode.
class PreviewTest : public SetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(PreviewTest, IsTenLineStepsHighAndNeverNarrower)
{
    Setting(Key::Stretch).number = GetParam();
    TfrmSetup dialog;
    // The pixel heights below assume 96 dots per inch.
    ASSERT_EQ(dialog.logicalDpiY(), 96);
    const ImageBitmap &bitmap = dialog.PreviewBitmap();
    // Seven lines, the extra lines above HIGH and BIG and the closing step, 16
    // pixels each at 6 lines per inch.
    EXPECT_EQ(bitmap.Height(), 160);
    const int width = bitmap.Width();
    EXPECT_GT(width, 305); // the WIDE and BIG lines are wider than the image's first size
    // imgShow is sized to match the bitmap.
    EXPECT_EQ(dialog.imgShow->size(), QSize(width, 160));
    // Every line is drawn: ink in the bands of PICA ... WIDE.
    const QImage image = bitmap.Image();
    // Bands 0 to 4, each 16 pixels tall and starting at line*16, must each hold more than three
    // inked rows.
    for (int line = 0; line < 5; ++line)
        EXPECT_GT(InkedRows(image, line * 16, line * 16 + 16), 3) << line;

    // A 36-point PICA widens the preview but leaves its height, which follows the line steps only.
    dialog.StoreFontChoice(PICA, QFont(u"Liberation Mono"_s, 36));
    dialog.DrawPreview();
    const int wider = bitmap.Width();
    EXPECT_GT(wider, width);
    EXPECT_EQ(bitmap.Height(), 160);

    // Shrinking PICA back and choosing another line width redraws the preview, but it keeps the
    // width it already reached while the dialog stays open.
    dialog.StoreFontChoice(PICA, QFont(u"Liberation Mono"_s, 6));
    ChooseFromList(dialog.cblLineSize, 5);
    EXPECT_EQ(bitmap.Width(), wider);
    EXPECT_EQ(dialog.imgShow->width(), wider);
}

INSTANTIATE_TEST_SUITE_P(Modes, PreviewTest, ::testing::Values(0, 1));

TEST_F(SetupTest, PreviewShowsASampleInTheChosenLanguage)
{
    Setting(Key::Stretch).number = 0;
    // Escp 2 is expected to show as "Auto" in the list.
    Setting(Key::Escp).number = 2;
    TfrmSetup dialog;
    EXPECT_EQ(dialog.cblEscp->currentText(), u"Auto"_s);
    // copy() keeps this image, because later redraws go into the bitmap behind the returned
    // reference.
    const QImage own = dialog.PreviewBitmap().Image().copy();

    // Index 1 stores Escp 1 and draws that language's sample instead of the own one.
    ChooseFromList(dialog.cblEscp, 1);
    EXPECT_EQ(Setting(Key::Escp).number, 1);
    const QImage escp = dialog.PreviewBitmap().Image().copy();
    EXPECT_NE(escp, own);
    // Seven lines, two of them double height, the colour swatches and a line
    // of room below.
    EXPECT_EQ(escp.height(), 11 * dialog.logicalDpiY() / 6);
    // The height is 11 steps of dpi/6, e.g. 176 pixels at 96 dpi. The dark pixels are counted over
    // the whole image, and more than 1000 shows the sample really is drawn.
    int black = 0;
    for (int y = 0; y < escp.height(); ++y)
        for (int x = 0; x < escp.width(); ++x)
            black += qGray(escp.pixel(x, y)) < 128;
    EXPECT_GT(black, 1000);

    // Own codes and detection show the own sample, on a preview that does
    // not get narrower while the dialog is open: white around it.
    ChooseFromList(dialog.cblEscp, 0);
    // Index 0 stores Escp 0 and draws the own sample again.
    EXPECT_EQ(Setting(Key::Escp).number, 0);
    const QImage back = dialog.PreviewBitmap().Image();
    ASSERT_GE(back.width(), own.width());
    ASSERT_GE(back.height(), own.height());
    // The top-left area the size of the first image must match it exactly.
    EXPECT_EQ(back.copy(own.rect()), own);
    // Every pixel outside that area must be white. The check paints the old area white in a copy
    // of the new image and compares the result with an all-white image.
    QImage white = back.copy();
    white.fill(Qt::white);
    QImage outside = back.copy();
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            outside.setPixel(x, y, white.pixel(x, y));
    EXPECT_EQ(outside, white);

    // PCL is the fourth language, Escp=3, with a sample of its own.
    ChooseFromList(dialog.cblEscp, 3);
    // Index 3 is expected to be labelled "PCL" and to store Escp 3.
    EXPECT_EQ(dialog.cblEscp->currentText(), u"PCL"_s);
    EXPECT_EQ(Setting(Key::Escp).number, 3);
    const QImage pcl = dialog.PreviewBitmap().Image().copy();
    EXPECT_NE(pcl, back);
    int pclBlack = 0;
    for (int y = 0; y < pcl.height(); ++y)
        for (int x = 0; x < pcl.width(); ++x)
            pclBlack += qGray(pcl.pixel(x, y)) < 128;
    EXPECT_GT(pclBlack, 1000);
    // Five styles by pitch, BIG with its line above, the proportional face
    // and the rule: down to the base line of the ninth line, three quarters
    // of a line step into it.
    EXPECT_EQ(pcl.height(), 35 * dialog.logicalDpiY() / 24);

    // Escp 7 is past the list's four entries, so a new dialog shows no current item.
    Setting(Key::Escp).number = 7;
    TfrmSetup other;
    EXPECT_EQ(other.cblEscp->currentIndex(), -1);
}

// The ESC/P sample's colour swatches show what the chosen printer prints:
// magenta, cyan, yellow, and cyan over yellow as green, or all black.
TEST_F(SetupTest, PreviewShowsTheColoursTheChosenPrinterPrints)
{
    Setting(Key::Stretch).number = 0;
    Setting(Key::Escp).number = 1;
    // The second constructor argument selects a colour or a black-only printer, as the trace names
    // them.
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour printer" : "black-only printer");
        TfrmSetup dialog(nullptr, colour);
        const QImage image = dialog.PreviewBitmap().Image();
        // The swatches lie below the ninth line step: 0.4 inch wide, half an
        // inch apart.
        const int dpi = dialog.logicalDpiY();
        // Nine line steps of dpi/6 plus 4 pixels, e.g. 148 at 96 dpi, falls inside the swatch row.
        const int y = 9 * dpi / 6 + 4;
        const QRgb expected[] = {qRgb(0xE4, 0x00, 0x7C), qRgb(0x00, 0x9F, 0xE3),
                                 qRgb(0xFF, 0xED, 0x00), qRgb(0, 148, 0)};
        for (int i = 0; i < 4; ++i) {
            // Each swatch starts at i*dpi/2; adding a fifth of an inch reaches the middle of a
            // 0.4-inch swatch, e.g. x = 19, 67, 115 and 163 at 96 dpi.
            const QRgb shown = image.pixel(i * dpi / 2 + dpi / 5, y);
            const QRgb wanted = colour ? expected[i] : qRgb(0, 0, 0);
            // A tolerance of 2 per channel allows for rounding when the colours are drawn.
            EXPECT_NEAR(qRed(shown), qRed(wanted), 2) << i;
            EXPECT_NEAR(qGreen(shown), qGreen(wanted), 2) << i;
            EXPECT_NEAR(qBlue(shown), qBlue(wanted), 2) << i;
        }
    }
}

TEST_F(SetupTest, PreviewFollowsLineWidthAndCondensPitch)
{
    Setting(Key::Stretch).number = 1;
    Setting(Key::LineSize).number = 80;
    Setting(Key::Condens17).number = 0;
    // Margins and code page get values the preview must ignore, as checked further down.
    Setting(Key::OffsetX).number = 50;
    Setting(Key::OffsetY).number = 30;
    Setting(Key::Codepage).number = 895;
    TfrmSetup dialog;
    const QImage atStart = dialog.PreviewBitmap().Image().copy();

    // Pitch index 1 sets condens17 to 1 in both the table and the preview document.
    ChooseFromList(dialog.cblCondens17, 1);
    EXPECT_EQ(Setting(Key::Condens17).number, 1);
    EXPECT_EQ(PreviewDoc().condens17, 1);
    const QImage seventeen = dialog.PreviewBitmap().Image().copy();
    EXPECT_NE(seventeen, atStart);

    // Line width index 5 is expected to be 75.
    ChooseFromList(dialog.cblLineSize, 5);
    EXPECT_EQ(Setting(Key::LineSize).number, 75);
    EXPECT_EQ(PreviewDoc().lineSize, 75);
    EXPECT_NE(dialog.PreviewBitmap().Image(), seventeen);
    // The preview is drawn without margins and in Windows-1250 whatever is set.
    EXPECT_EQ(PreviewDoc().leftPx, 0);
    // PreviewDoc's margins are zero and its code page is fixed, whatever the table holds.
    EXPECT_EQ(PreviewDoc().topPx, 0);
    EXPECT_EQ(PreviewDoc().codePage, CodePage::Windows1250);
    const QImage image = dialog.PreviewBitmap().Image();
    EXPECT_GT(InkedRows(image, 0, 16), 3);
    // Finds the leftmost dark pixel in the first line's band. A value under 5 shows that no left
    // margin was applied, despite OffsetX 50.
    int firstInkedColumn = image.width();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < firstInkedColumn; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                firstInkedColumn = x;
    EXPECT_LT(firstInkedColumn, 5);
}

// Path list ---------------------------------------------------------------------------

void SetPaths(std::initializer_list<const char *> paths)
{
    // Fills Path1 onward with the given texts in order and clears every later path entry up to
    // kPathCount.
    int i = 0;
    for (const char *path : paths)
        Setting(SettingId(Key::Path1 + i++)).text = path;
    for (; i < kPathCount; ++i)
        Setting(SettingId(Key::Path1 + i)).text.clear();
}

TEST_F(SetupTest, RemovingTheMiddleOfThreeLeavesTheOtherTwoAndClearsTheThird)
{
    SetPaths({"/a/*", "/b/*", "/c/*"});
    TfrmSetup dialog;
    dialog.sagridPath->setCurrentCell(1, 0);
    dialog.btnRemove->click();
    EXPECT_EQ(PathRows(dialog), (std::vector<QString>{u"/a/*"_s, u"/c/*"_s}));
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/a/*", "/c/*", "", "", ""}));

    // The last row goes, then the one row left stays.
    dialog.btnRemove->click();
    dialog.btnRemove->click();
    EXPECT_EQ(PathRows(dialog), std::vector<QString>{u"/a/*"_s});
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/a/*", "", "", "", ""}));
}

TEST_F(SetupTest, AddingToFiveRowsAndRemovingTheOnlyRowDoNothing)
{
    SetPaths({"/1/*", "/2/*", "/3/*", "/4/*", "/5/*"});
    {
        TfrmSetup dialog;
        // With five rows, Add does nothing: no path is asked for and no row is added.
        dialogs.pathAnswers = {u"/6/*"_s};
        dialog.btnAdd->click();
        EXPECT_TRUE(dialogs.pathRequests.empty());
        EXPECT_EQ(dialog.sagridPath->rowCount(), 5);
    }
    SetPaths({"/only/*"});
    TfrmSetup dialog;
    // Removing the only row keeps both the row and its entry.
    dialog.btnRemove->click();
    EXPECT_EQ(PathRows(dialog), std::vector<QString>{u"/only/*"_s});
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/only/*", "", "", "", ""}));
}

TEST_F(SetupTest, RowsAndEntriesStayInStep)
{
    // A hand-edited file with gaps: the entries move up when the dialog loads.
    SetPaths({"", "/b/*", "", "/d/*"});
    TfrmSetup dialog;
    EXPECT_EQ(PathRows(dialog), (std::vector<QString>{u"/b/*"_s, u"/d/*"_s}));
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/b/*", "/d/*", "", "", ""}));

    // Two answers: the first for Add, the second for the double-click edit of row 1.
    dialogs.pathAnswers = {u"/e/*.prn"_s, u"/d2/*"_s};
    dialog.btnAdd->click();
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/b/*", "/d/*", "/e/*.prn", "", ""}));
    dialog.show();
    DoubleClickRow(dialog.sagridPath, 1); // as Zmeniť
    EXPECT_EQ(PathRows(dialog), (std::vector<QString>{u"/b/*"_s, u"/d2/*"_s, u"/e/*.prn"_s}));
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/b/*", "/d2/*", "/e/*.prn", "", ""}));
}

TEST_F(SetupTest, AddingToAnEmptyListFillsTheFirstEntry)
{
    SetPaths({});
    TfrmSetup dialog;
    // An empty list still shows one blank row.
    EXPECT_EQ(PathRows(dialog), std::vector<QString>{QString()});

    dialogs.pathAnswers = {u"/x/*.prn"_s, u"/y/*.prn"_s};
    // The first Add fills that blank row instead of appending a second one; the next Add appends.
    dialog.btnAdd->click();
    EXPECT_EQ(PathRows(dialog), std::vector<QString>{u"/x/*.prn"_s});
    dialog.btnAdd->click();
    EXPECT_EQ(PathRows(dialog), (std::vector<QString>{u"/x/*.prn"_s, u"/y/*.prn"_s}));
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"/x/*.prn", "/y/*.prn", "", "", ""}));
}

TEST_F(SetupTest, CancelledOrTooLongChoiceLeavesTheEntry)
{
    SetPaths({"/a/*.prn"});
    TfrmSetup dialog;
    // The path is over 300 characters, past the 255 the message is expected to name.
    const QString tooLong = u"/"_s + QString(300, u'x') + u"/*.prn"_s;
    dialogs.pathAnswers = {std::nullopt, tooLong};
    // The first edit is cancelled and shows no message. The second brings the length message and
    // leaves the row and entry unchanged.
    dialog.btnEdit->click();
    EXPECT_TRUE(messages.shown.empty());
    dialog.btnEdit->click();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, u"Velotyp"_s);
    EXPECT_TRUE(messages.shown[0].text.contains(u"255"_s)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(PathRows(dialog), std::vector<QString>{u"/a/*.prn"_s});
    EXPECT_EQ(PathEntries()[0], "/a/*.prn");
    // Pridať refuses it the same way.
    dialogs.pathAnswers = {tooLong};
    dialog.btnAdd->click();
    EXPECT_EQ(PathRows(dialog).size(), 1u);
    EXPECT_EQ(PathEntries()[1], "");
}

TEST_F(SetupTest, APathOnASystemFolderOrTheWholeHomeIsRefusedAndNotStored)
{
    TfrmSetup dialog;
    const QString home = QDir::homePath();
    // Each refused choice makes BrowsePath return false and leave the entry unchanged. It also
    // shows one message that quotes the path and gives the reason after a colon.
    for (const QString &refused : {u"/etc/*.*"_s, u"/usr/bin/*"_s, QString(home + u"/*.*"_s)}) {
        SettingEntry entry;
        entry.text = "/spool/*.prn";
        messages.shown.clear();
        dialogs.pathAnswers = {refused};
        EXPECT_FALSE(dialog.BrowsePath(entry)) << refused.toStdString();
        EXPECT_EQ(entry.text, "/spool/*.prn");
        ASSERT_EQ(messages.shown.size(), 1u) << refused.toStdString();
        EXPECT_TRUE(
            messages.shown[0].text.startsWith(u"Cesta „"_s + refused + u"“ sa nepoužije: "_s))
            << messages.shown[0].text.toStdString();
    }
    SettingEntry entry;
    // A subfolder of home is accepted and stored in the local 8-bit encoding.
    dialogs.pathAnswers = {home + u"/tlac/*.*"_s};
    EXPECT_TRUE(dialog.BrowsePath(entry));
    EXPECT_EQ(entry.text, QFile::encodeName(home + u"/tlac/*.*"_s).toStdString());
}

// The entry text, and the folder and file name SelectPath is expected to be asked with.
struct BrowseCase {
    const char *entry;
    const char *folder;
    const char *fileName;
};

class BrowseTest : public SetupTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseTest, OpensInTheEntrysFolderWithItsName)
{
    TfrmSetup dialog;
    SettingEntry entry;
    entry.text = GetParam().entry;
    // No answer is queued, so the fake cancels and BrowsePath returns false with the entry
    // unchanged.
    EXPECT_FALSE(dialog.BrowsePath(entry));
    ASSERT_EQ(dialogs.pathRequests.size(), 1u);
    EXPECT_EQ(dialogs.pathRequests[0].first, QString::fromUtf8(GetParam().folder));
    EXPECT_EQ(dialogs.pathRequests[0].second, QString::fromUtf8(GetParam().fileName));
    EXPECT_EQ(entry.text, GetParam().entry);
}

// A full path splits into its folder, with the trailing slash, and its name. An empty entry gives
// an empty folder and "*.*". A bare mask gives an empty folder. "/out/" is expected to ask in "/"
// with "*.*".
INSTANTIATE_TEST_SUITE_P(
    Entries, BrowseTest,
    ::testing::Values(BrowseCase{"/out/*.prn", "/out/", "*.prn"}, BrowseCase{"", "", "*.*"},
                      BrowseCase{"*.prn", "", "*.prn"}, BrowseCase{"/out/", "/", "*.*"},
                      BrowseCase{"/tlač/zostavy/LIST?.PRN", "/tlač/zostavy/", "LIST?.PRN"}));

// The open dialog takes any name, a mask too, but only in a folder that exists.
TEST_F(SetupTest, ThePathDialogRequiresAnExistingFolder)
{
    SetSetupDialogs(nullptr);
    QTemporaryDir folder;
    // A folder that does not exist under the temporary folder, with a non-ASCII name.
    const QString missing = folder.filePath(u"chýba/*.prn"_s);
    const QString mask = folder.filePath(u"*.prn"_s);
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Accepting a name in the missing folder must leave the dialog open and show a message
        // naming that folder.
        dialog->selectFile(missing);
        static_cast<QDialog *>(dialog)->accept(); // the Open button
        stayedOpen = dialog->isVisible();
        // A mask in the existing folder is then accepted, which closes the dialog.
        dialog->selectFile(mask);
        static_cast<QDialog *>(dialog)->accept(); // the Open button
    });
    QString chosen;
    // SetupDialogBoxes is called directly and is expected to return true with the mask as the
    // chosen path.
    EXPECT_TRUE(SetupDialogBoxes().SelectPath(nullptr, folder.path(), u"*.*"_s, &chosen));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QFileInfo(missing).path()))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(chosen, mask);
}

} // namespace

int main(int argc, char **argv)
{
    // Slovak unless the run names another locale: the margins must read and
    // show alike under both.
    const QByteArray locale = qgetenv("VELOTYP_TEST_LOCALE");
    // LC_ALL is set before QApplication is created, so the system locale MarginTest reports is the
    // one chosen here.
    qputenv("LC_ALL", locale.isEmpty() ? QByteArray("sk_SK.UTF-8") : locale);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result of RUN_ALL_TESTS goes through WithSkips to become the exit status.
    return WithSkips(RUN_ALL_TESTS());
}
