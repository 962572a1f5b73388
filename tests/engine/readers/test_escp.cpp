// The ESC/P reader on a recording canvas at 720 dots per inch, where a device
// pixel is the reader's own unit: 10 cpi is 72 pixels a character, 6 lines
// per inch 120 pixels a line. Each group of commands has its table of small
// fixtures with what must land where.

#include "engine/readers/escp.h"

#include "codepages/supplement.h"

#include "recordingcanvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Point sizes of the seven style slots, indexed as EscpStyleSlot returns them: 12 pica, 10 elite,
// 7 condensed, 6 condensed elite, 12 double width, 24 for both double-height slots. The logs print
// this number after each text, so "T 0 0 AB 7" means condensed.
constexpr int kSizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};

// One drawing as text: "T x y text size[b][i][u][s]" for text drawn as it is
// (s: in the supplement, shown as its characters),
// "S x y w h text size" for text stretched into a rectangle, "D x y w h WxH
// hex" for dots, and "sheet" where a sheet starts.
std::string Describe(const DrawOp &op)
{
    // The size is followed by one letter per set flag, in the fixed order b, i, u, s, so a bold
    // underlined 12-point font reads "12bu".
    auto style = [](const Font &f) {
        return std::to_string(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "")
               + (f.underline ? "u" : "") + (f.table == TextTable::Supplement ? "s" : "");
    };
    // Code page 852 text as its bytes, supplement text as the characters.
    auto text = [](const DrawOp &d) {
        // Code page 852 text comes back as its raw bytes, which is why the fixtures hold escapes
        // such as \xac. Only supplement bytes are turned back into their Unicode characters and
        // then into UTF-8 by toStdString.
        if (d.font.table != TextTable::Supplement)
            return d.text;
        QString shown;
        for (char c : d.text)
            shown += QChar(TextToUnicode(TextTable::Supplement, uint8_t(c)));
        return shown.toStdString();
    };
    // 96 bytes hold the longest prefix, the Dots one with six integers; snprintf cuts a longer
    // result short instead of writing past the buffer.
    char head[96];
    switch (op.kind) {
    case DrawOp::Text:
        std::snprintf(head, sizeof head, "T %d %d ", op.x, op.y);
        return head + text(op) + " " + style(op.font);
    case DrawOp::Stretch:
        std::snprintf(head, sizeof head, "S %d %d %d %d ", op.rect.x(), op.rect.y(),
                      op.rect.width(), op.rect.height());
        return head + op.bitmapText + " " + style(op.bitmapFont);
    // Dots are logged as the drawn rectangle, then the dot grid as columns x rows, then its bit
    // bytes in hex. For example, "D 0 0 24 96 2x8 ..." is two columns of eight dots spread over 24
    // by 96 pixels.
    case DrawOp::Dots: {
        std::snprintf(head, sizeof head, "D %d %d %d %d %dx%d ", op.rect.x(), op.rect.y(),
                      op.rect.width(), op.rect.height(), op.dots.width, op.dots.height);
        std::string hex;
        for (uint8_t b : op.dots.bits) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", b);
            hex += h;
        }
        // Ink 0 is left out, so plain passes carry no ink field and only coloured ribbon passes
        // and colour planes show one.
        if (op.dots.ink != 0) {
            char ink[16];
            std::snprintf(ink, sizeof ink, " ink %06x", unsigned(op.dots.ink));
            hex += ink;
        }
        return head + hex;
    }
    }
    // Reached only for an op kind the switch does not list; such an op logs as an empty string.
    return {};
}

// Printed holds the log of one print run and the count of Next calls.
struct Printed {
    std::vector<std::string> log;
    int calls = 0; // of Next, the last one included
};

// Prints bytes (or the open file of doc when bytes is null) as the print job
// does, on a sheet 11.69 inches high.
struct EscpDoc {
    // Builds the doc as a print job would: a 720 by 720 canvas, Courier New in every slot at the
    // sizes of kSizes, then the stretch, code page and pin settings, all set before BeginDraw.
    explicit EscpDoc(int stretch = 0, int codePage = 852, int pins = 24) : canvas(720, 720)
    {
        for (int i = 0; i < kSlotCount; ++i) {
            doc.slots[i].face = "Courier New";
            doc.slots[i].size = kSizes[i];
        }
        doc.stretch = stretch;
        doc.codePage = CodePage(codePage);
        doc.escpPins = pins;
        doc.BeginDraw(&canvas);
        // 11.69 inches at 720 pixels an inch is 8416.8, hence 8417. Clearing the ops drops
        // whatever BeginDraw recorded, so each log starts with the reader's own drawing.
        doc.pageHeight = 8417;
        canvas.ops.clear();
    }
    Printed Print(const std::string *bytes)
    {
        Printed p;
        // With bytes, the reader takes the string in memory; with null, it reads the document's
        // open file, which lets the file test compare both paths.
        EscpReader reader = bytes ? EscpReader(doc, *bytes) : EscpReader(doc);
        // take moves the recorded ops into the log in order and empties the canvas, so no op is
        // logged twice.
        auto take = [&] {
            for (const DrawOp &op : canvas.ops)
                p.log.push_back(Describe(op));
            canvas.ops.clear();
        };
        // Flushing before writing "sheet" keeps ops drawn on the previous sheet ahead of the
        // marker, so the log shows which sheet each drawing landed on.
        reader.startSheet = [&] {
            take();
            p.log.push_back("sheet");
        };
        // Next reports whether more remains. The 100000 cap ends a reader that never stops, and
        // calls counts the final false call too, which the truncation test bounds.
        for (bool more = true; more && p.calls < 100000;) {
            more = reader.Next();
            ++p.calls;
        }
        // Collects whatever was drawn after the last startSheet.
        take();
        return p;
    }
    // Shorthand for the fixtures, which compare only the log.
    std::vector<std::string> Print(const std::string &bytes) { return Print(&bytes).log; }

    RecordingCanvas canvas;
    TxtDoc doc;
};

// A named input with its expected log and the settings it prints under. The graphic-mode rows set
// stretch to 1, and codePage holds the ini value passed to CodePage (852, 895 or 0).
struct Fixture {
    const char *name;
    std::string bytes;
    std::vector<std::string> drawn;
    int stretch = 0;
    int codePage = 852;
    int pins = 24; // 0: the reader decides
};

// A fresh EscpDoc per fixture, so no reader or canvas state passes from one row to the next; the
// name labels a mismatch.
void PrintsAsTabled(const Fixture &f)
{
    EscpDoc d(f.stretch, f.codePage, f.pins);
    EXPECT_EQ(d.Print(f.bytes), f.drawn) << f.name;
}

// Reset and text: CR, LF, FF, BS, HT, VT, CAN, DEL and NUL.
const Fixture kText[] = {
    {"text and line feed", "\x1b@AB\nC"s, {"sheet", "T 0 0 AB 12", "T 0 120 C 12"}},
    {"carriage return overprints", "AB\rC"s, {"sheet", "T 0 0 AB 12", "T 0 0 C 12"}},
    {"form feed starts a sheet",
     "A\x0c"
     "B\x0c"s,
     {"sheet", "T 0 0 A 12", "sheet", "T 0 0 B 12"}},
    {"two form feeds leave a blank sheet",
     "A\x0c\x0c"
     "B"s,
     {"sheet", "T 0 0 A 12", "sheet", "sheet", "T 0 0 B 12"}},
    {"backspace",
     "AB\x08"
     "C"s,
     {"sheet", "T 0 0 AB 12", "T 72 0 C 12"}},
    {"tab every eight columns", "A\tB"s, {"sheet", "T 0 0 A 12", "T 576 0 B 12"}},
    {"vertical tab without stops feeds a line",
     "A\x0b"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12"}},
    {"cancel drops the line's text",
     "AB\x18"
     "C"s,
     {"sheet", "T 0 0 C 12"}},
    {"delete takes the last character back",
     "AB\x7f"
     "C"s,
     {"sheet", "T 0 0 AC 12"}},
    {"blanks after the last form feed give no sheet",
     "A\x0c  \r\n \x0c "s,
     {"sheet", "T 0 0 A 12"}},
    {"underlined blanks do", "A\x0c\x1b-1  "s, {"sheet", "T 0 0 A 12", "sheet", "T 0 0    12u"}},
    {"NUL and BEL print nothing",
     "A\0\x07"
     "B"s,
     {"sheet", "T 0 0 AB 12"}},
    {"reset ends a double width",
     "\x0e"
     "A\x1b@B"s,
     {"sheet", "S 0 0 144 120 A 12", "T 144 0 B 12"}},
};

// Pitch and size: the style each chooses in font mode, or the stretch.
const Fixture kPitch[] = {
    {"elite", "\x1bMAB"s, {"sheet", "T 0 0 AB 10"}},
    {"condensed from pica is 17 cpi",
     "\x0f"
     "AB\x12"
     "C"s,
     {"sheet", "T 0 0 AB 7", "T 84 0 C 12"}},
    {"escape SI is condensed too",
     "\x1b\x0f"
     "A"s,
     {"sheet", "T 0 0 A 7"}},
    {"condensed elite is 20 cpi",
     "\x1bM\x0f"
     "AB"s,
     {"sheet", "T 0 0 AB 6"}},
    {"15 cpi stretches the condensed face", "\x1bgAB"s, {"sheet", "S 0 0 96 70 AB 7"}},
    {"double width for one line",
     "\x0e"
     "AB\nC"s,
     {"sheet", "S 0 0 288 120 AB 12", "T 0 120 C 12"}},
    {"DC4 ends the one-line double width",
     "\x0e"
     "A\x14"
     "B"s,
     {"sheet", "S 0 0 144 120 A 12", "T 144 0 B 12"}},
    {"lasting double width",
     "\x1bW1A\nB\x1bW0"
     "C"s,
     {"sheet", "S 0 0 144 120 A 12", "S 0 120 144 120 B 12", "T 144 120 C 12"}},
    {"double height is HIGH at the pitch",
     "\x1bw\x01"
     "A"s,
     {"sheet", "S 0 0 72 240 A 24"}},
    {"double width and height is BIG",
     "\x1bw1\x1bW1"
     "A"s,
     {"sheet", "T 0 0 A 24"}},
    {"master select: elite, bold, italic, underline",
     "\x1b!\xc9"
     "A"s,
     {"sheet", "T 0 0 A 10biu"}},
    {"master select: condensed double width",
     "\x1b!\x24"
     "A"s,
     {"sheet", "S 0 0 84 120 A 12"}},
    {"proportional is drawn fixed",
     "\x1bp\x01"
     "AB"s,
     {"sheet", "T 0 0 AB 12"}},
    {"graphic mode: pica as it is", "AB"s, {"sheet", "T 0 0 AB 12"}, 1},
    {"graphic mode: elite stretched from pica", "\x1bMAB"s, {"sheet", "S 0 0 120 120 AB 12"}, 1},
    {"graphic mode: double height from BIG",
     "\x1bw1"
     "AB"s,
     {"sheet", "S 0 0 144 240 AB 24"},
     1},
};

// Emphasis.
const Fixture kEmphasis[] = {
    {"bold",
     "\x1b"
     "EA\x1b"
     "FB"s,
     {"sheet", "T 0 0 A 12b", "T 72 0 B 12"}},
    {"double strike is bold", "\x1bGA\x1bHB"s, {"sheet", "T 0 0 A 12b", "T 72 0 B 12"}},
    {"italic",
     "\x1b"
     "4A\x1b"
     "5B"s,
     {"sheet", "T 0 0 A 12i", "T 72 0 B 12"}},
    {"underline",
     "\x1b-\x01"
     "A\x1b-0B"s,
     {"sheet", "T 0 0 A 12u", "T 72 0 B 12"}},
    {"superscript",
     "\x1bS\x00"
     "AB\x1bT"
     "C"s,
     {"sheet", "T 0 0 A 8", "T 72 0 B 8", "T 144 0 C 12"}},
    {"subscript", "\x1bS1A"s, {"sheet", "T 0 40 A 8"}},
};

// Line spacing, page length and the skip over the perforation.
const Fixture kSpacing[] = {
    {"1/8, 7/72, n/180, n/60, n/360 inch",
     "A\x1b"
     "0\nB\x1b"
     "1\nC\x1b"
     "3\x10\nD\x1b"
     "A\x06\nE\x1b+\x30\nF"s,
     {"sheet", "T 0 0 A 12", "T 0 90 B 12", "T 0 160 C 12", "T 0 224 D 12", "T 0 296 E 12",
      "T 0 392 F 12"}},
    {"FS 3 n is n/360 inch, as 24-pin printers with NEC's codes take it",
     "A\x1c"
     "3\x30\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 96 B 12"}},
    {"ESC 2 goes back to 1/6 inch",
     "\x1b"
     "0\x1b"
     "2\nA"s,
     {"sheet", "T 0 120 A 12"}},
    {"a feed of n/180 inch keeps the column",
     "A\x1bJ\x0a"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 72 40 B 12"}},
    {"page length in lines",
     "\x1b"
     "C\x02"
     "A\nB\nC"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12", "sheet", "T 0 0 C 12"}},
    {"page length in inches",
     "\x1b"
     "C\x00\x01"
     "A\x1b"
     "A\x3c\nB"s,
     {"sheet", "T 0 0 A 12", "sheet", "T 0 0 B 12"}},
    {"lines past the page length land on the next sheet as far down",
     "\x1b"
     "C\x02"
     "A\x1b"
     "3\x2d\n\n"
     "B"s,
     {"sheet", "T 0 0 A 12", "sheet", "T 0 120 B 12"}},
    {"a feed over several pages leaves blank sheets",
     "\x1b"
     "C\x01"
     "A\x1b"
     "3\x5a\n"
     "B"s,
     {"sheet", "T 0 0 A 12", "sheet", "sheet", "sheet", "T 0 0 B 12"}},
    {"skip over the perforation",
     "\x1b"
     "C\x03\x1bN\x01"
     "A\nB\nC"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12", "sheet", "T 0 0 C 12"}},
    {"ESC O cancels the skip",
     "\x1b"
     "C\x03\x1bN\x01\x1bO"
     "A\nB\nC"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12", "T 0 240 C 12"}},
};

// Margins, absolute and relative positions, tab stops.
const Fixture kPosition[] = {
    {"left margin in columns",
     "\x1bl\x02"
     "A\rB\nC"s,
     {"sheet", "T 144 0 A 12", "T 144 0 B 12", "T 144 120 C 12"}},
    {"text past the right margin goes on the next line",
     "\x1bQ\x03"
     "ABCD"s,
     {"sheet", "T 0 0 ABC 12", "T 0 120 D 12"}},
    {"absolute position in 1/60 inch",
     "A\x1b$\x0a\x00"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 120 0 B 12"}},
    {"relative position in 1/180 inch, both ways",
     "A\x1b\\\x0a\x00"
     "B\x1b\\\xf6\xff"
     "C"s,
     {"sheet", "T 0 0 A 12", "T 112 0 B 12", "T 144 0 C 12"}},
    {"tab stops",
     "\x1b"
     "D\x03\x06\x00\tA\tB\tC"s,
     {"sheet", "T 216 0 A 12", "T 432 0 BC 12"}}, // no stop after the last
    {"ESC ( U sets the unit of ESC $ and ESC \\",
     "\x1b(U\x01\x00\x0a"
     "A\x1b$\x0a\x00"
     "B\x1b\\\x0a\x00"
     "C"s,
     {"sheet", "T 0 0 A 12", "T 20 0 B 12", "T 112 0 C 12"}},
    {"ESC ( U with a base and units across and down",
     "\x1b(U\x05\x00\x04\x0a\x14\xa0\x05\x1b$\x06\x00"
     "A\x1b(v\x02\x00\x18\x00"
     "B"s,
     {"sheet", "T 60 0 A 12", "T 132 120 B 12"}},
    {"ESC ( v moves down and back up by 1/360 inch",
     "A\x1b(v\x02\x00\x3c\x00"
     "B\x1b(v\x02\x00\xf0\xff"
     "C"s,
     {"sheet", "T 0 0 A 12", "T 72 120 B 12", "T 144 88 C 12"}},
    {"ESC ( v goes no higher than the top of the sheet",
     "A\x1b(v\x02\x00\x3c\x00"
     "B\x1b(v\x02\x00\x00\xff"
     "C"s,
     {"sheet", "T 0 0 A 12", "T 72 120 B 12", "T 144 0 C 12"}},
    {"ESC ( c: the sheet starts at the top margin and ends at the bottom one",
     "\x1b(c\x04\x00\x3c\x00\xb4\x00"
     "A\nB\nC\x0c"
     "D"s,
     {"sheet", "T 0 120 A 12", "T 0 240 B 12", "sheet", "T 0 120 C 12", "sheet", "T 0 120 D 12"}},
    {"ESC ( c with 4-byte positions",
     "\x1b(c\x08\x00\x3c\x00\x00\x00\xb4\x00\x00\x00"
     "A"s,
     {"sheet", "T 0 120 A 12"}},
    {"ESC ( U governs ESC J and ESC 3",
     "\x1b(U\x01\x00\x05"
     "A\x1bJ\x3c"
     "B\x1b"
     "3\x3c\nC"s,
     {"sheet", "T 0 0 A 12", "T 72 60 B 12", "T 0 120 C 12"}},
    {"ESC ( V goes to a position from the top of the form",
     "\x1b(V\x02\x00\xb4\x00"
     "A"s,
     {"sheet", "T 0 360 A 12"}},
    {"vertical tab stops",
     "\x1b"
     "B\x03\x05\x00\x0b"
     "A\x0b"
     "B\x0b"
     "C"s,
     {"sheet", "T 0 360 A 12", "T 0 600 B 12", "sheet", "T 0 0 C 12"}},
};

// Character tables: the configured code page, national sets, the italic table.
const Fixture kCharacters[] = {
    {"Kamenicky text", "\x80\xa8"s, {"sheet", "T 0 0 \xac\xe7 12"}, 0, 895},
    {"Windows-1250 text", "\x8a\x9e"s, {"sheet", "T 0 0 \xe6\xa7 12"}, 0, 0},
    {"Latin 2 text", "\x9c\xfd"s, {"sheet", "T 0 0 \x9c\xfd 12"}, 0, 852},
    {"graphics table is the code page", "\x1bt\x01\x80"s, {"sheet", "T 0 0 \xac 12"}, 0, 895},
    {"German national set",
     "\x1bR\x02[\\]{|}~@"s,
     {"sheet", "T 0 0 \x8e\x99\x9a\x84\x94\x81\xe1\xf5 12"}},
    {"back to USA", "\x1bR\x02\x1bR\x00["s, {"sheet", "T 0 0 [ 12"}},
    {"national letters code page 852 lacks print as themselves",
     "\x1bR\x01@[\\]{|}~"s,
     {"sheet", "T 0 0 à 12s", "T 72 0 \xf8\x87\xf5\x82 12", "T 360 0 ùè 12s", "T 504 0 \xf9 12"}},
    {"UK pound", "\x1bR\x03#1"s, {"sheet", "T 0 0 £ 12s", "T 72 0 1 12"}},
    {"Danish letters", "\x1bR\x04[\\]{|}"s, {"sheet", "T 0 0 ÆØÅæøå 12s"}},
    {"Spanish letters", "\x1bR\x07#[\\]|"s, {"sheet", "T 0 0 ₧¡Ñ¿ñ 12s"}},
    {"Kamenicky box pieces 852 lacks under the graphics table",
     "\x1bt\x01\xb3\xb5\xb6\xc4\xd8\xdd\xde"s,
     {"sheet", "T 0 0 \xb3 12", "T 72 0 ╡╢ 12s", "T 216 0 \xc4 12", "T 288 0 ╪▌▐ 12s"},
     0,
     895},
    {"Kamenicky box pieces by default",
     "\xc9\xcd\xd1\xcd\xbb"s,
     {"sheet", "T 0 0 \xc9\xcd 12", "T 144 0 ╤ 12s", "T 216 0 \xcd\xbb 12"},
     0,
     895},
    {"Latin 2 keeps its letters in the graphics range",
     "\x1bt\x01\xb5\xd6\xd8"s,
     {"sheet", "T 0 0 \xb5\xd6\xd8 12"},
     0,
     852},
    {"italic table",
     "\x1bt\x00\xc1"
     "A"s,
     {"sheet", "T 0 0 A 12i", "T 72 0 A 12"}},
    {"upper control codes under ESC 7",
     "\x1bt\x00"
     "AB\x8d"
     "C"s,
     {"sheet", "T 0 0 AB 12", "T 0 0 C 12"}},
    {"printable under ESC 6",
     "\x1bt\x00\x1b"
     "6\x8d"
     "C"s,
     {"sheet", "T 0 0   12i", "T 72 0 C 12"}},
};

// Bit images: 8 and 24 dots a column at their densities.
const Fixture kGraphics[] = {
    {"ESC K: 60 dpi, 8 dots",
     "\x1bK\x02\x00\x80\x01"
     "A"s,
     {"sheet", "D 0 0 24 96 2x8 8000000000000040", "T 24 0 A 12"}},
    {"ESC L: 120 dpi", "\x1bL\x01\x00\xff"s, {"sheet", "D 0 0 6 96 1x8 8080808080808080"}},
    {"ESC Y: 120 dpi", "\x1bY\x01\x00\x01"s, {"sheet", "D 0 0 6 96 1x8 0000000000000080"}},
    {"ESC Z: 240 dpi, a 9-pin dot 1/120 inch wide",
     "\x1bZ\x02\x00\xc0\xc0"s,
     {"sheet", "D 0 0 9 96 3x8 e0e0000000000000"}},
    {"ESC * 39: 180 dpi, 24 dots",
     "\x1b*\x27\x01\x00\xff\x00\x01"s,
     {"sheet", "D 0 0 4 96 1x24 808080808080808000000000000000000000000000000080"}},
    {"ESC * 40: 360 dpi, a 24-pin dot 1/180 inch wide",
     "\x1b*\x28\x01\x00\x80\x00\x00"s,
     {"sheet", "D 0 0 4 96 2x24 c00000000000000000000000000000000000000000000000"}},
    {"ESC * 71: 180 dpi, 48 dots 1/360 inch apart",
     "\x1b*\x47\x01\x00\x80\x00\x00\x00\x00\x01"s,
     {"sheet", "D 0 0 4 96 1x48 "
               "80000000000000000000000000000000000000000000000000000000000000000000000000000000000"
               "0000000000080"}},
    {"ESC * 72: 360 dpi, 48 dots",
     "\x1b*\x48\x02\x00\x80\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00"s,
     {"sheet", "D 0 0 6 96 3x48 "
               "c0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
               "00000000000c0"}},
    {"ESC * 73: 360 dpi, 48 dots",
     "\x1b*\x49\x01\x00\x80\x00\x00\x00\x00\x01"
     "A"s,
     {"sheet",
      "D 0 0 4 96 2x48 "
      "c0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "00c0",
      "T 2 0 A 12"}},
    {"ESC . at 720 dpi: each dot covers 1/360 inch",
     "\x1b.\x00\x05\x05\x01\x08\x00\xaa"
     "A"s,
     {"sheet", "D 0 0 9 2 9x2 ff00ff00", "T 8 0 A 12"}},
    {"ESC . rows 1/360 inch apart in passes of their own leave no gaps",
     "\x1b.\x00\x05\x05\x01\x08\x00\xff\r\x1b(v\x02\x00\x01\x00"
     "\x1b.\x00\x05\x05\x01\x08\x00\xff"s,
     {"sheet", "D 0 0 9 2 9x2 ff80ff80", "D 0 2 9 2 9x2 ff80ff80"}},
    {"ESC r passes in their ribbon colours",
     "\x1br\x04\x1bK\x01\x00\xff\r\x1br\x01\x1bK\x01\x00\x0f\r\x1br\x00\x1bK\x01\x00\x01"s,
     {"sheet", "D 0 0 12 96 1x8 8080808080808080 ink ffed00",
      "D 0 0 12 96 1x8 0000000080808080 ink e4007c", "D 0 0 12 96 1x8 0000000000000080"}},
    {"unknown density skips its data",
     "\x1b*\x05\x02\x00\xff\xff"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"ESC ? reassigns ESC K",
     "\x1b?K\x27\x1bK\x01\x00\x80\x00\x00"s,
     {"sheet", "D 0 0 4 96 1x24 800000000000000000000000000000000000000000000000"}},
    {"ESC ^ 0: nine dots at 60 dpi, 1/72 inch apart",
     "\x1b^\x00\x02\x00\xff\x80\x01\x00"
     "A"s,
     {"sheet", "D 0 0 24 90 2x9 80808080808080c080", "T 24 0 A 12"}},
    {"ESC ^ 1: 120 dpi",
     "\x1b^\x01\x01\x00\x00\x80"s,
     {"sheet", "D 0 0 6 90 1x9 000000000000000080"}},
    {"ESC . 0: raster rows at 360 dpi",
     "\x1b.\x00\x0a\x0a\x02\x09\x00\xff\x80\x00\x80"
     "A"s,
     {"sheet", "D 0 0 18 4 9x2 ff800080", "T 18 0 A 12"}},
    {"ESC . 1: repeated and literal runs at 180 dpi",
     "\x1b.\x01\x14\x14\x02\x10\x00\xff\xaa\x01\x12\x34"
     "A"s,
     {"sheet", "D 0 0 64 8 16x2 aaaa1234", "T 64 0 A 12"}},
    {"ESC . 1: a run across rows",
     "\x1b.\x01\x0a\x0a\x02\x10\x00\xfd\x0f"s,
     {"sheet", "D 0 0 32 4 16x2 0f0f0f0f"}},
    {"ESC . 2: TIFF rows one at a time, MOVY between them, EXIT back to text",
     "\x1b.\x02\x0a\x0a\x01\x00\x00\x22\x00\xf0\x61\x22\xff\xaa\x61\xe3"
     "A"s,
     {"sheet", "D 0 0 32 4 16x2 f000aaaa", "T 0 4 A 12"}},
    {"ESC . 2: MOVX in bytes, then in dots after CR; COLR gives each ink its row",
     "\x1b.\x02\x0a\x0a\x01\x00\x00\x41\x22\x00\xff\x82\xe2\xe5\x44\x22\x00\xf0\xe3"s,
     {"sheet", "D 0 0 32 2 16x1 00ff", "D 0 0 32 2 16x1 0f00 ink 009fe3"}},
    {"ESC . 2: MOVX back to the left by a signed count, XFER of a long count",
     "\x1b.\x02\x0a\x0a\x01\x00\x00\x41\x4f\x31\x02\x00\x81\xe3"s,
     {"sheet", "D 0 0 16 2 8x1 81"}},
    {"ESC . 2: rows sent twice at one spot overprint, CLR drops a row not yet printed",
     "\x1b.\x02\x0a\x0a\x01\x00\x00\x22\x00\xf0\xe2\x22\x00\x0f\x60\x22\x00\x81"
     "\xe1\x60\xe3"s,
     {"sheet", "D 0 0 16 2 8x1 ff"}},
    {"ESC . 2 at 720 dpi: each dot covers 1/360 inch",
     "\x1b.\x02\x05\x05\x01\x00\x00\x22\x00\x80\xe3"s,
     {"sheet", "D 0 0 9 2 9x2 c000c000"}},
    {"ESC . at a density the positions cannot hold skips its data",
     "\x1b.\x00\x07\x0a\x01\x08\x00\xff"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
};

// 9-pin and 24-pin units, chosen or decided from the file.
const Fixture kPins[] = {
    {"9 pins: ESC 3 in 1/216 inch",
     "A\x1b"
     "3$\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12"},
     0,
     852,
     9},
    {"24 pins: ESC 3 in 1/180 inch",
     "A\x1b"
     "3$\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 144 B 12"},
     0,
     852,
     24},
    {"9 pins: ESC J in 1/216 inch",
     "A\x1bJ\x6c"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 72 360 B 12"},
     0,
     852,
     9},
    {"24 pins: ESC J in 1/180 inch",
     "A\x1bJ\x6c"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 72 432 B 12"},
     0,
     852,
     24},
    {"9 pins: ESC A in 1/72 inch",
     "A\x1b"
     "A\x0c\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12"},
     0,
     852,
     9},
    {"24 pins: ESC A in 1/60 inch",
     "A\x1b"
     "A\x0c\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 144 B 12"},
     0,
     852,
     24},
    {"9 pins: 8-dot rows 1/72 inch apart",
     "\x1bK\x01\x00\xff"s,
     {"sheet", "D 0 0 12 80 1x8 8080808080808080"},
     0,
     852,
     9},
    {"9 pins: ESC \\ in 1/120 inch",
     "A\x1b\\\x0c\x00"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 144 0 B 12"},
     0,
     852,
     9},
    {"9 pins: ESC * 5 is 72 dpi",
     "\x1b*\x05\x01\x00\xff"s,
     {"sheet", "D 0 0 10 80 1x8 8080808080808080"},
     0,
     852,
     9},
    {"automatic: ESC A tells 9 pins",
     "A\x1b"
     "A\x0c\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12"},
     0,
     852,
     0},
    {"automatic: ESC 3 36 tells 9 pins",
     "A\x1b"
     "3$\nB"s,
     {"sheet", "T 0 0 A 12", "T 0 120 B 12"},
     0,
     852,
     0},
    {"automatic: without a sign it is 24 pins",
     "A\x1bJ\x6c"
     "B"s,
     {"sheet", "T 0 0 A 12", "T 72 432 B 12"},
     0,
     852,
     0},
};

// ESC/P2: job headers and remote mode skipped by their framing, raster
// images at the raster resolution.
const Fixture kEscp2[] = {
    {"an EJL header", "\x1b\x01@EJL 1284.4\n@EJL     \n\x1b@AB"s, {"sheet", "T 0 0 AB 12"}},
    {"a PJL header",
     "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=ESCP\n\x1b@A"s,
     {"sheet", "T 0 0 A 12"}},
    {"remote mode with feeds and NULs in its parameters",
     "\x1b(R\x08\x00\x00REMOTE1PM\x02\x00\x00\x00JS\x04\x00\x0c\x0a\x0c\x0a\x1b\x00\x00\x00"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"ESC i: 1-bit rows at 1/360 inch",
     "\x1b(G\x01\x00\x01\x1b(D\x04\x00\x68\x01\x01\x01\x1bi\x00\x00\x01\x01\x00\x02\x00\xf0\x0f"
     "A"s,
     {"sheet", "D 0 0 16 4 8x2 f00f", "T 16 0 A 12"}},
    {"ESC i: 2-bit dots, run-length coded",
     "\x1b(G\x01\x00\x01\x1bi\x00\x01\x02\x02\x00\x01\x00\x01\x40\x01"s,
     {"sheet", "D 0 0 16 2 8x1 81"}},
    {"ESC i: 720 dpi dots cover 1/360 inch",
     "\x1b(G\x01\x00\x01\x1b(D\x04\x00\xd0\x02\x01\x01\x1bi\x00\x00\x01\x01\x00\x01\x00\x80"s,
     {"sheet", "D 0 0 9 2 9x2 c000c000"}},
    {"without graphics mode ESC i is immediate print",
     "\x1bi\x01"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"ESC i colour planes in their inks",
     "\x1b(G\x01\x00\x01\x1bi\x02\x00\x01\x01\x00\x01\x00\xff\r\x1bi\x11\x00\x01\x01\x00\x01\x00\xff"s,
     {"sheet", "D 0 0 16 2 8x1 ff ink 009fe3", "D 0 0 16 2 8x1 ff ink f5a0c8"}},
    {"ESC @ leaves graphics mode",
     "\x1b(G\x01\x00\x01\x1b@\x1bi\x01"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
};

// Everything else is skipped with its parameters.
const Fixture kIgnored[] = {
    {"one parameter",
     "\x1bx\x01"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"two parameters",
     "\x1b"
     "c\x41\x42"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"extended command by its length",
     "\x1b(U\x01\x00\x0a"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"unknown command drops its letter", "\x1b~A"s, {"sheet", "T 0 0 A 12"}},
    {"other extended commands by their length",
     "\x1b(G\x01\x00\x01\x1b(c\x04\x00\x41\x42\x43\x44\x1b(i\x01\x00\x00"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
    {"user-defined characters",
     "\x1b&\x00\x41\x41\x00\x02\x00\x01\x02\x03\x04\x05\x06"
     "A"s,
     {"sheet", "T 0 0 A 12"}},
};

// Tabs every eight columns put B at 8 × 72 = 576 pixels, and backspace steps back one 72-pixel
// character, so C lands at 72 over B.
TEST(EscpTest, TextAndResetDrawAsTabled)
{
    for (const Fixture &f : kText)
        PrintsAsTabled(f);
}

// Condensed pica is 17 cpi, so after two characters C starts at 2 × 720 / 17 = 84.7, logged as 84.
// Stretched text logs its rectangle: 15 cpi makes two characters 96 pixels wide.
TEST(EscpTest, PitchAndSizeChooseTheStyleOrStretch)
{
    for (const Fixture &f : kPitch)
        PrintsAsTabled(f);
}

// Superscript and subscript both print in 8 points; subscript also drops the text 40 pixels, while
// superscript stays on the line.
TEST(EscpTest, EmphasisSetsTheFontStyle)
{
    for (const Fixture &f : kEmphasis)
        PrintsAsTabled(f);
}

// Worked for the first row: 1/8 inch is 90 pixels and 7/72 inch is 70 more, putting C at 160. Each
// later unit is converted the same way from 720 pixels an inch.
TEST(EscpTest, SpacingAndPageLengthMoveDownAndBreakSheets)
{
    for (const Fixture &f : kSpacing)
        PrintsAsTabled(f);
}

// Relative moves in 1/180 inch are 4 pixels a unit: ten forward from A's end at 72 put B at 112,
// and ten back from 184 put C at 144.
TEST(EscpTest, MarginsPositionsAndTabsMoveAcross)
{
    for (const Fixture &f : kPosition)
        PrintsAsTabled(f);
}

// Bytes of the configured page are turned into code page 852 bytes before drawing; characters 852
// lacks break the text into separate runs in the supplement table, marked s.
TEST(EscpTest, CharacterTablesFollowTheCodePage)
{
    for (const Fixture &f : kCharacters)
        PrintsAsTabled(f);
}

// At 720 pixels an inch, a 60 dpi column is 12 pixels wide and an 8-dot column 96 pixels high, so
// two ESC K columns span 24 by 96.
TEST(EscpTest, BitImagesAreDotsAtTheirDensity)
{
    for (const Fixture &f : kGraphics)
        PrintsAsTabled(f);
}

// The same parameter means different distances: 36 in ESC 3 is 36/216 inch, 120 pixels, on 9 pins
// but 36/180 inch, 144 pixels, on 24 pins.
TEST(EscpTest, PinsChooseTheUnitsOfFeedsSpacingAndImageRows)
{
    for (const Fixture &f : kPins)
        PrintsAsTabled(f);
}

TEST(EscpTest, PinsAreDecidedFromWhatTheStreamUses)
{
    struct Case {
        const char *name;
        std::string head;
        int pins;
    };
    // head is the stream EscpPinsOf inspects; 24 is the answer whenever nothing points to 9, and a
    // 24-dot image or a 1/360-inch unit outweighs earlier 9-pin signs.
    const Case cases[] = {
        {"plain text falls back to 24", "AB\r\n"s, 24},
        {"ESC A",
         "\x1b"
         "A\x08"s,
         9},
        {"nine-dot graphics", "\x1b^\x00\x01\x00\xff\x80"s, 9},
        {"8-dot images only", "\x1bK\x01\x00\xff\x1bL\x01\x00\xff"s, 9},
        {"a 24-dot image among 8-dot ones", "\x1bK\x01\x00\xff\x1b*\x27\x01\x00\x00\x00\x00"s, 24},
        {"ESC K redirected to 24 dots", "\x1b?K\x27\x1bK\x01\x00\x00\x00\x00"s, 24},
        {"ESC + is 1/360 inch",
         "\x1b"
         "A\x08\x1b+\x3c"s,
         24},
        {"ESC ( U", "\x1b(U\x01\x00\x0a"s, 24},
        {"ESC 3 36: 1/6 inch on 9 pins",
         "\x1b"
         "3$"s,
         9},
        {"ESC 3 30: 1/6 inch on 24 pins",
         "\x1b"
         "3\x1e"s,
         24},
        {"ESC 3 24 alone tells nothing",
         "\x1b"
         "3\x18"s,
         24},
        {"image data is not read as commands", "\x1bK\x02\x00\x1b+"s, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscpPinsOf(c.head), c.pins) << c.name;

    // A choice in the settings holds whatever the file uses.
    EscpDoc nine(0, 852, 9);
    // The setting wins: 9 stays 9 even though ESC + alone would suggest 24, and only with 0 does
    // the stream's ESC A decide 9.
    EXPECT_EQ(EscpReader(nine.doc, "\x1b+\x3c"sv).Pins(), 9);
    EscpDoc automatic(0, 852, 0);
    EXPECT_EQ(EscpReader(automatic.doc, "\x1b"
                                        "A\x08"sv)
                  .Pins(),
              9);
}

// Without a page-length command the form is the sheet: 67 lines of 1/6 inch
// fit on a sheet 11.69 inches high, where an 11-inch form would have put the
// last one on a second sheet. Without a sheet (the preview) the form is 66
// lines.
TEST(EscpTest, PageLengthIsTheSheetUnlessTheFileSetsOne)
{
    const std::string lines = "A" + std::string(67, '\n') + "B";
    EscpDoc sheet;
    EXPECT_EQ(sheet.Print(lines),
              (std::vector<std::string>{"sheet", "T 0 0 A 12", "T 0 8040 B 12"}));

    EscpDoc topMargin;
    topMargin.doc.pageHeight = 8417;
    // The form shrinks to 8417 − 1000 = 7417 pixels. B at 8040 passes it by 623, so it lands on
    // the next sheet 623 below the top margin, at 1623.
    topMargin.doc.topPx = 1000;
    EXPECT_EQ(topMargin.Print(lines),
              (std::vector<std::string>{"sheet", "T 0 1000 A 12", "sheet", "T 0 1623 B 12"}))
        << "the form is what lies below the top margin: 7417 pixels, over 61 lines";

    EscpDoc preview;
    // With no sheet height the form is 66 lines, 7920 pixels, so B at 8040 goes to a second sheet
    // at 8040 − 7920 = 120.
    preview.doc.pageHeight = 0;
    EXPECT_EQ(preview.Print(lines),
              (std::vector<std::string>{"sheet", "T 0 0 A 12", "sheet", "T 0 120 B 12"}));

    EscpDoc reset;
    // ESC C 2 would make the form two lines long, but ESC @ after it restores the sheet's length,
    // so B lands as on the plain sheet.
    EXPECT_EQ(reset.Print("\x1b"
                          "C\x02\x1b@A"
                          + std::string(67, '\n') + "B"),
              (std::vector<std::string>{"sheet", "T 0 0 A 12", "T 0 8040 B 12"}))
        << "ESC @ goes back to the sheet's length";
}

TEST(EscpTest, Escp2HeadersRemoteModeAndRasterImages)
{
    for (const Fixture &f : kEscp2)
        PrintsAsTabled(f);
    // An EJL header at the start is enough for detection.
    EXPECT_TRUE(LooksLikeEscp("\x1b\x01@EJL 1284.4\n"s));
    // Remote-mode parameters and raster data are not text.
    EXPECT_EQ(EscpTextNuls(kEscp2[2].bytes), 0u);
    // The ESC i raster data here is NULs too, and they must not be counted either.
    EXPECT_EQ(EscpTextNuls("\x1b(G\x01\x00\x01\x1bi\x00\x00\x01\x04\x00\x01\x00\x00\x00\x00\x00"s),
              0u);
    // Nor are TIFF mode's commands and data, up to its EXIT.
    std::string text;
    // Everything from ESC . 2 to its EXIT is skipped; after it, the A and the NUL are text again
    // and both are kept.
    EscpForEachTextByte("\x1b.\x02\x0a\x0a\x01\x00\x00\x22\x00\x00\x31\x02\x00\x00\xe3"
                        "A\0"s,
                        [&text](uint8_t c) { text += char(c); });
    EXPECT_EQ(text, "A\0"s);
}

// Only text reaches the printout check's judge: not remote-mode parameters,
// raster data or bit-image dots.
TEST(EscpTest, TextBytesLeaveOutCommandsAndTheirData)
{
    std::string text;
    // The remote-mode row ends with A, the ESC i row holds no text, and the ESC * 39 image's data
    // is skipped before Z, leaving AZ.
    EscpForEachTextByte(kEscp2[2].bytes + kEscp2[4].bytes + "\x1b*\x27\x01\x00\x00\x00\x00Z"s,
                        [&text](uint8_t c) { text += char(c); });
    EXPECT_EQ(text, "AZ");
}

TEST(EscpTest, OtherCommandsAreSkippedWithTheirParameters)
{
    for (const Fixture &f : kIgnored)
        PrintsAsTabled(f);
}

TEST(EscpTest, StylesFollowThePitchTable)
{
    struct Case {
        int cpi;
        bool wide;
        bool high;
        int font;
        int graphic;
    };
    // font is the slot in font mode. graphic is the slot in graphic mode, where elite and
    // condensed are stretched from pica slot 0 and any double height comes from slot 6.
    const Case cases[] = {
        {10, false, false, 0, 0}, {12, false, false, 1, 0}, {15, false, false, 2, 0},
        {17, false, false, 2, 0}, {20, false, false, 3, 0}, {10, true, false, 4, 0},
        {17, true, false, 4, 0},  {10, false, true, 5, 6},  {12, true, true, 6, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EscpStyleSlot(c.cpi, c.wide, c.high, false), c.font) << c.cpi;
        EXPECT_EQ(EscpStyleSlot(c.cpi, c.wide, c.high, true), c.graphic) << c.cpi;
    }
}

TEST(EscpTest, MarginsOfTheSettingsShiftEverything)
{
    EscpDoc d;
    // 10 mm is 10 / 25.4 × 720 = 283.5 and 5 mm is 141.7 pixels; the expected 283 and 141 drop the
    // fraction. The image follows A at 283 + 72 = 355.
    d.doc.offsetX = 10; // millimetres: 283 pixels at 720 dpi
    d.doc.offsetY = 5;
    // BeginDraw runs again after the offsets change, with the fonts freed first; its ops are
    // cleared, as in the constructor.
    d.doc.FreeFonts();
    d.doc.BeginDraw(&d.canvas);
    d.canvas.ops.clear();
    EXPECT_EQ(d.Print("A\x1bK\x01\x00\x01"s),
              (std::vector<std::string>{"sheet", "T 283 141 A 12",
                                        "D 355 141 12 96 1x8 0000000000000080"}));
}

TEST(EscpTest, DetectionLooksForAKnownCommand)
{
    struct Case {
        std::string head;
        bool escp;
    };
    // A lone ESC, or ESC before bytes that are not a known command, is not enough; ESC @, ESC E,
    // ESC SI or ESC * anywhere in the head is.
    const Case cases[] = {
        {"", false},
        {"plain text\n\x0c", false},
        {"\x1b", false},
        {"own codes keep ESC as text: \x1bz\x1b\x1b", false},
        {"\x1b@report", true},
        {"text first, then \x1b"
         "E",
         true},
        {"\x1b\x0f", true},
        {"\x1b*\x27", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LooksLikeEscp(c.head), c.escp) << c.head;
}

// A file in the test's folder with the given bytes, opened as a print job's
// document opens it.
class EscpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR when it is set and not empty, else /tmp; mkdtemp rewrites the XXXXXX in place,
        // which is why dir_ is passed through data().
        const char *tmp = std::getenv("TMPDIR");
        dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/escp-XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override
    {
        // The file goes first, because rmdir removes only an empty directory.
        unlink(Path().c_str());
        rmdir(dir_.c_str());
    }
    std::string Path() const { return dir_ + "/file.prn"; }
    void Write(const std::string &bytes)
    {
        // Binary mode writes every byte as given, NULs and line feeds included.
        FILE *f = std::fopen(Path().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string dir_;
};

TEST_F(EscpFileTest, ChoiceOfLanguagePerFile)
{
    // late is kEscpDetectBytes − 1 filler bytes then ESC @, so ESC is the last byte inside the
    // detection window and @ falls just past it; the last case starts one byte earlier and fits
    // whole.
    const std::string late = std::string(kEscpDetectBytes - 1, 'x') + "\x1b@";
    struct Case {
        std::string bytes;
        int32_t escp;
        bool expected;
    };
    const Case cases[] = {
        {"\x1b@A", kEscpDetect, true},
        {"plain\n", kEscpDetect, false},
        {late, kEscpDetect, false},
        {"\x1b@A", kEscpNever, false},
        {"plain\n", kEscpAlways, true},
        {std::string(kEscpDetectBytes - 2, 'x') + "\x1b@", kEscpDetect, true},
    };
    for (const Case &c : cases) {
        Write(c.bytes);
        EscpDoc d;
        d.doc.fileName = Path();
        d.doc.escp = c.escp;
        ASSERT_TRUE(d.doc.OpenDoc());
        EXPECT_EQ(ReadsAsEscp(d.doc), c.expected) << c.bytes.size() << " bytes, Escp " << c.escp;
        // Detection leaves the file where it was.
        char first = 0;
        int error = 0;
        // Reading one byte after detection must give the file's first byte, so ReadsAsEscp leaves
        // the read position at the start.
        EXPECT_EQ(ReadFileBytes(d.doc.fileHandle, &first, 1, &error), 1);
        EXPECT_EQ(first, c.bytes[0]);
    }
}

TEST_F(EscpFileTest, AFileReadsAsTheSameBytesInMemory)
{
    // Commands cut by the 1024-byte blocks the file is read in.
    const std::string bytes = std::string(1021, 'x') + "\x1bK\x03\x00\x01\x02\x03"
                              + "\x1b"
                                "C\x02"
                              + std::string(2040, 'y') + "\x1b*\x27\x02\x00" + "abcdef" + "\x1b";
    // ESC K sits at bytes 1021 to 1024, across the first block's end. After 2040 more bytes, ESC *
    // starts at 3071, so its letter is byte 3072, where a block begins. Its six data bytes fill
    // the two 3-byte columns, and a lone ESC ends the file.
    Write(bytes);
    EscpDoc fromMemory;
    const std::vector<std::string> expected = fromMemory.Print(bytes);
    EscpDoc fromFile;
    fromFile.doc.fileName = Path();
    ASSERT_TRUE(fromFile.doc.OpenDoc());
    EXPECT_EQ(fromFile.Print(nullptr).log, expected);
    // Reading the file in blocks must leave no error behind.
    EXPECT_EQ(fromFile.doc.errorCode, 0);
}

TEST(EscpMalformedTest, TruncatedCommandsEndWithoutReadingFurther)
{
    // Every command cut after ESC, after its letter and after each of up to
    // four parameter bytes, at the end of the input: what came before still
    // prints, and reading ends.
    for (int c = 0; c < 256; ++c)
        for (std::size_t cut = 0; cut <= 5; ++cut) {
            // For cut 0 the input ends right after ESC; each larger cut adds the command byte,
            // then up to four parameter bytes.
            const std::string full = "A\x1b"s + char(c) + "\x02\x00\x01\x02\x03"s;
            const std::string bytes = full.substr(0, 2 + cut);
            EscpDoc d;
            const Printed p = d.Print(&bytes);
            // At most four calls to Next, and the A before ESC must still have been drawn.
            ASSERT_LE(p.calls, 4) << c << " cut " << cut;
            ASSERT_FALSE(p.log.empty()) << c;
        }
}

TEST(EscpMalformedTest, HugeGraphicLengthsTakeOnlyWhatIsThere)
{
    struct Case {
        const char *name;
        std::string bytes;
        std::string drawn;
    };
    // Each length asks for far more data than follows. The drawing keeps only the whole columns
    // that are there and drops a partial one; the ESC . and ESC ( rows show only the A before
    // them.
    const Case cases[] = {
        {"ESC K", "\x1bK\xff\xff\x80\x80"s, "D 0 0 24 96 2x8 c000000000000000"},
        {"ESC * 40, a column and a half", "\x1b*\x28\xff\xff\x80\x00\x00\x80\x00"s,
         "D 0 0 4 96 2x24 c00000000000000000000000000000000000000000000000"},
        {"ESC ^, a column and a half", "\x1b^\x00\xff\xff\xff\x80\x01"s,
         "D 0 0 12 90 1x9 808080808080808080"},
        {"ESC . 0, rows cut short", "A\x1b.\x00\x0a\x0a\xff\xff\xff\x80"s, "T 0 0 A 12"},
        {"ESC . 1, a run cut short", "A\x1b.\x01\x0a\x0a\x18\xff\xff\x7f\x01"s, "T 0 0 A 12"},
        {"ESC ( with a huge length", "A\x1b(X\xff\xff\x01"s, "T 0 0 A 12"},
        {"ESC . 2, an XFER cut short", "A\x1b.\x02\x0a\x0a\x01\x00\x00\x32\xff\xff\x00"s,
         "T 0 0 A 12"},
    };
    for (const Case &c : cases) {
        EscpDoc d;
        // Each log must be exactly the sheet and one drawing.
        EXPECT_EQ(d.Print(c.bytes), (std::vector<std::string>{"sheet", c.drawn})) << c.name;
    }
}

// Returns to the margin without a line feed overprint, but a line stops taking
// pieces once it holds thousands of them, text and images alike; the next line
// draws again.
TEST(EscpMalformedTest, EndlessOverprintingStopsGrowingTheLine)
{
    // Two kinds of piece, text and an 8-dot image column, each followed by CR, so the next one
    // starts over at the margin.
    for (const std::string &piece : {"A\r"s, "\x1bK\x01\x00\xff\r"s}) {
        std::string bytes;
        for (int i = 0; i < 10000; ++i)
            bytes += piece;
        bytes += "\nZ";
        EscpDoc d;
        const std::vector<std::string> log = d.Print(bytes);
        ASSERT_FALSE(log.empty());
        // Of the 10000 pieces only 4096 are kept; the Z after the line feed still draws as text.
        EXPECT_EQ(log.size(), 1 + 4096 + 1u) << "sheet, the pieces kept, the next line";
        EXPECT_EQ(log.back().substr(0, 2), "T "s);
        EXPECT_NE(log.back().find(" Z "), std::string::npos) << log.back();
    }
}

TEST(EscpMalformedTest, EscapeAtTheEndAndEmptyInputDrawNothingMore)
{
    EscpDoc d;
    // Nothing is logged, not even a sheet, for empty input or a lone ESC. The same doc is reused,
    // and each Print builds its own reader.
    EXPECT_EQ(d.Print(""s), std::vector<std::string>{});
    EXPECT_EQ(d.Print("\x1b"s), std::vector<std::string>{});
    EXPECT_EQ(d.Print("A\x1b"s), (std::vector<std::string>{"sheet", "T 0 0 A 12"}));
}

} // namespace
