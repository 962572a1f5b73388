#include "service/folderscan.h"

#include "platform/names.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <numeric>

PathPattern SplitPattern(const std::string &pattern)
{
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), pattern};
    return {pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

PathPattern AbsolutePattern(const std::string &pattern)
{
    PathPattern parts = SplitPattern(pattern);
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(
        QFile::decodeName(QByteArray::fromStdString(parts.folder.empty() ? "." : parts.folder))));
    parts.folder = QFile::encodeName(folder).toStdString();
    if (parts.folder.empty() || parts.folder.back() != '/')
        parts.folder += '/';
    return parts;
}

namespace {

using Kind = FileMask::Kind;
using Token = FileMask::Token;

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t FoldAscii(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? char32_t(u - 'A' + 'a') : char32_t(u);
}

std::u32string FoldUnicode(std::string_view bytes)
{
    const QString decoded = ShownName(bytes);
    const QList<uint> ucs4 = decoded.toCaseFolded().toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// The wildcard rewriting Windows applies before matching: every "?" may stand
// for nothing before a dot or at the end, "*" right before a "." stops at the
// name's last dot, and a "." before a wildcard or at the end may match the end
// of the name.
std::vector<Token> Compile(const std::u32string &mask)
{
    std::vector<Token> tokens;
    tokens.reserve(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char32_t c = mask[i];
        const char32_t next = i + 1 < mask.size() ? mask[i + 1] : 0;
        if (c == U'*')
            tokens.push_back({next == U'.' ? Kind::DosStar : Kind::Star, 0});
        else if (c == U'?')
            tokens.push_back({Kind::DosQuestion, 0});
        else if (c == U'.' && (next == U'?' || next == U'*' || next == 0))
            tokens.push_back({Kind::DosDot, 0});
        else
            tokens.push_back({Kind::Literal, c});
    }
    return tokens;
}

// Runs the mask as a set of states over the name, one pass per character, so a
// mask full of stars costs name length x mask length and never backtracks.
template <typename Name>
bool Run(const std::vector<Token> &tokens, const Name &name)
{
    const std::size_t m = tokens.size();
    const std::size_t n = name.size();
    std::size_t lastDot = std::string::npos;
    for (std::size_t i = 0; i < n; ++i)
        if (name[i] == '.')
            lastDot = i;

    // Kept between calls: a scan matches thousands of names against one mask.
    thread_local std::vector<char> states;
    thread_local std::vector<char> next;
    states.assign(m + 1, 0);
    next.assign(m + 1, 0);
    states[0] = 1;

    auto closeOver = [&](std::size_t i) {
        const bool atEnd = i == n;
        const bool atDot = !atEnd && name[i] == '.';
        for (std::size_t p = 0; p < m; ++p) {
            if (!states[p])
                continue;
            switch (tokens[p].kind) {
            case Kind::Star:
            case Kind::DosStar:
                states[p + 1] = 1;
                break;
            case Kind::DosQuestion:
                if (atEnd || atDot)
                    states[p + 1] = 1;
                break;
            case Kind::DosDot:
                if (atEnd)
                    states[p + 1] = 1;
                break;
            case Kind::Literal:
                break;
            }
        }
    };

    for (std::size_t i = 0; i < n; ++i) {
        closeOver(i);
        std::fill(next.begin(), next.end(), 0);
        const char32_t c = name[i];
        bool any = false;
        auto mark = [&](std::size_t q) {
            next[q] = 1;
            any = true;
        };
        for (std::size_t p = 0; p < m; ++p) {
            if (!states[p])
                continue;
            switch (tokens[p].kind) {
            case Kind::Literal:
                if (tokens[p].ch == c)
                    mark(p + 1);
                break;
            case Kind::Star:
                mark(p);
                break;
            case Kind::DosStar:
                if (i != lastDot)
                    mark(p);
                break;
            case Kind::DosQuestion:
                if (c != U'.')
                    mark(p + 1);
                break;
            case Kind::DosDot:
                if (c == U'.')
                    mark(p + 1);
                break;
            }
        }
        if (!any)
            return false;
        states.swap(next);
    }
    closeOver(n);
    return states[m] != 0;
}

struct FoldedBytes {
    std::string_view s;
    std::size_t size() const { return s.size(); }
    char32_t operator[](std::size_t i) const { return FoldAscii(s[i]); }
};

} // namespace

FileMask::FileMask(std::string_view mask) : asciiMask_(IsAscii(mask))
{
    if (asciiMask_) {
        std::u32string folded;
        for (char c : mask)
            folded.push_back(FoldAscii(c));
        bytes_ = Compile(folded);
        // The usual "*.prn": a star and then plain characters is a test of the
        // name's ending (a star before the dot cannot pass the name's last dot,
        // and the ending holds that dot).
        suffixOnly_ = !bytes_.empty() && bytes_.front().kind != Kind::Literal
                      && bytes_.front().kind != Kind::DosQuestion
                      && bytes_.front().kind != Kind::DosDot
                      && std::all_of(bytes_.begin() + 1, bytes_.end(),
                                     [](const Token &t) { return t.kind == Kind::Literal; });
        if (suffixOnly_)
            suffix_.assign(folded.begin() + 1, folded.end());
    }
    unicode_ = Compile(FoldUnicode(mask));
}

bool FileMask::Matches(std::string_view name) const
{
    if (asciiMask_ && IsAscii(name)) {
        if (suffixOnly_) {
            if (name.size() < suffix_.size())
                return false;
            const std::size_t from = name.size() - suffix_.size();
            for (std::size_t i = 0; i < suffix_.size(); ++i)
                if (FoldAscii(name[from + i]) != suffix_[i])
                    return false;
            return true;
        }
        return Run(bytes_, FoldedBytes{name});
    }
    return Run(unicode_, FoldUnicode(name));
}

// Each name is folded once rather than at every comparison, and the sort runs
// in pieces of a few thousand names merged pairwise, with between run after
// each: a folder of 100,000 files sorts in a fraction of the time, and never
// in one piece long enough to keep the window from answering.
void SortIgnoringCase(std::vector<FoundName> *found, const std::function<void()> &between)
{
    constexpr std::size_t kPiece = 4096;
    std::vector<std::string> folded;
    folded.reserve(found->size());
    for (const FoundName &f : *found) {
        std::string key = f.name;
        for (char &c : key)
            c = char(FoldAscii(c));
        folded.push_back(std::move(key));
    }
    const auto before = [&](std::size_t a, std::size_t b) {
        const int c = folded[a].compare(folded[b]);
        return c != 0 ? c < 0 : (*found)[a].name < (*found)[b].name;
    };
    const std::size_t n = found->size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    const auto at = [&](std::size_t i) { return order.begin() + std::ptrdiff_t(std::min(i, n)); };
    for (std::size_t start = 0; start < n; start += kPiece) {
        std::sort(at(start), at(start + kPiece), before);
        if (between)
            between();
    }
    for (std::size_t width = kPiece; width < n; width *= 2) {
        for (std::size_t start = 0; start + width < n; start += 2 * width) {
            std::inplace_merge(at(start), at(start + width), at(start + 2 * width), before);
            if (between)
                between();
        }
    }
    std::vector<FoundName> sorted;
    sorted.reserve(n);
    for (std::size_t i : order)
        sorted.push_back(std::move((*found)[i]));
    found->swap(sorted);
}

bool ScanFolder(const std::string &folder, const FileMask &mask, std::vector<FoundName> *found,
                const std::function<void()> &between)
{
    found->clear();
    unsigned long n = 0;
    const bool listed = ListFolder(folder, [&](std::string_view name, EntryKind type) {
        if (between && ++n % 4096 == 0)
            between();
        if (name.empty() || name.front() == '.' || type == EntryKind::Other)
            return;
        if (mask.Matches(name))
            found->push_back({std::string(name), type});
    });
    if (!listed)
        return false;
    SortIgnoringCase(found, between);
    return true;
}
