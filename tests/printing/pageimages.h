#pragma once

// What the tests that look at printed pages share: grey images as pdftoppm
// and Ghostscript write them, dark runs and boxes in them, and an EAN-13 bar
// code to print and scan.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// A grey page (binary PGM).
struct Gray {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    bool Dark(int x, int y) const
    {
        return static_cast<unsigned char>(pixels[qsizetype(y) * width + x]) < 128;
    }
};

std::optional<Gray> ReadPgm(const QString &path);

// Dark runs along row `at` (or column, alongRow false) from `from` to before
// `to`, as [first, last] pixel pairs.
std::vector<std::pair<int, int>> DarkRuns(const Gray &g, bool alongRow, int at, int from, int to);

// The smallest box holding every dark pixel inside area; empty when none.
QRect DarkBox(const Gray &g, const QRect &area);
// The share of dark pixels in area (0 for an empty one).
double DarkShare(const Gray &g, const QRect &area);

// The twelve digits and check digit of an EAN-13 code as its 95 modules
// (1 black, 0 white).
QByteArray Ean13Modules(const char *digits12, char *check);
