// What is never a printout: executables, archives, binary data, links to
// another owner's files and the program's own files.

#include "service/printoutcheck.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

namespace {

TEST(PrintoutCheckTest, ExecutablesArchivesAndBinaryDataAreNoText)
{
    const std::string tar = std::string(257, 'x') + "ustar\0"s + std::string(100, '\0');
    struct Case {
        const char *what;
        std::string bytes;
        bool text;
    } cases[] = {
        {"plain text", "FAKTURA c. 12\r\n\x0c", true},
        {"Kamenicky and controls", "\x8f\x9b\x1b\x0f\x12 riadok\n", true},
        {"payroll starting with MZ", "MZDY 2026\nMZDOVY LIST\n", true},
        {"10% NUL", std::string(90, 'a') + std::string(10, '\0'), false},
        {"empty", "", true},
        {"ELF executable",
         "\x7f"
         "ELF\x02\x01\x01"s
             + std::string(100, '\0'),
         false},
        {"DOS executable", "MZ\x90\0\x03\0\0\0"s + std::string(56, 'x'), false},
        {"zip", "PK\x03\x04\x14\0"s, false},
        {"gzip", "\x1f\x8b\x08\0"s, false},
        {"bzip2", "BZh91AY", false},
        {"xz",
         "\xfd"
         "7zXZ\0\0"s,
         false},
        {"zstd", "\x28\xb5\x2f\xfd", false},
        {"7z", "7z\xbc\xaf\x27\x1c", false},
        {"rar", "Rar!\x1a\x07\0"s, false},
        {"ar, as .deb", "!<arch>\ndebian-binary", false},
        {"tar", tar, false},
        {"11% NUL", std::string(89, 'a') + std::string(11, '\0'), false},
        // White dots of bit images are NUL bytes: in an ESC/P file only NULs
        // outside its commands count.
        {"ESC/P bit image, mostly white",
         "\x1b@\x1b*\x27\x64\x00"s + std::string(300, '\0') + "\r\n", true},
        {"ESC/P raster graphics, mostly white",
         "\x1b@\x1b.\x00\x0a\x0a\x18\x80\x00"s + std::string(384, '\0') + "\r\n", true},
        {"ESC/P run-length raster",
         "\x1b@\x1b.\x01\x0a\x0a\x18\x80\x00\x81\x00\x81\x00\x81\x00\r\n"s, true},
        {"ESC K made 24-dot by ESC ?, mostly white",
         "\x1b?K\x27\x1bK\x64\x00"s + std::string(300, '\0') + "\r\n", true},
        {"ESC/P start, then NUL text", "\x1b@"s + std::string(300, '\0'), false},
        {"ESC/P image shorter than its NULs", "\x1b@\x1bK\x02\x00"s + std::string(300, '\0'),
         false},
        // Only the first 4 KB count.
        {"NUL bytes past 4 KB", std::string(4096, 'a') + std::string(4096, '\0'), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LooksLikeText(c.bytes.data(), c.bytes.size()), c.text) << c.what;
        TempDir dir("sniff");
        EXPECT_EQ(FileLooksLikeText(dir.File("f.prn", c.bytes)), c.text) << c.what;
    }
}

// The bytes themselves tell: text of a code page with the controls printouts
// hold passes, noise and text spoilt with NUL bytes do not, and the reason
// is said in one line.
TEST(PrintoutCheckTest, TextPassesAndNoiseIsRefusedWithAReason)
{
    std::string fivePercentNul;
    for (int i = 0; i < 2000; ++i)
        fivePercentNul += i % 20 == 0 ? '\0' : char('a' + i % 26);
    std::string boxes;
    for (int line = 0; line < 40; ++line)
        boxes += "\xba" + std::string(76, '\xcd') + "\xba\r\n";
    std::string report;
    for (int line = 0; line < 60; ++line)
        report +=
            "\x0fPolo\x9eka " + std::to_string(line) + "\x12\t\x1b" + "E12,50 K\x8d\x1b" + "F\r\n";
    report += "\x0c\x1a";
    struct Case {
        const char *what;
        std::string bytes;
        bool printout;
        const char *why; // the start of the reason given for a refusal
    } cases[] = {
        {"a DOS report with condensed, bold and tabs", report, true, ""},
        {"box drawing in Kamenicky", boxes, true, ""},
        {"text with 5% NUL bytes", fivePercentNul, false, "binárne údaje"},
        {"gzip data", "\x1f\x8b\x08\0"s + std::string(100, '\x55'), false, "komprimované údaje"},
        {"an ELF executable",
         "\x7f"
         "ELF\x02\x01\x01"s
             + std::string(100, '\0'),
         false, "spustiteľný program"},
    };
    for (const Case &c : cases) {
        const PrintoutVerdict verdict = JudgePrintout(c.bytes);
        EXPECT_EQ(verdict.printout, c.printout) << c.what;
        if (c.printout)
            EXPECT_TRUE(verdict.why.isEmpty()) << c.what;
        else
            EXPECT_TRUE(verdict.why.startsWith(QString::fromUtf8(c.why))) << c.what;
        EXPECT_EQ(verdict.why.contains(u'\n'), false) << c.what;
    }
}

// Random bytes often hold ESC followed by a command letter, even one that
// swallows the rest as an image: no seed of many may pass.
TEST(PrintoutCheckTest, RandomBytesNeverPass)
{
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        std::string bytes(kJudgedBytes, '\0');
        for (char &c : bytes)
            c = char(random() & 0xff);
        EXPECT_FALSE(JudgePrintout(bytes).printout) << "seed " << seed;
    }
}

// Real drivers' dot-matrix output is bit images, mostly NUL bytes, from its
// first byte on; it prints as the ESC/P reader reads it.
TEST(PrintoutCheckTest, DriversEscpGraphicsPass)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    TempDir dir("drivers");
    const std::string page = dir.File(
        "page.ps", "%!PS\n/Courier findfont 24 scalefont setfont 72 700 moveto (Faktura 12) show\n"
                   "72 650 moveto 500 650 lineto stroke showpage\n");
    for (const char *device : {"epson", "eps9high", "lq850"}) {
        SCOPED_TRACE(device);
        const std::string out = dir / (std::string(device) + ".prn");
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="s + device
                                    + " -sOutputFile=" + out + " " + page + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(JudgePrintoutFile(out).printout);
    }
}

// ESC/P streams are judged by the bytes the reader takes as text: an
// ESC/P2 stream it follows passes whatever its raster holds; a raster mode
// it cannot follow would feed its data as text, sheets of garbage, and is
// refused before any sheet.
// Run-length coded 2-bit raster data as a driver sends it: a count byte (a
// repeat of 2..129 or a literal run of 1..16), then the dot bytes.
std::string CodedRaster(std::size_t size)
{
    static const char kDots[] = {0x00, 0x55, char(0xaa), char(0xff), 0x05, 0x40, 0x10, 0x01};
    std::string bytes;
    uint32_t v = 777;
    while (bytes.size() < size) {
        v = v * 1103515245u + 12345u;
        const unsigned r = v >> 16;
        if (r & 1) {
            bytes += char(0x80 | (r >> 1 & 0x7f));
            bytes += kDots[r >> 8 & 7];
        } else {
            const unsigned n = r >> 1 & 15;
            bytes += char(n);
            for (unsigned i = 0; i <= n; ++i)
                bytes += kDots[(r >> (i % 12)) & 7];
        }
    }
    return bytes;
}

TEST(PrintoutCheckTest, EscpStreamsAreJudgedByWhatTheReaderTakesAsText)
{
    const std::string report = "\x1b@\x1b"
                               "EFAKTURA\x1b"
                               "F\r\n"
                               + std::string(40, '-') + "\r\n";
    std::string slovak;
    for (int i = 0; i < 60; ++i)
        slovak += "Odberate\xa7 \x9f\xa1"
                  "slo \xe7\x9c"
                  "ast\xa1"
                  "e\r\n";
    std::string frames;
    for (int i = 0; i < 30; ++i)
        frames += "\xda" + std::string(78, '\xc4') + "\xbf\r\n\xb3 Polo\xa7ka"
                  + std::string(69, ' ') + "\xb3\r\n";
    // Three bands of 16 rows of 64 bytes, sent plain.
    const std::string band =
        "\x1bi\x00\x00\x02\x40\x00\x10\x00"s + CodedRaster(1024).substr(0, 1024);
    std::string image = "\x1b@\x1b*\x27\x40\x06" + std::string(4800, '\0') + "\r\n";
    const struct {
        const char *name;
        std::string bytes;
        bool printable;
    } cases[] = {
        {"a report", report, true},
        {"Slovak text in Kamenicky", "\x1b@" + slovak, true},
        {"a form of frames", "\x1b@" + frames, true},
        {"a bit image is no text", image + report, true},
        {"an ESC/P2 stream with its header, remote mode and raster",
         "\x1b\x01@EJL 1284.4\n@EJL     \n\x1b@\x1b(R\x08\x00\x00REMOTE1SN\x03\x00\x00\x00\x00"
         "\x1b\x00\x00\x00\x1b(G\x01\x00\x01"s
             + band + "\r" + band + "\r" + band + "\x0c",
         true},
        {"a raster the reader does not know",
         "\x1b@\x1b(G\x01\x00\x01\x1bi\x00\x02\x02\x40\x00\x10\x00" + CodedRaster(3000), false},
        {"NUL-filled data taken as text",
         "\x1b@\x1b"
         "E" + std::string(1000, '\0')
             + "ABC",
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JudgePrintout(c.bytes).printout, c.printable) << c.name;
}

TEST(PrintoutCheckTest, LinkIsFollowedOnlyToAFileOfItsOwnOwner)
{
    TempDir dir("links");
    const std::string target = dir.File("target.prn", "text\n");
    const std::string link = dir / "link.prn";
    std::filesystem::create_symlink(target, link);
    EXPECT_TRUE(LinkMayBeFollowed(target));
    EXPECT_TRUE(LinkMayBeFollowed(link));
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the target to another owner needs root";
    // The kernel's protected-symlinks rule: root following a link of one user
    // to a file of another could be made to print any secret.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(LinkMayBeFollowed(link));
    EXPECT_TRUE(LinkMayBeFollowed(target));
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(LinkMayBeFollowed(link));
}

TEST(PrintoutCheckTest, OwnFilesAreKnownByAnySpelling)
{
    TempDir dir("own");
    const std::string ini = dir.File("velotyp.ini", "[System]\n");
    const std::string other = dir.File("list.prn", "text\n");
    std::filesystem::create_directory(dir / "pdf");
    std::filesystem::create_symlink(ini, dir / "alias.prn");
    OwnFiles own;
    own.Add(ini);
    own.Add(dir / "missing");
    own.AddFolder(dir / "pdf");
    EXPECT_TRUE(own.IsOwnFile(ini));
    EXPECT_TRUE(own.IsOwnFile(dir / "./velotyp.ini"));
    EXPECT_TRUE(own.IsOwnFile(dir / "alias.prn"));
    EXPECT_FALSE(own.IsOwnFile(other));
    EXPECT_FALSE(own.IsOwnFile(dir / "missing"));
    EXPECT_TRUE(own.IsOwnFolder(dir / "pdf/"));
    EXPECT_TRUE(own.IsOwnFolder(dir / "pdf/../pdf"));
    EXPECT_FALSE(own.IsOwnFolder(dir.Path()));
}

} // namespace
