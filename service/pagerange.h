#pragma once

// A choice of pages such as "1-3,7": numbers from 1, ranges inclusive, an
// open end ("5-") running to the last page.

#include <QString>

#include <utility>
#include <vector>

class PageRange {
public:
    // Every page.
    PageRange() = default;
    // False, with a Slovak reason in error, for text that is no page range.
    bool Parse(const QString &text, QString *error);

    bool Contains(unsigned page) const;
    // The last page chosen; 0 when the choice runs to the end.
    unsigned Last() const;

private:
    std::vector<std::pair<unsigned, unsigned>> spans_; // [first, last]; empty: all pages
};
