// ESC/P files through velotyp-print into PDF files: the text read back with
// pdftotext, a bar code printed as a bit image decoded from a 300 dpi
// rendering, and own-code files that detection leaves exactly as they were.

#include "pageimages.h"
#include "printingsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Program() { return QStringLiteral(VELOTYP_PRINT_EXE); }

// ľščťžýáíéúäňô in Kamenický.
const QByteArray kSlovakKamenicky = "\x8c\xa8\x87\x9f\x91\x98\xa0\xa1\x82\xa3\x84\xa4\x93";
const QString kSlovak = u"ľščťžýáíéúäňô"_s;

// The bar code as ESC/P: one 60 dpi column of 24 dots a module, four rows of
// bit images stacked with feeds of 24/180 inch, a quiet zone on each side.
QByteArray BarCodeFile(const QByteArray &modules)
{
    QByteArray columns = QByteArray(10, '0') + modules + QByteArray(10, '0');
    QByteArray file = "\x1b@Kod:\r\n";
    for (int row = 0; row < 4; ++row) {
        file += "\x1b*";
        file += char(32);
        file += char(columns.size() % 256);
        file += char(columns.size() / 256);
        for (char m : columns)
            file += m == '1' ? QByteArray("\xff\xff\xff", 3) : QByteArray(3, '\0');
        file += "\r\x1bJ";
        file += char(24);
    }
    file += "\r\nKoniec\r\n\x0c";
    return file;
}

// The same bar code as raster graphics: 180 dpi, three dots a module, four
// bands of 24 rows each run-length coded a row at a time.
QByteArray RasterBarCodeFile(const QByteArray &modules)
{
    const QByteArray columns = QByteArray(10, '0') + modules + QByteArray(10, '0');
    const int dots = 3 * int(columns.size());
    QByteArray row((dots + 7) / 8, '\0');
    for (int i = 0; i < dots; ++i)
        if (columns[i / 3] == '1')
            row[i / 8] = char(row[i / 8] | (0x80 >> (i % 8)));
    QByteArray packed; // literal runs of at most 128 bytes
    for (qsizetype at = 0; at < row.size(); at += 128) {
        const QByteArray part = row.mid(at, 128);
        packed += char(part.size() - 1);
        packed += part;
    }
    QByteArray file = "\x1b@Kod:\r\n";
    for (int band = 0; band < 4; ++band) {
        file += QByteArray("\x1b.\x01\x14\x14\x18", 6);
        file += char(dots % 256);
        file += char(dots / 256);
        for (int r = 0; r < 24; ++r)
            file += packed;
        file += "\r\x1bJ";
        file += char(24);
    }
    file += "\r\nKoniec\r\n\x0c";
    return file;
}

class EscpPrintTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir_.filePath(name); }
    void WriteFile(const QString &name, const QByteArray &contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Prints file into out with the INI's System section holding system.
    void PrintPdf(const QString &system, const QString &file, const QString &out) const
    {
        WriteFile(u"test.ini"_s, (u"[System]\n"_s + system).toUtf8());
        const CommandResult result = RunProgram(
            Program(), {u"--ini"_s, Path(u"test.ini"_s), u"--pdf"_s, Path(out), Path(file)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }
    QTemporaryDir dir_;
};

TEST_F(EscpPrintTest, AReportPrintsItsTextAndSheetsInBothModes)
{
    const QByteArray report = "\x1b@\x1b"
                              "C\x42\x1b"
                              "EFAKTURA 2024/17\x1b"
                              "F\r\n"
                              "\x1bMOdberate: "
                              + kSlovakKamenicky
                              + "\r\n"
                                "\x0fPolozka\tMnozstvo\tCena\x12\r\n"
                                "\x1bW1SPOLU\x1bW0 \x1b-1"
                                "123,45\x1b-0\r\n"
                                "\x0c"
                                "Druha strana\r\n\x0c";
    WriteFile(u"REPORT.PRN"_s, report);
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        PrintPdf(u"Codepage=895\nStretch=%1\n"_s.arg(QLatin1StringView(stretch)), u"REPORT.PRN"_s,
                 u"report.pdf"_s);
        const QString pdf = Path(u"report.pdf"_s);
        EXPECT_EQ(PdfPages(pdf), 2);
        const QString first = PdfText(pdf, 1).simplified();
        for (const QString &expected : {u"FAKTURA 2024/17"_s, QString(u"Odberate: "_s + kSlovak),
                                        u"Polozka"_s, u"Mnozstvo"_s, u"Cena"_s, u"123,45"_s})
            EXPECT_TRUE(first.contains(expected))
                << expected.toStdString() << " in " << first.toStdString();
        EXPECT_FALSE(first.contains(u"\x1b"_s));
        EXPECT_EQ(PdfText(pdf, 2).simplified(), u"Druha strana"_s);
    }
}

TEST_F(EscpPrintTest, CharactersCodePage852LacksReachThePdfAsThemselves)
{
    // A Kamenicky form with box pieces mixing single and double lines, and
    // the national sets of ESC R.
    const QByteArray file = "\x1b@\x1bt\x01\xd5\xcd\xd1\xcd\xb8\r\n"
                            "\xc6\xcd\xd8\xcd\xb5\r\n"
                            "\x1bR\x03#12 \x1bR\x04]\x1bR\x07\\[\x1bR\x00\r\n\x0c";
    WriteFile(u"FORM.PRN"_s, file);
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        PrintPdf(u"Codepage=895\nStretch=%1\n"_s.arg(QLatin1StringView(stretch)), u"FORM.PRN"_s,
                 u"form.pdf"_s);
        const QString text = PdfText(Path(u"form.pdf"_s), 1);
        for (const QString &expected : {u"╒═╤═╕"_s, u"╞═╪═╡"_s, u"£12 ÅÑ¡"_s})
            EXPECT_TRUE(text.contains(expected))
                << expected.toStdString() << " in " << text.toStdString();
    }
}

TEST_F(EscpPrintTest, ABarCodePrintedAt300DpiScans)
{
    const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (zbarimg.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) or pdftoppm is missing";
    char check = 0;
    const QByteArray modules = Ean13Modules("590123412345", &check);
    const struct {
        const char *name;
        QByteArray file;
    } forms[] = {{"bit image", BarCodeFile(modules)}, {"raster", RasterBarCodeFile(modules)}};
    for (const auto &form : forms)
        for (const char *stretch : {"0", "1"}) {
            SCOPED_TRACE(form.name);
            SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
            WriteFile(u"CODE.PRN"_s, form.file);
            PrintPdf(u"Stretch=%1\n"_s.arg(QLatin1StringView(stretch)), u"CODE.PRN"_s,
                     u"code.pdf"_s);
            const CommandResult raster =
                RunProgram(pdftoppm, {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s,
                                      Path(u"code.pdf"_s), Path(u"code"_s)});
            ASSERT_EQ(raster.exitCode, 0) << raster.err.toStdString();
            const CommandResult scan =
                RunProgram(zbarimg, {u"--quiet"_s, u"--raw"_s, Path(u"code.png"_s)});
            EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
            EXPECT_EQ(scan.out.trimmed(), u"590123412345"_s + QChar::fromLatin1(check));
        }
}

TEST_F(EscpPrintTest, OwnCodeFilesWithoutEscapePrintTheSameWithDetection)
{
    // ESC followed by a letter ESC/P lacks is text in the own codes.
    const QByteArray own = "Vlastne kody \x02tucne\x02 \x0fsiroke\x0f\r\n"
                           "\x1d\x1bz text "
                           + kSlovakKamenicky
                           + "\n\x0c"
                             "Druha\n";
    WriteFile(u"OWN.PRN"_s, own);
    auto withoutDate = [this](const QString &name) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        static const QRegularExpression date(u"/CreationDate ?\\(D:[0-9Z+'-]*\\)"_s);
        return QString::fromLatin1(bytes).replace(date, QString());
    };
    for (const char *stretch : {"0", "1"}) {
        SCOPED_TRACE(stretch[0] == '0' ? "font mode" : "graphic mode");
        const QString mode = u"Stretch=%1\n"_s.arg(QLatin1StringView(stretch));
        PrintPdf(mode + u"Escp=0\n"_s, u"OWN.PRN"_s, u"own.pdf"_s);
        PrintPdf(mode + u"Escp=2\n"_s, u"OWN.PRN"_s, u"detected.pdf"_s);
        PrintPdf(mode, u"OWN.PRN"_s, u"default.pdf"_s);
        const QString expected = withoutDate(u"own.pdf"_s);
        for (const QString &other : {u"detected.pdf"_s, u"default.pdf"_s}) {
            const QString got = withoutDate(other);
            qsizetype at = 0;
            while (at < got.size() && at < expected.size() && got[at] == expected[at])
                ++at;
            EXPECT_TRUE(got == expected) << other.toStdString() << " differs at " << at << ": "
                                         << got.mid(at, 60).toStdString() << " instead of "
                                         << expected.mid(at, 60).toStdString();
        }
        EXPECT_EQ(PdfPages(Path(u"own.pdf"_s)), 2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt writes a PDF's fonts in the order of a hash table, which a fixed seed
    // keeps the same from run to run, so that two PDFs can be compared.
    qputenv("QT_HASH_SEED", "0");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
