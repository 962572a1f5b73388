#pragma once

// Kamenicky words of a listing, for the benchmarks' print files: words of 2 to
// 9 letters, Slovak and Czech ones among them, so that runs repeat only as in
// a real file. The same seed gives the same text.

#include <random>
#include <string>

class ListingWords {
public:
    explicit ListingWords(unsigned seed) : random_(seed) {}

    // Words separated by spaces, exactly columns long.
    std::string operator()(int columns)
    {
        std::string s;
        while (int(s.size()) < columns) {
            for (int n = word_(random_); n > 0 && int(s.size()) < columns; --n)
                s += kLetters[pick_(random_)];
            if (int(s.size()) < columns)
                s += ' ';
        }
        return s;
    }

private:
    static constexpr char kLetters[] =
        "abcdeilmnoprstuvyz0123456789\xA0\x87\xA8\x9F\x98\xA1\x82\x91";
    std::mt19937 random_;
    std::uniform_int_distribution<int> pick_{0, int(sizeof kLetters) - 2};
    std::uniform_int_distribution<int> word_{2, 9};
};
