// Bit-image and raster graphics: ESC *, ESC K/L/Y/Z and their redirection by
// ESC ?, the 9-pin nine-dot ESC ^, and ESC . raster bands. Each becomes a
// 1-bit image on the current line.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace escp {

GraphicsMode ModeOf(int m, int pins)
{
    const bool nine = pins == kNinePins;
    const int32_t row8 = kInch / (nine ? 72 : 60);
    const auto dpi = [](int32_t perInch) { return kInch / perInch; };
    switch (m) {
    case 0:
        return {dpi(60), 8, row8};
    case 1:
    case 2:
        return {dpi(120), 8, row8};
    case 3:
        return {dpi(240), 8, row8};
    case 4:
        return {dpi(80), 8, row8};
    case 5: // 9-pin only: the plotter density
        return {nine ? dpi(72) : 0, 8, row8};
    case 6:
        return {dpi(90), 8, row8};
    case 7: // 9-pin only
        return {nine ? dpi(144) : 0, 8, row8};
    case 32:
        return {dpi(60), 24, dpi(180)};
    case 33:
        return {dpi(120), 24, dpi(180)};
    case 38:
        return {dpi(90), 24, dpi(180)};
    case 39:
        return {dpi(180), 24, dpi(180)};
    case 40:
        return {dpi(360), 24, dpi(180)};
    // 48 dots a column, 1/360 inch apart: 180 dpi, 360 dpi without adjacent
    // dots (the data simply has none), 360 dpi.
    case 71:
        return {dpi(180), 48, dpi(360)};
    case 72:
    case 73:
        return {dpi(360), 48, dpi(360)};
    default:
        return {0, m >= 64 ? 48 : m >= 32 ? 24 : 8, 0};
    }
}

int32_t From3600(int n)
{
    const int64_t units = int64_t(n) * kInch;
    return n > 0 && units % 3600 == 0 ? int32_t(units / 3600) : 0;
}

uint32_t RibbonInk(int colour)
{
    // Black, magenta, cyan, violet, yellow, red, green: the colours a colour
    // ribbon gives alone and where two of its bands overprint.
    static constexpr uint32_t kInks[8] = {0x000000, 0xE4007C, 0x009FE3, 0x4B2D8C,
                                          0xFFED00, 0xE30613, 0x009640, 0x000000};
    return kInks[colour & 7];
}

uint32_t RasterInk(int colour)
{
    switch (colour) {
    case 1:
        return RibbonInk(1);
    case 2:
        return RibbonInk(2);
    case 4:
        return RibbonInk(4);
    case 0x11: // light magenta
        return 0xF5A0C8;
    case 0x12: // light cyan
        return 0xA0D8F5;
    default:
        return 0x000000;
    }
}

int DotSpread(int32_t step, int32_t dot)
{
    return step > 0 ? std::max(int((dot + step - 1) / step) - 1, 0) : 0;
}

DotImage Spread(const DotImage &image, int spreadX, int spreadY)
{
    if (spreadX <= 0 && spreadY <= 0)
        return image;
    DotImage out;
    out.ink = image.ink;
    out.width = image.width + spreadX;
    out.height = image.height + spreadY;
    const std::size_t from = std::size_t(image.Stride());
    const std::size_t to = std::size_t(out.Stride());
    out.bits.assign(to * std::size_t(out.height), 0);
    std::vector<uint8_t> row(to);
    const unsigned lastMask = image.width % 8 ? 0xFFu << (8 - image.width % 8) : 0xFFu;
    for (int y = 0; y < image.height; ++y) {
        // The row and its copies shifted right by 1..spreadX dots.
        std::fill(row.begin(), row.end(), 0);
        const uint8_t *src = image.bits.data() + std::size_t(y) * from;
        for (int shift = 0; shift <= spreadX; ++shift) {
            const std::size_t bytes = std::size_t(shift / 8);
            const int bits = shift % 8;
            for (std::size_t i = 0; i < from; ++i) {
                // Bits past the last column are padding, whatever the file put there.
                const unsigned dots = i + 1 == from ? src[i] & lastMask : src[i];
                const unsigned v = dots << (8 - bits);
                row[i + bytes] |= uint8_t(v >> 8);
                if (bits != 0 && i + bytes + 1 < to)
                    row[i + bytes + 1] |= uint8_t(v);
            }
        }
        for (int down = 0; down <= spreadY; ++down) {
            uint8_t *dst = out.bits.data() + std::size_t(y + down) * to;
            for (std::size_t i = 0; i < to; ++i)
                dst[i] |= row[i];
        }
    }
    return out;
}

} // namespace escp

using namespace escp;

bool EscpReader::GraphicsCommand(int c)
{
    int n = 0;
    switch (c) {
    case '*':
        if (Param(&n))
            Graphics(n);
        return true;
    case 'K':
        Graphics(graphicsModes_[0]);
        return true;
    case 'L':
        Graphics(graphicsModes_[1]);
        return true;
    case 'Y':
        Graphics(graphicsModes_[2]);
        return true;
    case 'Z':
        Graphics(graphicsModes_[3]);
        return true;
    case '?': {
        int mode = 0;
        if (Param(&n) && Param(&mode)) {
            if (const char *at = std::strchr(kRedirectable, n); at && n != 0)
                graphicsModes_[at - kRedirectable] = mode;
        }
        return true;
    }
    case '^':
        if (Param(&n))
            NineDotGraphics(n);
        return true;
    case '.':
        RasterGraphics();
        return true;
    default:
        return false;
    }
}

void EscpReader::Graphics(int mode)
{
    int low = 0, high = 0;
    low = Byte();
    if (low < 0)
        return;
    high = Byte();
    if (high < 0)
        return;
    const GraphicsMode m = ModeOf(mode, pins_);
    const int columns = low + 256 * high;
    const int bytesPerColumn = m.rows / 8;
    const std::size_t length = std::size_t(columns) * std::size_t(bytesPerColumn);
    // What the file holds of the data, up to its end: a huge length from a
    // damaged file reads no further than the file goes.
    Need(length);
    const std::size_t have = std::min(length, buffer_.size() - pos_);
    const char *data = buffer_.data() + pos_;
    pos_ += have;
    if (m.step == 0 || columns == 0)
        return;
    const int whole = int(have / std::size_t(bytesPerColumn));
    if (whole == 0)
        return;

    DotImage image;
    image.width = whole;
    image.height = m.rows;
    image.bits.assign(std::size_t(image.Stride()) * std::size_t(m.rows), 0);
    const std::size_t stride = std::size_t(image.Stride());
    for (int col = 0; col < whole; ++col)
        for (int b = 0; b < bytesPerColumn; ++b) {
            const uint8_t bits = static_cast<uint8_t>(data[col * bytesPerColumn + b]);
            for (int bit = 0; bit < 8; ++bit)
                if (bits & (0x80 >> bit)) {
                    const std::size_t row = std::size_t(b) * 8 + std::size_t(bit);
                    image.bits[row * stride + std::size_t(col / 8)] |= uint8_t(0x80 >> (col % 8));
                }
        }
    const int spread = DotSpread(m.step, pins_ == kNinePins ? kNinePinDot : kTwentyFourPinDot);
    AddDots(Spread(image, spread, 0), (whole + spread) * m.step, m.rows * m.rowStep,
            whole * m.step);
}

void EscpReader::AddDots(DotImage image, int32_t width, int32_t height, int32_t advance)
{
    if (items_.size() >= kMaxLineItems) {
        x_ += advance;
        return;
    }
    Item item;
    item.dots = true;
    item.x = x_;
    item.width = width;
    item.height = height;
    item.image = std::move(image);
    if (item.image.ink == 0)
        item.image.ink = RibbonInk(colour_);
    x_ += advance;
    items_.push_back(std::move(item));
}

// Nine-dot graphics of 9-pin printers: two bytes a column, the first the top
// eight dots, the second's top bit the ninth; dots 1/72 inch apart.
void EscpReader::NineDotGraphics(int mode)
{
    const int low = Byte();
    const int high = low < 0 ? -1 : Byte();
    if (high < 0)
        return;
    const int columns = low + 256 * high;
    const std::size_t length = 2 * std::size_t(columns);
    Need(length);
    const std::size_t have = std::min(length, buffer_.size() - pos_);
    const char *data = buffer_.data() + pos_;
    pos_ += have;
    const int32_t step = mode == 0 ? kInch / 60 : mode == 1 ? kInch / 120 : 0;
    const int whole = int(have / 2);
    if (step == 0 || whole == 0)
        return;
    DotImage image;
    image.width = whole;
    image.height = 9;
    const std::size_t stride = std::size_t(image.Stride());
    image.bits.assign(stride * 9, 0);
    for (int col = 0; col < whole; ++col) {
        const unsigned bits = (unsigned(static_cast<uint8_t>(data[2 * col])) << 1)
                              | (static_cast<uint8_t>(data[2 * col + 1]) >> 7);
        for (int row = 0; row < 9; ++row)
            if (bits & (0x100u >> row))
                image.bits[std::size_t(row) * stride + std::size_t(col / 8)] |=
                    uint8_t(0x80 >> (col % 8));
    }
    AddDots(std::move(image), whole * step, 9 * (kInch / 72), whole * step);
}

// Raster graphics: ESC . c v h m nL nH, then m rows of n dots, each row in
// whole bytes, plain (c 0) or run-length coded (c 1); or TIFF mode (c 2),
// whose rows come in binary commands of their own.
void EscpReader::RasterGraphics()
{
    int p[6];
    for (int &v : p)
        if ((v = Byte()) < 0)
            return;
    const int compression = p[0];
    const int32_t rowStep = From3600(p[1]);
    const int32_t step = From3600(p[2]);
    const int rows = p[3];
    const int columns = p[4] + 256 * p[5];
    if (compression == 2) {
        TiffGraphics(rowStep, step);
        return;
    }
    if (compression > 2)
        return; // no printer defines it: the command alone is skipped
    const std::size_t stride = std::size_t(columns + 7) / 8;
    const std::size_t size = stride * std::size_t(rows);
    DotImage image;
    image.width = columns;
    image.height = rows;
    image.bits.assign(size, 0);
    const std::size_t got = UnpackRaster(
        compression, [this] { return Byte(); }, image.bits.data(), size);
    if (got < size || step == 0 || rowStep == 0 || columns == 0 || rows == 0)
        return;
    // A raster printer's dot covers 1/360 inch however fine its steps: rows
    // 1/720 inch apart, sent one pass at a time, overlap on paper and make a
    // solid area solid.
    const int spreadX = DotSpread(step);
    const int spreadY = DotSpread(rowStep);
    AddDots(Spread(image, spreadX, spreadY), (columns + spreadX) * step, (rows + spreadY) * rowStep,
            columns * step);
}
