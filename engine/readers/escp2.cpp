// ESC/P2 as inkjet drivers write it: the job headers (EJL, PJL) and remote
// mode, which say nothing about the page, are skipped by their own framing;
// ESC i raster images are drawn like ESC . ones, at the raster resolution
// ESC ( D sets.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <algorithm>
#include <string>

using namespace escp;

namespace {

// The payload of ESC ( R that enters remote mode.
constexpr std::string_view kRemote{"\0REMOTE1", 8};
// The tail of the universal exit that opens a PJL header: ESC % -12345X.
constexpr std::string_view kUniversalExit = "-12345X";
// Most bytes of one ESC i image kept to be drawn; a larger one (a damaged
// length) is read past and not drawn.
constexpr std::size_t kMaxRasterBytes = 16 * 1024 * 1024;

bool StartsHeaderLine(std::string_view rest)
{
    return rest.starts_with("@EJL") || rest.starts_with("@PJL");
}

} // namespace

bool EscpReader::Escp2Command(int c)
{
    switch (c) {
    case 1: // ESC SOH: an EJL header
        SkipHeaderLines();
        return true;
    case '%':
        if (!Need(kUniversalExit.size())
            || std::string_view(buffer_).substr(pos_, kUniversalExit.size()) != kUniversalExit)
            return false; // ESC % n: user-defined characters on or off
        pos_ += kUniversalExit.size();
        SkipHeaderLines();
        return true;
    case 'i':
        if (!rasterGraphics_)
            return false; // ESC i n: immediate print
        RasterImage();
        return true;
    default:
        return false;
    }
}

void EscpReader::SkipHeaderLines()
{
    // The rest of the line that opened the header, then every line that
    // starts as a header line does.
    for (bool first = true;; first = false) {
        if (!first) {
            Need(4);
            if (!StartsHeaderLine(std::string_view(buffer_).substr(pos_)))
                return;
        }
        int b;
        while ((b = Byte()) >= 0 && b != '\n')
            continue;
        if (b < 0)
            return;
    }
}

bool EscpReader::RemoteCommand(std::size_t length)
{
    if (length != kRemote.size() || !Need(length)
        || std::string_view(buffer_).substr(pos_, length) != kRemote)
        return false;
    pos_ += length;
    // Two letters and a 16-bit length each, up to ESC NUL NUL NUL.
    for (;;) {
        const int first = Byte();
        if (first < 0)
            return true;
        if (first == kEsc) {
            for (int i = 0; i < 3 && Byte() >= 0; ++i)
                continue;
            return true;
        }
        int p[3];
        for (int &v : p)
            if ((v = Byte()) < 0)
                return true;
        const std::size_t skip = std::size_t(p[1]) + 256 * std::size_t(p[2]);
        Need(skip);
        pos_ += std::min(skip, buffer_.size() - pos_);
    }
}

// ESC i r c b nL nH mL mH: m rows of n bytes, plain (c 0) or run-length coded
// as ESC . codes them (c 1), b bits a dot. Any ink a 2-bit dot asks for is a
// dot; r chooses the colour.
void EscpReader::RasterImage()
{
    int p[7];
    for (int &v : p)
        if ((v = Byte()) < 0)
            return;
    const int compression = p[1];
    const int bits = p[2];
    const std::size_t rowBytes = std::size_t(p[3]) + 256 * std::size_t(p[4]);
    const int rows = p[5] + 256 * p[6];
    const std::size_t size = rowBytes * std::size_t(rows);
    if (compression > 1)
        return; // its data comes in commands of its own
    const bool keep = size <= kMaxRasterBytes && (bits == 1 || bits == 2) && size > 0;
    std::vector<uint8_t> data(keep ? size : 0);
    const std::size_t got = UnpackRaster(
        compression, [this] { return Byte(); }, keep ? data.data() : nullptr, size);
    if (!keep || got < size)
        return;

    const int perByte = 8 / bits;
    DotImage image;
    image.width = int(rowBytes) * perByte;
    image.height = rows;
    const std::size_t stride = std::size_t(image.Stride());
    image.bits.assign(stride * std::size_t(rows), 0);
    if (bits == 1) {
        for (int y = 0; y < rows; ++y)
            std::copy_n(data.begin() + std::ptrdiff_t(std::size_t(y) * rowBytes), rowBytes,
                        image.bits.begin() + std::ptrdiff_t(std::size_t(y) * stride));
    } else {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t byte = data[std::size_t(y) * rowBytes + std::size_t(x / 4)];
                if ((byte >> (6 - 2 * (x % 4))) & 3)
                    image.bits[std::size_t(y) * stride + std::size_t(x / 8)] |=
                        uint8_t(0x80 >> (x % 8));
            }
    }
    const int spreadX = DotSpread(rasterStepH_);
    const int spreadY = DotSpread(rasterStepV_);
    image.ink = RasterInk(p[0]);
    const int32_t width = image.width;
    AddDots(Spread(image, spreadX, spreadY), (width + spreadX) * rasterStepH_,
            (rows + spreadY) * rasterStepV_, width * rasterStepH_);
}
