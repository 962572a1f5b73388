#include "engine/readers/pclparse.h"

#include <cmath>

namespace {

// Values beyond this are no position, count or size a page could use; they
// are held here so arithmetic on them stays far from overflow.
constexpr double kLargestValue = 1e7;

bool IsParameterized(int c) { return c >= '!' && c <= '/'; }
bool IsGroup(int c) { return c >= '`' && c <= '~'; }
bool IsFinal(int c) { return c >= '@' && c <= '^'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

} // namespace

int PclCommand::Int() const { return int(std::lround(value)); }

void ReadPclEscape(PclInput &in, const std::function<void(const PclCommand &)> &each)
{
    const int first = in.Peek();
    if (first < 0)
        return;
    if (!IsParameterized(first)) {
        // Two-character escapes are 0x30 to 0x7E; anything else is no
        // escape and is read again as it is.
        if (first >= '0' && first <= '~') {
            in.Byte();
            PclCommand command;
            command.letter = char(first);
            each(command);
        }
        return;
    }
    in.Byte();
    PclCommand command;
    command.parameterized = char(first);
    if (IsGroup(in.Peek()))
        command.group = char(in.Byte());
    for (;;) {
        command.value = 0;
        command.relative = false;
        command.hasValue = false;
        int c = in.Peek();
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            command.relative = true;
            in.Byte();
            c = in.Peek();
        }
        double value = 0;
        for (; IsDigit(c); c = in.Peek()) {
            in.Byte();
            value = std::min(value * 10 + (c - '0'), kLargestValue);
            command.hasValue = true;
        }
        if (c == '.') {
            in.Byte();
            double scale = 0.1;
            for (c = in.Peek(); IsDigit(c); c = in.Peek()) {
                in.Byte();
                value += (c - '0') * scale;
                scale /= 10;
                command.hasValue = true;
            }
        }
        command.value = negative ? -value : value;
        if (IsGroup(c)) {
            in.Byte();
            command.letter = char(c - ('a' - 'A'));
            each(command);
            continue;
        }
        if (IsFinal(c)) {
            in.Byte();
            command.letter = char(c);
            each(command);
        }
        return;
    }
}
