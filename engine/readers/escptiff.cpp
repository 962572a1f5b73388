// ESC . 2, TIFF mode: raster rows sent one at a time as binary commands. XFER
// puts run-length coded dots into the row of the chosen colour at the current
// column, MOVY prints the rows sent and moves down, EXIT goes back to ESC/P.
// The rows are gathered into bands, so that a page sent row by row becomes a
// few images per colour rather than thousands.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <algorithm>
#include <vector>

using namespace escp;

namespace {

// Rows gathered into one image per colour before they are drawn.
constexpr int32_t kBandRows = 128;
// The widest row kept, in dots (more than 22 inches at 1440 dpi); dots past
// it are dropped.
constexpr int32_t kMostDots = 32768;
// MOVX steps of MOVXBYTE, the unit until MOVXDOT.
constexpr int32_t kByteDots = 8;

// One colour's dots: the row being sent, and the band's rows sent before.
struct Plane {
    int colour = 0;
    std::vector<uint8_t> row;
    std::vector<std::vector<uint8_t>> band; // by row from the band's top; empty: blank
};

// Ors the first dots of bits into row from dot x on.
void PutDots(std::vector<uint8_t> &row, int32_t x, const uint8_t *bits, std::size_t dots)
{
    if (x < 0 || x >= kMostDots || dots == 0)
        return;
    dots = std::min(dots, std::size_t(kMostDots - x));
    const std::size_t need = (std::size_t(x) + dots + 7) / 8;
    if (row.size() < need)
        row.resize(need, 0);
    const std::size_t at = std::size_t(x) / 8;
    const int shift = x % 8;
    const std::size_t bytes = (dots + 7) / 8;
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned b = bits[i];
        // Bits past the last dot are not the file's to set.
        if (i + 1 == bytes && dots % 8 != 0)
            b &= 0xFFu << (8 - dots % 8);
        row[at + i] |= uint8_t(b >> shift);
        if (shift != 0 && at + i + 1 < row.size())
            row[at + i + 1] |= uint8_t(b << (8 - shift));
    }
}

uint32_t InkOf(int colour)
{
    // COLR numbers the inks as ESC r does; the light inks as ESC i does.
    return colour < 8 ? RibbonInk(colour) : RasterInk(colour);
}

} // namespace

void EscpReader::TiffGraphics(int32_t rowStep, int32_t step)
{
    const bool draw = rowStep > 0 && step > 0;
    std::vector<Plane> planes;
    Plane *plane = nullptr;
    int colour = colour_;
    int32_t column = 0; // dots from the left
    int32_t moveUnit = kByteDots;
    int32_t down = 0; // position units from the band's top
    std::vector<uint8_t> packed;
    std::vector<uint8_t> dots(kMostDots / 8);

    const auto choose = [&] {
        const auto found = std::find_if(planes.begin(), planes.end(),
                                        [colour](const Plane &p) { return p.colour == colour; });
        if (found != planes.end())
            return &*found;
        planes.push_back(Plane{colour, {}, {}});
        return &planes.back();
    };
    // The rows sent go into the band at the current row.
    const auto keep = [&] {
        const std::size_t at = draw ? std::size_t(down / rowStep) : 0;
        for (Plane &p : planes) {
            if (p.row.empty())
                continue;
            if (p.band.size() <= at)
                p.band.resize(at + 1);
            // Rows sent twice at one spot overprint.
            std::vector<uint8_t> &into = p.band[at];
            if (into.size() < p.row.size())
                into.resize(p.row.size(), 0);
            for (std::size_t i = 0; i < p.row.size(); ++i)
                into[i] |= p.row[i];
            p.row.clear();
        }
    };
    // The band's images at the top of the band, then the paper moved down
    // to where MOVY left the position.
    const auto flush = [&] {
        keep();
        const int spreadX = DotSpread(step);
        // Dots spread no further than the form: the last rows of a page must
        // not carry the band over onto another sheet.
        const int32_t room = draw ? (formLength_ - y_) / rowStep : 0;
        for (Plane &p : planes) {
            std::size_t widest = 0;
            for (const std::vector<uint8_t> &r : p.band)
                widest = std::max(widest, r.size());
            if (!draw || widest == 0) {
                p.band.clear();
                continue;
            }
            DotImage image;
            image.width = int(widest * 8);
            image.height = int(p.band.size());
            image.bits.assign(widest * p.band.size(), 0);
            for (std::size_t y = 0; y < p.band.size(); ++y)
                std::copy(p.band[y].begin(), p.band[y].end(),
                          image.bits.begin() + std::ptrdiff_t(y * widest));
            image.ink = InkOf(p.colour);
            p.band.clear();
            const int spreadY = std::clamp(int(room) - image.height, 0, DotSpread(rowStep));
            const int32_t left = x_;
            x_ = 0;
            AddDots(Spread(image, spreadX, spreadY), (image.width + spreadX) * step,
                    (image.height + spreadY) * rowStep, 0);
            x_ = left;
        }
        Feed(down, false);
        down = 0;
    };

    TiffCommand command;
    const auto next = [this] { return Byte(); };
    while (ReadTiffCommand(next, &command)) {
        switch (command.op) {
        case TiffOp::Transfer: {
            packed.resize(std::size_t(command.value));
            std::size_t got = 0;
            for (int b; got < packed.size() && (b = Byte()) >= 0; ++got)
                packed[got] = uint8_t(b);
            std::size_t i = 0;
            const std::size_t n = UnpackRaster(
                1, [&] { return i < got ? int(packed[i++]) : -1; }, dots.data(), dots.size());
            if (!plane)
                plane = choose();
            PutDots(plane->row, column, dots.data(), n * 8);
            column = int32_t(std::min<int64_t>(int64_t(column) + int64_t(n) * 8, kMostDots));
            if (got < packed.size()) {
                flush();
                return;
            }
            break;
        }
        case TiffOp::MoveX:
            column = int32_t(std::clamp<int64_t>(
                int64_t(column) + int64_t(command.value) * moveUnit, 0, kMostDots));
            break;
        case TiffOp::MoveY: {
            keep();
            column = 0;
            const int32_t by = draw ? Vertical(command.value, rowStep) : 0;
            down += std::max<int32_t>(by, 0);
            // A band ends after its rows, and at the end of the form, where
            // the paper goes on to the next sheet.
            if (draw && (down / rowStep >= kBandRows || y_ + down >= formLength_))
                flush();
            break;
        }
        case TiffOp::Colour:
            // Inks are numbered in one byte; a wider number must not make a
            // plane for every value a damaged file names.
            colour = command.value & 0xFF;
            plane = nullptr;
            break;
        case TiffOp::Clear:
            for (Plane &p : planes)
                p.row.clear();
            break;
        case TiffOp::Return:
            column = 0;
            break;
        case TiffOp::ByteUnits:
            moveUnit = kByteDots;
            break;
        case TiffOp::DotUnits:
            moveUnit = 1;
            break;
        case TiffOp::Exit:
            flush();
            return;
        case TiffOp::Unknown:
            break;
        }
    }
    flush();
}
