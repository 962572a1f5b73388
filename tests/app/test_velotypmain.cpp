// The main window on the offscreen platform: pause, printer choice, the queue
// grid, keyboard handling, closing during a tick and the error report.

#include "app/application.h"
#include "app/historywindow.h"
#include "app/rootnotice.h"
#include "app/trayimages.h"
#include "app/velotypmain.h"
#include "fakemessages.h"
#include "fakeprinter.h"
#include "platform/messages.h"
#include "platform/platformerror.h"
#include "platform/printer.h"
#include "printto.h"
#include "service/pollservice.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "skipexit.h"
#include "tempdir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Drives the main window TfrmMain against a FakePrinter and a FakeMessages sink on the offscreen
// platform: layout, tab order, pausing, printer choice, the queue grid, the tray, closing during a
// tick and how failures are reported. The fixture writes an INI file into a QTemporaryDir, points
// Settings at it and calls FormCreate, so each window starts from the INI its test wrote. Settings
// are reset before and after each test, and the window is destroyed before the global message sink
// is cleared. Ticks come from a QTimerEvent sent straight to the window or from ScanAndPrint, so
// no real timer has to fire. ProblemTest adds helpers that seed queued files and tick once, then
// process posted events.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Path and Create both build on this folder, so the test stops here if it could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        // The tests below rely on these indexes: a missing stored printer falls back to index 1,
        // "capture", and "PDF" is index 2.
        printer.names = {u"Kancelária"_s, u"capture"_s, u"PDF"_s};
        printer.defaultIndex = 1;
        printer.pageHeight = 6000;
        // Settings are global, so they are cleared here and again in TearDown to keep one test's
        // INI values out of the next.
        ResetSettings();
        SetMessages(&messages);
    }
    void TearDown() override
    {
        // The window goes first, while the sink it was created with is still set, and only then is
        // the global sink cleared.
        window.reset();
        SetMessages(nullptr);
        ResetSettings();
    }

    std::string Path(const char *name) const
    {
        // The folder path is converted to UTF-8, but name is appended as raw bytes, so names that
        // are not UTF-8 reach the file system unchanged; Path("a.prn") gives the folder followed
        // by "/a.prn".
        return QString(dir.path() + u'/').toStdString() + name;
    }

    // The window over an INI file in the temporary folder holding ini.
    TfrmMain &Create(const std::string &ini = "[System]\nTimer=0\n",
                     PrinterSetupDialog setupDialog = {})
    {
        iniPath = Path("velotyp.ini");
        WriteFile(iniPath, ini);
        window = std::make_unique<TfrmMain>(printer, std::move(setupDialog));
        // The INI is written before the window exists, and its path is set before FormCreate,
        // which takes the stored printer, timer and watched paths from it.
        Settings().iniPath = iniPath;
        window->FormCreate();
        return *window;
    }

    QTemporaryDir dir;
    std::string iniPath;
    FakePrinter printer;
    FakeMessages messages;
    std::unique_ptr<TfrmMain> window;
};

TEST(RootNoticeTest, OnlyRootIsToldThatItIsNotNeeded)
{
    EXPECT_EQ(RootNotice(0), u"Beží pod používateľom root – nie je to potrebné."_s);
    // Only user id 0 gets the notice; any other id gives an empty string.
    for (uid_t user : {1u, 1000u, 65534u})
        EXPECT_TRUE(RootNotice(user).isEmpty()) << user;
}

TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThem)
{
    TfrmMain &w = Create();
    EXPECT_EQ(w.windowTitle(), u"Velotyp pre Windows"_s);
    EXPECT_EQ(w.windowIconText(), u"Velotyp"_s); // the taskbar button's text
    EXPECT_EQ(w.size(), QSize(450, 227));
    // With the minimum equal to the maximum, the window cannot be resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    struct Placed {
        QWidget *control;
        QWidget *parent;
        QRect geometry;
    };
    // Each control's parent and its geometry in that parent's coordinates; for example, the
    // printer list sits at (8,16) inside grpPrinter, which starts at (8,0) in the window.
    const Placed table[] = {
        {w.grpPrinter, &w, {8, 0, 441, 49}},
        {w.cbxPrnList, w.grpPrinter, {8, 16, 321, 21}},
        {w.btnSetupPrn, w.grpPrinter, {344, 16, 89, 23}},
        {w.grpFiles, &w, {8, 48, 441, 145}},
        {w.tblFiles, w.grpFiles, {8, 16, 425, 121}},
        {w.lblAbout, &w, {9, 211, 161, 13}},
        {w.btnSetup, &w, {168, 200, 89, 24}},
        {w.btnPause, &w, {265, 200, 89, 24}},
        {w.btnPrintDoc, &w, {360, 200, 89, 24}},
    };
    for (const Placed &p : table) {
        SCOPED_TRACE(p.control->objectName().toStdString());
        EXPECT_EQ(p.control->parentWidget(), p.parent);
        EXPECT_EQ(p.control->geometry(), p.geometry);
    }

    EXPECT_EQ(w.grpPrinter->title(), u"Tlačiareň"_s);
    EXPECT_EQ(w.btnSetupPrn->text(), u"&Vlastnosti"_s);
    EXPECT_EQ(w.btnSetup->text(), u"&Nastavenia"_s);
    EXPECT_EQ(w.btnPrintDoc->text(), u"&Skryť"_s);
    // btnPrintDoc is the default button; EnterPressesTheFocusedButtonElseHides checks what Return
    // does when no button has focus.
    EXPECT_TRUE(w.btnPrintDoc->isDefault());

    QStringList tray;
    for (const QAction *action : w.pmnuTray->actions())
        tray << action->text();
    // The empty string is the separator action between Nastavenia… and Ukončiť.
    EXPECT_EQ(tray, QStringList({u"Zobraziť Velotyp"_s, u"Pozastaviť"_s, u"História…"_s,
                                 u"Nastavenia…"_s, QString(), u"Ukončiť"_s}));
    EXPECT_EQ(w.pmniDelete->text(), u"Zmazať súbor (Ctrl-Del)"_s);
    EXPECT_EQ(w.pmniDeleteAll->text(), u"Zmazať všetky súbory"_s);
    EXPECT_TRUE(w.icoTray->toolTip().startsWith(u"Modul Velotyp"_s));
    EXPECT_EQ(w.icoTray->contextMenu(), w.pmnuTray) << "the right button opens the tray menu";
    EXPECT_EQ(w.pmniHistory->text(), u"História… (Ctrl-H)"_s) << "one way to write a shortcut";

    // Tab order, from the queue grid round to it again.
    const std::vector<QWidget *> order = {w.tblFiles, w.btnPrintDoc, w.btnPause,
                                          w.btnSetup, w.cbxPrnList,  w.btnSetupPrn};
    // From each control the focus chain is followed past widgets that take no focus or are
    // disabled, and the first one reached must be the next entry. The last entry is only a target,
    // so the step from btnSetupPrn back to tblFiles is not checked here.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus || !next->isEnabled())
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << "after " << order[i]->objectName().toStdString();
    }
}

// Tab and Shift+Tab go round the controls, out of the queue grid as well, and
// the control with the focus looks different from the same control without.
TEST_F(MainWindowTest, TabGoesRoundEveryControlAndShowsWhereTheFocusIs)
{
    TfrmMain &w = Create();
    // The queue counts its header as row 0, so three rows give the grid two data rows.
    w.Queue().SetRowCount(3);
    w.show();
    w.activateWindow();
    // The window is waited on until it is active, so that focus moves made by key clicks take
    // effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const std::vector<QWidget *> order = {w.tblFiles, w.btnPrintDoc, w.btnPause,
                                          w.btnSetup, w.cbxPrnList,  w.btnSetupPrn};
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        const bool back = modifiers == Qt::ShiftModifier;
        // Each direction starts from the grid.
        w.tblFiles->setFocus();
        for (std::size_t step = 1; step <= order.size(); ++step) {
            QWidget *before = QApplication::focusWidget();
            // The window's image is taken while the focus is still on the previous widget, and is
            // compared with the image after the key.
            const QImage unfocused = w.grab().toImage();
            QTest::keyClick(before, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
            // Forward, step 1 expects order[1] and step 6 wraps round to order[0]. Backward, step
            // 1 gives (6-1)%6 = 5, btnSetupPrn, and step 6 gives 0, the grid again.
            const std::size_t i = back ? (order.size() - step) % order.size() : step % order.size();
            EXPECT_EQ(QApplication::focusWidget(), order[i])
                << (back ? "Shift+Tab " : "Tab ") << step;
            EXPECT_NE(w.grab().toImage(), unfocused)
                << "focus invisible on " << order[i]->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, AboutTextIsRestoredIntoItsLabel)
{
    TfrmMain &w = Create();
    EXPECT_TRUE(w.lblAbout->text().startsWith(u"Velotyp "_s));
    EXPECT_EQ(w.lblAbout->text(), AboutText());
    // The limit counts UTF-8 bytes, not characters, so each accented letter uses two of the 127.
    EXPECT_LE(w.lblAbout->text().toUtf8().size(), 127);
}

TEST_F(MainWindowTest, PauseSwitchesCaptionColourMenuAndTrayImage)
{
    TfrmMain &w = Create();
    // Running, the button keeps the palette's normal text colour; paused, its text turns maroon.
    const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
    const QColor kMaroon(0x80, 0, 0);
    // From start-up the icon shows that printing runs.
    EXPECT_EQ(int(w.IsPaused()), 0);
    EXPECT_EQ(int(w.TrayImage()), 0);
    // Both images are converted to ARGB32 so that only their pixels are compared, not their
    // storage format.
    EXPECT_EQ(w.icoTray->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
              TrayImage(0).convertToFormat(QImage::Format_ARGB32));

    struct Step {
        const char *what;
        std::function<void()> act;
        int paused;
        QString caption;
        QString menuCaption;
        QColor colour;
        int image;
    };
    // Each step starts from the state the previous one left, so a click resumes only because the
    // step before left the window paused. At start the tray item reads Pozastaviť without an
    // ampersand; after the first real toggle it takes the button's caption, ampersand included.
    // While paused, SetTrayImage(4) still changes the image, and SetPaused(Paused) then puts image
    // 1 back.
    const Step steps[] = {
        // An unchanged state only shows it in the tray.
        {"set running again", [&] { w.SetPaused(PauseState::Running); }, 0, u"&Pozastaviť"_s,
         u"Pozastaviť"_s, windowText, 0},
        {"click pauses", [&] { QTest::mouseClick(w.btnPause, Qt::LeftButton); }, 1,
         u"&Pokračovať"_s, u"&Pokračovať"_s, kMaroon, 1},
        {"a job's frame", [&] { w.SetTrayImage(TrayImageId(4)); }, 1, u"&Pokračovať"_s,
         u"&Pokračovať"_s, kMaroon, 4},
        {"paused again", [&] { w.SetPaused(PauseState::Paused); }, 1, u"&Pokračovať"_s,
         u"&Pokračovať"_s, kMaroon, 1},
        {"click resumes", [&] { QTest::mouseClick(w.btnPause, Qt::LeftButton); }, 0,
         u"&Pozastaviť"_s, u"&Pozastaviť"_s, windowText, 0},
        {"tray menu pauses", [&] { w.pmniPause->trigger(); }, 1, u"&Pokračovať"_s, u"&Pokračovať"_s,
         kMaroon, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(int(w.IsPaused()), s.paused);
        EXPECT_EQ(w.btnPause->text(), s.caption);
        EXPECT_EQ(w.pmniPause->text(), s.menuCaption);
        EXPECT_EQ(w.btnPause->palette().color(QPalette::ButtonText), s.colour);
        EXPECT_EQ(int(w.TrayImage()), s.image);
        EXPECT_EQ(w.icoTray->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
                  TrayImage(s.image).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(MainWindowTest, StoredPrinterIsSelectedIgnoringLetterCase)
{
    // The stored name in lower case still selects "Kancelária", and the printer object is moved to
    // its index, 0.
    TfrmMain &w = Create("[System]\nPrinter=kancelária\nTimer=0\n");
    EXPECT_EQ(w.cbxPrnList->count(), 3);
    EXPECT_EQ(w.cbxPrnList->currentText(), u"Kancelária"_s);
    EXPECT_EQ(printer.index, 0);
    EXPECT_TRUE(w.btnSetupPrn->isEnabled());
}

TEST_F(MainWindowTest, MissingStoredPrinterShowsTheDefaultAndKeepsTheIniName)
{
    const std::string ini = "[System]\nPrinter=Zmizla\nTimer=0\n";
    TfrmMain &w = Create(ini);
    EXPECT_EQ(w.cbxPrnList->currentText(), u"capture"_s);
    EXPECT_EQ(printer.PrinterIndex(), 1);
    // The list and the printer fall back to the default, index 1, but neither the setting nor the
    // INI file is rewritten, so the stored name is kept until the user picks another printer.
    EXPECT_EQ(Setting(Key::Printer).text, "Zmizla");
    EXPECT_EQ(ReadWholeFile(iniPath), ini);
}

TEST_F(MainWindowTest, PickingAPrinterWritesTheIniOnlyWhenTheNameChanges)
{
    const std::string ini = "[System]\nPrinter=capture\nTimer=0\n";
    TfrmMain &w = Create(ini);

    Q_EMIT w.cbxPrnList->activated(1); // the stored one again
    EXPECT_EQ(ReadWholeFile(iniPath), ini);

    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's pick
    // would send it.
    w.cbxPrnList->setCurrentIndex(2);
    Q_EMIT w.cbxPrnList->activated(2);
    // A different name writes the INI, updates the setting in memory and moves the printer to that
    // index.
    EXPECT_EQ(IniRead(iniPath, "System", "Printer"), "PDF");
    EXPECT_EQ(Setting(Key::Printer).text, "PDF");
    EXPECT_EQ(printer.index, 2);
    EXPECT_EQ(w.cbxPrnList->currentText(), u"PDF"_s);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindowTest, OpeningTheListRereadsItAndFollowsTheName)
{
    TfrmMain &w = Create("[System]\nPrinter=PDF\nTimer=0\n");
    // A printer added at the front shifts every index by one. The fake's current index is moved to
    // 3 to match, so the drop-down has to find "PDF" by its name rather than keep index 2.
    printer.names.prepend(u"Nová"_s);
    printer.index = 3; // "PDF" moved down one place
    w.cbxPrnListDropDown();
    EXPECT_EQ(w.cbxPrnList->count(), 4);
    EXPECT_EQ(w.cbxPrnList->itemText(0), u"Nová"_s);
    EXPECT_EQ(w.cbxPrnList->currentText(), u"PDF"_s);
    EXPECT_EQ(printer.index, 3);
}

TEST_F(MainWindowTest, ChoosingAPrinterDuringAJobShowsTheErrorAndGoesOn)
{
    TfrmMain &w = Create("[System]\nPrinter=capture\nTimer=0\n");
    // While this flag is set the fake refuses a change of printer; the refusal reaches the message
    // sink and the window goes on.
    printer.printing = true;
    Q_EMIT w.cbxPrnList->activated(0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, u"Velotyp"_s);
    EXPECT_EQ(messages.shown[0].text, u"Počas tlače nemožno zmeniť tlačiareň."_s);
    // The name was stored before the printer object refused.
    EXPECT_EQ(IniRead(iniPath, "System", "Printer"), "Kancelária");
    // The printer stays at index 1, "capture", because the change was refused.
    EXPECT_EQ(printer.index, 1);
}

TEST_F(MainWindowTest, PrinterSetupDialogRefreshesOnlyWhenConfirmed)
{
    const std::string ini = "[System]\nPrinter=capture\nTimer=0\n";
    bool confirm = false;
    QWidget *parent = nullptr;
    // The setup dialog callback records its owner and returns confirm; when confirm is set, it
    // also makes another printer current, as a confirmed dialog would.
    TfrmMain &w = Create(ini, [&](QWidget *owner) {
        parent = owner;
        // The dialog makes another printer current.
        if (confirm)
            printer.index = 2;
        return confirm;
    });
    // Refresh calls made during start-up are counted first, so the checks below count only the
    // ones the button causes.
    const int refreshesAtStart = printer.Count("Refresh");

    QTest::mouseClick(w.btnSetupPrn, Qt::LeftButton);
    EXPECT_EQ(parent, &w);
    // A cancelled dialog causes no refresh.
    EXPECT_EQ(printer.Count("Refresh"), refreshesAtStart);

    confirm = true;
    QTest::mouseClick(w.btnSetupPrn, Qt::LeftButton);
    EXPECT_EQ(printer.Count("Refresh"), refreshesAtStart + 1);
    EXPECT_EQ(printer.index, 2);
    // The list shows the printer the jobs now go to; the stored name stays.
    EXPECT_EQ(w.cbxPrnList->currentText(), u"PDF"_s);
    EXPECT_EQ(w.cbxPrnList->count(), 3);
    EXPECT_EQ(ReadWholeFile(iniPath), ini);
    EXPECT_EQ(Setting(Key::Printer).text, "capture");
}

TEST_F(MainWindowTest, NoPrinterAtAllLeavesTheSetupButtonDisabled)
{
    printer.names.clear();
    TfrmMain &w = Create("[System]\nPrinter=capture\nTimer=0\n");
    // With no printers the list stays empty and the properties button is disabled. No message is
    // shown, even though the INI names a printer.
    EXPECT_EQ(w.cbxPrnList->count(), 0);
    EXPECT_FALSE(w.btnSetupPrn->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindowTest, QueueGridHeaderWidthsAndRows)
{
    TfrmMain &w = Create();
    QTableView *grid = w.tblFiles;
    // Row 0 of the queue is the header, so a fresh queue has one row, and Name(0) and Size(0)
    // return the column captions.
    EXPECT_EQ(w.Queue().RowCount(), 1);
    EXPECT_EQ(w.Queue().Name(0), "Súbor");
    EXPECT_EQ(w.Queue().Size(0), u"kB"_s);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Súbor"_s);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), u"kB"_s);
    // The size column is as wide as the text "100000" in the grid's font, and the name column gets
    // the rest of the 425 pixels; a 50-pixel size column would leave 375.
    const int sizeWidth = grid->fontMetrics().horizontalAdvance(u"100000"_s);
    EXPECT_EQ(grid->columnWidth(1), sizeWidth);
    EXPECT_EQ(grid->columnWidth(0), 425 - sizeWidth);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 16);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    // Names are the file system's bytes, also where they are not UTF-8.
    const std::string latin2 = Path("\xe8\x61\x6a.prn");
    w.Queue().SetRowCount(3);
    w.Queue().SetRow(1, latin2, u"7"_s);
    w.Queue().SetRow(2, Path("b.prn"), u"0"_s);
    EXPECT_EQ(w.Queue().Name(1), latin2);
    EXPECT_EQ(w.Queue().Size(1), u"7"_s);
    // The model leaves out the header: three queue rows become two model rows.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->rowHeight(0), 16);

    // Selection uses queue numbers. -1 means no selection, and selecting row 0, the header, also
    // reads back as -1.
    EXPECT_EQ(w.Queue().SelectedRow(), -1);
    w.Queue().SetSelectedRow(2);
    EXPECT_EQ(w.Queue().SelectedRow(), 2);
    w.Queue().SetSelectedRow(0);
    EXPECT_EQ(w.Queue().SelectedRow(), -1);

    // Without a scroll bar the client is the grid's inside; with one, less.
    const int inside = grid->contentsRect().width();
    EXPECT_EQ(w.Queue().ClientWidth(), inside);
    w.Queue().SetRowCount(40);
    // Forty rows of 16 pixels overflow the 121-pixel grid, so a vertical scroll bar appears and
    // the client gets narrower.
    EXPECT_LT(w.Queue().ClientWidth(), inside);
}

TEST_F(MainWindowTest, RowsLeavingTheHeadStayOnShowUntilTheViewIsTold)
{
    TfrmMain &w = Create();
    QTableView *grid = w.tblFiles;
    w.Queue().SetRowCount(5);
    for (int row = 1; row < 5; ++row)
        w.Queue().SetRow(row, Path((std::to_string(row) + ".prn").c_str()), u"1"_s);
    w.Queue().SetSelectedRow(2);

    // Two printouts leave the head: the queue's rows move up at once, the
    // view keeps showing them until it hears of both in one change.
    w.Queue().DeleteRow(1);
    w.Queue().DeleteRow(1);
    EXPECT_EQ(w.Queue().RowCount(), 3);
    EXPECT_EQ(w.Queue().Name(1), Path("3.prn"));
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // While two deletions at the head are not yet shown, queue row r is model row r-1+2. The
    // selected queue row 2 is therefore model row 3, the rows still shown for deleted files give
    // -1 from RowAt, and model row 2 is queue row 1.
    EXPECT_EQ(w.Queue().SelectedRow(), 2);
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 3);
    EXPECT_EQ(w.Queue().RowAt(grid->rowViewportPosition(0) + 1), -1);
    EXPECT_EQ(w.Queue().RowAt(grid->rowViewportPosition(2) + 1), 1);

    // A row further down leaves the view at once; edits land on their file.
    w.Queue().DeleteRow(2);
    // Queue row 1 still maps to model row 2, so the new size appears beside 3.prn even though the
    // deleted head rows are still shown.
    w.Queue().SetRow(1, Path("3.prn"), u"9"_s);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), u"9"_s);

    // Flush drops both stale head rows at once, so 3.prn becomes model row 0 and is again queue
    // row 1.
    w.Queue().Flush();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QString::fromStdString(Path("3.prn")));
    EXPECT_EQ(w.Queue().RowAt(grid->rowViewportPosition(0) + 1), 1);

    // Left alone, the view catches up by itself.
    w.Queue().SetRowCount(3);
    w.Queue().DeleteRow(1);
    // Just after DeleteRow the stale head row is still shown; without a call to Flush it is
    // dropped within the 2000 ms the wait allows.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 1; }, 2000));
}

TEST_F(MainWindowTest, CtrlDelDeletesTheSelectedQueuedFile)
{
    for (const char *name : {"a.prn", "b.prn", "c.prn"})
        WriteFile(Path(name), "text\n");
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\n[System]\nTimer=0\n");
    // Pausing before the scan queues the three files without printing them, which gives four rows
    // with the header.
    w.SetPaused(PauseState::Paused);
    w.ScanAndPrint();
    ASSERT_EQ(w.Queue().RowCount(), 4);
    // The name of the second file is kept, so that afterwards the test can check it is gone from
    // disk.
    const std::string second = w.Queue().Name(2);

    struct Key {
        const char *what;
        int row;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int rowsAfter;
    };
    // The steps share one queue. Del alone and Ctrl+Del with the header row selected delete
    // nothing. After "Ctrl+Del deletes" removes row 2, the next file moves up to row 2 and
    // Ctrl+Shift+Del removes it, leaving the header and one file.
    const Key keys[] = {
        {"Del alone keeps the file", 2, Qt::Key_Delete, Qt::NoModifier, 4},
        {"Ctrl+Del with nothing selected", 0, Qt::Key_Delete, Qt::ControlModifier, 4},
        {"Ctrl+Del deletes", 2, Qt::Key_Delete, Qt::ControlModifier, 3},
        {"Ctrl+Shift+Del deletes too", 2, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier,
         2},
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.what);
        w.Queue().SetSelectedRow(k.row);
        QTest::keyClick(w.tblFiles, k.key, k.modifiers);
        EXPECT_EQ(w.Queue().RowCount(), k.rowsAfter);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
    ASSERT_EQ(w.Queue().RowCount(), 2);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(w.Queue().Name(1))));
    // No key makes a beep, not even Ctrl+Del with nothing selected.
    EXPECT_EQ(messages.beeps, 0);
}

TEST_F(MainWindowTest, ContextMenuOpensOnDataRowsOnly)
{
    TfrmMain &w = Create();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Queue().SetRowCount(3);
    w.Queue().SetRow(1, Path("a.prn"), u"1"_s);
    w.Queue().SetRow(2, Path("b.prn"), u"2"_s);
    QTableView *grid = w.tblFiles;
    // The first point is the centre of model row 1, which is queue row 2. The second lies just
    // above the bottom edge of the viewport, below the two rows.
    const QPoint onSecond = grid->visualRect(grid->model()->index(1, 0)).center();
    const QPoint belowLast = {onSecond.x(), grid->viewport()->height() - 2};

    struct Click {
        const char *what;
        QPoint at;
        bool opens;
        int selected;
    };
    const Click clicks[] = {
        {"below the last row", belowLast, false, -1},
        {"on the second file", onSecond, true, 2},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.what);
        Q_EMIT grid->customContextMenuRequested(c.at);
        EXPECT_EQ(w.pmnuFile->isVisible(), c.opens);
        EXPECT_EQ(w.Queue().SelectedRow(), c.selected);
        // The menu is hidden after each case so that the next check sees only the menu its own
        // click opens.
        w.pmnuFile->hide();
    }
    // The header row never offers the menu.
    EXPECT_EQ(grid->horizontalHeader()->contextMenuPolicy(), Qt::PreventContextMenu);
}

// A file its route holds: the icon shows an image of its own and its hint how
// many wait; the grid's menu offers "Vytlačiť" for it, which prints it at once.
TEST_F(MainWindowTest, AHeldFileShowsInTheTrayAndPrintsFromTheGridsMenu)
{
    WriteOldFile(Path("held.prn"), "held\n");
    WriteOldFile(Path("plain.txt"), "plain\n");
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\nPath2=" + Path("*.txt")
                         + "\n[System]\nTimer=0\n[Path1]\nHold=1\n");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // While paused, both files are queued and neither prints: the header plus two rows.
    w.SetPaused(PauseState::Paused);
    w.ScanAndPrint();
    ASSERT_EQ(w.Queue().RowCount(), 3);
    // A pause holds everything: its image stays.
    EXPECT_EQ(w.TrayImage(), TrayImageId::Paused);
    w.SetPaused(PauseState::Running);
    // Once running, plain.txt prints and leaves the queue, and held.prn stays because its route
    // holds it.
    w.ScanAndPrint();
    ASSERT_EQ(w.Queue().RowCount(), 2);
    EXPECT_EQ(w.Queue().Name(1), Path("held.prn"));
    EXPECT_EQ(w.TrayImage(), TrayImageId::Held);
    EXPECT_EQ(w.icoTray->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
              TrayImage(int(TrayImageId::Held)).convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(TrayImage(int(TrayImageId::Held)), TrayImage(int(TrayImageId::Running)));
    EXPECT_TRUE(w.icoTray->toolTip().contains(u"Na vaše rozhodnutie čaká 1 súbor"_s))
        << w.icoTray->toolTip().toStdString();
    EXPECT_TRUE(w.grpFiles->title().contains(u"held.prn – čaká na vaše rozhodnutie"_s))
        << w.grpFiles->title().toStdString();

    QTableView *grid = w.tblFiles;
    // Model row 0 is queue row 1, the held file.
    Q_EMIT grid->customContextMenuRequested(grid->visualRect(grid->model()->index(0, 0)).center());
    ASSERT_TRUE(w.pmnuFile->isVisible());
    EXPECT_TRUE(w.pmniPrintHeld->isVisible());
    const QList<QAction *> items = w.pmnuFile->actions();
    EXPECT_EQ(items.indexOf(w.pmniPrintHeld) + 1, items.indexOf(w.pmniDelete))
        << "Vytlačiť stands beside Zmazať";
    w.pmnuFile->hide();
    // The item is triggered after the menu is hidden, as a click on it would leave things. The
    // EndDoc count of 2 includes plain.txt, printed earlier.
    w.pmniPrintHeld->trigger();
    EXPECT_EQ(printer.Count("EndDoc"), 2);
    EXPECT_EQ(w.Queue().RowCount(), 1);
    EXPECT_FALSE(Exists(Path("held.prn")));
    EXPECT_EQ(w.TrayImage(), TrayImageId::Running);
    EXPECT_FALSE(w.icoTray->toolTip().contains(u"rozhodnutie"_s));
    EXPECT_TRUE(messages.shown.empty());

    // A file that is not held offers no "Vytlačiť": it prints by itself.
    WriteOldFile(Path("later.txt"), "later\n");
    // later.txt comes in through the route that does not hold files; paused, it is queued at row
    // 1, and its menu hides Vytlačiť.
    w.SetPaused(PauseState::Paused);
    w.ScanAndPrint();
    ASSERT_EQ(w.Queue().RowCount(), 2);
    Q_EMIT grid->customContextMenuRequested(grid->visualRect(grid->model()->index(0, 0)).center());
    EXPECT_FALSE(w.pmniPrintHeld->isVisible());
    w.pmnuFile->hide();
}

// Trays that speak over the session bus send only a single activation, so a
// click restores as well as a double click; the right button is the menu's.
TEST_F(MainWindowTest, AClickOrADoubleClickOnTheIconRestores)
{
    TfrmMain &w = Create();
    using Icon = QSystemTrayIcon;
    const std::pair<Icon::ActivationReason, bool> cases[] = {{Icon::Trigger, true},
                                                             {Icon::Context, false},
                                                             {Icon::MiddleClick, false},
                                                             {Icon::DoubleClick, true}};
    for (const auto &[reason, restores] : cases) {
        SCOPED_TRACE(reason);
        // Each case starts from a hidden window, so a restore left by the previous case cannot
        // make the check pass.
        w.hide();
        Q_EMIT w.icoTray->activated(reason);
        EXPECT_EQ(w.isVisible(), restores);
    }
}

// The tray menu reaches the history and the settings while the window hides
// in the tray; the settings dialog is modal over the window, which returns.
TEST_F(MainWindowTest, TrayMenuOpensTheHistoryAndTheSettings)
{
    TfrmMain &w = Create();
    w.hide();
    w.pmniTrayHistory->trigger();
    ASSERT_NE(w.HistoryWindow(), nullptr);
    EXPECT_TRUE(w.HistoryWindow()->isVisible());
    // The history window is closed so it does not stay open while the settings are checked.
    w.HistoryWindow()->close();

    QString modalTitle;
    // The settings dialog runs its own loop inside trigger, so the close is queued beforehand. The
    // zero-delay timer fires inside that loop, records the modal dialog's title and closes it,
    // which lets trigger return.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modalTitle = modal->windowTitle();
            modal->close();
        }
    });
    w.pmniTraySetup->trigger();
    EXPECT_FALSE(modalTitle.isEmpty()) << "the settings dialog opened";
    EXPECT_TRUE(w.isVisible());

    // Asked again while the dialog is open, it opens no second one.
    int nested = 0;
    // The outer timer fires inside the first dialog's loop and asks for the settings again. If
    // that second request opened a dialog, the inner timer would fire inside it and count it. The
    // inner timer closes the first dialog in either case, so both trigger calls return.
    QTimer::singleShot(0, [&] {
        QWidget *first = QApplication::activeModalWidget();
        ASSERT_NE(first, nullptr);
        QTimer::singleShot(0, [&nested, first] {
            QWidget *now = QApplication::activeModalWidget();
            if (now && now != first) {
                ++nested;
                now->close();
            }
            first->close();
        });
        w.pmniTraySetup->trigger();
    });
    w.pmniTraySetup->trigger();
    EXPECT_EQ(nested, 0);
}

TEST_F(MainWindowTest, EnterPressesTheFocusedButtonElseHides)
{
    TfrmMain &w = Create();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.btnPause->setFocus();
    // Return with the pause button focused presses that button.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.IsPaused(), PauseState::Paused);

    w.tblFiles->setFocus();
    QTest::keyClick(w.tblFiles, Qt::Key_Return);
    // Return on the grid reaches no button and minimises the window; QTRY_VERIFY keeps retrying
    // while the change of state arrives through events.
    QTRY_VERIFY(w.windowState() & Qt::WindowMinimized);
    // Without a tray icon the minimised window stays where it is.
    EXPECT_FALSE(w.TrayIconVisible());
    // A short wait gives any hide the window might queue time to happen before its visibility is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, StartUpWithoutANotificationAreaKeepsChecking)
{
    // The offscreen platform has no notification area.
    TfrmMain &w = Create("[System]\nTimer=3\nMinimize=1\nTrayIcon=1\n");
    EXPECT_EQ(w.PollTimerSeconds(), 3);
    EXPECT_FALSE(w.TrayIconVisible());
    // Timer=3 gives a three-second poll, and because no icon could be shown, the tray timer keeps
    // checking once a second.
    EXPECT_TRUE(w.TimerSysTray->isActive());
    EXPECT_EQ(w.TimerSysTray->interval(), 1000);
}

TEST_F(MainWindowTest, ClosingStopsTheTimerAndRaisesTheFlag)
{
    TfrmMain &w = Create("[System]\nTimer=5\n");
    EXPECT_EQ(w.PollTimerSeconds(), 5);
    EXPECT_FALSE(w.Closing());
    w.close();
    EXPECT_TRUE(w.Closing());
    // Closing leaves the poll interval as the INI set it.
    EXPECT_EQ(w.PollTimerSeconds(), 5);
}

TEST_F(MainWindowTest, ClosingInsideATickEndsTheLoopOnlyAfterTheTick)
{
    TfrmMain &w = Create("[Path]\nPath1=\n[System]\nTimer=0\n");
    bool quitEarly = false;
    bool timedOut = false;
    QTimer::singleShot(0, &w, [&] {
        // The close arrives while a tick runs, as from its message processing.
        auto busy = std::make_shared<PollService::TickScope>(w.Service());
        w.close();
        // This flag is set only if the loop is still running 50 ms after the close, that is, while
        // the tick is still busy.
        QTimer::singleShot(50, &w, [&] { quitEarly = true; });
        QTimer::singleShot(100, &w, [&w, busy]() mutable {
            busy.reset();
            QTimerEvent expiry(1);
            // A timer event sent straight to the window stands for a tick, here the first one
            // after the busy tick ended.
            QCoreApplication::sendEvent(&w, &expiry);
        });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    // If the window never ends the loop, the watchdog ends it after five seconds, so a failure
    // shows as timedOut instead of a hang.
    watchdog.start(5000);
    QCoreApplication::exec();
    EXPECT_TRUE(quitEarly) << "the loop ended before the tick returned";
    EXPECT_FALSE(timedOut) << "the loop did not end after the tick";
    EXPECT_TRUE(w.Closing());
}

TEST_F(MainWindowTest, AFailedTickIsReportedOnceWhileItsBoxIsOpen)
{
    const std::string file = Path("a.prn");
    WriteOldFile(file, "text\n");
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\n[System]\nTimer=0\n");
    printer.failBeginDoc = true;
    // Every job fails at BeginDoc. While the error box is open, three more ticks arrive, as they
    // could from the box's own event loop, and they must not add boxes.
    messages.whileShown = [&] {
        for (int i = 0; i < 3; ++i) {
            QTimerEvent expiry(1);
            QCoreApplication::sendEvent(&w, &expiry);
        }
    };
    QTimerEvent expiry(1);
    QCoreApplication::sendEvent(&w, &expiry);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, u"Velotyp"_s);
    EXPECT_EQ(messages.shown[0].text, u"Tlačiareň nie je dostupná."_s);
    // The failed file stays on disk and keeps its place in the queue.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(w.Queue().RowCount(), 2);

    // Once the box is closed the next tick tries again.
    messages.whileShown = nullptr;
    QCoreApplication::sendEvent(&w, &expiry);
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(MainWindowTest, WithoutADisplayAFailedJobKeepsItsFile)
{
    const std::string file = Path("a.prn");
    WriteOldFile(file, "text\n");
    HeadlessMessageBoxes console;
    // The sink is swapped before the window is created, so the window reports through the console
    // sink and not through the fake.
    SetMessages(&console);
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\n[System]\nTimer=0\n");
    printer.failEndDoc = true;

    // Standard error is captured only around the scan, so the check sees only this job's report.
    testing::internal::CaptureStderr();
    w.ScanAndPrint();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("Chyba tlače: Chyba pri tlači súboru"), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    ASSERT_EQ(w.Queue().RowCount(), 2);
    // The failed file keeps queue row 1.
    EXPECT_EQ(w.Queue().Name(1), file);
}

// The boxes open over the window that wait for nobody, by caption.
std::vector<QMessageBox *> OpenBoxes(const QString &caption)
{
    // A box is returned only if it is a visible top-level QMessageBox whose title matches exactly;
    // the boxes come in the order Qt lists top-level widgets.
    std::vector<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == caption)
            boxes.push_back(box);
    }
    return boxes;
}

class ProblemTest : public MainWindowTest {
protected:
    TfrmMain &CreateWithFiles(const std::vector<const char *> &names)
    {
        // Each name is written as a file in the temporary folder, where Path1 watches *.prn, and
        // then the window is shown.
        for (const char *name : names)
            WriteOldFile(Path(name), "text\n");
        TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\n[System]\nTimer=0\n");
        w.show();
        return w;
    }
    void Tick()
    {
        QTimerEvent expiry(1);
        QCoreApplication::sendEvent(window.get(), &expiry);
        // Events posted during the tick, such as a box opening, are processed before the test
        // looks at their results.
        QCoreApplication::processEvents();
    }
};

// A failed job once stopped everything behind a modal question: now the
// question waits beside the window, the cause shows in the status line and
// on the tray icon, and the next file prints at the next tick.
TEST_F(ProblemTest, AFailedJobAsksBesideTheWindowAndTheNextFilePrints)
{
    TfrmMain &w = CreateWithFiles({"a.prn", "b.prn"});
    const QIcon running = w.icoTray->icon();
    // Of the two files, the first job fails at EndDoc.
    printer.failEndDoc = true;
    Tick();
    // The message sink stays empty: the failure is asked about in a QMessageBox that OpenBoxes
    // finds, not through the sink.
    EXPECT_TRUE(messages.shown.empty()) << "a modal box";
    const std::vector<QMessageBox *> asked = OpenBoxes(u"Chyba tlače"_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->windowModality(), Qt::NonModal);
    EXPECT_TRUE(asked[0]->text().contains(u"a.prn"_s));
    ASSERT_EQ(w.Problems().size(), 1);
    EXPECT_TRUE(w.grpFiles->title().contains(w.Problems().first()))
        << w.grpFiles->title().toStdString();
    EXPECT_TRUE(w.icoTray->toolTip().contains(w.Problems().first()))
        << w.icoTray->toolTip().toStdString();
    // The icon now differs from the one captured while printing ran.
    EXPECT_NE(w.icoTray->icon().pixmap(16, 16).toImage(), running.pixmap(16, 16).toImage());

    printer.failEndDoc = false;
    Tick();
    // The next tick prints b.prn and removes it. a.prn stays on disk, but the problem and its box
    // are cleared once a printout succeeds.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("b.prn")))) << "b.prn waited";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("a.prn"))));
    EXPECT_TRUE(w.Problems().isEmpty()) << "the cause went with the printout";
    EXPECT_FALSE(w.grpFiles->title().contains(u"Chyba"_s)) << w.grpFiles->title().toStdString();
    EXPECT_TRUE(OpenBoxes(u"Chyba tlače"_s).empty());
}

TEST_F(ProblemTest, OneCauseIsAskedAboutOnce)
{
    TfrmMain &w = CreateWithFiles({"a.prn", "b.prn", "c.prn"});
    printer.failEndDoc = true;
    for (int i = 0; i < 4; ++i)
        Tick();
    // Four ticks over three failing files try each file once, so EndDoc is called three times, yet
    // one box and one problem stand for their shared cause.
    EXPECT_EQ(printer.Count("EndDoc"), 3) << "every file was tried";
    EXPECT_EQ(OpenBoxes(u"Chyba tlače"_s).size(), 1u);
    EXPECT_EQ(w.Problems().size(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProblemTest, PuttingTheFileAsideClaimsItAtTheNextTick)
{
    TfrmMain &w = CreateWithFiles({"a.prn"});
    printer.failEndDoc = true;
    Tick();
    const std::vector<QMessageBox *> asked = OpenBoxes(u"Chyba tlače"_s);
    ASSERT_EQ(asked.size(), 1u);
    QAbstractButton *putAside = nullptr;
    for (QAbstractButton *button : asked[0]->buttons()) {
        if (button->text() == u"Odložiť do histórie"_s)
            putAside = button;
    }
    ASSERT_NE(putAside, nullptr);
    // After "Odložiť do histórie" is clicked, the next tick takes the file out of the watched
    // folder without another EndDoc, and the queue still lists it.
    putAside->click();
    Tick();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("a.prn"))));
    EXPECT_EQ(w.Queue().RowCount(), 1) << "still queued";
    EXPECT_EQ(printer.Count("EndDoc"), 1) << "printed again";
}

TEST_F(ProblemTest, ARefusedFileIsReportedOnceWithoutAModalBox)
{
    // The printing path refuses this file's content. Over two ticks it is reported once, in a
    // single non-modal box, and a.prn is written beside it.
    WriteOldFile(Path("tool.prn"),
                 std::string("MZ\0\0\x90\0\x03\0\0\0", 10) + std::string(600, '\0'));
    TfrmMain &w = CreateWithFiles({"a.prn"});
    Tick();
    Tick();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(OpenBoxes(u"Velotyp"_s).size(), 1u);
    ASSERT_EQ(w.Problems().size(), 1);
    EXPECT_TRUE(w.Problems().first().contains(u"tool.prn"_s));
    // a.prn is printed and removed, while the refused file stays on disk.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("a.prn")))) << "the other file waited";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("tool.prn"))));
}

// A new user could not tell which folders were watched, nor that one had
// gone: the empty queue and the tray's hint now list them, absolute, and a
// missing one is marked and reported until it is back.
TEST_F(ProblemTest, TheWatchedFoldersShowAbsoluteAndAMissingOneIsMarked)
{
    const std::string gone = Path("gone");
    // Path2 points into a folder that does not exist yet.
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\nPath2=" + gone
                         + "/*.txt\n[System]\nTimer=0\n");
    w.show();
    Tick();
    const QLabel *watched = w.findChild<QLabel *>(u"lblWatched"_s);
    ASSERT_NE(watched, nullptr);
    EXPECT_TRUE(watched->isVisible());
    const QString prn = QString::fromStdString(Path("*.prn"));
    const QString txt = QString::fromStdString(gone + "/*.txt");
    // Each pattern is shown as an absolute path on its own line, and the missing folder's pattern
    // carries the marker.
    EXPECT_TRUE(watched->text().contains(prn + u'\n')) << watched->text().toStdString();
    EXPECT_TRUE(watched->text().contains(txt + u" (priečinok chýba)"_s))
        << watched->text().toStdString();
    const QString tip = w.icoTray->toolTip();
    EXPECT_TRUE(tip.contains(u"Sleduje: "_s + prn)) << tip.toStdString();
    // The tray hint names the watched pattern and the current printer, the default "capture".
    EXPECT_TRUE(tip.contains(u"Tlačiareň: capture"_s)) << tip.toStdString();
    ASSERT_EQ(w.Problems().size(), 1);
    EXPECT_TRUE(w.Problems().first().contains(u"chýba"_s));

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(gone)));
    // Once the folder exists, the next tick clears both the problem and the marker.
    Tick();
    EXPECT_TRUE(w.Problems().isEmpty());
    EXPECT_FALSE(watched->text().contains(u"chýba"_s));
}

TEST_F(ProblemTest, OneFolderWrittenTwoWaysIsOnePattern)
{
    WriteOldFile(Path("a.prn"), "text\n");
    WriteOldFile(Path("b.prn"), "text\n");
    const QString before = QDir::currentPath();
    // The working folder is switched so that the relative *.prn resolves into the temporary
    // folder. It is restored straight after the tick, before any check that could end the test.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The same folder is written three ways: absolute, with "./" and a double slash, and relative.
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\nPath2=" + Path(".//*.prn")
                         + "\nPath3=*.prn\n[System]\nTimer=0\n");
    w.SetPaused(PauseState::Paused);
    Tick();
    QDir::setCurrent(before);
    // Header plus two files: the three patterns collapse into one, and the queued names are
    // absolute.
    EXPECT_EQ(w.Queue().RowCount(), 3) << "two files, each once";
    EXPECT_EQ(w.Queue().Name(1).front(), '/');
    const QLabel *watched = w.findChild<QLabel *>(u"lblWatched"_s);
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(watched->text().count(u'\n'), 1) << watched->text().toStdString();
}

// "Zmazať všetky súbory" asked nothing and held the window for as long as it
// took: it now asks once with the count, and deletes a slice of rows at a
// time while the window goes on answering.
TEST_F(ProblemTest, DeletingAllFilesAsksOnceWithTheCountAndWorksInSlices)
{
    constexpr int kFiles = 450;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(Path(("f" + std::to_string(i) + ".prn").c_str()));
        WriteOldFile(names.back(), "text\n");
    }
    TfrmMain &w = Create("[Path]\nPath1=" + Path("*.prn") + "\n[System]\nTimer=0\n");
    // While paused, all 450 files are queued and none is printed.
    w.SetPaused(PauseState::Paused);
    Tick();
    ASSERT_EQ(w.Queue().RowCount(), kFiles + 1);

    // The first answer is No. The single question names the count, (450), offers Yes and No, and
    // nothing is deleted.
    messages.answers = {MsgAnswer::No};
    w.pmniDeleteAllClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(u"(450)"_s))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(w.Queue().RowCount(), kFiles + 1) << "deleted without a yes";

    messages.answers = {MsgAnswer::Yes};
    w.pmniDeleteAllClick();
    EXPECT_EQ(messages.shown.size(), 2u);
    // Right after Yes some rows are still left, so the deletion is spread over later event
    // processing rather than done inside the click.
    EXPECT_GT(w.Queue().RowCount(), 1) << "all at once, the window waiting";
    // There are at most 100 rounds of event processing, and each one deletes a slice, so 450 rows
    // have to go in fewer than 100 slices.
    for (int turn = 0; turn < 100 && w.Queue().RowCount() > 1; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(w.Queue().RowCount(), 1);
    // No question is asked again while the slices run, and every file ends up gone from disk.
    EXPECT_EQ(messages.shown.size(), 2u) << "asked more than once";
    for (const std::string &name : names)
        ASSERT_FALSE(Exists(name)) << name;
}

TEST_F(MainWindowTest, StatusCaptionKeepsAmpersands)
{
    TfrmMain &w = Create();
    w.SetStatusCaption(u"Tlačím \"/tmp/a&b.prn\""_s);
    // A single & in a group box title would mark a keyboard shortcut, so SetStatusCaption doubles
    // it: "a&b" is shown as "a&&b".
    EXPECT_EQ(w.grpFiles->title(), u"Tlačím \"/tmp/a&&b.prn\""_s);
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need an application object before any test creates a window; here it is the
    // program's own application class.
    VelotypApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
