/*
 * Reads binary PGM grey images into Gray and measures them: runs of dark pixels along one row or
 * column, and the bounding box and share of dark pixels in an area clipped to the image. It also
 * builds the 95-module pattern of an EAN-13 code and computes its check digit, so tests can print
 * a bar code and compare what they scan. All measurements go through Gray::Dark, which counts a
 * byte below 128 as dark.
 */
#include "pageimages.h"

#include <QFile>
#include <QList>

#include <algorithm>

std::optional<Gray> ReadPgm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // "P5", width, height, maximum, each after white space (and comments from
    // "#" to the end of the line, as Ghostscript writes one), then the pixels.
    QList<QByteArray> fields;
    qsizetype at = 0;
    // Collects the four header tokens: magic, width, height and maximum. It skips white space, and
    // any "#" comment up to its newline, before each token.
    while (fields.size() < 4 && at < bytes.size()) {
        while (at < bytes.size() && (QChar::isSpace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        const qsizetype start = at;
        while (at < bytes.size() && !QChar::isSpace(bytes[at]))
            ++at;
        // At the end of the data this can append an empty token, so a short file fails the
        // fields[0] check below rather than reading past the end.
        fields.append(bytes.mid(start, at - start));
    }
    if (fields.size() < 4 || fields[0] != "P5")
        return std::nullopt;
    Gray gray;
    gray.width = fields[1].toInt();
    gray.height = fields[2].toInt();
    // Skips the single white-space byte after the maximum. The maximum itself is never read, so
    // each pixel is taken as one byte.
    gray.pixels = bytes.mid(at + 1);
    // A 10 by 10 image needs at least 100 pixel bytes. Any bytes beyond that are kept but never
    // read by Dark.
    if (gray.width <= 0 || gray.height <= 0
        || gray.pixels.size() < qsizetype(gray.width) * gray.height)
        return std::nullopt;
    return gray;
}

std::vector<std::pair<int, int>> DarkRuns(const Gray &g, bool alongRow, int at, int from, int to)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = from; i < to; ++i) {
        const bool dark = alongRow ? g.Dark(i, at) : g.Dark(at, i);
        if (!dark)
            continue;
        // Extends the last run only when the previous dark pixel is adjacent. For example, dark
        // pixels at 3, 4, 5 and 8 give {3,5} and {8,8}.
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

namespace {

// Clipping to the image keeps every Dark call within the pixel data.
QRect Inside(const Gray &g, const QRect &area) { return area & QRect(0, 0, g.width, g.height); }

} // namespace

QRect DarkBox(const Gray &g, const QRect &area)
{
    const QRect in = Inside(g, area);
    // Starts the bounds inverted so that, if no dark pixel is found, right stays below left and an
    // empty QRect comes back.
    int left = in.right() + 1, right = in.left() - 1, top = in.bottom() + 1, bottom = in.top() - 1;
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (g.Dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double DarkShare(const Gray &g, const QRect &area)
{
    const QRect in = Inside(g, area);
    if (in.isEmpty())
        return 0;
    long dark = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            dark += g.Dark(x, y);
    // For example, 25 dark pixels in a 10 by 10 area give 0.25.
    return double(dark) / (double(in.width()) * in.height());
}

QByteArray Ean13Modules(const char *digits12, char *check)
{
    static const char *const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char *const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                            "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};
    int sum = 0;
    // The weights alternate 1, 3, 1, 3 from the first digit. The check digit is (10 - sum % 10) %
    // 10, so a sum of 87 gives 3 and a sum of 90 gives 0, not 10.
    for (int i = 0; i < 12; ++i)
        sum += (digits12[i] - '0') * (i % 2 ? 3 : 1);
    *check = char('0' + (10 - sum % 10) % 10);
    const QByteArray all = QByteArray(digits12) + *check;
    // Turns every 0 into 1 and every 1 into 0 in a pattern.
    auto r = [](const char *l) {
        QByteArray code(l);
        for (char &c : code)
            c = c == '0' ? '1' : '0';
        return code;
    };
    // The start guard. The left and right halves of 42 modules each, the centre "01010" and the
    // end "101" bring the total to 95.
    QByteArray modules = "101";
    for (int i = 1; i <= 6; ++i) {
        const char *l = kL[all[i] - '0'];
        // The first digit gets no bars of its own. Its kParity row decides, for each left-half
        // digit, whether the kL pattern is used as it stands or inverted and reversed.
        if (kParity[all[0] - '0'][i - 1] == 'L') {
            modules += l;
        } else {
            QByteArray g = r(l);
            std::reverse(g.begin(), g.end());
            modules += g;
        }
    }
    modules += "01010";
    // Right-half digits always use the inverted kL pattern, with no reversal.
    for (int i = 7; i <= 12; ++i)
        modules += r(kL[all[i] - '0']);
    return modules + "101";
}
