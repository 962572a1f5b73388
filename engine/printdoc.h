#pragma once

// The print document: one print file drawn onto one canvas. It reads the file
// into lines, interprets the control characters that switch type styles,
// attributes and line spacing, and draws each line in font mode or graphic mode.

#include "codepages/codepage.h"
#include "platform/canvas.h"
#include "platform/contentsum.h"
#include "platform/files.h"
#include "settings/styleslot.h"

#include <cstdint>
#include <memory>
#include <string>

// The face, size, font and metrics of one type style.
struct FontSlot {
    std::string face;           // font face name
    int32_t size = 0;           // points
    std::unique_ptr<Font> font; // made on first use by SelectFont
    TextMetrics metrics;        // measured when font was made; kept after FreeFonts
};

// The slot whose font draws a requested style: its own in font mode; in
// graphic mode PICA's, or BIG's for the tall styles.
int DrawnSlot(int requested, bool graphic);

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kReadAheadSize = 64 * 1024;

// What ReadLine returns: the character that ended the line, kUnterminated for a
// piece that ended without one (the last of the file, or a block without a
// terminator), kNothingLeft at the end of the file or after a failed read.
inline constexpr int8_t kNothingLeft = 0;
inline constexpr int8_t kLineFeed = 10;
inline constexpr int8_t kFormFeed = 12;
inline constexpr int8_t kEndOfFile = 26; // SUB
inline constexpr int8_t kUnterminated = 32;

// Mode flag bits.
inline constexpr uint8_t kElite = 0x01;
inline constexpr uint8_t kCondens = 0x02;
inline constexpr uint8_t kWide = 0x04;
inline constexpr uint8_t kHigh = 0x08;
inline constexpr uint8_t kSizeBits = kWide | kHigh;
inline constexpr uint8_t kBold = 0x10;
inline constexpr uint8_t kItalic = 0x20;
inline constexpr uint8_t kUnderline = 0x40;

class TxtDoc {
public:
    TxtDoc();
    ~TxtDoc();
    TxtDoc(const TxtDoc &) = delete;
    TxtDoc &operator=(const TxtDoc &) = delete;

    FontSlot slots[kSlotCount];
    std::string fileName;  // path of the print file, set before OpenDoc
    std::string line;      // the current line without its terminator
    int32_t errorCode = 0; // outcome of the last OpenDoc or failed read
    CodePage codePage = CodePage::Latin2;
    int32_t stretch = 0;      // non-zero: graphic mode
    int32_t offsetX = 0;      // left margin in millimetres
    int32_t offsetY = 0;      // top margin in millimetres
    int32_t pageHeight = 0;   // device pixels
    int32_t pageWidth = 0;    // printable width in device pixels; 0: no edge
    int32_t lineSize = 80;    // line width in columns, graphic mode
    int32_t condens17 = 0;    // non-zero: CONDENS at 17 cpi, else 16.6
    int32_t escp = 2;         // 0 own codes, 1 ESC/P, 2 ESC/P when the file starts like it
    int32_t escpPins = 0;     // ESC/P printer: 9 or 24 pins, 0 decided per file
    Canvas *canvas = nullptr; // borrowed
    int32_t leftPx = 0;       // left margin in device pixels
    int32_t topPx = 0;        // top margin in device pixels
    int fileHandle = -1;      // the open print file
    FileIdentity opened;      // what was opened, to tell whether it changed since
    ContentSum readSum;       // every byte read from the file, to tell the same
    std::string buffer;       // read but not yet cut into lines
    // Bytes read from the file ahead of the buffer, from readAheadAt on: the
    // buffer is filled from here, in the same pieces, with a system call per
    // kReadAheadSize bytes rather than per line.
    std::string readAhead;
    std::size_t readAheadAt = 0;
    uint8_t spacingIndex = 0;
    uint8_t modeFlags = 0;
    FontSlot *drawSlot = nullptr;
    int32_t x = 0; // pen position from the left margin
    // Times a CR brought the pen back on the current line. Past
    // kMaxOverstrikes the line draws nothing more: a printer overprints a few
    // times for bold or underline, and a file that returns without end would
    // otherwise grow the page in memory with every pass.
    int32_t overstrikes = 0;
    static constexpr int32_t kMaxOverstrikes = 32;
    int32_t y = 0; // top of the current line from the top margin

    // Copies faces, sizes and options from the settings table; frees the fonts.
    void LoadFromSettings();
    // The same from a table of settings in table order (a route's).
    void LoadFromSettings(const struct SettingEntry *entries);

    // Reader.
    bool OpenDoc();
    int8_t ReadLine();
    bool RestIsBlank();
    void CloseDoc();
    // Up to size bytes from the read-ahead, refilled from the file when empty:
    // the count (0 at the end of the file), or -1 with errorCode set.
    long ReadAhead(char *data, std::size_t size);
    void FreeFonts();

    // Control codes, font slots and line advance.
    bool HandleControl(uint8_t c);
    int SelectFont();
    bool NextLine(int reset);
    int BeginDraw(Canvas *target);

    // Draws and consumes line at the current position.
    bool RenderLine();
    // Whether the pen stands at or past the right edge (pageWidth), where
    // nothing can print: text from there on is neither measured nor drawn.
    bool PastRightEdge() const;
    // Whether text at the pen cannot add to the sheet: past the right edge,
    // or on a line overprinted more than kMaxOverstrikes times.
    bool OutOfSight() const;
};

// True when c is one of the control characters that change the document state.
bool IsControl(uint8_t c);
