// The history window on the offscreen platform: all patterns newest first,
// sorting and filtering, the keyboard, printing again through the queue, and
// what may be opened on the desktop.

#include "app/application.h"
#include "app/historywindow.h"
#include "app/velotypmain.h"
#include "fakemessages.h"
#include "fakeprinter.h"
#include "platform/messages.h"
#include "service/history.h"
#include "service/pollservice.h"
#include "settings/settings.h"
#include "skipexit.h"
#include "tempdir.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture for the history window. SetUp gives two temporary folders each a .velotyp subfolder for
// claimed copies and the log. It puts their patterns straight into the settings, so a TfrmHistory
// built without loading an INI file lists both folders. It keeps the same keys in iniText for
// tests that write an INI file and start the main window. Message boxes go to a FakeMessages
// member, whose queued answers and recorded texts the tests read.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are reset first so keys set by an earlier test, such as Path3, do not reach
        // this one.
        ResetSettings();
        // Message boxes are routed to the fake, which records what is shown and answers from its
        // list; TearDown detaches it before the member is destroyed.
        SetMessages(&messages);
        // mkdir fails on an existing folder, so each test starts from fresh, empty .velotyp
        // folders.
        for (const TempDir *d : {&dir, &other})
            ASSERT_EQ(mkdir((*d / ".velotyp").c_str(), 0700), 0);
        // Only written to disk by the tests that start the main window, which reads its settings
        // from the INI file.
        iniText = "[Path]\nPath1=" + dir.Path() + "/*.prn\nPath2=" + other.Path()
                  + "/*.txt\n[System]\nTimer=0\n";
        // Set directly as well, so a history window built without an INI file sees the same two
        // patterns.
        Setting(Key::Path1).text = dir.Path() + "/*.prn";
        Setting(Key::Path2).text = other.Path() + "/*.txt";
    }
    void TearDown() override
    {
        SetMessages(nullptr);
        // Reset again so the temporary paths do not outlive the folders.
        ResetSettings();
    }

    // A claimed file with its record in the folder's log.
    HistoryRecord Claimed(const TempDir &in, const std::string &name, std::time_t time,
                          const std::string &bytes = "Znova\n")
    {
        // The claimed copy's name is the time, a dash and the queued name: time 2000 and "b.prn"
        // give "2000-b.prn" inside .velotyp.
        const std::string claimed = std::to_string(time) + "-" + name;
        WriteFile(in / ".velotyp" + "/" + claimed, bytes);
        HistoryRecord r;
        r.time = time;
        r.queuedName = in / name;
        r.bytes = static_cast<long long>(bytes.size());
        // Pages derive from the time so that rows sort differently by pages than by time: 1000
        // gives 6, 2000 gives 5, 3000 gives 4.
        r.pages = int(time % 7);
        // Every claimed record carries this printer name, which the reprint tests look for in the
        // installed list and in the question shown.
        r.printer = "Kancelária";
        r.claimedName = claimed;
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // returns a value.
        EXPECT_TRUE(AppendHistory(in / ".velotyp", &r));
        return r;
    }

    // Reads the texts through the view's own model, so the list reflects the current sort and
    // filter, not the order the records were logged in.
    static QStringList Column(const TfrmHistory &w, int column)
    {
        QStringList texts;
        const QAbstractItemModel *m = w.tblHistory->model();
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, column).data().toString();
        return texts;
    }

    TempDir dir{"history-view"};
    TempDir other{"history-other"};
    std::string iniText;
    FakeMessages messages;
};

TEST_F(HistoryWindowTest, ListsEveryPatternNewestFirstSortsAndFiltersByName)
{
    // Times 3000, 2000 and 1000 are spread over both folders, so newest first has to merge the two
    // logs.
    Claimed(dir, "b.prn", 2000);
    Claimed(other, "a.txt", 3000);
    Claimed(dir, "list.prn", 1000);
    TfrmHistory w;
    EXPECT_EQ(w.windowTitle(), u"História"_s);
    const QStringList newest = {QString::fromStdString(other / "a.txt"),
                                QString::fromStdString(dir / "b.prn"),
                                QString::fromStdString(dir / "list.prn")};
    EXPECT_EQ(Column(w, HistoryModel::Name), newest);
    EXPECT_EQ(w.tblHistory->model()->headerData(HistoryModel::Result, Qt::Horizontal),
              u"Výsledok"_s);
    EXPECT_EQ(Column(w, HistoryModel::Result).first(), u"vytlačený"_s);

    // Ascending time puts the record from 1000, list.prn, first.
    w.tblHistory->sortByColumn(HistoryModel::Time, Qt::AscendingOrder);
    EXPECT_EQ(Column(w, HistoryModel::Name).first(), newest.last());
    w.tblHistory->sortByColumn(HistoryModel::Pages, Qt::AscendingOrder);
    // From the pages formula: times 3000, 2000 and 1000 give 4, 5 and 6.
    EXPECT_EQ(Column(w, HistoryModel::Pages), (QStringList{u"4"_s, u"5"_s, u"6"_s}));

    // Uppercase text still matches "list.prn", so the filter on names ignores case.
    QTest::keyClicks(w.edFilter, u"LIST"_s);
    EXPECT_EQ(Column(w, HistoryModel::Name), QStringList{newest.last()});
}

TEST_F(HistoryWindowTest, KeyboardGoesFromTheFilterIntoTheListAndPurgedFilesCannotBeReprinted)
{
    // Logged at 2000, after kept.prn, so newest first puts the purged record in the first row.
    const HistoryRecord gone = Claimed(dir, "gone.prn", 2000);
    Claimed(dir, "kept.prn", 1000);
    // Marks the newer record's claimed copy as removed, so that row has no file to print again.
    MarkHistoryPurged(gone.folder + "/" + gone.claimedName);
    TfrmHistory w;
    w.show();
    w.activateWindow();
    // Key clicks only reach the focused widget once the window is active, so the test stops here
    // if it never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edFilter->setFocus();
    // Down in the filter field moves focus into the list and makes the first row current.
    QTest::keyClick(w.edFilter, Qt::Key_Down);
    EXPECT_TRUE(w.tblHistory->hasFocus());
    ASSERT_NE(w.Current(), nullptr);
    EXPECT_TRUE(w.Current()->purged);
    EXPECT_EQ(Column(w, HistoryModel::Result).first(), u"vytlačený, súbor odstránený"_s);
    EXPECT_FALSE(w.btnReprint->isEnabled());
    // The second Down moves to the older record, whose copy is still there.
    QTest::keyClick(w.tblHistory, Qt::Key_Down);
    EXPECT_EQ(w.Current()->queuedName, dir / "kept.prn");
    EXPECT_TRUE(w.btnReprint->isEnabled());
    // The record's printer is not the PDF printer, so there is no PDF to open.
    EXPECT_FALSE(w.btnOpenPdf->isEnabled()) << "no PDF for a CUPS printer";
}

TEST_F(HistoryWindowTest, CtrlHOpensItAndAReprintPrintsThroughTheQueue)
{
    Claimed(dir, "list.prn", 1000, "Druhy raz\n");
    WriteFile(dir / "velotyp.ini", iniText);
    FakePrinter printer;
    printer.pageHeight = 6000;
    // The record's printer is installed, though not the current one.
    printer.names = {u"Fake"_s, u"Kancelária"_s};
    // The main window prints through the fake. The INI path is set after construction but before
    // FormCreate, which loads the settings.
    TfrmMain w(printer);
    Settings().iniPath = dir / "velotyp.ini";
    w.FormCreate();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Index 0 is "Fake", so the record's "Kancelária" is installed but not the current printer.
    ASSERT_EQ(printer.PrinterIndex(), 0);

    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    TfrmHistory *h = w.HistoryWindow();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(w.pmniHistory->text().startsWith(u"História…"_s));
    ASSERT_NE(h->Current(), nullptr);
    // The record's printer is installed, so no question is asked; the status names the path the
    // copy was queued under.
    h->btnReprint->click();
    EXPECT_TRUE(h->lblStatus->text().contains(QString::fromStdString(dir / "list.prn")))
        << h->lblStatus->text().toStdString();

    // Ages the queued copy so the scan that follows takes it and prints it.
    AgeFile(dir / "list.prn");
    w.ScanAndPrint(); // queues the copy and prints it
    ASSERT_EQ(printer.Sheets().size(), 1u);
    EXPECT_EQ(printer.Sheets()[0], std::vector<std::string>{"Druhy raz"});
    // The original claimed copy is still there under its first name, so it can be printed again
    // later.
    EXPECT_TRUE(Exists(dir / ".velotyp/1000-list.prn"));
    std::vector<std::string> printers;
    // The log now holds the original record and the reprint's record.
    for (const HistoryRecord &r : ReadHistory(dir / ".velotyp"))
        printers.push_back(r.printer);
    EXPECT_EQ(printers, (std::vector<std::string>{"Kancelária", "Kancelária"}))
        << "printed again on the printer it was printed on";
    EXPECT_EQ(printer.PrinterIndex(), 0) << "the current printer stays current";

    // The button reaches the same window.
    h->close();
    // Opening through the button after closing shows the window is reached again.
    w.btnHistory->click();
    EXPECT_NE(w.HistoryWindow(), nullptr);
}

// A refused file is listed with its reason and, never claimed, has no copy
// to print again.
TEST_F(HistoryWindowTest, ARefusedFileShowsItsReasonAndCannotBeReprinted)
{
    // A refused record has no claimed name and no printer, only the reason it was refused for.
    HistoryRecord r;
    r.time = 1000;
    r.result = HistoryResult::Refused;
    r.queuedName = dir / "a.prn";
    r.reason = "spustiteľný program";
    ASSERT_TRUE(AppendHistory(dir / ".velotyp", &r));
    TfrmHistory w;
    // The result column joins the refusal word and the logged reason.
    EXPECT_EQ(Column(w, HistoryModel::Result), QStringList{u"odmietnutý: spustiteľný program"_s});
    // Selecting the only row enables whatever the record allows; for a refused record the reprint
    // button stays off.
    w.tblHistory->setCurrentIndex(w.tblHistory->model()->index(0, 0));
    EXPECT_FALSE(w.btnReprint->isEnabled());
}

// The printer a file was printed on has gone: the user is asked, and only a
// yes queues the copy, for the current printer.
TEST_F(HistoryWindowTest, AReprintForAPrinterThatIsGoneAsksFirst)
{
    struct Case {
        const char *name;
        MsgAnswer answer;
        bool queued;
    };
    const Case cases[] = {{"YesPrintsOnTheCurrentPrinter", MsgAnswer::Yes, true},
                          {"NoLeavesTheFolderAsItWas", MsgAnswer::No, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a copy queued by the yes case cannot be found by the
        // no case.
        TempDir in{"history-gone"};
        ASSERT_EQ(mkdir((in / ".velotyp").c_str(), 0700), 0);
        Claimed(in, "list.prn", 1000);
        // The fixture's two patterns are still set, so the row is looked up by name below rather
        // than assumed.
        Setting(Key::Path3).text = in.Path() + "/*.prn";
        TfrmHistory w;
        std::vector<std::string> handed;
        // The first function reports only "Fake" as installed, so "Kancelária" is gone. The second
        // records any copy handed over together with a printer.
        w.SetReprintPrinters(
            {[] { return QStringList{u"Fake"_s}; },
             [&](const std::string &copy, const QString &) { handed.push_back(copy); }});
        const QStringList names = Column(w, HistoryModel::Name);
        const int row = int(names.indexOf(QString::fromStdString(in / "list.prn")));
        ASSERT_GE(row, 0);
        w.tblHistory->setCurrentIndex(w.tblHistory->model()->index(row, 0));
        // Cleared so the count below covers only this click's question.
        messages.shown.clear();
        messages.answers = {c.answer};
        w.btnReprint->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.contains(u"Kancelária"_s));
        // The copy appears as list.prn in the folder only when the user answered yes.
        EXPECT_EQ(Exists(in / "list.prn"), c.queued);
        // On yes the copy is queued for the current printer without going through the second
        // function; on no nothing is queued at all.
        EXPECT_TRUE(handed.empty()) << "a copy for the current printer needs no printer";
    }
}

TEST_F(HistoryWindowTest, OpensTheFolderAndOnlyPdfFilesThePdfPrinterWrote)
{
    const std::string pdfFolder = dir / "pdf";
    ASSERT_EQ(mkdir(pdfFolder.c_str(), 0700), 0);
    // With no PdfFolder key the PDF printer writes into pdf/ beside the INI file.
    WriteFile(dir / "velotyp.ini", iniText);
    Settings().iniPath = dir / "velotyp.ini";
    WriteFile(pdfFolder + "/list.pdf", "%PDF-1.4\n");
    WriteFile(dir / "elsewhere.pdf", "%PDF-1.4\n");
    // A link inside the PDF folder that points at the PDF outside it.
    ASSERT_EQ(symlink((dir / "elsewhere.pdf").c_str(), (pdfFolder + "/link.pdf").c_str()), 0);

    const struct {
        const char *what;
        std::string pdf;
        bool opens;
    } cases[] = {
        {"the PDF printer's output", pdfFolder + "/list.pdf", true},
        {"a PDF outside its folder", dir / "elsewhere.pdf", false},
        {"a link inside its folder", pdfFolder + "/link.pdf", false},
        {"a PDF that is gone", pdfFolder + "/gone.pdf", false},
    };
    // Times run 1001 to 1004 in the order of the cases, so sorting by ascending time puts row n on
    // case n.
    std::time_t time = 1000;
    for (const auto &c : cases) {
        HistoryRecord r;
        r.time = ++time;
        r.queuedName = dir / "x.prn";
        r.printer = "PDF";
        r.claimedName = "x";
        r.pdfPath = c.pdf;
        ASSERT_TRUE(AppendHistory(dir / ".velotyp", &r));
    }
    QStringList opened;
    // The second argument stands in for opening a path on the desktop; it records the path and
    // reports success.
    TfrmHistory w(nullptr, [&](const QString &path) {
        opened << path;
        return true;
    });
    w.tblHistory->sortByColumn(HistoryModel::Time, Qt::AscendingOrder);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(cases[row].what);
        w.tblHistory->selectRow(row);
        opened.clear();
        // Only the first case opens its file; a file outside the folder, a link inside it and a
        // missing file give no call at all.
        w.btnOpenPdf->click();
        EXPECT_EQ(opened, cases[row].opens ? QStringList{QString::fromStdString(cases[row].pdf)}
                                           : QStringList{});
    }
    opened.clear();
    // The last selected row's record was logged in dir, so its folder is dir/.velotyp.
    w.btnOpenFolder->click();
    EXPECT_EQ(opened, QStringList{QString::fromStdString(dir / ".velotyp")});
}

TEST(HistoryResultTextTest, JobOfAPrintServerShowsWhatTheServerSaidLast)
{
    struct Case {
        HistoryResult result;
        JobState job;
        QString shown;
    };
    // Without a server job the plain printed word is shown. With one, the job's last state
    // replaces it, and a changed file keeps its own word before that state.
    const Case cases[] = {
        {HistoryResult::Printed, JobState::None, u"vytlačený"_s},
        {HistoryResult::Printed, JobState::Sent, u"odoslaná"_s},
        {HistoryResult::Printed, JobState::Completed, u"vytlačená"_s},
        {HistoryResult::Printed, JobState::Failed, u"zlyhala"_s},
        {HistoryResult::Printed, JobState::Canceled, u"zrušená"_s},
        {HistoryResult::Changed, JobState::Sent, u"zmenený, odoslaná"_s},
        {HistoryResult::Changed, JobState::None, u"zmenený a vytlačený znova"_s},
    };
    for (const Case &c : cases) {
        HistoryRecord record;
        record.result = c.result;
        record.jobState = c.job;
        // Job id 5 stands for any job the server took; None goes with no job.
        record.jobId = c.job == JobState::None ? 0 : 5;
        // The state's own word is printed with a failure to name the case.
        EXPECT_EQ(HistoryResultText(record), c.shown) << JobStateWord(c.job);
    }
}

TEST(HistoryResultTextTest, AnEscpFileNamesThePinsItWasReadFor)
{
    // Only the two ESC/P values add the pin count; "raw" and an empty value show the plain result.
    const std::pair<std::string, QString> cases[] = {
        {"escp9", u"vytlačený, ESC/P 9 ihiel"_s},
        {"escp24", u"vytlačený, ESC/P 24 ihiel"_s},
        {"raw", u"vytlačený"_s},
        {"", u"vytlačený"_s},
    };
    for (const auto &[how, shown] : cases) {
        HistoryRecord record;
        record.how = how;
        EXPECT_EQ(HistoryResultText(record), shown) << how;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any test, since the windows under test need one.
    VelotypApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
