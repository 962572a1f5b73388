/*
 * Checks PdfNameFromTemplate against a table of cases. Each case gives a name template, the names
 * already taken in the folder, and the name expected for the print file /out/LIST1.PRN at one
 * fixed moment.
 */
#include "printing/pdfname.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

TEST(PdfNameTest, TemplatesGiveFreeNamesInTheFolder)
{
    const QDateTime at(QDate(2026, 3, 9), QTime(7, 5, 4));
    struct Case {
        const char *name;
        QString nameTemplate;
        QSet<QString> taken;
        QString expected;
    } cases[] = {
        {"no template: the print file's name", u""_s, {}, u"LIST1.pdf"_s},
        {"the name alone", u"{name}"_s, {}, u"LIST1.pdf"_s},
        {"date and time", u"{name}_{date}_{time}"_s, {}, u"LIST1_2026-03-09_070504.pdf"_s},
        {"the first free number",
         u"{name}-{n}"_s,
         {u"LIST1-1.pdf"_s, u"LIST1-2.pdf"_s},
         u"LIST1-3.pdf"_s},
        {"an ending of its own kept", u"faktura.PDF"_s, {}, u"faktura.PDF"_s},
        {"a slash makes no path", u"../{name}"_s, {}, u"_LIST1.pdf"_s},
        {"no hidden file", u".{name}"_s, {}, u"LIST1.pdf"_s},
        {"blanks alone are no template", u"  "_s, {}, u"LIST1.pdf"_s},
    };
    for (const Case &c : cases) {
        // The taken callback answers from the case's own set. In the numbering case LIST1-1.pdf
        // and LIST1-2.pdf count as taken, so the expected name is LIST1-3.pdf.
        const auto taken = [&c](const QString &name) { return c.taken.contains(name); };
        EXPECT_EQ(PdfNameFromTemplate(c.nameTemplate, u"/out/LIST1.PRN"_s, at, taken), c.expected)
            << c.name;
    }
}

} // namespace
