/*
 * Reads a TrueType font's tables through a TableReader, checks that the ones it needs are present
 * and long enough, then answers glyph advances and kerning and builds a smaller font file holding
 * only chosen glyphs. The constructor does all the reading; when any check fails m_valid stays
 * false, advance gives 0 and subset an empty array. subset copies the tables the constructor kept,
 * rebuilds glyf, loca and hmtx and the counts in head, hhea and maxp, and writes a new table
 * directory with checksums.
 */
#include "reports/engine/truetype.h"

#include <QtEndian>

#include <algorithm>

namespace Report {

namespace {

quint16 u16(const QByteArray &t, qsizetype at)
{
    // Reads past either end give 0 instead of failing, so a missing or short table reads as zeros:
    // an empty OS/2 reads as version 0 and is skipped.
    if (at < 0 || at + 2 > t.size())
        return 0;
    return quint16(quint8(t.at(at)) << 8 | quint8(t.at(at + 1)));
}

qint16 s16(const QByteArray &t, qsizetype at)
{
    return qint16(u16(t, at));
}

quint32 u32(const QByteArray &t, qsizetype at)
{
    if (at < 0 || at + 4 > t.size())
        return 0;
    return quint32(u16(t, at)) << 16 | u16(t, at + 2);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    // Sums big-endian 32-bit words; a tail of 1 to 3 bytes is padded with zeros, so 5 bytes add
    // one whole word plus the last byte as the top byte of a second.
    const qsizetype whole = data.size() & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += qFromBigEndian<quint32>(data.constData() + i);
    if (whole < data.size()) {
        char last[4] = {0, 0, 0, 0};
        std::copy(data.constData() + whole, data.constData() + data.size(), last);
        sum += qFromBigEndian<quint32>(last);
    }
    return sum;
}

// Composite glyph flags.
constexpr quint16 ArgsAreWords = 0x0001;
constexpr quint16 HasScale = 0x0008;
constexpr quint16 MoreComponents = 0x0020;
constexpr quint16 HasXYScale = 0x0040;
constexpr quint16 HasTwoByTwo = 0x0080;

} // namespace

TrueTypeFont::TrueTypeFont(const TableReader &read)
{
    m_head = read("head");
    m_hhea = read("hhea");
    m_maxp = read("maxp");
    m_hmtx = read("hmtx");
    m_loca = read("loca");
    m_glyf = read("glyf");
    // Any table missing or shorter than the fields read below leaves the font invalid; head must
    // also hold the fixed value the check expects at offset 12.
    if (m_head.size() < 54 || m_hhea.size() < 36 || m_maxp.size() < 6 || m_hmtx.isEmpty() ||
        m_loca.isEmpty() || m_glyf.isEmpty() || u32(m_head, 12) != 0x5F0F3CF5)
        return;
    m_unitsPerEm = u16(m_head, 18);
    xMin = s16(m_head, 36);
    yMin = s16(m_head, 38);
    xMax = s16(m_head, 40);
    yMax = s16(m_head, 42);
    m_longOffsets = s16(m_head, 50) == 1;
    m_glyphCount = u16(m_maxp, 4);
    ascender = s16(m_hhea, 4);
    descender = s16(m_hhea, 6);
    m_metricCount = u16(m_hhea, 34);
    // loca holds one entry more than there are glyphs: with 100 glyphs and short offsets it needs
    // 202 bytes.
    const qsizetype locaNeeded = qsizetype(m_glyphCount + 1) * (m_longOffsets ? 4 : 2);
    if (m_unitsPerEm < 16 || m_glyphCount == 0 || m_metricCount == 0 ||
        m_metricCount > m_glyphCount || m_loca.size() < locaNeeded ||
        m_hmtx.size() < qsizetype(m_metricCount) * 4)
        return;
    capHeight = ascender;
    const QByteArray os2 = read("OS/2");
    if (u16(os2, 0) >= 2 && os2.size() >= 90)
        capHeight = s16(os2, 88);
    const QByteArray post = read("post");
    if (post.size() >= 16) {
        italicAngle = qint32(u32(post, 4)) / 65536.0;
        fixedPitch = u32(post, 12) != 0;
    }
    readKerning(read("kern"));
    for (const char *tag : {"cvt ", "fpgm", "prep"}) {
        QByteArray table = read(tag);
        if (!table.isEmpty())
            m_kept.emplace_back(QByteArray(tag), std::move(table));
    }
    if (!os2.isEmpty())
        m_kept.emplace_back(QByteArray("OS/2"), os2);
    // The glyphs' names are of no use in a PDF file: the table keeps only
    // its metrics (format 3).
    if (post.size() >= 32) {
        QByteArray metrics = post.left(32);
        qToBigEndian<quint32>(0x00030000, metrics.data());
        m_kept.emplace_back(QByteArray("post"), metrics);
    }
    m_valid = true;
}

int TrueTypeFont::advance(quint32 glyph) const
{
    if (!m_valid)
        return 0;
    // Glyphs past the last full metric share its advance: with 50 metrics, glyph 70 reads the
    // entry of glyph 49, at byte 196.
    const quint32 metric = std::min<quint32>(glyph, quint32(m_metricCount - 1));
    return u16(m_hmtx, qsizetype(metric) * 4);
}

// The horizontal pairs of the classic kerning table (format 0 subtables).
void TrueTypeFont::readKerning(const QByteArray &kern)
{
    if (u16(kern, 0) != 0)
        return;
    const int tables = u16(kern, 2);
    qsizetype at = 4;
    // Each subtable starts with a 6-byte header whose second word is its length; a length below 6
    // stops the walk, since it could not move past the header.
    for (int t = 0; t < tables && at + 6 <= kern.size(); ++t) {
        const quint16 length = u16(kern, at + 2);
        const quint16 coverage = u16(kern, at + 4);
        // Format 0, horizontal, not minimum values, not cross-stream.
        if ((coverage & 0xFF07) == 0x0001) {
            const int pairs = u16(kern, at + 6);
            for (int i = 0; i < pairs; ++i) {
                // Pairs start 14 bytes into the subtable, after the header and 8 bytes of pair
                // count and search fields; each pair is 6 bytes.
                const qsizetype pair = at + 14 + qsizetype(i) * 6;
                if (pair + 6 > kern.size())
                    break;
                const quint16 left = u16(kern, pair);
                // The key packs left and right glyph into one 32-bit number, so sorting by key
                // orders pairs by left glyph, then right, which the binary search in kerning
                // needs.
                m_kerning.emplace_back(quint32(left) << 16 | u16(kern, pair + 2),
                                       s16(kern, pair + 4));
                if (left >= m_kernsLeft.size())
                    m_kernsLeft.resize(size_t(left) + 1, false);
                m_kernsLeft[left] = true;
            }
        }
        if (length < 6)
            break;
        at += length;
    }
    std::sort(m_kerning.begin(), m_kerning.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
}

int TrueTypeFont::kerning(quint32 left, quint32 right) const
{
    // m_kernsLeft marks the left glyphs that have any pair, so most lookups return without
    // searching.
    if (left >= m_kernsLeft.size() || !m_kernsLeft[left])
        return 0;
    const quint32 key = left << 16 | right;
    const auto it = std::lower_bound(m_kerning.begin(), m_kerning.end(), key,
                                     [](const auto &pair, quint32 k) { return pair.first < k; });
    return it != m_kerning.end() && it->first == key ? it->second : 0;
}

bool TrueTypeFont::glyphRange(quint32 glyph, quint32 &begin, quint32 &end) const
{
    if (glyph >= quint32(m_glyphCount))
        return false;
    if (m_longOffsets) {
        begin = u32(m_loca, qsizetype(glyph) * 4);
        end = u32(m_loca, qsizetype(glyph) * 4 + 4);
    } else {
        begin = quint32(u16(m_loca, qsizetype(glyph) * 2)) * 2;
        end = quint32(u16(m_loca, qsizetype(glyph) * 2 + 2)) * 2;
    }
    return begin <= end && end <= quint32(m_glyf.size());
}

QByteArray TrueTypeFont::subset(const std::vector<quint32> &glyphs) const
{
    if (!m_valid)
        return {};
    // The glyphs to keep, with every component of a composite glyph.
    std::vector<bool> keep(size_t(m_glyphCount), false);
    // Glyph 0 is always kept; keep[] marks glyphs already taken, so a component named twice, or a
    // cycle of components, is walked once.
    std::vector<quint32> pending(glyphs);
    pending.push_back(0);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        quint32 begin = 0, end = 0;
        if (g >= keep.size() || keep[g] || !glyphRange(g, begin, end))
            continue;
        keep[g] = true;
        // A glyph shorter than its 10-byte header or with a non-negative contour count is simple
        // and has no components.
        if (end - begin < 10 || s16(m_glyf, begin) >= 0)
            continue;
        qsizetype at = begin + 10;
        for (;;) {
            if (at + 4 > qsizetype(end))
                break;
            const quint16 flags = u16(m_glyf, at);
            pending.push_back(u16(m_glyf, at + 2));
            // Skips the flags and glyph index (4 bytes), the two offsets (2 or 4 bytes) and any
            // scale: one value, an x and a y scale, or a 2x2 matrix.
            at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
            if (flags & HasScale)
                at += 2;
            else if (flags & HasXYScale)
                at += 4;
            else if (flags & HasTwoByTwo)
                at += 8;
            if (!(flags & MoreComponents))
                break;
        }
    }

    // Glyphs after the last one kept are left out altogether.
    int count = m_glyphCount;
    // Glyphs are not renumbered: kept glyphs keep their index and dropped ones below the last kept
    // get empty loca entries. Keeping glyphs 0 and 5 of 300 gives count 6.
    while (count > 1 && !keep[size_t(count - 1)])
        --count;
    QByteArray glyf, loca;
    loca.reserve(qsizetype(count + 1) * 4);
    for (int g = 0; g < count; ++g) {
        // loca is always written with long offsets, matching the format flag set in head below;
        // each glyph's data is padded to 4 bytes.
        put32(loca, quint32(glyf.size()));
        quint32 begin = 0, end = 0;
        if (keep[size_t(g)] && glyphRange(quint32(g), begin, end) && end > begin) {
            glyf.append(m_glyf.constData() + begin, end - begin);
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    put32(loca, quint32(glyf.size()));

    QByteArray head = m_head;
    qToBigEndian<quint32>(0, head.data() + 8); // checkSumAdjustment, set below
    // The constructor checked that head has at least 54 bytes, so these writes stay inside it.
    qToBigEndian<qint16>(1, head.data() + 50); // long loca offsets

    // A full metric for each glyph kept up to the font's last full one,
    // then the left side bearings of the rest.
    const int metrics = std::min(m_metricCount, count);
    QByteArray hmtx = m_hmtx.left(qsizetype(metrics) * 4);
    for (int g = metrics; g < count; ++g) {
        // Past the full metrics the source holds only 2-byte side bearings: with 3 full metrics,
        // glyph 4's is at byte 12 + 2 = 14.
        const qsizetype at = qsizetype(m_metricCount) * 4 + qsizetype(g - m_metricCount) * 2;
        put16(hmtx, u16(m_hmtx, at));
    }
    QByteArray hhea = m_hhea;
    qToBigEndian<quint16>(quint16(metrics), hhea.data() + 34);
    QByteArray maxp = m_maxp;
    qToBigEndian<quint16>(quint16(count), maxp.data() + 4);

    std::vector<std::pair<QByteArray, QByteArray>> tables = m_kept;
    tables.emplace_back("glyf", glyf);
    tables.emplace_back("head", head);
    tables.emplace_back("hhea", hhea);
    tables.emplace_back("hmtx", hmtx);
    tables.emplace_back("loca", loca);
    tables.emplace_back("maxp", maxp);
    std::sort(tables.begin(), tables.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    const quint16 tableCount = quint16(tables.size());
    quint16 entrySelector = 0;
    // entrySelector is the exponent of the largest power of two not above the table count: 11
    // tables give 3, a searchRange of 128 and a rangeShift of 48.
    while ((2u << entrySelector) <= tableCount)
        ++entrySelector;
    const quint16 searchRange = quint16(16u << entrySelector);
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, tableCount);
    put16(out, searchRange);
    put16(out, entrySelector);
    put16(out, quint16(tableCount * 16 - searchRange));
    quint32 offset = 12 + 16 * quint32(tableCount);
    for (const auto &[tag, data] : tables) {
        out.append(tag.left(4));
        // Each checksum covers the unpadded table; head is summed with its adjustment still zero.
        put32(out, checksum(data));
        put32(out, offset);
        put32(out, quint32(data.size()));
        // Offsets advance by the table size rounded up to 4, matching the padding written below.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    qsizetype headAt = 0;
    for (const auto &[tag, data] : tables) {
        if (tag == "head")
            headAt = out.size();
        out.append(data);
        while (out.size() % 4)
            out.append('\0');
    }
    // With every table in place, the whole file is summed and head's checksum adjustment is set
    // from that sum.
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(out), out.data() + headAt + 8);
    return out;
}

} // namespace Report
