// The PCL reader's escape sequences, job framing and detection: parameters
// combined in one sequence, binary data passed over by its length, PJL and
// HP-GL/2 skipped, resets ending pages, and which files read as PCL.

#include "test_pclsupport.h"

#include "tempdir.h"

#include "engine/readers/escp.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;
using namespace pcltest;

namespace {

// Each entry is a name, the input and the expected drawing; "T x y chars size" is text. A 12-point
// cell is 30 pixels wide and rows lie 50 apart. So "␛&a2r5C" puts A at 5 × 30 = 150 and at 147 + 2
// × 50 = 247. "␛&a10C␛&a-4C" lands at 6 × 30 = 180, and 1.5 columns at 45. In "␛(s3W␛ABC" the
// count 3 passes over "␛AB", leaving only C.
const Fixture kSequences[] = {
    {"text after a reset", "␛EAB"_pcl, {"sheet", "T 0 147 AB 12"}},
    {"combined parameters each apply", "␛&a2r5CA"_pcl, {"sheet", "T 150 247 A 12"}},
    {"a group letter in upper case ends the sequence", "␛&a2R5CA"_pcl, {"sheet", "T 0 247 5CA 12"}},
    {"a signed value moves relative", "␛&a10C␛&a-4CA"_pcl, {"sheet", "T 180 147 A 12"}},
    {"decimal values", "␛&a1.5CA"_pcl, {"sheet", "T 45 147 A 12"}},
    {"binary data of a font header is passed over", "␛(s3W␛ABC"_pcl, {"sheet", "T 0 147 C 12"}},
    {"binary data in the middle of a combined sequence",
     "␛*c2wAB5AC"_pcl,
     {"sheet", "T 0 147 C 12"}},
    {"unknown commands print nothing", "␛&z12Q␛*z3W\001\002\003A␛Y"_pcl, {"sheet", "T 0 147 A 12"}},
    {"a sequence broken off keeps the byte that broke it",
     "␛&l3\001A"_pcl,
     {"sheet", "T 0 147 A 12"}},
    {"a broken sequence before an escape loses nothing",
     "␛&l3␛&a1RA"_pcl,
     {"sheet", "T 0 197 A 12"}},
    {"PJL header and job end are skipped",
     "␛%-12345X@PJL JOB NAME=\"x\"\r\n@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n␛EA␛E␛%-12345X@PJL EOJ\r\n␛%-12345X"_pcl,
     {"sheet", "T 0 147 A 12"}},
    {"HP-GL/2 is skipped up to its return to PCL",
     "␛%0BIN;SP1;PD100,100;LBtext\x03;␛%0AA"_pcl,
     {"sheet", "T 0 147 A 12"}},
    {"HP-GL/2 ends at a reset too", "␛%1BIN;PU0,0;␛EA"_pcl, {"sheet", "T 0 147 A 12"}},
    {"other control codes print nothing", "A\001\007\032B"s, {"sheet", "T 0 147 AB 12"}},
    {"a lone escape at the end", "A␛"_pcl, {"sheet", "T 0 147 A 12"}},
};

// A form feed closes the current page as a sheet even when it is blank, while a reset closes only
// a page with something on it. The page still open at the end, or one holding only blanks and line
// ends, gives no sheet.
const Fixture kSheets[] = {
    {"form feed starts a sheet", "A\fB"s, {"sheet", "T 0 147 A 12", "sheet", "T 0 147 B 12"}},
    {"a reset ends the page", "A␛EB"_pcl, {"sheet", "T 0 147 A 12", "sheet", "T 0 147 B 12"}},
    {"a reset on an empty page gives no sheet", "␛E␛E␛EA␛E"_pcl, {"sheet", "T 0 147 A 12"}},
    {"two form feeds leave a blank sheet",
     "A\f\fB"s,
     {"sheet", "T 0 147 A 12", "sheet", "sheet", "T 0 147 B 12"}},
    {"a form feed at the end gives no empty sheet", "A\f␛E"_pcl, {"sheet", "T 0 147 A 12"}},
    {"blanks alone start no sheet", "A\f   \r\n"s, {"sheet", "T 0 147 A 12"}},
};

class PclSequences : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclSequences, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclSequences, ::testing::ValuesIn(kSequences));

class PclSheets : public ::testing::TestWithParam<Fixture> {};
TEST_P(PclSheets, PrintAsTabled) { PrintsAsTabled(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PclSheets, ::testing::ValuesIn(kSheets));

// PrintTo makes gtest name a case by its name instead of printing its raw bytes.
struct Detection {
    const char *name;
    std::string head;
    bool pcl;
};
void PrintTo(const Detection &d, std::ostream *os) { *os << d.name; }

// Only the start of a file counts. A command after text is refused, and ␛E is not enough alone,
// since ESC/P uses the same two bytes for bold.
const Detection kDetections[] = {
    {"reset and page format", "␛E␛&l26A␛&l0O"_pcl, true},
    {"a PJL header", "␛%-12345X@PJL\r\n"_pcl, true},
    {"page format first", "␛&l1O"_pcl, true},
    {"font first", "␛(s0p10h12V"_pcl, true},
    {"dots first", "␛*p100X"_pcl, true},
    {"columns first", "␛&a10C"_pcl, true},
    {"after line ends", "\r\n␛E␛(10U"_pcl, true},
    {"ESC/P bold is not a reset", "␛EFaktura\r\n␛F"_pcl, false},
    {"ESC/P initialise", "␛@␛EText"_pcl, false},
    {"ESC/P bit image after bold", "␛E␛*\x27\x02\x00"_pcl, false},
    {"plain text", "Faktura\r\n"s, false},
    {"a command further in", "Text␛&l1O"_pcl, false},
    {"nothing", ""s, false},
};

class PclDetection : public ::testing::TestWithParam<Detection> {};
TEST_P(PclDetection, TellsLaserPrinterFilesByTheirStart)
{
    EXPECT_EQ(LooksLikePcl(GetParam().head), GetParam().pcl) << GetParam().name;
}
INSTANTIATE_TEST_SUITE_P(Table, PclDetection, ::testing::ValuesIn(kDetections));

TEST(PclPrintoutCheck, RasterOfMostlyNulsIsAcceptedButNulTextIsNot)
{
    // Forty rows of 100 NULs, each framed by ␛*b100W, are accepted. The same NULs following a PCL
    // start, or standing alone, are rejected.
    std::string raster = "␛E␛*r1A"_pcl;
    for (int row = 0; row < 40; ++row)
        raster += "␛*b100W"_pcl + std::string(100, '\0');
    raster += "␛*rB\f"_pcl;
    EXPECT_TRUE(AcceptsAsPcl(raster));
    EXPECT_FALSE(AcceptsAsPcl("␛E␛&l0O"_pcl + std::string(100, '\0')));
    EXPECT_FALSE(AcceptsAsPcl(std::string(100, '\0')));
}

// Pairs a reader setting with file bytes and the language OpenDoc must select.
struct Language {
    const char *name;
    int escp;
    std::string bytes;
    PrintLanguage language;
};
void PrintTo(const Language &l, std::ostream *os) { *os << l.name; }

const Language kLanguages[] = {
    {"automatic finds PCL", kEscpDetect, "␛E␛&l0OText"_pcl, PrintLanguage::Pcl},
    {"automatic still finds ESC/P", kEscpDetect, "␛@␛EText"_pcl, PrintLanguage::Escp},
    {"automatic leaves own codes", kEscpDetect, "Text\x0fmore"s, PrintLanguage::Own},
    {"PCL chosen reads every file as PCL", kEscpPcl, "Text"s, PrintLanguage::Pcl},
    {"ESC/P chosen reads a PCL file as ESC/P", kEscpAlways, "␛E␛&l0O"_pcl, PrintLanguage::Escp},
    {"own codes chosen read a PCL file as such", kEscpNever, "␛E␛&l0O"_pcl, PrintLanguage::Own},
};

class PclLanguage : public ::testing::TestWithParam<Language> {};
TEST_P(PclLanguage, FollowsTheSettingAndTheFilesStart)
{
    const Language &l = GetParam();
    TempDir dir("pcl");
    TxtDoc doc;
    doc.fileName = dir.File("IN.PRN", l.bytes);
    doc.escp = l.escp;
    ASSERT_TRUE(doc.OpenDoc());
    EXPECT_EQ(LanguageOf(doc), l.language) << l.name;
    // Detection reads ahead without taking anything from the file.
    char first = 0;
    int error = 0;
    // After OpenDoc the handle must still yield the file's first byte, so detection has given back
    // whatever it looked at.
    EXPECT_EQ(ReadFileBytes(doc.fileHandle, &first, 1, &error), l.bytes.empty() ? 0 : 1);
    EXPECT_EQ(first, l.bytes[0]);
}
INSTANTIATE_TEST_SUITE_P(Table, PclLanguage, ::testing::ValuesIn(kLanguages));

TEST(PclReader, AFileReadInBlocksDrawsAsTheSameBytesInMemory)
{
    // Each of 300 blocks moves the cursor, draws a 20 × 4 solid rectangle, a text line and 3
    // raster bytes, with a form feed after every hundredth block.
    std::string bytes = "␛E␛&l1O"_pcl;
    for (int i = 0; i < 300; ++i)
        bytes += "␛*p"_pcl + std::to_string(i * 7) + "x" + std::to_string(i * 5) + "Y␛*c20a4b0P"_pcl
                 + "Line " + std::to_string(i) + "\r\n␛*b3W\001\002\003"_pcl
                 + (i % 100 == 99 ? "\f" : "");
    TempDir dir("pcl");
    PclDoc fromMemory;
    const std::vector<std::string> expected = fromMemory.Print(bytes);
    // Form feeds after blocks 99, 199 and 299 give 3 sheets. The last comes at the end of the
    // input and adds no empty fourth sheet.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "sheet"), 3);
    PclDoc fromFile;
    fromFile.doc.fileName = dir.File("IN.PRN", bytes);
    ASSERT_TRUE(fromFile.doc.OpenDoc());
    // Print(nullptr) draws from the opened file instead of a string, and must give the very same
    // operations.
    EXPECT_EQ(fromFile.Print(nullptr), expected);
    EXPECT_EQ(fromFile.doc.errorCode, 0);
    // readSum must equal the file size: the reader neither stopped early nor counted a byte twice.
    EXPECT_EQ(fromFile.doc.readSum.Bytes(), off_t(bytes.size()));
}

// Bytes of damaged or foreign files, biased toward what escape sequences are
// made of, and lengths that claim more data than there is: every read takes
// at least one byte, so the reader ends within the input's length.
TEST(PclReader, DamagedFilesEndWithoutHangingOrDrawingOutsideThePage)
{
    // sizeof − 1 keeps the string's terminating NUL out of the choice.
    static constexpr char kPieces[] = "\x1b&*()%lakspcbrt0123456789+-.ABCDEFHLMOPRSTVWXYZ\r\n\f";
    // The fixed seed gives the same 200 inputs on every run, so a reported round reproduces.
    std::mt19937 random(30);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        const int size = std::uniform_int_distribution<int>(1, 3000)(random);
        for (int i = 0; i < size; ++i)
            bytes += random() % 3 ? kPieces[random() % (sizeof kPieces - 1)] : char(random());
        // Every fourth round ends in lengths far past the input and values up to and beyond the
        // largest 32-bit int.
        if (round % 4 == 0)
            bytes += "\x1b*b99999999W\x1b(s2147483647W\x1b&p4000000000X";
        PclDoc d;
        PclReader reader(d.doc, bytes);
        std::size_t calls = 0;
        // Exceeding the input's size fails the round at once instead of letting a stuck reader
        // spin.
        while (reader.Next())
            ASSERT_LE(++calls, bytes.size()) << round;
        // Dot images must keep their right and bottom edges within 3508 by 6600, whatever cursor
        // or size values came before.
        for (const DrawOp &op : d.canvas.ops)
            if (op.kind == DrawOp::Dots) {
                EXPECT_LE(op.rect.right(), 3508) << round;
                EXPECT_LE(op.rect.bottom(), 6600) << round;
            }
    }
}

} // namespace
