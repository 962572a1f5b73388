// The reader on real files: blocks, terminators, the look past the buffer after
// a form feed, files in use, missing files and things that are not files.

#include "engine/printdoc.h"
#include "platform/printresult.h"
#include "restricted.h"
#include "tempdir.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Tests the document reader on files written into a temporary folder. A TxtDoc gets its fileName
// and OpenDoc is called, then ReadLine is called repeatedly; each call leaves one piece of text in
// line and returns the terminator that ended it, until kNothingLeft. Piece pairs that text with
// that result, so a whole file can be compared as one vector, and ReadCases holds the
// byte-to-piece tables shared by the cutting test and the probe test. Other tests cover
// RestIsBlank after a form feed, and how missing, special, unreadable and in-use files are
// refused. They also cover the identity recorded at open, and closing.
struct Piece {
    std::string line;
    int result;
    bool operator==(const Piece &) const = default;
};

// Only the size and the first 20 bytes are printed, so a mismatch on a 70000-byte piece stays
// readable in the failure message.
std::ostream &operator<<(std::ostream &os, const Piece &p)
{
    return os << "{" << p.line.size() << " bytes \"" << p.line.substr(0, 20) << "\", " << p.result
              << "}";
}

// Reads the document to its end. With probe, RestIsBlank is asked before each
// read, which must not change what is read.
std::vector<Piece> ReadAll(TxtDoc &doc, bool probe = false)
{
    std::vector<Piece> pieces;
    // The guard stops a reader that never returns kNothingLeft, so the comparison fails instead of
    // the test hanging; no case here yields more than 701 pieces.
    for (int guard = 0; guard < 100000; ++guard) {
        if (probe)
            doc.RestIsBlank();
        const int result = doc.ReadLine();
        // The final kNothingLeft piece is kept too, so every expected list ends with an empty
        // piece carrying that result.
        pieces.push_back({doc.line, result});
        if (result == kNothingLeft)
            break;
    }
    return pieces;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; on a failed open
// the reads still run and the comparison reports what came back.
std::vector<Piece> ReadFile(const std::string &path, bool probe = false)
{
    TxtDoc doc;
    doc.fileName = path;
    EXPECT_TRUE(doc.OpenDoc()) << path;
    EXPECT_EQ(doc.errorCode, 0);
    return ReadAll(doc, probe);
}

struct ReadCase {
    const char *name;
    std::string bytes;
    std::vector<Piece> pieces;
};

// 700 lines of 99 bytes: the file is read ahead in larger blocks than the
// buffer's, and a line across their boundary still comes whole.
ReadCase LinesPastTheReadAhead()
{
    // Each line is 99 bytes plus LF, 100 bytes in all, so the 700 lines make 70000 bytes and each
    // fits inside one block; each comes back as one kLineFeed piece. The letter cycles so that a
    // lost or repeated line shows.
    ReadCase c{"lines past the read-ahead", {}, {}};
    for (int i = 0; i < 700; ++i) {
        std::string line(99, char('a' + i % 26));
        c.bytes += line + "\n";
        c.pieces.push_back({line, kLineFeed});
    }
    c.pieces.push_back({"", kNothingLeft});
    return c;
}

// size bytes without a terminator: pieces of a block each.
std::vector<Piece> Pieces(std::size_t size, char byte)
{
    std::vector<Piece> pieces;
    // Worked example: 70000 bytes with kBlockSize 1024 give 68 full pieces and a last one of 70000
    // − 69632 = 368 bytes, then the kNothingLeft piece.
    for (std::size_t at = 0; at < size; at += kBlockSize)
        pieces.push_back({std::string(std::min(kBlockSize, size - at), byte), kUnterminated});
    pieces.push_back({"", kNothingLeft});
    return pieces;
}

std::vector<ReadCase> ReadCases()
{
    const std::string k1000(1000, 'k');
    // A piece longer than a block is cut into kUnterminated pieces of kBlockSize, and only the
    // last carries the terminator: 3000 bytes give 1024, 1024 and 952. When a block ends exactly
    // at 1024 bytes with no terminator, a terminator right after it comes back as its own empty
    // piece. CR is kept as content, and text after SUB still reads. The "s literal keeps the
    // embedded NUL in the string.
    return {
        {"empty", "", {{"", kNothingLeft}}},
        {"no terminator", "abc", {{"abc", kUnterminated}, {"", kNothingLeft}}},
        {"each terminator",
         "a\nb\fc\x1a",
         {{"a", kLineFeed}, {"b", kFormFeed}, {"c", kEndOfFile}, {"", kNothingLeft}}},
        {"earliest wins", "ab\fcd\n", {{"ab", kFormFeed}, {"cd", kLineFeed}, {"", kNothingLeft}}},
        {"leading LF", "\nx", {{"", kLineFeed}, {"x", kUnterminated}, {"", kNothingLeft}}},
        {"CR LF keeps CR",
         "a\r\nb\r\n",
         {{"a\r", kLineFeed}, {"b\r", kLineFeed}, {"", kNothingLeft}}},
        {"NUL is content", "a\0b\n"s, {{"a\0b"s, kLineFeed}, {"", kNothingLeft}}},
        {"3000 bytes then LF",
         std::string(3000, 'x') + "\n",
         {{std::string(1024, 'x'), kUnterminated},
          {std::string(1024, 'x'), kUnterminated},
          {std::string(952, 'x'), kLineFeed},
          {"", kNothingLeft}}},
        {"line across a block boundary",
         k1000 + "\n" + std::string(50, 'b') + "\nend",
         {{k1000, kLineFeed},
          {std::string(50, 'b'), kLineFeed},
          {"end", kUnterminated},
          {"", kNothingLeft}}},
        {"exactly one block",
         std::string(1024, 'z'),
         {{std::string(1024, 'z'), kUnterminated}, {"", kNothingLeft}}},
        {"terminator as byte 1024",
         std::string(1023, 'z') + "\fq",
         {{std::string(1023, 'z'), kFormFeed}, {"q", kUnterminated}, {"", kNothingLeft}}},
        {"terminator as byte 1025",
         std::string(1024, 'z') + "\nq",
         {{std::string(1024, 'z'), kUnterminated},
          {"", kLineFeed},
          {"q", kUnterminated},
          {"", kNothingLeft}}},
        {"empty lines",
         "\n\n\f\x1a",
         {{"", kLineFeed}, {"", kLineFeed}, {"", kFormFeed}, {"", kEndOfFile}, {"", kNothingLeft}}},
        {"text after SUB",
         "a\x1a"
         "b",
         {{"a", kEndOfFile}, {"b", kUnterminated}, {"", kNothingLeft}}},
        LinesPastTheReadAhead(),
        {"no terminator past the read-ahead", std::string(70000, 'n'), Pieces(70000, 'n')},
    };
}

class ReaderTest : public ::testing::Test {
protected:
    TempDir dir{"reader"};
};

TEST_F(ReaderTest, CutsFilesIntoLines)
{
    // Every case writes case.prn afresh and reads it with a new TxtDoc; SCOPED_TRACE names the
    // failing case.
    for (const ReadCase &c : ReadCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFile(dir.File("case.prn", c.bytes)), c.pieces);
    }
}

// Past the end, repeated calls keep returning kNothingLeft with an empty line and no error code.
TEST_F(ReaderTest, AfterTheEndReadLineKeepsReturningZero)
{
    TxtDoc doc;
    doc.fileName = dir.File("a.prn", "a\n");
    ASSERT_TRUE(doc.OpenDoc());
    EXPECT_EQ(doc.ReadLine(), kLineFeed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.ReadLine(), kNothingLeft);
        EXPECT_EQ(doc.line, "");
        EXPECT_EQ(doc.errorCode, 0);
    }
}

// The remainder after "x" FF: which single bytes count as blank.
TEST_F(ReaderTest, BlankBytesAfterAFormFeed)
{
    // These 18 byte values count as blank, and every other value does not, space included.
    const std::vector<int> blank = {0,  1,  2,  3,  4,  8,  9,  10, 12,
                                    13, 14, 15, 16, 19, 26, 29, 30, 31};
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        TxtDoc doc;
        // Once the piece ending in the form feed is read, only the one byte under test remains for
        // RestIsBlank to judge.
        doc.fileName = dir.File("blank.prn", "x\f"s + char(b));
        ASSERT_TRUE(doc.OpenDoc());
        ASSERT_EQ(doc.ReadLine(), kFormFeed);
        const bool expected = std::find(blank.begin(), blank.end(), b) != blank.end();
        EXPECT_EQ(doc.RestIsBlank(), expected);
    }
}

TEST_F(ReaderTest, RestIsBlankCoversTheWholeRemainder)
{
    const std::string fill(1023, 'a'); // the form feed is then the last byte of the first block
    // The form feed then ends the read-ahead, so the look has to fetch more from the file to see
    // the bytes after it.
    const std::string ahead(kReadAheadSize - 1, 'a');
    struct Case {
        const char *name;
        std::string bytes;
        bool blank;
    } cases[] = {
        {"CR LF SUB", "a\f\r\n\x1a", true},
        {"CR LF space", "a\f\r\n ", false},
        {"nothing after", "a\f", true},
        {"FF ends a block, text follows", fill + "\ftext\n", false},
        {"FF ends a block, blanks to the end", fill + "\f" + std::string(3000, '\r') + "\n\f",
         true},
        {"blanks across blocks, then text", fill + "\f" + std::string(2500, '\0') + "\r\nX", false},
        {"text deep in the file", "a\f" + std::string(5000, '\n') + "\x1e" + "Y", false},
        {"text past the read-ahead", "a\f" + std::string(70000, '\n') + "Y", false},
        {"FF ends the read-ahead, text follows", ahead + "\f" + std::string(10, '\r') + "Y", false},
        {"FF ends the read-ahead, blanks to the end", ahead + "\f" + std::string(10, '\r'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TxtDoc doc;
        doc.fileName = dir.File("rest.prn", c.bytes);
        ASSERT_TRUE(doc.OpenDoc());
        // Reads up to the first piece whose result is 12; the check on 0 ends the loop if a file
        // has none, and the ASSERT then fails.
        int result;
        do
            result = doc.ReadLine();
        while (result != 12 && result != 0);
        ASSERT_EQ(result, 12);
        EXPECT_EQ(doc.RestIsBlank(), c.blank);
        // Asking twice must not move the read position or change the answer.
        EXPECT_EQ(doc.RestIsBlank(), c.blank) << "a second look gives the same answer";
    }
}

// Reading with a RestIsBlank call before every ReadLine must give the same pieces as reading
// without it. The extra files make the look run past a block or the read-ahead before the next
// read.
TEST_F(ReaderTest, RestIsBlankConsumesNothing)
{
    const std::string fill(1023, 'a');
    std::vector<std::string> files;
    for (const ReadCase &c : ReadCases())
        files.push_back(c.bytes);
    files.push_back(fill + "\ftext\n");
    files.push_back(fill + "\f" + std::string(2500, '\r') + "tail");
    files.push_back(std::string("\f") + std::string(4000, '\0') + "\n" + std::string(2000, 'q'));
    files.push_back(std::string(3000, '\x0e') + "\n" + "\r\n\x1a");
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.File("probe.prn", files[i]);
        EXPECT_EQ(ReadFile(path, true), ReadFile(path, false));
    }
}

// RestIsBlank here reads beyond the first 1024-byte block; the next ReadLine must still start
// right after the form feed.
TEST_F(ReaderTest, AfterALookPastTheBlockTheNextLineIsTheText)
{
    TxtDoc doc;
    doc.fileName = dir.File("ff.prn", std::string(1023, 'a') + "\ftext\nmore");
    ASSERT_TRUE(doc.OpenDoc());
    ASSERT_EQ(doc.ReadLine(), kFormFeed);
    EXPECT_FALSE(doc.RestIsBlank());
    EXPECT_EQ(doc.ReadLine(), kLineFeed);
    EXPECT_EQ(doc.line, "text");
    EXPECT_EQ(doc.ReadLine(), kUnterminated);
    EXPECT_EQ(doc.line, "more");
}

TEST_F(ReaderTest, MissingFilesAndFolders)
{
    // Every path must be refused as kMissing with fileHandle left at -1. That covers a regular
    // file used as a folder, an empty path, and a path holding a NUL after an existing file's
    // name, which must not open as the shorter name before the NUL.
    const std::string cases[] = {
        dir / "absent.prn",
        dir / "no-such-folder/a.prn",
        dir.File("plain", "x") + "/a.prn", // a file where a folder should be
        "",
        dir.File("nul.prn", "x") + "\0tail"s,
    };
    for (const std::string &path : cases) {
        SCOPED_TRACE(path);
        TxtDoc doc;
        doc.fileName = path;
        EXPECT_FALSE(doc.OpenDoc());
        EXPECT_EQ(doc.errorCode, kMissing);
        EXPECT_EQ(doc.fileHandle, -1);
    }
}

// A FIFO, a folder and a device must each fail with a code of its own: not 0, not kPrintFailed,
// kMissing or kLocked.
TEST_F(ReaderTest, OnlyRegularFilesOpen)
{
    const std::string fifo = dir / "fifo.prn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir / "folder.prn";
    fs::create_directory(folder);
    for (const std::string &path : {fifo, folder, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        TxtDoc doc;
        doc.fileName = path;
        EXPECT_FALSE(doc.OpenDoc()); // and does not wait for a writer of the FIFO
        EXPECT_NE(doc.errorCode, 0);
        EXPECT_NE(doc.errorCode, kPrintFailed);
        EXPECT_NE(doc.errorCode, kMissing);
        EXPECT_NE(doc.errorCode, kLocked);
    }
}

// A symbolic link to a regular file reads the same as the file it points to.
TEST_F(ReaderTest, LinkToAFileOpens)
{
    const std::string target = dir.File("target.prn", "hello\n");
    const std::string link = dir / "link.prn";
    fs::create_symlink(target, link);
    EXPECT_EQ(ReadFile(link), (std::vector<Piece>{{"hello", kLineFeed}, {"", kNothingLeft}}));
}

// The file's mode is cleared, then the open runs inside RunBoundByPermissions, which reports what
// happened as strings. If it reports that it could not run, the test is skipped with its reason;
// otherwise the open must be refused as kLocked.
TEST_F(ReaderTest, UnreadableFileIsRefused)
{
    const std::string path = dir.File("secret.prn", "x");
    chmod(path.c_str(), 0);
    const ChildReport r = RunBoundByPermissions([&path] {
        TxtDoc doc;
        doc.fileName = path;
        const bool opened = doc.OpenDoc();
        return std::vector<std::string>{opened ? "opened" : "refused",
                                        std::to_string(doc.errorCode)};
    });
    if (!r.ran)
        GTEST_SKIP() << r.why;
    EXPECT_EQ(r.facts, (std::vector<std::string>{"refused", std::to_string(kLocked)}));
}

// opened must equal the identity taken straight after the open, size 5 for the 5 bytes. Appending
// one byte must make the two differ, so a change to the file after opening can be detected.
TEST_F(ReaderTest, OpenedIdentityDescribesTheFile)
{
    const std::string path = dir.File("id.prn", "12345");
    TxtDoc doc;
    doc.fileName = path;
    ASSERT_TRUE(doc.OpenDoc());
    FileIdentity now;
    ASSERT_TRUE(IdentityOf(path, &now));
    EXPECT_EQ(doc.opened, now);
    EXPECT_EQ(doc.opened.size, 5);

    std::ofstream(path, std::ios::binary | std::ios::app) << "6";
    ASSERT_TRUE(IdentityOf(path, &now));
    EXPECT_FALSE(doc.opened == now);
}

TEST_F(ReaderTest, ReadFailureEndsWithAnErrorCode)
{
    // A folder's descriptor opens but cannot be read.
    TxtDoc doc;
    // The descriptor is set directly and OpenDoc is skipped. A folder opens for reading, but its
    // reads fail, so RestIsBlank answers false and ReadLine ends at once with an error code of its
    // own.
    doc.fileHandle = open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(doc.fileHandle, 0);
    EXPECT_FALSE(doc.RestIsBlank());
    EXPECT_EQ(doc.ReadLine(), kNothingLeft);
    EXPECT_EQ(doc.line, "");
    EXPECT_NE(doc.errorCode, 0);
    EXPECT_NE(doc.errorCode, kMissing);
    EXPECT_NE(doc.errorCode, kLocked);
}

// CloseDoc sets fileHandle to -1 and fcntl then fails on the old descriptor; the second CloseDoc,
// on -1, must not fail.
TEST_F(ReaderTest, CloseDocClosesTheFileOnce)
{
    TxtDoc doc;
    doc.fileName = dir.File("c.prn", "abc");
    ASSERT_TRUE(doc.OpenDoc());
    const int fd = doc.fileHandle;
    doc.CloseDoc();
    EXPECT_EQ(doc.fileHandle, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    doc.CloseDoc();
}

// While Writer holds the file open for writing, OpenDoc refuses it as kLocked. After Release the
// same TxtDoc opens and reads normally, so a refused open leaves it usable.
TEST_F(ReaderTest, FileOpenForWritingIsInUse)
{
    const std::string path = dir.File("busy.prn", "still writing\n");
    Writer writer(path);

    TxtDoc doc;
    doc.fileName = path;
    EXPECT_FALSE(doc.OpenDoc());
    EXPECT_EQ(doc.errorCode, kLocked);
    EXPECT_EQ(doc.fileHandle, -1);

    writer.Release();
    EXPECT_TRUE(doc.OpenDoc());
    EXPECT_EQ(doc.errorCode, 0);
    EXPECT_EQ(doc.ReadLine(), kLineFeed);
    EXPECT_EQ(doc.line, "still writing");
}

// Writers opening the file while it is being checked break the short-lived
// lease; the program must neither die of the signal nor see a wrong result.
TEST_F(ReaderTest, WritersOpeningDuringTheCheckAreHarmless)
{
    const std::string path = dir.File("race.prn", "x\n");
    // The child appends nothing; it only opens the file for writing and closes it again in an
    // endless loop.
    const pid_t child = fork();
    if (child == 0) {
        for (;;) {
            // The child never leaves this loop, so only the SIGKILL below ends it.
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0)
                close(fd);
        }
    }
    ASSERT_GT(child, 0);
    // Opens and refusals as kLocked may come in any mix; the only requirement is that no open ends
    // with another result.
    int opened = 0, inUse = 0, other = 0;
    for (int i = 0; i < 20000; ++i) {
        TxtDoc doc;
        doc.fileName = path;
        if (doc.OpenDoc())
            ++opened;
        else if (doc.errorCode == kLocked)
            ++inUse;
        else
            ++other;
    }
    // The child is killed and reaped before the check, so a failed expectation leaves no process
    // behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(other, 0) << opened << " opened, " << inUse << " in use";
}

} // namespace
