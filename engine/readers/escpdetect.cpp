// Telling an ESC/P file from one in the own control characters, and the
// bytes of an ESC/P stream that are text rather than command parameters or
// bit-image data.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <algorithm>
#include <cstring>

namespace escp {

bool KnownCommand(uint8_t c)
{
    static constexpr char kCommands[] = "@PMgWw!pEFGH45-ST0123A+JCNOlQ$\\DBtR67*KLYZ(x k U?.^";
    return c == 1 || c == 14 || c == 15
           || (c != 0 && std::memchr(kCommands, c, sizeof kCommands - 1));
}

// Parameter bytes of commands that are read but have no effect here. The
// value is the count after the command letter.
int SkippedLength(uint8_t c)
{
    switch (c) {
    case 'p': // proportional: drawn at a fixed pitch
    case 'x': // draft or letter quality
    case 'k': // typeface
    case ' ': // space between characters
    case 'U': // one-direction printing
    case 'r': // colour
    case 'a': // justification
    case 'q': // outline and shadow
    case 'I': // printable control codes
    case 'i': // immediate print
    case 's': // half speed
    case 'j': // reverse feed
    case '/': // vertical tab channel
    case '%': // user-defined characters on or off
    case 'm': // upper control codes on 9-pin printers
    case 25:  // sheet feeder
        return 1;
    case 'c': // horizontal motion index
    case 'e': // fixed tab increment
    case 'f': // horizontal or vertical skip
        return 2;
    case 'X': // scalable font pitch and size
    case ':': // copy the ROM characters
        return 3;
    case '8':
    case '9':
    case '<':
    case '#':
    case '=':
    case '>':
        return 0;
    default:
        return -1;
    }
}

} // namespace escp

using namespace escp;

bool LooksLikeEscp(std::string_view head)
{
    for (std::size_t i = 0; i + 1 < head.size(); ++i)
        if (head[i] == kEsc && KnownCommand(static_cast<uint8_t>(head[i + 1])))
            return true;
    return false;
}

namespace {

// Bytes an ESC/P command takes after ESC, its letter included, as far as head
// tells; what lies past head's end counts too. modes: what ESC K, L, Y and Z
// draw, changed by ESC ? as the reader changes them.
// What the commands so far changed that decides how long later ones are.
struct StreamState {
    int modes[4] = {0, 1, 2, 3}; // ESC K, L, Y, Z as ESC ? left them
    bool raster = false;         // ESC ( G 1: ESC i is a raster image
};

std::size_t CommandLength(std::string_view head, std::size_t at, StreamState &state)
{
    const auto byte = [head](std::size_t i) {
        return i < head.size() ? static_cast<uint8_t>(head[i]) : -1;
    };
    const auto word = [&byte](std::size_t i) {
        return std::max(byte(i), 0) + 256 * std::max(byte(i + 1), 0);
    };
    const auto untilNul = [&byte, at](std::size_t first, std::size_t most) {
        std::size_t n = first;
        while (n < first + most && byte(at + n) > 0)
            ++n;
        return n + 1;
    };
    const auto bitImage = [&word, at](int mode, std::size_t before) {
        const GraphicsMode m = ModeOf(mode, kTwentyFourPins);
        if (m.step == 0)
            return before;
        return before + 2 + std::size_t(word(at + before)) * std::size_t(m.rows / 8);
    };
    const int c = byte(at);
    switch (c) {
    case '*':
        return bitImage(byte(at + 1), 2);
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return bitImage(state.modes[std::strchr(kRedirectable, c) - kRedirectable], 1);
    case '?': {
        const char *letter = byte(at + 1) > 0 ? std::strchr(kRedirectable, byte(at + 1)) : nullptr;
        if (letter && byte(at + 2) >= 0)
            state.modes[letter - kRedirectable] = byte(at + 2);
        return 3;
    }
    case '^':
        return byte(at + 1) == 0 || byte(at + 1) == 1 ? 4 + 2 * std::size_t(word(at + 2)) : 2;
    case '.': {
        const int compression = byte(at + 1);
        const std::size_t size =
            std::size_t(std::max(byte(at + 4), 0)) * std::size_t((word(at + 5) + 7) / 8);
        std::size_t i = at + 7;
        if (compression == 1) {
            UnpackRaster(
                1, [&] { return byte(i++); }, nullptr, size);
            return i - at;
        }
        if (compression == 2) {
            // TIFF mode: its commands up to EXIT, each XFER with its data.
            TiffCommand command;
            while (ReadTiffCommand([&] { return byte(i++); }, &command)
                   && command.op != TiffOp::Exit)
                if (command.op == TiffOp::Transfer)
                    i += std::size_t(command.value);
            return i - at;
        }
        return compression == 0 ? 7 + size : 7;
    }
    case '(': {
        const std::size_t length = std::size_t(word(at + 2));
        if (byte(at + 1) == 'G')
            state.raster = length == 1 && byte(at + 4) == 1;
        if (byte(at + 1) != 'R' || length != 8 || at + 12 > head.size()
            || head.substr(at + 4, 8) != std::string_view("\0REMOTE1", 8))
            return 4 + length;
        // Remote mode: two letters and a length each, up to ESC NUL NUL NUL.
        std::size_t i = at + 12;
        while (byte(i) >= 0 && byte(i) != kEsc)
            i += 4 + std::size_t(word(i + 2));
        return i + 4 - at;
    }
    case 'i': {
        if (!state.raster)
            return 2;
        const int compression = byte(at + 2);
        const std::size_t size = std::size_t(word(at + 4)) * std::size_t(word(at + 6));
        std::size_t i = at + 8;
        if (compression == 1) {
            UnpackRaster(
                1, [&] { return byte(i++); }, nullptr, size);
            return i - at;
        }
        return compression == 0 ? 8 + size : 8;
    }
    case 'D':
        return untilNul(1, kMaxTabs);
    case 'B':
        return untilNul(1, kMaxVerticalTabs);
    case 'b':
        return untilNul(2, kMaxVerticalTabs);
    case 'C':
        return byte(at + 1) == 0 ? 3 : 2;
    case 'W':
    case 'w':
    case '!':
    case '-':
    case 'S':
    case '3':
    case 'A':
    case '+':
    case 'J':
    case 'N':
    case 'l':
    case 'Q':
    case 't':
    case 'R':
        return 2;
    case '$':
    case '\\':
        return 3;
    default:
        return 1 + std::size_t(std::max(SkippedLength(uint8_t(std::max(c, 0))), 0));
    }
}

} // namespace

void EscpForEachTextByte(std::string_view head, const std::function<void(uint8_t)> &each)
{
    StreamState state;
    for (std::size_t i = 0; i < head.size();) {
        const char c = head[i++];
        if (c == kEsc && i < head.size())
            i += CommandLength(head, i, state);
        else if (c == kFs && i < head.size() && head[i] == '3')
            i += 2;
        else if (c != kEsc)
            each(static_cast<uint8_t>(c));
    }
}

std::size_t EscpTextNuls(std::string_view head)
{
    std::size_t nuls = 0;
    EscpForEachTextByte(head, [&nuls](uint8_t c) { nuls += c == 0; });
    return nuls;
}

bool ReadsAsEscp(TxtDoc &doc)
{
    if (doc.escp == kEscpNever)
        return false;
    if (doc.escp == kEscpAlways)
        return true;
    return LooksLikeEscp(EscpFileHead(doc, kEscpDetectBytes));
}

std::string escp::EscpFileHead(TxtDoc &doc, std::size_t size)
{
    std::string head(size, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        int error = 0;
        const long n =
            PeekFileBytes(doc.fileHandle, off_t(got), head.data() + got, head.size() - got, &error);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    head.resize(got);
    return head;
}

int EscpPinsOf(std::string_view head)
{
    // ESC 3 values that are a round line spacing in one unit and an odd one in
    // the other: 1/12, 1/8, 1/6, 1/3 inch in 1/216; 1/9, 1/6, 1/4, 1/3 in 1/180.
    static constexpr uint8_t kNineSpacings[] = {18, 27, 36, 72};
    static constexpr uint8_t kTwentyFourSpacings[] = {20, 30, 45, 60};
    const auto among = [](uint8_t n, const auto &set) {
        return std::find(std::begin(set), std::end(set), n) != std::end(set);
    };
    StreamState state;
    bool nine = false;
    for (std::size_t i = 0; i < head.size();) {
        if (head[i++] != kEsc || i >= head.size())
            continue;
        const auto c = static_cast<uint8_t>(head[i]);
        const int next = i + 1 < head.size() ? static_cast<uint8_t>(head[i + 1]) : -1;
        int imageRows = 0;
        switch (c) {
        case '+':
        case '(':
        case '.':
            return kTwentyFourPins;
        case 'A':
        case '^':
            nine = true;
            break;
        case '3':
            if (next >= 0 && among(uint8_t(next), kTwentyFourSpacings))
                return kTwentyFourPins;
            nine = nine || (next >= 0 && among(uint8_t(next), kNineSpacings));
            break;
        case '*':
            imageRows = next >= 0 ? ModeOf(next, kTwentyFourPins).rows : 0;
            break;
        case 'K':
        case 'L':
        case 'Y':
        case 'Z':
            imageRows =
                ModeOf(state.modes[std::strchr(kRedirectable, c) - kRedirectable], kTwentyFourPins)
                    .rows;
            break;
        default:
            break;
        }
        if (imageRows > 8)
            return kTwentyFourPins;
        nine = nine || imageRows == 8;
        i += CommandLength(head, i, state);
    }
    return nine ? kNinePins : kTwentyFourPins;
}
