#pragma once

// What the files of the ESC/P reader share: the position unit, the limits
// that keep a damaged file from running away, the bit-image modes and the
// raster unpacking that both the reader and the detection need.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class TxtDoc;
struct DotImage;

namespace escp {

constexpr int kEsc = 27;
// FS: on 24-pin printers that also take NEC's codes, FS 3 n sets the line
// spacing to n/360 inch, as ESC + n does.
constexpr int kFs = 28;
// Position units per inch: every pitch, line spacing and graphics density of
// 9-pin (1/216, 1/72 inch) and 24-pin printers (1/180, 1/360, 1/720 inch) is
// a whole number of them, so no move rounds and none adds up an error.
constexpr int32_t kInch = 2160;
constexpr int32_t kDefaultSpacing = kInch / 6;
constexpr int32_t kDefaultFormLines = 66;
constexpr int32_t kDefaultColumns = 80; // a narrow carriage at 10 cpi
// Commands with parameters take at most this many of them (ESC & aside).
constexpr std::size_t kMaxTabs = 32;
constexpr std::size_t kMaxVerticalTabs = 16;
// Blank sheets in a row, at most: a damaged file that feeds over thousands of
// tiny forms must not empty the paper tray.
constexpr int kMaxBlankSheets = 100;
// Pieces one line may hold. A line of 136 columns changing style at every
// letter and overprinted a few times stays far below; a file that returns to
// the left margin without end would otherwise keep the line growing in memory.
constexpr std::size_t kMaxLineItems = 4096;
// The longest form ESC C 0 allows: 22 inches.
constexpr int32_t kMaxFormLength = 22 * kInch;
// The commands ESC ? can redirect, in the order of graphicsModes_.
constexpr char kRedirectable[] = "KLYZ";

// Up to size bytes from the start of doc's open file, without moving the
// file position.
std::string EscpFileHead(TxtDoc &doc, std::size_t size);

// The commands the reader knows after ESC; detection looks for these.
bool KnownCommand(uint8_t c);
// Parameter bytes of commands that are read but have no effect here: the
// count after the command letter, or -1 for a command not among them.
int SkippedLength(uint8_t c);

// Pin counts of [System] EscpPins: 0 decides per file.
constexpr int kPinsAutomatic = 0;
constexpr int kNinePins = 9;
constexpr int kTwentyFourPins = 24;

// Horizontal step of one column and dot rows of a bit-image mode; step 0 for
// a mode the printer does not have (its data is skipped). Eight-dot rows lie
// 1/72 inch apart on a 9-pin printer and 1/60 inch on a 24-pin one.
struct GraphicsMode {
    int32_t step;    // position units per column
    int rows;        // dots per column
    int32_t rowStep; // position units per dot down
};
GraphicsMode ModeOf(int m, int pins);

// The ink of ESC r's colours (0..7) and of ESC i's colour planes.
uint32_t RibbonInk(int colour);
uint32_t RasterInk(int colour);

// The least a raster printer's dot covers, across and down: 1/360 inch.
constexpr int32_t kRasterDot = kInch / 360;
// The least a pin's dot covers across: 1/120 inch on 9 pins, 1/180 on 24. In
// the densest bit-image modes a printer cannot fire a pin in two columns
// running, so drivers leave every other column of a solid area to a second
// pass or to the width of the dot.
constexpr int32_t kNinePinDot = kInch / 120;
constexpr int32_t kTwentyFourPinDot = kInch / 180;
// How many further steps of step a dot covering dot covers.
int DotSpread(int32_t step, int32_t dot = kRasterDot);
// image with each dot also set in the spreadX columns right of it and the
// spreadY rows below it; the image grows by as much.
DotImage Spread(const DotImage &image, int spreadX, int spreadY);

// A density in 1/3600 inch as ESC . and ESC ( U give it, in position units;
// 0 for one the position units cannot hold exactly.
int32_t From3600(int n);

// Raster graphics (ESC .) as the file may send them: plain, or run-length
// coded with a count byte before each run (0..127: that many plus one bytes
// follow as they are; 128..255: the next byte repeats 257 minus the count
// times). next() gives the next byte or -1 at the end. Unpacks up to size
// bytes into out (only counts them without out) and returns how many.
template <class NextByte>
std::size_t UnpackRaster(int compression, NextByte next, uint8_t *out, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const int count = next();
        if (count < 0)
            break;
        const auto put = [out, &got](int b) {
            if (out)
                out[got] = uint8_t(b);
            ++got;
        };
        if (compression == 0) {
            put(count);
            continue;
        }
        if (count < 128) {
            for (int i = 0; i <= count; ++i) {
                const int b = next();
                if (b < 0)
                    return got;
                // A run that would overfill the band is read to its end, so
                // the next command starts where the file has it.
                if (got < size)
                    put(b);
            }
        } else {
            const int b = next();
            if (b < 0)
                break;
            for (int i = 0; i < 257 - count && got < size; ++i)
                put(b);
        }
    }
    return got;
}

// ESC . 2 (TIFF mode): binary commands up to <EXIT>. The top three bits of a
// command byte name it; for XFER, MOVX, MOVY and COLR the next bit says
// whether the low four bits are the parameter itself or the count (1 or 2)
// of parameter bytes that follow, low byte first.
enum class TiffOp {
    Transfer,  // XFER: value bytes of run-length coded dots follow
    MoveX,     // MOVX: value (signed) steps of the MOVX unit
    MoveY,     // MOVY: value units down, and back to the left
    Colour,    // COLR
    Clear,     // CLR: the rows kept so far dropped
    Return,    // CR: back to the left
    Exit,      // EXIT: back to ESC/P
    ByteUnits, // MOVXBYTE: MOVX counts 8 dots a step
    DotUnits,  // MOVXDOT: MOVX counts single dots
    Unknown,   // ignored
};
struct TiffCommand {
    TiffOp op = TiffOp::Unknown;
    int32_t value = 0;
};
constexpr int kTiffClear = 0xE1;
constexpr int kTiffReturn = 0xE2;
constexpr int kTiffExit = 0xE3;
constexpr int kTiffByteUnits = 0xE4;
constexpr int kTiffDotUnits = 0xE5;

// Reads one TIFF-mode command with its parameter bytes (not XFER's data);
// false at the end of the input.
template <class NextByte>
bool ReadTiffCommand(NextByte next, TiffCommand *command)
{
    const int c = next();
    if (c < 0)
        return false;
    command->value = 0;
    switch (c) {
    case kTiffClear:
        command->op = TiffOp::Clear;
        return true;
    case kTiffReturn:
        command->op = TiffOp::Return;
        return true;
    case kTiffExit:
        command->op = TiffOp::Exit;
        return true;
    case kTiffByteUnits:
        command->op = TiffOp::ByteUnits;
        return true;
    case kTiffDotUnits:
        command->op = TiffOp::DotUnits;
        return true;
    default:
        break;
    }
    static constexpr TiffOp kByTopBits[8] = {TiffOp::Unknown, TiffOp::Transfer, TiffOp::MoveX,
                                             TiffOp::MoveY,   TiffOp::Colour,   TiffOp::Unknown,
                                             TiffOp::Unknown, TiffOp::Unknown};
    command->op = kByTopBits[c >> 5];
    if (command->op == TiffOp::Unknown)
        return true;
    const bool signedValue = command->op == TiffOp::MoveX;
    if ((c & 0x10) == 0) {
        const int v = c & 0x0F;
        command->value = signedValue && v >= 8 ? v - 16 : v;
        return true;
    }
    const int count = c & 0x0F;
    if (count != 1 && count != 2) {
        // No parameter form the printer knows: the byte alone is dropped.
        command->op = TiffOp::Unknown;
        return true;
    }
    const int low = next();
    const int high = count == 2 ? next() : 0;
    if (low < 0 || high < 0)
        return false;
    int32_t v = low + 256 * high;
    if (signedValue && v >= (count == 2 ? 0x8000 : 0x80))
        v -= count == 2 ? 0x10000 : 0x100;
    command->value = v;
    return true;
}

} // namespace escp
