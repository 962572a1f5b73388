// A job printed with a choice of pages: only the sheets chosen reach the
// printer, each drawn as it is in the whole printout, in every language.

#include "plainsettings.h"
#include "servicefakes.h"

#include "service/pagefilter.h"
#include "service/printjob.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Sheets = std::vector<std::vector<std::string>>;

// Four pages in the program's own codes, separated by form feeds. The last page has no feed after
// it, so the filter must still count "styri" as page 4.
const std::string kOwnCodes = "jeden\r\n\x0c"
                              "dva\r\n\x0c"
                              "tri\r\n\x0c"
                              "styri\r\n";
// ESC/P: a reset, then the same four pages.
const std::string kEscp = "\x1b@jeden\r\n\x0c"
                          "dva\r\n\x0c"
                          "tri\r\n\x0c"
                          "styri\r\n\x0c";

// One table row: the bytes of the job, the range text handed to PageRange::Parse, the text
// expected on each sheet, and the calls the fake printer should record, in order.
struct FilterCase {
    const char *what;
    std::string contents;
    QString range;
    Sheets sheets; // what reaches the printer
    std::vector<std::string> calls;
};

class PageFilterTest : public ::testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override
    {
        UsePlainSettings();
        Setting(Key::Stretch).number = 0;
    }
    TempDir dir{"pagefilter"};
    FakeHost host;
    FakePrinter printer;
};

TEST_P(PageFilterTest, SendsOnlyTheChosenSheets)
{
    const FilterCase &c = GetParam();
    const std::string path = dir / "job.prn";
    WriteOldFile(path, c.contents);
    PageRange range;
    QString error;
    ASSERT_TRUE(range.Parse(c.range, &error)) << error.toStdString();
    PageFilterPrinter chosen(printer, range);

    // The job reports kPrinted even when no page falls in the range. The range decides only what
    // reaches the wrapped printer, not whether the file counts as printed.
    EXPECT_EQ(PrintFile(host, chosen, path, u"strana %i"_s), kPrinted);
    EXPECT_EQ(printer.Sheets(), c.sheets);
    EXPECT_EQ(printer.calls, c.calls);
    // A case whose calls end in Abort sent nothing, so SheetsSent must be 0. The fake still
    // reports one empty sheet for it, hence {{}} in that row.
    const bool cancelled = c.calls.back() == "Abort";
    EXPECT_EQ(chosen.SheetsSent(), cancelled ? 0u : c.sheets.size());
    EXPECT_FALSE(printer.Printing());
}

// BeginDoc opens the first sheet, so n sheets record n-1 NewPage calls: one for two sheets here,
// and three for the four sheets of EveryPage.
const std::vector<std::string> kTwoSheets{"Refresh", "BeginDoc", "NewPage", "EndDoc"};
const std::vector<std::string> kOneSheet{"Refresh", "BeginDoc", "EndDoc"};

INSTANTIATE_TEST_SUITE_P(
    Ranges, PageFilterTest,
    ::testing::Values(
        FilterCase{"TheMiddleTwo", kOwnCodes, u"2-3"_s, {{"dva"}, {"tri"}}, kTwoSheets},
        FilterCase{"TheFirstAndTheLast", kOwnCodes, u"1,4"_s, {{"jeden"}, {"styri"}}, kTwoSheets},
        FilterCase{"AnOpenEnd", kOwnCodes, u"4-"_s, {{"styri"}}, kOneSheet},
        FilterCase{"EveryPage",
                   kOwnCodes,
                   u"1-"_s,
                   {{"jeden"}, {"dva"}, {"tri"}, {"styri"}},
                   {"Refresh", "BeginDoc", "NewPage", "NewPage", "NewPage", "EndDoc"}},
        // Nothing to print: the document is cancelled rather than a blank
        // sheet fed.
        FilterCase{
            "PagesTheFileDoesNotHave", kOwnCodes, u"7-9"_s, {{}}, {"Refresh", "BeginDoc", "Abort"}},
        FilterCase{"EscpTheMiddleTwo", kEscp, u"2-3"_s, {{"dva"}, {"tri"}}, kTwoSheets}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
