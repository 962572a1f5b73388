// Raster graphics of the PCL reader: rows sent plain, run-length coded, as
// PackBits, as changes to the row before (delta row) or as both at once
// (replacement delta), gathered into bands and drawn as 1-bit images.

#include "engine/readers/pcl.h"

#include <algorithm>
#include <cstring>

namespace {

// Raster rows drawn as one image, and the widest row kept, in bytes.
constexpr std::size_t kBandRows = 256;
constexpr std::size_t kMostRowBytes = 8192;

enum Compression { kPlain = 0, kRuns = 1, kPackBits = 2, kDeltaRow = 3, kReplacementDelta = 9 };

struct RowWriter {
    std::vector<uint8_t> &row;
    std::size_t at = 0;
    void Put(uint8_t b)
    {
        if (at < kMostRowBytes) {
            if (row.size() <= at)
                row.resize(at + 1, 0);
            row[at] = b;
        }
        ++at;
    }
};

// Mode 1: pairs of a repeat count (one less than the bytes) and a byte.
void UnpackRuns(std::string_view data, std::vector<uint8_t> &row)
{
    RowWriter out{row};
    for (std::size_t i = 0; i + 1 < data.size() && out.at < kMostRowBytes; i += 2)
        for (int n = 0; n <= static_cast<uint8_t>(data[i]); ++n)
            out.Put(static_cast<uint8_t>(data[i + 1]));
}

// Mode 2: a count 0..127 before that many plus one plain bytes, -1..-127
// before one byte repeated one minus the count times; -128 does nothing.
void UnpackBits(std::string_view data, std::vector<uint8_t> &row)
{
    RowWriter out{row};
    for (std::size_t i = 0; i < data.size() && out.at < kMostRowBytes;) {
        // The count is a signed byte.
        const int b = static_cast<unsigned char>(data[i++]);
        const int n = b < 128 ? b : b - 256;
        if (n >= 0) {
            for (int k = 0; k <= n && i < data.size(); ++k)
                out.Put(static_cast<uint8_t>(data[i++]));
        } else if (n != -128 && i < data.size()) {
            const uint8_t b = static_cast<uint8_t>(data[i++]);
            for (int k = 0; k < 1 - n; ++k)
                out.Put(b);
        }
    }
}

// An offset or count continued in further bytes while they are 255.
std::size_t Continued(std::string_view data, std::size_t &i, std::size_t value)
{
    for (;;) {
        if (i >= data.size())
            return value;
        const uint8_t b = static_cast<uint8_t>(data[i++]);
        value += b;
        if (b != 255)
            return value;
    }
}

// Mode 3: the row before, changed. A command byte holds the count of new
// bytes less one (top three bits) and their offset from where the last
// change ended (five bits, 31 continued in further bytes).
void ApplyDeltaRow(std::string_view data, std::vector<uint8_t> &row)
{
    RowWriter out{row};
    for (std::size_t i = 0; i < data.size() && out.at < kMostRowBytes;) {
        const uint8_t command = static_cast<uint8_t>(data[i++]);
        const int count = (command >> 5) + 1;
        std::size_t offset = command & 31;
        if (offset == 31)
            offset = Continued(data, i, offset);
        out.at += offset;
        for (int k = 0; k < count && i < data.size(); ++k)
            out.Put(static_cast<uint8_t>(data[i++]));
    }
}

// Mode 9: changes to the row before, each either plain bytes (top bit 0:
// four bits of offset, three of count less one) or one byte repeated (top
// bit 1: two bits of offset, five of count less two); the largest offset
// and count go on in further bytes.
void ApplyReplacementDelta(std::string_view data, std::vector<uint8_t> &row)
{
    RowWriter out{row};
    for (std::size_t i = 0; i < data.size() && out.at < kMostRowBytes;) {
        const uint8_t command = static_cast<uint8_t>(data[i++]);
        const bool repeated = command & 0x80;
        std::size_t offset = repeated ? (command >> 5) & 3 : (command >> 3) & 15;
        std::size_t count = repeated ? command & 31 : command & 7;
        if (offset == (repeated ? 3u : 15u))
            offset = Continued(data, i, offset);
        if (count == (repeated ? 31u : 7u))
            count = Continued(data, i, count);
        count += repeated ? 2 : 1;
        out.at += offset;
        if (repeated) {
            if (i >= data.size())
                return;
            const uint8_t b = static_cast<uint8_t>(data[i++]);
            for (std::size_t k = 0; k < count && out.at < kMostRowBytes; ++k)
                out.Put(b);
        } else {
            for (std::size_t k = 0; k < count && i < data.size(); ++k)
                out.Put(static_cast<uint8_t>(data[i++]));
        }
    }
}

} // namespace

void PclReader::RasterCommand(const PclCommand &c)
{
    if (c.group == 't') {
        // 75 to 600 dots per inch; any other the position units hold exactly
        // is taken as well.
        if (c.letter == 'R' && !raster_.active && c.Int() > 0 && kPclInch % c.Int() == 0) {
            raster_.resolution = c.Int();
            raster_.dot = kPclInch / c.Int();
        }
        return;
    }
    if (c.group == 'r') {
        switch (c.letter) {
        case 'A':
            StartRaster(c.Int());
            break;
        case 'B':
            EndRaster();
            break;
        case 'C':
            EndRaster();
            raster_.compression = 0;
            break;
        case 'S':
            raster_.sourceWidth = std::max(0, c.Int());
            break;
        default: // height, presentation: rows are drawn as they come
            break;
        }
        return;
    }
    switch (c.letter) {
    case 'M':
        raster_.compression = c.Int();
        break;
    case 'W':
        RasterRow(std::size_t(std::max(0.0, c.value)));
        break;
    case 'Y': // rows moved down over, the seed row cleared
        if (c.value > 0 && raster_.active) {
            FlushBand();
            y_ = std::min<int64_t>(pageLength_, y_ + int64_t(c.Int()) * raster_.dot);
            raster_.bandTop = y_;
            std::fill(raster_.seed.begin(), raster_.seed.end(), 0);
        }
        break;
    default:
        break;
    }
}

void PclReader::StartRaster(int mode)
{
    if (raster_.active)
        return;
    Flush();
    raster_.active = true;
    // Mode 0 starts at the page's left edge, mode 1 at the cursor.
    raster_.left = mode == 1 ? x_ : 0;
    raster_.seed.clear();
    raster_.rows.clear();
    raster_.bandTop = y_;
}

void PclReader::EndRaster()
{
    if (!raster_.active)
        return;
    FlushBand();
    raster_.active = false;
}

void PclReader::RasterRow(std::size_t length)
{
    const std::string_view data = in_.Take(length);
    in_.Skip(length - data.size());
    if (!raster_.active)
        StartRaster(1);
    std::vector<uint8_t> row;
    switch (raster_.compression) {
    case kPlain:
        row.assign(data.begin(),
                   data.begin() + std::ptrdiff_t(std::min(data.size(), kMostRowBytes)));
        break;
    case kRuns:
        UnpackRuns(data, row);
        break;
    case kPackBits:
        UnpackBits(data, row);
        break;
    case kDeltaRow:
        row = raster_.seed;
        ApplyDeltaRow(data, row);
        break;
    case kReplacementDelta:
        row = raster_.seed;
        ApplyReplacementDelta(data, row);
        break;
    default: // a coding not read here: its row is left out
        return;
    }
    raster_.seed = row;
    raster_.rows.push_back(std::move(row));
    y_ = std::min<int64_t>(pageLength_, int64_t(y_) + raster_.dot);
    if (raster_.rows.size() >= kBandRows)
        FlushBand();
}

void PclReader::FlushBand()
{
    std::vector<std::vector<uint8_t>> rows;
    rows.swap(raster_.rows);
    const int32_t top = raster_.bandTop;
    raster_.bandTop = top + int32_t(rows.size()) * raster_.dot;
    std::size_t bytes = 0;
    for (const std::vector<uint8_t> &row : rows)
        bytes = std::max(bytes, row.size());
    int width = int(bytes * 8);
    if (raster_.sourceWidth > 0)
        width = std::min(width, raster_.sourceWidth);
    if (width <= 0 || rows.empty())
        return;
    DotImage image;
    image.width = width;
    image.height = int(rows.size());
    const std::size_t stride = std::size_t(image.Stride());
    image.bits.assign(stride * rows.size(), 0);
    bool ink = false;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::size_t n = std::min(stride, rows[j].size());
        if (n == 0)
            continue; // an empty row (a zero-length transfer) is white
        std::memcpy(image.bits.data() + j * stride, rows[j].data(), n);
        if (width % 8 != 0 && n == stride)
            image.bits[j * stride + stride - 1] &= uint8_t(0xFF00 >> (width % 8));
        ink = ink
              || std::any_of(rows[j].begin(), rows[j].begin() + std::ptrdiff_t(n),
                             [](uint8_t b) { return b != 0; });
    }
    if (ink)
        DrawImage(raster_.left, top, width * raster_.dot, int32_t(rows.size()) * raster_.dot,
                  image);
}
