/*
 * Reads the table directory of one face in a mapped sfnt file, builds a new sfnt file with its
 * directory and checksums from tag and byte pairs, and cuts a TrueType face down to chosen glyphs.
 * SfntFile hands out byte views into its mapping. SubsetTrueType follows composite glyphs to their
 * parts, rewrites glyf, loca and hmtx for the kept glyphs, patches the counts in copies of head,
 * hhea and maxp, and passes the seven tables to AssembleSfnt. TableU16 and SetU16 treat positions
 * past a table's end as zero or skip them, so a short table reads as zeros instead of outside its
 * bytes.
 */
#include "pdf/fonts/sfnt.h"

#include <algorithm>
#include <cstring>

namespace {

// Unchecked: the caller must see to it that four bytes are there.
quint32 U32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void PutU16(QByteArray &out, quint32 v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

void PutU32(QByteArray &out, quint32 v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

void SetU16(QByteArray &b, qsizetype at, quint32 v)
{
    // A field that would run past the end of b is not written, so a patch to a short table is
    // dropped rather than growing it.
    if (at + 2 > b.size())
        return;
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}

void SetU32(QByteArray &b, qsizetype at, quint32 v)
{
    // Each half is checked on its own: where only the first two bytes fit, only the high half is
    // written.
    SetU16(b, at, v >> 16);
    SetU16(b, at + 2, v & 0xFFFF);
}

// The sum of the big-endian words of data, the last one padded with zeros.
quint32 Checksum(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    quint32 sum = 0;
    // The sum wraps modulo 2^32. Example: size 10 gives whole 8, two full words, and the last two
    // bytes count as a word closed by two zero bytes.
    const qsizetype whole = size & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += U32(p + i);
    if (whole < size) {
        unsigned char last[4] = {0, 0, 0, 0};
        std::memcpy(last, p + whole, std::size_t(size - whole));
        sum += U32(last);
    }
    return sum;
}

// Byte offsets of fields within the tables named.
constexpr qsizetype kCheckSumAdjustment = 8; // in head
constexpr qsizetype kIndexToLocFormat = 50;  // in head
constexpr qsizetype kNumberOfHMetrics = 34;  // in hhea
constexpr qsizetype kNumGlyphs = 4;          // in maxp
constexpr qsizetype kPostHeader = 32;        // post without glyph names (version 3)
// maxp's fields about hinting (version 1.0): zones to instruction size.
constexpr qsizetype kMaxZones = 14;
constexpr qsizetype kMaxSizeOfInstructions = 26;

// Composite glyph component flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;
constexpr quint16 kHaveInstructions = 0x0100;

// Bytes of a component record after its flags and glyph index.
int ComponentTail(quint16 flags)
{
    // The arguments are two words when kArgsAreWords is set, else two bytes. Then come one scale,
    // separate x and y scales, or a 2x2 matrix, each entry two bytes. Example: flags
    // kArgsAreWords|kHaveScale give 4 + 2 = 6.
    int n = (flags & kArgsAreWords) ? 4 : 2;
    if (flags & kHaveScale)
        n += 2;
    else if (flags & kHaveXYScale)
        n += 4;
    else if (flags & kHaveTwoByTwo)
        n += 8;
    return n;
}

// The bytes a simple outline takes from its start up to its last coordinate,
// given where its flags begin: what follows is padding. size where the
// outline runs past its end.
qsizetype SimpleOutlineEnd(const QByteArray &o, qsizetype flagsAt, int points)
{
    constexpr quint8 kXShort = 0x02, kYShort = 0x04, kRepeat = 0x08, kXSame = 0x10, kYSame = 0x20;
    qsizetype at = flagsAt;
    qsizetype coordinates = 0;
    for (int point = 0; point < points;) {
        if (at >= o.size())
            return o.size();
        const auto flag = quint8(o[at++]);
        int times = 1;
        if (flag & kRepeat) {
            if (at >= o.size())
                return o.size();
            // The byte after a repeat flag counts further points sharing it: a count of 3 stands
            // for four points.
            times += quint8(o[at++]);
        }
        // A short coordinate takes one byte. A "same" flag without the short bit repeats the
        // previous value and takes none, and otherwise it takes two bytes.
        const int x = (flag & kXShort) ? 1 : (flag & kXSame) ? 0 : 2;
        const int y = (flag & kYShort) ? 1 : (flag & kYSame) ? 0 : 2;
        // Example: two points flagged kXShort|kYSame take 2 × (1 + 0) = 2 coordinate bytes.
        coordinates += qsizetype(times) * (x + y);
        point += times;
    }
    // Coordinates follow all the flags, so their bytes are added to where the flags end, clamped
    // to the outline's size.
    return std::min(o.size(), at + coordinates);
}

} // namespace

quint16 TableU16(const QByteArray &table, qsizetype at)
{
    // Negative positions read as 0 too, so an absent table gives zero counts, which SubsetTrueType
    // refuses.
    if (at < 0 || at + 2 > table.size())
        return 0;
    return quint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

qint16 TableS16(const QByteArray &table, qsizetype at) { return qint16(TableU16(table, at)); }

// SfntFile

SfntFile::SfntFile(const std::string &path, int index) : file_(path)
{
    // A file too short for a 12-byte offset table leaves tables_ empty, so IsValid is false, as
    // every early return below does.
    if (file_.Size() < 12)
        return;
    data_ = file_.Data();
    size_ = file_.Size();

    std::size_t header = 0;
    // A collection keeps its face count at byte 8 and one 4-byte offset per face from byte 12.
    // Outside a collection the only face starts at 0, so any other index is refused.
    if (std::memcmp(data_, "ttcf", 4) == 0) {
        const quint32 faces = U32(data_ + 8);
        if (index < 0 || quint32(index) >= faces || 12 + 4 * (std::size_t(index) + 1) > size_)
            return;
        header = U32(data_ + 12 + 4 * std::size_t(index));
    } else if (index != 0) {
        return;
    }
    if (header > size_ || size_ - header < 12)
        return;
    const std::size_t count = (std::size_t(data_[header + 4]) << 8) | data_[header + 5];
    // Written as subtractions from size_, so no sum of values taken from the file can wrap past
    // the check.
    if (size_ - header - 12 < 16 * count)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char *record = data_ + header + 12 + 16 * i;
        const std::size_t offset = U32(record + 8);
        const std::size_t length = U32(record + 12);
        // A record whose bytes lie outside the file is skipped, not fatal; Table then returns
        // empty for that tag.
        if (offset <= size_ && length <= size_ - offset)
            tables_.push_back(
                {std::string(reinterpret_cast<const char *>(record), 4), offset, length});
    }
}

SfntFile::~SfntFile() = default;

QByteArray SfntFile::Table(const char *tag) const
{
    for (const Entry &e : tables_) {
        // Only the first four characters are compared, and the first of duplicate tags wins. The
        // array does not own its bytes: it is valid only while this object keeps the mapping.
        if (e.tag.compare(0, 4, tag, 4) == 0)
            return QByteArray::fromRawData(reinterpret_cast<const char *>(data_ + e.offset),
                                           qsizetype(e.length));
    }
    return {};
}

std::vector<std::string> SfntFile::Tags() const
{
    std::vector<std::string> tags;
    for (const Entry &e : tables_)
        tags.push_back(e.tag);
    return tags;
}

QByteArray SfntFile::Whole() const
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data_), qsizetype(size_));
}

// Assembly

QByteArray AssembleSfnt(std::vector<std::pair<QByteArray, QByteArray>> tables, bool cff)
{
    if (tables.empty())
        return {};
    // Pairs sort by tag first, giving the ascending tag order that the directory's search fields
    // assume.
    std::sort(tables.begin(), tables.end());
    for (auto &[tag, data] : tables) {
        // The whole file's sum goes into head, whose own sum counts it as 0.
        if (tag == "head" && data.size() >= kCheckSumAdjustment + 4)
            SetU32(data, kCheckSumAdjustment, 0);
    }

    const auto count = quint16(tables.size());
    // power is the largest power of two not above count, and log2 its exponent. For 7 tables that
    // gives power 4, searchRange 64, entrySelector 2 and rangeShift 112 − 64 = 48.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    // Data starts after the 12-byte header and 16 bytes per directory entry.
    quint32 offset = 12 + 16 * quint32(count);
    qsizetype total = offset;
    for (const auto &table : tables)
        total += (table.second.size() + 3) & ~qsizetype(3);
    QByteArray out;
    out.reserve(total);
    PutU32(out, cff ? 0x4F54544Fu : 0x00010000u);
    PutU16(out, count);
    PutU16(out, power * 16u);
    PutU16(out, log2);
    PutU16(out, count * 16u - power * 16u);
    qsizetype head = -1;
    for (const auto &[tag, data] : tables) {
        if (tag == "head")
            head = offset;
        out += tag;
        // Each checksum covers the table's unpadded bytes; head's is taken with its adjustment
        // zeroed above.
        PutU32(out, Checksum(data.constData(), data.size()));
        PutU32(out, offset);
        PutU32(out, quint32(data.size()));
        // Offsets grow by padded lengths, matching the zero padding appended below, so every table
        // starts on a four-byte boundary.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto &[tag, data] : tables) {
        out += data;
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    // The file is summed with the adjustment still 0. The adjustment is then set to the constant
    // minus that sum, so the file's sum becomes the constant. Without a head table nothing is
    // patched.
    if (head >= 0)
        SetU32(out, head + kCheckSumAdjustment,
               0xB1B0AFBAu - Checksum(out.constData(), out.size()));
    return out;
}

// Subsetting

quint32 FontSubset::Map(quint32 old) const
{
    // A linear search: an old glyph listed twice maps by its first entry.
    for (const auto &[from, to] : newGlyph) {
        if (from == old)
            return to;
    }
    return old;
}

bool SubsetTrueType(const TrueTypeTables &t, const std::vector<quint32> &glyphs, FontSubset *subset)
{
    // Counts read as 0 from short or absent tables, and such counts are refused just below.
    const quint32 numGlyphs = TableU16(t.maxp, kNumGlyphs);
    const quint32 numberOfHMetrics = TableU16(t.hhea, kNumberOfHMetrics);
    const bool longLoca = TableS16(t.head, kIndexToLocFormat) != 0;
    const qsizetype locaEntry = longLoca ? 4 : 2;
    // Requiring numGlyphs + 1 loca entries keeps the unchecked loca reads in outline inside the
    // table, for any g below numGlyphs.
    if (numGlyphs == 0 || numberOfHMetrics == 0 || numberOfHMetrics > numGlyphs
        || t.head.size() < kIndexToLocFormat + 2
        || t.loca.size() < locaEntry * (qsizetype(numGlyphs) + 1)
        || t.hmtx.size() < 4 * qsizetype(numberOfHMetrics))
        return false;

    // Where glyph g's outline lies in glyf; empty where it has none or the
    // index points outside the table.
    const auto outline = [&](quint32 g) -> QByteArray {
        const qsizetype at = locaEntry * qsizetype(g);
        const auto *p = reinterpret_cast<const unsigned char *>(t.loca.constData() + at);
        quint32 start, end;
        if (longLoca) {
            start = U32(p);
            end = U32(p + 4);
        } else {
            // The short form stores halved offsets: a stored 0x0123 means byte 0x0246.
            start = 2u * ((quint32(p[0]) << 8) | p[1]);
            end = 2u * ((quint32(p[2]) << 8) | p[3]);
        }
        if (end <= start || end > quint32(t.glyf.size()))
            return {};
        return QByteArray::fromRawData(t.glyf.constData() + start, qsizetype(end - start));
    };

    // Glyph 0, the glyphs asked for and, through composites, their parts.
    std::vector<bool> keep(numGlyphs, false);
    std::vector<quint32> pending{0};
    keep[0] = true;
    for (quint32 g : glyphs) {
        // Glyphs outside the face or already kept are skipped, so each glyph enters pending once.
        if (g < numGlyphs && !keep[g]) {
            keep[g] = true;
            pending.push_back(g);
        }
    }
    while (!pending.empty()) {
        const QByteArray o = outline(pending.back());
        pending.pop_back();
        // A negative contour count marks a composite. Its component records start after the
        // 10-byte header, and each part found is queued so that parts of parts are kept too.
        if (o.size() < 10 || TableS16(o, 0) >= 0)
            continue;
        for (qsizetype at = 10; at + 4 <= o.size();) {
            const quint16 flags = TableU16(o, at);
            const quint16 part = TableU16(o, at + 2);
            if (part < numGlyphs && !keep[part]) {
                keep[part] = true;
                pending.push_back(part);
            }
            at += 4 + ComponentTail(flags);
            if (!(flags & kMoreComponents))
                break;
        }
    }
    std::vector<quint32> newOf(numGlyphs, 0);
    std::vector<quint32> order;
    // Kept glyphs are numbered densely in old order: keeping 0, 5 and 9 gives 5 → 1 and 9 → 2.
    // Dropped glyphs keep 0 in newOf.
    for (quint32 g = 0; g < numGlyphs; ++g) {
        if (keep[g]) {
            newOf[g] = quint32(order.size());
            order.push_back(g);
        }
    }

    QByteArray glyf;
    std::vector<quint32> offsets;
    std::vector<std::pair<quint16, qint16>> metrics; // advance, left side bearing
    for (quint32 g : order) {
        // An outline under 10 bytes adds nothing, so that glyph's start equals the next one's and
        // it is drawn empty.
        offsets.push_back(quint32(glyf.size()));
        // The box for a missing glyph is never drawn: glyph 0 stays empty.
        const QByteArray o = g == 0 ? QByteArray() : outline(g);
        if (o.size() >= 10 && TableS16(o, 0) >= 0) {
            // A simple outline without its instructions.
            const int contours = TableS16(o, 0);
            // The instruction length sits after each contour's end point, at lengthAt, and the
            // flags start at rest. The last end point plus one gives the point count.
            const qsizetype lengthAt = 10 + 2 * qsizetype(contours);
            const qsizetype rest = lengthAt + 2 + TableU16(o, lengthAt);
            if (lengthAt + 2 <= o.size() && rest <= o.size()) {
                const int points = contours > 0 ? TableU16(o, lengthAt - 2) + 1 : 0;
                // The header and end points are copied, then a zero instruction length, then the
                // flags and coordinates without trailing padding.
                glyf += o.left(lengthAt);
                PutU16(glyf, 0);
                glyf += o.mid(rest, SimpleOutlineEnd(o, rest, points) - rest);
            } else {
                // Where the lengths do not fit, the outline is kept whole, instructions included.
                glyf += o;
            }
        } else if (o.size() >= 10) {
            // A composite: its parts renumbered, its instructions left out.
            QByteArray c = o;
            c.detach();
            qsizetype at = 10;
            while (at + 4 <= c.size()) {
                const quint16 flags = TableU16(c, at);
                const quint16 part = TableU16(c, at + 2);
                // Clearing kHaveInstructions on every record stops a reader looking for
                // instructions after the last record.
                SetU16(c, at, flags & ~kHaveInstructions);
                // A part outside the face becomes glyph 0.
                SetU16(c, at + 2, part < numGlyphs ? newOf[part] : 0);
                at += 4 + ComponentTail(flags);
                if (!(flags & kMoreComponents))
                    break;
            }
            // What follows the last component record, its instructions among it, is left out.
            glyf += c.left(std::min(at, c.size()));
        }
        // Even, so that the short form of the index can point at it.
        glyf.append(glyf.size() % 2, '\0');

        // hmtx holds numberOfHMetrics advance and bearing pairs, then bearings alone, and glyphs
        // past the pairs take the last pair's advance. With 3 pairs, glyph 5's advance is read at
        // 8 and its bearing at 12 + 2 × 2 = 16.
        const quint32 metric = std::min(g, numberOfHMetrics - 1);
        const qsizetype lsb = g < numberOfHMetrics ? 4 * qsizetype(g) + 2
                                                   : 4 * qsizetype(numberOfHMetrics)
                                                         + 2 * qsizetype(g - numberOfHMetrics);
        metrics.emplace_back(TableU16(t.hmtx, 4 * qsizetype(metric)), TableS16(t.hmtx, lsb));
    }
    // One offset past the last glyph, so loca ends up with count + 1 entries.
    offsets.push_back(quint32(glyf.size()));

    // The short index form halves offsets up to 128 KB.
    const bool shortLoca = glyf.size() < 0x20000;
    QByteArray loca;
    for (quint32 offset : offsets) {
        if (shortLoca)
            PutU16(loca, offset / 2);
        else
            PutU32(loca, offset);
    }
    // Advances repeated to the end are written once (a fixed-pitch face: one).
    std::size_t longMetrics = metrics.size();
    // Example: advances 500, 600, 600, 600 give longMetrics 2. The last two glyphs are written as
    // bearings only and take 600 from the last pair.
    while (longMetrics > 1 && metrics[longMetrics - 1].first == metrics[longMetrics - 2].first)
        --longMetrics;
    QByteArray hmtx;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        if (i < longMetrics)
            PutU16(hmtx, metrics[i].first);
        PutU16(hmtx, quint16(metrics[i].second));
    }

    const auto count = quint32(order.size());
    // The patches are made on copies, so the tables passed in stay as they were.
    QByteArray head = t.head;
    head.detach();
    SetU16(head, kIndexToLocFormat, shortLoca ? 0 : 1);
    QByteArray hhea = t.hhea;
    hhea.detach();
    SetU16(hhea, kNumberOfHMetrics, quint32(longMetrics));
    QByteArray maxp = t.maxp;
    maxp.detach();
    SetU16(maxp, kNumGlyphs, count);
    // No instructions are left: one zone and nothing for an interpreter.
    if (maxp.size() >= kMaxSizeOfInstructions + 2) {
        SetU16(maxp, kMaxZones, 1);
        for (qsizetype at = kMaxZones + 2; at <= kMaxSizeOfInstructions; at += 2)
            SetU16(maxp, at, 0);
    }
    // post is cut to its 32-byte header, zero-padded where the face's was shorter, and given
    // version 3, which holds no glyph names.
    QByteArray post = t.post.left(kPostHeader);
    post.detach();
    post.append(kPostHeader - post.size(), '\0');
    SetU32(post, 0, 0x00030000u);

    std::vector<std::pair<QByteArray, QByteArray>> tables{
        {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"post", post}};
    subset->file = AssembleSfnt(std::move(tables), false);
    subset->newGlyph.clear();
    // newGlyph follows glyphs in order, duplicates included, and glyphs outside the face map to 0.
    for (quint32 g : glyphs)
        subset->newGlyph.emplace_back(g, g < numGlyphs ? newOf[g] : 0);
    return true;
}
