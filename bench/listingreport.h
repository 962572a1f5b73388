#pragma once

// The report the printer-language benchmarks print: three sheets of 66 lines,
// each line a run of Kamenicky words in four styles, and the same report in
// the own codes, against which each language's throughput is measured.

#include "listingwords.h"

#include <string>
#include <vector>

inline constexpr int kLinesPerSheet = 66;
inline constexpr int kLines = 3 * kLinesPerSheet;

struct Piece {
    int style; // 0 PICA, 1 condensed, 2 ELITE, 3 ELITE bold
    std::string text;
};

// Kamenicky words, as in a listing.
inline std::vector<std::vector<Piece>> MakeReport()
{
    ListingWords text(17);
    std::vector<std::vector<Piece>> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(
            {{0, text(40)}, {1, text(20)}, {2, text(4)}, {3, text(4)}, {2, text(4)}, {0, text(8)}});
    return lines;
}

// The own codes: ETX toggles CONDENS, SOH ELITE, STX bold.
inline std::vector<std::string> OwnLines(const std::vector<std::vector<Piece>> &report)
{
    static const char *const kSwitch[4][4] = {
        {"", "\x03", "\x01", "\x01\x02"},
        {"\x03", "", "\x03\x01", "\x03\x01\x02"},
        {"\x01", "\x01\x03", "", "\x02"},
        {"\x02\x01", "\x02\x01\x03", "\x02", ""},
    };
    std::vector<std::string> lines;
    for (const auto &pieces : report) {
        std::string line;
        int style = 0;
        for (const Piece &p : pieces) {
            line += kSwitch[style][p.style] + p.text;
            style = p.style;
        }
        line += kSwitch[style][0];
        lines.push_back(line + "\r");
    }
    return lines;
}
