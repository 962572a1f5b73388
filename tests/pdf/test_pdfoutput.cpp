// Print files in each code page drawn by the engine into a real PDF: the text
// read back from the PDF has every Slovak letter right, in font mode and in
// graphic mode.

#include "engine/printdoc.h"

#include "pdfcanvasdevice.h"
#include "skipexit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// The three lines every PDF must give back. They are compared after PdfLines has made each run of
// blanks single and dropped empty lines, so the spacing that -layout keeps does not matter.
const QStringList kExpected = {
    QStringLiteral("Kŕdeľ šťastných ďatľov učí pri ústí Váhu"),
    QStringLiteral("mĺkveho koňa obhrýzať kôru a žrať čerstvé mäso."),
    QStringLiteral("ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY Ŕ Ĺ Ľ Ô Ä"),
};

// One print file: the number handed to CodePage, and its lines as raw bytes in that code page,
// drawn one after another.
struct Encoded {
    int codePage;
    std::vector<std::string> lines;
};

// kExpected in each code page.
const Encoded kFiles[] = {
    {895,
     {
         "K\xAA"
         "de\x8C \xA8\x9F"
         "astn\x98"
         "ch \x83"
         "at\x8Cov u\x87\xA1 pri \xA3st\xA1 V\xA0hu",
         "m\x8Dkveho ko\xA4"
         "a obhr\x98za\x9F k\x93ru a \x91ra\x9F \x87"
         "erstv\x82 m\x84so.",
         "\x92LU\x86OU\x80K\x9D K\xA6\xA5 \x97P\x89L \x85\x8F"
         "BELSK\x90 \x95"
         "DY \xAB \x8A \x9C \xA7 \x8E",
     }},
    {852,
     {
         "K\xEA"
         "de\x96 \xE7\x9C"
         "astn\xEC"
         "ch \xD4"
         "at\x96ov u\x9F\xA1 pri \xA3st\xA1 V\xA0hu",
         "m\x92kveho ko\xE5"
         "a obhr\xECza\x9C k\x93ru a \xA7ra\x9C \x9F"
         "erstv\x82 m\x84so.",
         "\xA6LU\x9BOU\xACK\xED K\xDE\xD5 \xE9P\xB7L \xD2\xB5"
         "BELSK\x90 \xE0"
         "DY \xE8 \x91 \x95 \xE2 \x8E",
     }},
    {0,
     {
         "K\xE0"
         "de\xBE \x9A\x9D"
         "astn\xFD"
         "ch \xEF"
         "at\xBEov u\xE8\xED pri \xFAst\xED V\xE1hu",
         "m\xE5kveho ko\xF2"
         "a obhr\xFDza\x9D k\xF4ru a \x9Era\x9D \xE8"
         "erstv\xE9 m\xE4so.",
         "\x8ELU\x8DOU\xC8K\xDD K\xD9\xD2 \xDAP\xCCL \xCF\xC1"
         "BELSK\xC9 \xD3"
         "DY \xC0 \xC5 \xBC \xD4 \xC4",
     }},
};

QString PdfText(const QString &pdf)
{
    QProcess process;
    // With "-" as the output file, pdftotext writes the text to standard output; -layout keeps
    // each printed line on a line of its own.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A run past 30 s or a nonzero exit yields a marker that matches none of kExpected, so the
    // comparison fails instead of the test hanging.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a PDF's text with runs of blanks made single.
QStringList PdfLines(const QString &pdf)
{
    QStringList lines;
    for (const QString &line : PdfText(pdf).split(u'\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

// Draws the file's lines through the engine into pdf. It returns an empty string on success, else
// the device's error text, which the caller's ASSERT_EQ then prints.
QString Draw(const QString &pdf, const Encoded &file, int stretch, int lineSize)
{
    PdfCanvasDevice device(pdf, 600);
    if (!device.Begin())
        return device.ErrorString();
    TxtDoc doc;
    // Every slot gets the same face and size, so every style in the file is drawn in Courier New
    // at 12.
    for (FontSlot &slot : doc.slots) {
        slot.face = "Courier New";
        slot.size = 12;
    }
    doc.codePage = CodePage(file.codePage);
    doc.stretch = stretch;
    doc.lineSize = lineSize;
    doc.offsetX = 20;
    doc.offsetY = 20;
    doc.BeginDraw(&device.GetCanvas());
    // Page height is read from the device only after Begin has succeeded and the canvas is handed
    // over.
    doc.pageHeight = device.PageHeight();
    for (const std::string &line : file.lines) {
        doc.line = line;
        doc.RenderLine();
        // Each line is rendered before NextLine(0) moves down, so the PDF holds the file's lines
        // in order.
        doc.NextLine(0);
    }
    return device.End() ? QString() : device.ErrorString();
}

TEST(PdfOutputTest, SlovakLettersInEveryCodePageAndMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        int stretch, lineSize;
    } modes[] = {{"font mode", 0, 80}, {"graphic mode, stretched", 1, 75}};
    // Each file is drawn in both modes, six PDFs in all. The name holds the stretch and the code
    // page, so no run overwrites another's file.
    for (const auto &mode : modes) {
        for (const Encoded &file : kFiles) {
            SCOPED_TRACE(std::string(mode.name) + ", code page " + std::to_string(file.codePage));
            const QString pdf =
                dir.filePath(QStringLiteral("out-%1-%2.pdf").arg(mode.stretch).arg(file.codePage));
            // A device that could not begin or end stops this test here, before its text is read.
            ASSERT_EQ(Draw(pdf, file, mode.stretch, mode.lineSize), QString());
            EXPECT_EQ(PdfLines(pdf), kExpected);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
