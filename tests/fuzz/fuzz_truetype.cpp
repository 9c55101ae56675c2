// Font files as PDF export reads them: a damaged font never crashes the
// reading or the cutting, and what is cut reads as a font again.
#include "reports/engine/truetype.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

// A table of an sfnt file by its tag, as the font system hands it over.
QByteArray table(const QByteArray &font, const char *tag)
{
    if (font.size() < 12)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(font.constData());
    const int count = qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 12 + qsizetype(i) * 16;
        if (entry + 16 > font.size())
            break;
        if (memcmp(bytes + entry, tag, 4) != 0)
            continue;
        const quint32 offset = qFromBigEndian<quint32>(bytes + entry + 8);
        const quint32 length = qFromBigEndian<quint32>(bytes + entry + 12);
        if (offset > quint64(font.size()) || length > quint64(font.size()) - offset)
            return {};
        return font.mid(offset, length);
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray font(reinterpret_cast<const char *>(data), qsizetype(size));
    const Report::TrueTypeFont file([&](const char *tag) { return table(font, tag); });
    if (!file.isValid())
        return 0;
    std::vector<quint32> glyphs;
    for (quint32 g = 0; g < 64; ++g) {
        glyphs.push_back(g * 7 % quint32(file.glyphCount() + 3));
        (void)file.advance(glyphs.back());
        (void)file.kerning(g, glyphs.back());
    }
    const QByteArray cut = file.subset(glyphs);
    // The cut font is whole: read again, it is a valid font of its own
    // (unless every glyph kept is blank, which leaves no outlines at all).
    if (table(cut, "glyf").isEmpty())
        return 0;
    const Report::TrueTypeFont again([&](const char *tag) { return table(cut, tag); });
    if (!again.isValid() || again.unitsPerEm() != file.unitsPerEm())
        abort();
    return 0;
}
