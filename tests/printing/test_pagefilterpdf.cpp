// A choice of pages printed into a real PDF file: the file holds exactly the
// pages chosen, with their text.

#include "printingsupport.h"
#include "servicefakes.h"

#include "printing/pdfprinter.h"
#include "service/pagefilter.h"
#include "service/printjob.h"
#include "settings/settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PageFilterPdf, PagesTwoAndThreeAloneReachThePdf)
{
    ResetSettings();
    QTemporaryDir out;
    TempDir dir{"pagefilterpdf"};
    const std::string path = dir / "report.prn";
    WriteOldFile(path, "Strana jeden\r\n\x0cStrana dva\r\n\x0cStrana tri\r\n\x0cStrana styri\r\n");
    const QString pdf = out.filePath(u"report.pdf"_s);

    PdfPrinter printer;
    printer.SetOutputFile(pdf);
    PageRange pages;
    QString error;
    ASSERT_TRUE(pages.Parse(u"2-3"_s, &error));
    PageFilterPrinter chosen(printer, pages);
    FakeHost host;
    ASSERT_EQ(PrintFile(host, chosen, path, u"strana %i"_s), kPrinted);

    ASSERT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(PdfText(pdf, 1).simplified(), u"Strana dva"_s);
    EXPECT_EQ(PdfText(pdf, 2).simplified(), u"Strana tri"_s);
}

} // namespace
