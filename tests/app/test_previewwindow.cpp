// "Náhľad": the pages of a print file as the print job draws them, counted,
// paged through from the keyboard, pixel for pixel what velotyp-print --png
// writes, and the decisions handed to the opener.

#include "app/application.h"
#include "app/previewwindow.h"
#include "app/velotypmain.h"
#include "fakemessages.h"
#include "fakeprinter.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "skipexit.h"
#include "tempdir.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The preview and velotyp-print are both given this resolution, so their page images have the same
// pixel size.
constexpr int kDpi = 96;

// Three form feeds split the text into four pages; the texts of pages two and three are what the
// print test expects on its sheets.
const std::string kFourSheets = "\xdb\xdb\xdb\xdb\xdb\xdb\r\n\x0c"
                                "Strana dva\r\n\x0c"
                                "Strana tri\r\n\x0c"
                                "Strana styri\r\n";

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings velotyp-print reads from the same INI file.
        ResetSettings();
        // The file starts with only a [System] section, so both the preview and velotyp-print read
        // default settings.
        ini_ = dir_.File("test.ini", "[System]\n");
        Settings().iniPath = ini_;
        LoadSettings();
        file_ = dir_.File("report.txt", kFourSheets);
    }
    // Shown at once, since the page count and image come later. Empty actions leave the print and
    // delete buttons disabled.
    std::unique_ptr<TfrmPreview> Open(const std::string &file, TfrmPreview::PrintAction print = {},
                                      TfrmPreview::DeleteAction remove = {})
    {
        auto preview = std::make_unique<TfrmPreview>(file, u"report.txt"_s, kDpi, nullptr,
                                                     std::move(print), std::move(remove));
        preview->show();
        return preview;
    }
    // Both the page image and the count arrive asynchronously, so tests poll this with QTRY rather
    // than check it once.
    static bool Ready(const TfrmPreview &preview)
    {
        return preview.PageShown() && preview.PageCount() != 0;
    }
    TempDir dir_{"preview"};
    std::string ini_;
    std::string file_;
};

TEST_F(PreviewTest, CountsThePagesAndShowsTheFirst)
{
    auto preview = Open(file_);
    QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    EXPECT_EQ(preview->PageCount(), 4u);
    EXPECT_EQ(preview->Page(), 1u);
    EXPECT_EQ(preview->lblPage->text(), u"Strana 1 z 4"_s);
}

TEST_F(PreviewTest, TheFirstPageIsWhatVelotypPrintWritesPixelForPixel)
{
    const QString ini = QString::fromStdString(ini_);
    const QString out = QString::fromStdString(dir_ / "png");
    QProcess png;
    // Renders only page 1 with the same INI file and resolution into the png folder, which holds
    // page-0001.png afterwards.
    png.start(QStringLiteral(VELOTYP_PRINT_EXE),
              {u"--ini"_s, ini, u"--png"_s, out, u"--pages"_s, u"1"_s, u"--dpi"_s,
               QString::number(kDpi), QString::fromStdString(file_)});
    ASSERT_TRUE(png.waitForFinished(30000));
    ASSERT_EQ(png.exitCode(), 0) << png.readAllStandardError().toStdString();
    const QImage written(out + u"/page-0001.png"_s);
    ASSERT_FALSE(written.isNull());

    auto preview = Open(file_);
    QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    // At actual size the shown pixmap is the page's own image, not one scaled to the window.
    preview->SetZoom(TfrmPreview::Zoom::Actual);
    // Both images are converted to one format, so pixel values compare equal whatever format each
    // was stored in.
    const QImage shown = preview->imgPage->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), written.size());
    const QImage expected = written.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    // Looping only over the overlap keeps the comparison in bounds; a size mismatch is reported
    // once by the check above.
    for (int y = 0; y < std::min(shown.height(), expected.height()); ++y)
        for (int x = 0; x < std::min(shown.width(), expected.width()); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

struct KeyCase {
    const char *name;
    std::vector<Qt::Key> keys;
    unsigned page;
};

class PreviewKeyTest : public PreviewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PreviewKeyTest, PagesFromTheKeyboard)
{
    auto preview = Open(file_);
    QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    for (Qt::Key key : GetParam().keys)
        QTest::keyClick(preview.get(), key);
    // Each key requests a new page, which is drawn later, so the test waits before reading the
    // number.
    QTRY_VERIFY_WITH_TIMEOUT(preview->PageShown(), 10000);
    EXPECT_EQ(preview->Page(), GetParam().page);
    EXPECT_EQ(preview->lblPage->text(), u"Strana %1 z 4"_s.arg(GetParam().page));
}

// The last argument turns each case's name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewKeyTest,
    ::testing::Values(KeyCase{"PageDownGoesToTheNextPage", {Qt::Key_PageDown}, 2},
                      KeyCase{"EndGoesToTheLastPage", {Qt::Key_End}, 4},
                      KeyCase{"PageDownStopsAtTheLastPage", {Qt::Key_End, Qt::Key_PageDown}, 4},
                      KeyCase{"PageUpStopsAtTheFirstPage", {Qt::Key_PageUp}, 1},
                      KeyCase{"HomeGoesBackToTheFirstPage",
                              {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Home},
                              1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreviewTest, EachPageShowsItsOwnText)
{
    auto preview = Open(file_);
    QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    const QImage first = preview->PageImage();
    preview->ShowPage(2);
    QTRY_VERIFY_WITH_TIMEOUT(preview->PageShown(), 10000);
    // Same sheet size, different content: page 2 is not a copy of page 1.
    EXPECT_EQ(preview->PageImage().size(), first.size());
    EXPECT_FALSE(preview->PageImage() == first);
}

TEST_F(PreviewTest, PrintHandsOverTheRangeTyped)
{
    QStringList asked;
    // The print action gets the range field's text unchanged, including an empty one.
    auto preview = Open(file_, [&](const QString &range) {
        asked << range;
        return QString();
    });
    preview->edRange->setText(u"2-3"_s);
    preview->btnPrint->click();
    preview->edRange->clear();
    preview->btnPrint->click();
    EXPECT_EQ(asked, (QStringList{u"2-3"_s, u""_s}));
}

TEST_F(PreviewTest, DeleteHandsOverAndClosesTheWindow)
{
    int deleted = 0;
    // The delete action is only called; the window then hides and leaves the file for the action
    // to deal with.
    auto preview = Open(file_, {}, [&] { ++deleted; });
    preview->btnDelete->click();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file_))) << "the window deletes nothing";
}

TEST_F(PreviewTest, WithoutActionsTheButtonsAreOff)
{
    auto preview = Open(file_);
    EXPECT_FALSE(preview->btnPrint->isEnabled());
    EXPECT_FALSE(preview->btnDelete->isEnabled());
}

TEST_F(PreviewTest, AMissingFileSaysSo)
{
    auto preview = Open(dir_ / "missing.txt");
    QTRY_COMPARE_WITH_TIMEOUT(preview->lblPage->text(), u"Súbor sa nedá prečítať."_s, 10000);
}

TEST_F(PreviewTest, TheFileIsLeftAsItWas)
{
    {
        auto preview = Open(file_);
        QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    }
    QFile file(QString::fromStdString(file_));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), kFourSheets);
}

// The preview opened from the queue grid of the main window.
class QueuePreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The fake printer has a single printer, "capture".
        printer_.names = {u"capture"_s};
        SetMessages(&messages_);
        for (const char *name : {"a.prn", "b.prn", "c.prn"})
            dir_.File(name, kFourSheets);
        // Three copies of the four-page file, all matching Path1.
        const std::string ini =
            dir_.File("velotyp.ini", "[Path]\nPath1=" + dir_ / "*.prn" + "\n[System]\nTimer=0\n");
        window_ = std::make_unique<TfrmMain>(printer_);
        Settings().iniPath = ini;
        window_->FormCreate();
        // Paused, so the scan lists the files in the grid without printing any of them.
        window_->SetPaused(PauseState::Paused);
        window_->ScanAndPrint();
    }
    void TearDown() override
    {
        window_.reset();
        SetMessages(nullptr);
        ResetSettings();
    }
    // Selects row and presses Enter in the grid; the preview it opened.
    TfrmPreview *PreviewRow(int row)
    {
        window_->Queue().SetSelectedRow(row);
        QTest::keyClick(window_->tblFiles, Qt::Key_Return);
        return window_->findChild<TfrmPreview *>();
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        // Row 0 holds no file, so the names start at row 1; PreviewRow(0) opens nothing for the
        // same reason.
        for (int row = 1; row < window_->Queue().RowCount(); ++row)
            rows.push_back(window_->Queue().Name(row));
        return rows;
    }
    FakePrinter printer_;
    FakeMessages messages_;
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(QueuePreviewTest, EnterInTheGridPreviewsTheSelectedFileAndChangesNothing)
{
    const std::vector<std::string> before = Rows();
    ASSERT_EQ(before.size(), 3u);
    // Row 2 is the second file, b.prn.
    TfrmPreview *preview = PreviewRow(2);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->windowTitle().endsWith(u"b.prn"_s));
    QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
    EXPECT_EQ(preview->PageCount(), 4u);
    EXPECT_EQ(Rows(), before);
    // No document was started, so previewing printed nothing.
    EXPECT_EQ(printer_.Count("BeginDoc"), 0);
}

TEST_F(QueuePreviewTest, DeleteInThePreviewClaimsTheFileAsTheGridDoes)
{
    const std::string second = window_->Queue().Name(2);
    TfrmPreview *preview = PreviewRow(2);
    ASSERT_NE(preview, nullptr);
    // The queue moves on while the window is open: the file is found again.
    window_->Queue().SetSelectedRow(1);
    preview->btnDelete->click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{dir_ / "a.prn", dir_ / "c.prn"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
    EXPECT_EQ(printer_.Count("BeginDoc"), 0);
}

TEST_F(QueuePreviewTest, PrintSendsOnlyTheChosenPagesAndClaimsTheFile)
{
    const std::string second = window_->Queue().Name(2);
    // Aged and running, so the queue may print the file now.
    AgeFile(second);
    window_->SetPaused(PauseState::Running);
    TfrmPreview *preview = PreviewRow(2);
    ASSERT_NE(preview, nullptr);
    preview->edRange->setText(u"2-3"_s);
    preview->btnPrint->click();
    // Range "2-3" sends only the second and third pages, one sheet each.
    EXPECT_EQ(printer_.Sheets(),
              (std::vector<std::vector<std::string>>{{"Strana dva"}, {"Strana tri"}}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{dir_ / "a.prn", dir_ / "c.prn"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_FALSE(preview->isVisible());
}

struct RefusalCase {
    const char *what;
    PauseState pause;
    QString range;
    QString reason;
};

class QueuePreviewRefusal : public QueuePreviewTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QueuePreviewRefusal, SaysWhyAndKeepsTheFileQueued)
{
    const RefusalCase &c = GetParam();
    const std::vector<std::string> before = Rows();
    // Index 1 of the names is row 2, the file PreviewRow(2) opens below.
    AgeFile(before[1]);
    window_->SetPaused(c.pause);
    TfrmPreview *preview = PreviewRow(2);
    ASSERT_NE(preview, nullptr);
    preview->edRange->setText(c.range);
    preview->btnPrint->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.shown[0].text.contains(c.reason))
        << messages_.shown[0].text.toStdString();
    EXPECT_EQ(Rows(), before);
    // Either nothing was drawn or no document was finished.
    EXPECT_TRUE(printer_.Sheets().empty() || printer_.Count("EndDoc") == 0);
    // The window stays open so the user can read the reason and try again.
    EXPECT_TRUE(preview->isVisible());
}

// Printing is refused while paused, for a range past the file's four pages, and for a range that
// runs backwards.
INSTANTIATE_TEST_SUITE_P(Refusals, QueuePreviewRefusal,
                         ::testing::Values(RefusalCase{"WhilePaused", PauseState::Paused, u"1"_s,
                                                       u"pozastavená"_s},
                                           RefusalCase{"PagesTheFileLacks", PauseState::Running,
                                                       u"9-12"_s, u"žiadna strana"_s},
                                           RefusalCase{"ABadRange", PauseState::Running, u"3-1"_s,
                                                       u"neplatný rozsah"_s}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(QueuePreviewTest, EnterOnAnEmptySelectionOpensNothing) { EXPECT_EQ(PreviewRow(0), nullptr); }

// The pages are drawn on the sheet the file's job would print on: the paper
// of its route's printer, else of the current one.
TEST_F(PreviewTest, ThePageIsThePaperOfTheFilesPrinter)
{
    FakePrinter printer;
    printer.names = {u"a4"_s, u"letter"_s};
    FakeMessages messages;
    dir_.File("a.prn", kFourSheets);
    dir_.File("b.lp2", kFourSheets);
    const std::string ini =
        dir_.File("velotyp.ini", "[Path]\nPath1=" + dir_ / "*.prn" + "\nPath2=" + dir_ / "*.lp2"
                                     + "\n[System]\nTimer=0\nPrinter=a4\n"
                                       "[Path2]\nPrinter=letter\n");
    std::vector<QString> asked;
    // The third argument looks up a printer's sheet: Letter (612 × 792 points) for "letter", the
    // default layout for any other.
    TfrmMain window(printer, {}, [&asked](const QString &name) {
        asked.push_back(name);
        PageLayout sheet;
        if (name == u"letter"_s)
            sheet.paper = {612, 792};
        return sheet;
    });
    Settings().iniPath = ini;
    window.FormCreate();
    window.SetPaused(PauseState::Paused);
    window.ScanAndPrint();
    ASSERT_EQ(window.Queue().RowCount(), 3);

    // Converts points to pixels at the window's resolution, rounded to nearest: at 96 dpi, 595
    // points give (57120 + 36) / 72 = 793.
    const auto pixels = [&window](int points) { return (points * window.logicalDpiY() + 36) / 72; };
    struct Case {
        const char *name;
        std::string file;
        QString printer;
        QSize page;
    } cases[] = {
        {"the current printer's A4", dir_ / "a.prn", u"a4"_s, {pixels(595), pixels(842)}},
        {"the route's Letter printer", dir_ / "b.lp2", u"letter"_s, {pixels(612), pixels(792)}},
    };
    for (const Case &c : cases) {
        int row = 1;
        // Finds the file's row by name, since the grid's order is not assumed.
        while (row < window.Queue().RowCount() && window.Queue().Name(row) != c.file)
            ++row;
        window.Queue().SetSelectedRow(row);
        QTest::keyClick(window.tblFiles, Qt::Key_Return);
        TfrmPreview *preview = window.findChild<TfrmPreview *>();
        ASSERT_NE(preview, nullptr) << c.name;
        QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
        EXPECT_EQ(asked.back(), c.printer) << c.name;
        EXPECT_EQ(preview->PageImage().size(), c.page) << c.name;
        EXPECT_EQ(preview->PageCount(), 4u) << c.name;
        // Deleted so the next findChild cannot return this preview again.
        delete preview;
    }
    ResetSettings();
}

// A route's settings are the preview's too: the same bytes in another code
// page are other letters.
TEST_F(PreviewTest, ARoutesSettingsDrawItsFiles)
{
    FakePrinter printer;
    FakeMessages messages;
    // Both files hold the same bytes, which are drawn under code page 895 for *.prn and 852 for
    // the route's *.cp.
    dir_.File("common.prn", "\x87\x87\x87\x87\r\n");
    dir_.File("route.cp", "\x87\x87\x87\x87\r\n");
    const std::string ini =
        dir_.File("velotyp.ini", "[Path]\nPath1=" + dir_ / "*.prn" + "\nPath2=" + dir_ / "*.cp"
                                     + "\n[System]\nTimer=0\nCodepage=895\n"
                                       "[Path2]\nCodepage=852\n");
    TfrmMain window(printer);
    Settings().iniPath = ini;
    window.FormCreate();
    window.SetPaused(PauseState::Paused);
    window.ScanAndPrint();
    ASSERT_EQ(window.Queue().RowCount(), 3);
    std::vector<QImage> pages;
    for (int row = 1; row < window.Queue().RowCount(); ++row) {
        window.Queue().SetSelectedRow(row);
        QTest::keyClick(window.tblFiles, Qt::Key_Return);
        TfrmPreview *preview = window.findChild<TfrmPreview *>();
        ASSERT_NE(preview, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(Ready(*preview), 10000);
        pages.push_back(preview->PageImage());
        delete preview;
    }
    // Different code pages turn the same bytes into different pages.
    EXPECT_NE(pages[0], pages[1]);
    ResetSettings();
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any test runs, since the windows under test need an application object.
    VelotypApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
