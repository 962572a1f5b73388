// The file that keeps each printer's choices from one start to the next.

#include "printing/printerchoicesfile.h"
#include "tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

PrinterChoices A5Landscape()
{
    PrinterChoices choices;
    choices.hasLayout = true;
    choices.layout.paper = QSize(420, 595);
    choices.layout.landscape = true;
    choices.layout.margins = QMarginsF(12, 12.5, 12, 12.5);
    choices.options = {{"copies", "2"}, {"sides", "two-sided-long-edge"}, {"InputSlot", "Tray2"}};
    return choices;
}

bool Same(const PrinterChoices &a, const PrinterChoices &b)
{
    // Margins are compared as doubles with ==, so 12.5 must come back exactly as written.
    return a.hasLayout == b.hasLayout && a.layout.paper == b.layout.paper
           && a.layout.landscape == b.layout.landscape && a.layout.margins == b.layout.margins
           && a.options == b.options;
}

TEST(PrinterChoicesFileTest, EveryPrintersChoicesComeBackAsWritten)
{
    TempDir dir;
    // The choices file lies beside the INI file, and velotyp.ini maps to velotyp-tlaciarne.ini.
    const QString path = PrinterChoicesPath(QString::fromStdString(dir / "velotyp.ini"));
    EXPECT_EQ(path, QString::fromStdString(dir / "velotyp-tlaciarne.ini"));

    ChoicesByPrinter written;
    // The printer names include a slash and accented letters. The printers cover a layout with
    // options, options without a layout, and a layout without options.
    written[u"kancelária/duplex"_s] = A5Landscape();
    PrinterChoices copiesOnly;
    copiesOnly.options = {{"copies", "3"}};
    written[u"capture"_s] = copiesOnly;
    PrinterChoices pdf;
    pdf.hasLayout = true;
    pdf.layout.paper = QSize(420, 595);
    written[u"PDF"_s] = pdf;
    QString error;
    ASSERT_TRUE(WritePrinterChoices(path, written, &error)) << error.toStdString();

    const ChoicesByPrinter read = ReadPrinterChoices(path);
    ASSERT_EQ(read.size(), written.size());
    for (const auto &[name, chosen] : written) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(read.count(name), 1u);
        EXPECT_TRUE(Same(read.at(name), chosen));
    }
}

struct DamagedCase {
    const char *name;
    const char *text;
    std::size_t printers;
    bool hasLayout; // of "q", the first printer
    std::size_t options;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

// In the truncated case, q keeps its paper and r still counts as a printer, while the cut-off line
// "Opt" is dropped.
const DamagedCase kDamaged[] = {
    {"AnEmptyFileHasNoChoices", "", 0, false, 0},
    {"LinesBeforeASectionAreSkipped", "Paper=420x595\n[q]\nOption=copies=2\n", 1, false, 1},
    {"ABadPaperKeepsThePrintersOwn", "[q]\nPaper=axb\nOption=copies=2\n", 1, false, 1},
    {"AnOptionWithoutAValueIsSkipped", "[q]\nOption=copies\nOption=sides=one-sided\n", 1, false, 1},
    {"TruncatedInTheMiddleKeepsWhatCameBefore", "[q]\nPaper=420x595\n[r]\nOpt", 2, true, 0},
};

class DamagedChoicesFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedChoicesFile, LosesOnlyWhatIsDamaged)
{
    const DamagedCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "c.ini", c.text);
    const ChoicesByPrinter read = ReadPrinterChoices(QString::fromStdString(dir / "c.ini"));
    EXPECT_EQ(read.size(), c.printers);
    if (c.printers > 0) {
        ASSERT_EQ(read.count(u"q"_s), 1u);
        EXPECT_EQ(read.at(u"q"_s).hasLayout, c.hasLayout);
        EXPECT_EQ(read.at(u"q"_s).options.size(), c.options);
    }
}

// Each case's name becomes its test name, so names must stay valid identifiers; PrintTo shows the
// same name in failure messages.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedChoicesFile, ::testing::ValuesIn(kDamaged),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrinterChoicesFileTest, AMissingFileHasNoChoices)
{
    TempDir dir;
    // A missing file reads as an empty map, not as an error.
    EXPECT_TRUE(ReadPrinterChoices(QString::fromStdString(dir / "none.ini")).empty());
}

} // namespace
