#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace Report {

// The parts of a TrueType font a PDF file needs: the metrics its font
// dictionaries give, and a copy of the font cut down to the glyphs a
// document uses. Every table is read through a function, so any font Qt
// opened (QRawFont::fontTable) serves. A font without TrueType outlines,
// or with tables that do not agree, is not valid and is never cut.
class TrueTypeFont
{
public:
    // The table with a four-letter tag ("glyf"), empty when the font has none.
    using TableReader = std::function<QByteArray(const char *tag)>;

    explicit TrueTypeFont(const TableReader &read);

    bool isValid() const { return m_valid; }
    int unitsPerEm() const { return m_unitsPerEm; }
    int glyphCount() const { return m_glyphCount; }
    // The advance of a glyph in font units.
    int advance(quint32 glyph) const;
    // How far, in font units, `right` moves when it follows `left` (the
    // font's kerning pairs; mostly negative, 0 for most pairs).
    int kerning(quint32 left, quint32 right) const;

    // In font units.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int ascender = 0, descender = 0, capHeight = 0;
    qreal italicAngle = 0;
    bool fixedPitch = false;

    // A font file holding the outlines of `glyphs`, of the glyphs they are
    // composed of, and of glyph 0; every other glyph is left empty. Glyphs
    // keep their numbers, so text drawn with the full font draws the same
    // with the copy.
    QByteArray subset(const std::vector<quint32> &glyphs) const;

private:
    void readKerning(const QByteArray &kern);
    // Where a glyph's outline lies in `glyf`; false when the font says
    // something impossible.
    bool glyphRange(quint32 glyph, quint32 &begin, quint32 &end) const;

    bool m_valid = false;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    bool m_longOffsets = false;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
    // Kerning pairs, (left << 16 | right) in order, and which glyphs begin
    // one.
    std::vector<std::pair<quint32, qint16>> m_kerning;
    std::vector<bool> m_kernsLeft;
    // Copied as they are: the hinting programs, and tables a reader may
    // look at for names and metrics.
    std::vector<std::pair<QByteArray, QByteArray>> m_kept;
};

} // namespace Report
