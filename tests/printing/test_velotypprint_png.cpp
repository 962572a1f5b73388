// velotyp-print --png: the pages of a print file as PNG images, drawn by the
// print job on the preview's canvas; the choice of pages, the resolution,
// and bad input refused with a message.

#include "printingsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

// Four sheets; the first holds a run of full blocks (0xDB in both code
// pages), which ink their character cells solid.
const QByteArray kFourSheets = "\xdb\xdb\xdb\xdb\xdb\xdb\r\n\x0c"
                               "Strana dva\r\n\x0c"
                               "Strana tri\r\n\x0c"
                               "Strana styri\r\n";

// The ini has only an empty [System] section, so the output depends only on the program's
// defaults.
class PngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(u"test.ini"_s, "[System]\n");
        WriteFile(u"report.txt"_s, kFourSheets);
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }
    void WriteFile(const QString &name, const QByteArray &contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    CommandResult Png(const QStringList &more) const
    {
        // The print file always comes last, after the test's extra options.
        return RunProgram(Program(),
                          QStringList{u"--ini"_s, Path(u"test.ini"_s), u"--png"_s, Path(u"out"_s)}
                              + more + QStringList{Path(u"report.txt"_s)});
    }
    QStringList Written() const
    {
        // Names are sorted, and the four-digit page numbers make name order the same as page
        // order.
        return QDir(Path(u"out"_s)).entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    }
    QTemporaryDir dir_;
};

struct RangeCase {
    const char *name;
    QStringList arguments;
    QStringList files;
};

class PngRangeTest : public PngTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PngRangeTest, WritesOneFileForEachChosenPage)
{
    const CommandResult result = Png(GetParam().arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Written(), GetParam().files);
}

// "1-2,4" gives pages 1, 2 and 4; "3-" gives 3 and 4; "2-3,9" gives 2 and 3, since the file has
// only four pages.
INSTANTIATE_TEST_SUITE_P(Ranges, PngRangeTest,
                         ::testing::Values(RangeCase{"EveryPageWithoutARange",
                                                     {},
                                                     {u"page-0001.png"_s, u"page-0002.png"_s,
                                                      u"page-0003.png"_s, u"page-0004.png"_s}},
                                           RangeCase{"ARangeAndASinglePage",
                                                     {u"--pages"_s, u"1-2,4"_s},
                                                     {u"page-0001.png"_s, u"page-0002.png"_s,
                                                      u"page-0004.png"_s}},
                                           RangeCase{"AnOpenEndRunsToTheLastPage",
                                                     {u"--pages"_s, u"3-"_s},
                                                     {u"page-0003.png"_s, u"page-0004.png"_s}},
                                           RangeCase{"PagesPastTheEndAreLeftOut",
                                                     {u"--pages"_s, u"2-3,9"_s},
                                                     {u"page-0002.png"_s, u"page-0003.png"_s}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The ink of an image: the smallest rectangle around its dark pixels.
QRect InkBox(const QImage &image, int *dark)
{
    // A default QRect is null, and uniting it with the first dark pixel's rectangle gives that
    // rectangle, so the box starts there.
    QRect box;
    *dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                box |= QRect(x, y, 1, 1);
                // The dark count is kept apart from the box, so the test can compare how densely
                // the box is filled.
                ++*dark;
            }
    return box;
}

TEST_F(PngTest, APageIsTheWholeA4SheetWithItsInkWhereTheTextIs)
{
    ASSERT_EQ(Png({u"--pages"_s, u"1"_s}).exitCode, 0);
    const QImage page(Path(u"out/page-0001.png"_s));
    ASSERT_FALSE(page.isNull());
    // 595 × 96 / 72 is 793.3 and 842 × 96 / 72 is 1122.7, rounded to 793 and 1123.
    EXPECT_EQ(page.size(), QSize(793, 1123)); // A4 (595 × 842 points) at 96 dpi
    int dark;
    const QRect box = InkBox(page, &dark);
    ASSERT_FALSE(box.isEmpty());
    // One line of six full blocks at the top left, inked solid.
    EXPECT_LT(box.bottom(), page.height() / 10);
    EXPECT_LT(box.left(), page.width() / 4);
    // A box wider than one and a half times its height is a row, not a single cell.
    EXPECT_GT(box.width(), 3 * box.height() / 2);
    // Over 90 per cent of the box is dark, so the blocks are drawn solid with no gaps between
    // cells.
    EXPECT_GT(dark, box.width() * box.height() * 9 / 10);
}

TEST_F(PngTest, TheInkScalesWithTheResolution)
{
    ASSERT_EQ(Png({u"--pages"_s, u"1"_s}).exitCode, 0);
    int dark;
    // The first image is measured before the second run overwrites the same page-0001.png.
    const QRect small = InkBox(QImage(Path(u"out/page-0001.png"_s)), &dark);
    ASSERT_EQ(Png({u"--pages"_s, u"1"_s, u"--dpi"_s, u"192"_s}).exitCode, 0);
    const QImage large(Path(u"out/page-0001.png"_s));
    // At 192 dpi, 595 × 192 / 72 is 1586.7 and 842 × 192 / 72 is 2245.3, rounded to 1587 and 2245.
    EXPECT_EQ(large.size(), QSize(1587, 2245));
    const QRect big = InkBox(large, &dark);
    // Fonts are hinted at each size, so text runs a few per cent off an exact
    // doubling; a font formed at the wrong resolution would be off by half.
    EXPECT_NEAR(big.width(), 2 * small.width(), small.width() / 5);
    EXPECT_NEAR(big.height(), 2 * small.height(), small.height() / 5);
    // The left margin is not text, so it must double to within 4 pixels.
    EXPECT_NEAR(big.left(), 2 * small.left(), 4);
}

struct RefusedCase {
    const char *name;
    QStringList arguments;
    int exitCode;
    const char *message;
};

class PngRefusedTest : public PngTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PngRefusedTest, SaysWhyAndWritesNoPage)
{
    // These cases pass their whole argument list with no --ini, so only argument checking is
    // exercised.
    const CommandResult result = RunProgram(Program(), GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(GetParam().message)))
        << result.err.toStdString();
    EXPECT_TRUE(Written().isEmpty());
}

// Paths are relative to the test's folder; each case names it itself.
INSTANTIATE_TEST_SUITE_P(
    Refused, PngRefusedTest,
    ::testing::Values(RefusedCase{"ARangeThatRunsBackwards",
                                  {u"--png"_s, u"out"_s, u"--pages"_s, u"3-1"_s, u"x.txt"_s},
                                  3,
                                  "neplatný rozsah strán"},
                      RefusedCase{"ARangeWithoutNumbers",
                                  {u"--png"_s, u"out"_s, u"--pages"_s, u"prvá"_s, u"x.txt"_s},
                                  3,
                                  "neplatný rozsah strán"},
                      RefusedCase{"AResolutionOfNought",
                                  {u"--png"_s, u"out"_s, u"--dpi"_s, u"0"_s, u"x.txt"_s},
                                  3,
                                  "--dpi"},
                      RefusedCase{"TwoPrintFiles",
                                  {u"--png"_s, u"out"_s, u"a.txt"_s, u"b.txt"_s},
                                  3,
                                  "len jeden súbor"},
                      RefusedCase{"NoPrintFile", {u"--png"_s, u"out"_s}, 3, "chýba tlačový súbor"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file that does not exist gives exit 2, and its name appears in the message.
TEST_F(PngTest, AMissingFileIsSaidSoWithItsExitCode)
{
    const CommandResult result = RunProgram(Program(), {u"--ini"_s, Path(u"test.ini"_s), u"--png"_s,
                                                        Path(u"out"_s), Path(u"missing.txt"_s)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(u"missing.txt"_s)) << result.err.toStdString();
    EXPECT_TRUE(Written().isEmpty());
}

// No page from 7 to 9 exists in a four-page file, so this range fails with exit 3, whereas 2-3,9
// succeeds because some of its pages exist.
TEST_F(PngTest, ARangeWithNoPageOfTheFileIsAnError)
{
    const CommandResult result = Png({u"--pages"_s, u"7-9"_s});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains(u"žiadna strana"_s)) << result.err.toStdString();
    EXPECT_TRUE(Written().isEmpty());
}

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication is made before InitGoogleTest and lives through every test, so the Qt
    // classes the tests use have an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
