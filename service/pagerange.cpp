/*
 * Turns comma-separated pages and ranges into inclusive spans, storing an open end as the largest
 * unsigned. Contains and Last read those spans, and an empty list stands for every page.
 */
#include "service/pagerange.h"

#include <QStringList>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kToTheEnd = std::numeric_limits<unsigned>::max();

bool ParsePage(const QString &text, unsigned *page)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // Rejects 0 and any part that is not a number, including an empty one, so "", "1,,3" and "0-2"
    // all fail.
    if (!ok || value == 0)
        return false;
    *page = value;
    return true;
}

} // namespace

bool PageRange::Parse(const QString &text, QString *error)
{
    std::vector<std::pair<unsigned, unsigned>> spans;
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        const qsizetype dash = part.indexOf(u'-');
        unsigned first = 0;
        unsigned last = 0;
        bool ok;
        if (dash < 0) {
            ok = ParsePage(part, &first);
            last = first;
        } else {
            ok = ParsePage(part.left(dash), &first);
            const QString end = part.mid(dash + 1);
            // "5-" becomes (5, kToTheEnd), while "3-1" fails on last >= first and "1-2-3" fails
            // because "2-3" is no number.
            if (ok && end.trimmed().isEmpty())
                last = kToTheEnd;
            else
                ok = ok && ParsePage(end, &last) && last >= first;
        }
        if (!ok) {
            *error = u"neplatný rozsah strán „%1“ (napríklad 1-3,7)"_s.arg(part.trimmed());
            return false;
        }
        spans.emplace_back(first, last);
    }
    // The spans are replaced only when every part parsed; a failed Parse leaves the earlier choice
    // in place.
    spans_ = std::move(spans);
    return true;
}

bool PageRange::Contains(unsigned page) const
{
    if (spans_.empty())
        return true;
    return std::any_of(spans_.begin(), spans_.end(),
                       [page](const auto &s) { return page >= s.first && page <= s.second; });
}

unsigned PageRange::Last() const
{
    if (spans_.empty())
        return 0;
    unsigned last = 0;
    for (const auto &s : spans_)
        last = std::max(last, s.second);
    // Any open span makes the result 0, so "1-3,7" gives 7 but "2,5-" gives 0.
    return last == kToTheEnd ? 0 : last;
}
