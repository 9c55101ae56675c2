/*
 * Writes laid-out report pages as a PDF file straight to an output device, one page at a time.
 * Each page's items become a compressed content stream, written as soon as the page is added.
 * Fonts are only collected along the way: every embeddable face gets a reserved object, and the
 * glyphs it showed are remembered so that finish() can embed just those glyphs, with their widths
 * and a map back to the text. Simple Latin lines are set from cached glyphs with the face's own
 * kerning, while anything else is shaped by Qt and set glyph by glyph, or drawn as outlines when
 * the face cannot be embedded. Objects are numbered by reserve() before they are written. finish()
 * writes the shared resources, page tree, info and cross-reference table, failing when a reserved
 * object was never written or a write fell short.
 */
#include "reports/engine/pdfwriter.h"

#include "reports/engine/textfont.h"
#include "reports/engine/truetype.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace Report {

namespace {

// Points per measuring-device pixel.
constexpr qreal PointsPerPixel = 72.0 / MeasureDpi;

// A number given in thousandths, as PDF writes it: at most three
// decimals, no trailing zeros.
void appendThousandths(QByteArray &out, qint64 n)
{
    // Digits are written backwards from the end of the buffer; 32 bytes hold the 19 digits of a
    // qint64 with its sign and three decimals.
    char text[32];
    char *end = text + sizeof text;
    char *at = end;
    const bool negative = n < 0;
    if (negative)
        n = -n;
    // The three decimals lose their trailing zeros. 1500 gives part 500, trimmed to 5 with one
    // place, so "1.5"; 1005 keeps part 5 with three places, so "1.005"; -1500 gives "-1.5".
    int part = int(n % 1000);
    if (part) {
        int places = 3;
        while (part % 10 == 0) {
            part /= 10;
            --places;
        }
        while (places--) {
            *--at = char('0' + part % 10);
            part /= 10;
        }
        *--at = '.';
    }
    // The whole part always writes at least one digit, so 250 prints as "0.25" and 0 as "0".
    qint64 whole = n / 1000;
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative)
        *--at = '-';
    out.append(at, end - at);
}

void appendNumber(QByteArray &out, qreal v)
{
    // Rounds to the nearest thousandth: 10.0004 prints "10" and 10.0005 prints "10.001".
    appendThousandths(out, qRound64(v * 1000));
}

// Glyph numbers as a string of two bytes each, escaped where PDF asks.
void appendGlyphs(QByteArray &out, const quint16 *glyphs, qsizetype count)
{
    const qsizetype start = out.size();
    // Room for the worst case of every byte escaped; the truncate at the end gives back what was
    // not used.
    out.resize(start + count * 4); // every byte escaped, at most
    char *at = out.data() + start;
    for (qsizetype i = 0; i < count; ++i) {
        // Each glyph number is written high byte first, as the two-byte codes of the Identity-H
        // encoding are read.
        for (const char byte : {char(glyphs[i] >> 8), char(glyphs[i] & 0xFF)}) {
            switch (byte) {
            case '(':
            case ')':
            case '\\':
                *at++ = '\\';
                *at++ = byte;
                break;
            // A bare carriage return in a literal string is read back as a line end, so it goes in
            // escaped to keep the byte.
            case '\r':
                *at++ = '\\';
                *at++ = 'r';
                break;
            default:
                *at++ = byte;
            }
        }
    }
    out.truncate(at - out.constData());
}

QByteArray number(qreal v)
{
    QByteArray out;
    appendNumber(out, v);
    return out;
}

void appendHex16(QByteArray &out, quint32 v)
{
    static const char hex[] = "0123456789ABCDEF";
    out += hex[(v >> 12) & 15];
    out += hex[(v >> 8) & 15];
    out += hex[(v >> 4) & 15];
    out += hex[v & 15];
}

// A text string in PDF: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString &text)
{
    QByteArray out = "<FEFF";
    // Iterates UTF-16 units, so a letter outside the basic plane comes out as its surrogate pair,
    // four hex digits each.
    for (const QChar c : text)
        appendHex16(out, c.unicode());
    out += '>';
    return out;
}

// zlib's stream of the data. Pages are many and compressed as they come,
// at zlib's fastest; fonts and pictures, once, at its usual level.
enum class Effort { Fast = 1, Usual = 6 };
// What remains after qCompress's first four bytes is the stream a /FlateDecode filter expects.
QByteArray deflate(const QByteArray &data, Effort effort = Effort::Usual)
{
    // qCompress puts the length in front of zlib's stream.
    return qCompress(data, int(effort)).mid(4);
}

// A name made of letters, digits and '-' only.
QByteArray pdfName(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
            c == u'-')
            out += char(c.unicode());
    }
    // When nothing is left, as with a name made only of spaces or of other scripts, "Font" is
    // used, so the name is never empty.
    return out.isEmpty() ? QByteArray("Font") : out;
}

// One font file, embedded once for the whole document whatever sizes it
// prints at.
struct Face
{
    // The font file reads its tables through the raw font's fontTable(), taken by the lambda.
    explicit Face(const QRawFont &font)
        : raw(font), file([font](const char *tag) { return font.fontTable(tag); })
    {
    }

    bool isUsed(quint32 glyph) const { return glyph < used.size() && used[glyph]; }

    // A glyph is recorded once. usedGlyphs keeps the order of first use, and only the first text
    // given for a glyph reaches the text map, since later calls return early.
    void use(quint32 glyph, const QString &text)
    {
        if (isUsed(glyph))
            return;
        if (glyph >= quint32(used.size()))
            used.resize(glyph + 1, false);
        used[glyph] = true;
        usedGlyphs.push_back(glyph);
        if (!text.isEmpty())
            unicode.emplace(glyph, text);
    }

    QRawFont raw;
    TrueTypeFont file;
    QByteArray resource; // "F1"
    int object = 0;      // its font dictionary
    // used holds one flag per glyph number, grown on demand, so isUsed is a plain lookup;
    // usedGlyphs is the list the subset and the width table are built from.
    std::vector<bool> used;
    std::vector<quint32> usedGlyphs;
    std::map<quint32, QString> unicode;
};

// A report font: a face at a size, with the glyphs of the letters met so far.
struct SizedFont
{
    Font font;
    Face *face = nullptr;
    qreal ascent = 0, descent = 0, leading = 0; // points
    qreal scale = 0;                            // points per font unit
    // The glyph of each letter up to U+024F, then of U+2000..U+20CF
    // (punctuation, currency signs); 0xFFFF until looked up, 0 when the
    // face has none.
    std::array<quint16, 0x250 + 0xD0> glyphs;

    // For example, U+00E9 sits in slot 233 and U+20AC in slot 0x2FC. A letter outside both ranges
    // has no slot, so its line is shaped by Qt.
    static int slot(char16_t c)
    {
        if (c < 0x250)
            return c;
        if (c >= 0x2000 && c < 0x20D0)
            return 0x250 + (c - 0x2000);
        return -1;
    }
};

// A line of text ready to be set: its glyphs in one face, with their
// width; empty when the text needs shaping.
struct SimpleLine
{
    std::vector<quint16> glyphs;
    // The kerning before each glyph, in font units; empty when none.
    std::vector<qint16> kerning;
    qreal width = 0; // without trailing spaces
    bool simple = false;
};

} // namespace

class PdfWriter::Private
{
public:
    Private(QIODevice &out, const QString &title, QSizeF pageSize)
        : out(out), title(title), blankSize(pageSize)
    {
        // The comment line of four bytes above 127 marks the file as binary data.
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // With object 0 already in offsets, these become objects 1, 2 and 3. They are reserved
        // first so every page can point at the page tree and the shared resources before those are
        // written.
        catalog = reserve();
        pages = reserve();
        resources = reserve();
    }

    int reserve()
    {
        // -1 marks an object promised but not yet written; finish() fails while any remains.
        offsets.push_back(-1);
        return int(offsets.size()) - 1;
    }

    void write(const QByteArray &bytes)
    {
        // A short write sets failed for good. position still advances, as the offsets of later
        // objects are counted from what should have been written.
        if (out.write(bytes) != bytes.size())
            failed = true;
        position += bytes.size();
    }

    void beginObject(int object, QByteArray &buffer)
    {
        // The offset is where the object will start once this buffer is written, so the buffer
        // must go out next with nothing written in between.
        offsets[size_t(object)] = position + buffer.size();
        appendNumber(buffer, object);
        buffer += " 0 obj\n";
    }

    void writeObject(int object, const QByteArray &body)
    {
        QByteArray buffer;
        beginObject(object, buffer);
        buffer += body;
        buffer += "\nendobj\n";
        write(buffer);
    }

    void writeStream(int object, const QByteArray &dictionary, const QByteArray &data)
    {
        QByteArray buffer;
        beginObject(object, buffer);
        buffer += "<<";
        buffer += dictionary;
        buffer += "/Length ";
        // The length is that of the data as given, which callers pass already compressed.
        appendNumber(buffer, data.size());
        buffer += ">>\nstream\n";
        write(buffer);
        write(data);
        write("\nendstream\nendobj\n");
    }

    SizedFont &sized(const Font &font);
    Face *faceOf(const QRawFont &raw);
    // The glyphs of a line that needs no shaping, in `simple`.
    const SimpleLine &simpleLine(SizedFont &font, QStringView text);
    SimpleLine simple;

    void addPage(const Page &page);
    void text(const PageItem &item);
    void wrappedText(const PageItem &item);
    // Sets one line of text in `rect` as the layout aligned it, the line's
    // box starting `top` points down the page.
    void line(SizedFont &font, QStringView text, const QRectF &rect, Qt::Alignment align,
              qreal top);
    void shapedLine(const Font &font, const QString &text, const QRectF &rect, Qt::Alignment align,
                    qreal top);
    void image(const PageItem &item);
    // Sets glyphs from (x, baseline), each after the one before; `kerning`
    // (font units before each glyph) may be shorter than `count`.
    void setGlyphs(Face *face, qreal size, qreal x, qreal baseline, const quint16 *glyphs,
                   qsizetype count, const std::vector<qint16> &kerning = {});
    void glyphOutline(const QRawFont &raw, quint32 glyph, qreal x, qreal baseline);

    void beginText()
    {
        if (!inText) {
            content += "BT\n";
            inText = true;
            lineX = lineY = 0;
        }
    }
    void endText()
    {
        if (inText) {
            content += "ET\n";
            inText = false;
        }
    }
    void setFill(int gray)
    {
        if (gray == fillGray)
            return;
        appendNumber(content, gray / 255.0);
        content += " g\n";
        fillGray = gray;
    }
    void setLineWidth(qreal width)
    {
        if (width == lineWidth)
            return;
        appendNumber(content, width);
        content += " w\n";
        lineWidth = width;
    }
    // What a page starts with, and what the end of a saved state restores.
    void resetState()
    {
        textFace = nullptr;
        fillGray = 0;
        lineWidth = 1;
    }
    // x y of a point given from the page's top left corner.
    void appendPoint(qreal x, qreal y)
    {
        appendNumber(content, x);
        content += ' ';
        appendNumber(content, pageHeight - y);
    }
    void appendRect(const QRectF &r)
    {
        appendPoint(r.left(), r.bottom());
        content += ' ';
        appendNumber(content, r.width());
        content += ' ';
        appendNumber(content, r.height());
        content += " re";
    }

    bool finish();
    void writeFont(const Face &face);

    QIODevice &out;
    QString title;
    QSizeF blankSize;
    bool failed = false;
    qint64 position = 0;
    std::vector<qint64> offsets{0}; // object 0 is the head of the free list
    int catalog = 0, pages = 0, resources = 0;
    std::vector<int> pageObjects;

    std::vector<std::unique_ptr<Face>> faces;
    std::vector<std::unique_ptr<SizedFont>> fonts;
    SizedFont *lastFont = nullptr;
    struct Image
    {
        QByteArray resource;
        int object = 0;
        QSizeF size; // in pixels
    };
    Image writeImage(const QImage &picture);
    QHash<QString, Image> images;

    // The page being drawn.
    QByteArray content;
    qreal pageHeight = 0;
    bool inText = false;
    qint64 lineX = 0, lineY = 0; // where the last text started, in thousandths of a point
    int fillGray = 0;
    qreal lineWidth = 1;
    const Face *textFace = nullptr;
    qreal textSize = 0;
};

SizedFont &PdfWriter::Private::sized(const Font &font)
{
    // The font asked for last is tried first, then every font made so far. Fonts are held through
    // unique_ptr, so the references handed out stay valid as the list grows.
    if (lastFont && sameFont(lastFont->font, font))
        return *lastFont;
    for (const auto &f : fonts) {
        if (sameFont(f->font, font))
            return *(lastFont = f.get());
    }
    auto f = std::make_unique<SizedFont>();
    f->font = font;
    // Metrics come from the measuring device in pixels and are turned into points. scale turns
    // font units into points: a 10 point font in a face of 2048 units per em gives about 0.00488,
    // and 1000 units per em is assumed when the face's file is not valid.
    const QRawFont raw = QRawFont::fromFont(qtFont(font, measuringDevice()));
    f->face = faceOf(raw);
    f->ascent = raw.ascent() * PointsPerPixel;
    f->descent = raw.descent() * PointsPerPixel;
    f->leading = raw.leading() * PointsPerPixel;
    const int unitsPerEm = f->face->file.isValid() ? f->face->file.unitsPerEm() : 1000;
    f->scale = font.size / unitsPerEm;
    f->glyphs.fill(0xFFFF);
    fonts.push_back(std::move(f));
    return *(lastFont = fonts.back().get());
}

Face *PdfWriter::Private::faceOf(const QRawFont &raw)
{
    for (const auto &face : faces) {
        // Faces match on family, style name, weight and style, so every size of one cut shares one
        // embedded file.
        if (face->raw.familyName() == raw.familyName() &&
            face->raw.styleName() == raw.styleName() && face->raw.weight() == raw.weight() &&
            face->raw.style() == raw.style())
            return face.get();
    }
    auto face = std::make_unique<Face>(raw);
    // Only a face whose file is valid gets a resource name and a reserved object; the others keep
    // object 0 and their glyphs are drawn as outlines. The name counts every face so far, so the
    // numbers may skip.
    if (face->file.isValid()) {
        face->resource = "F" + QByteArray::number(faces.size() + 1);
        face->object = reserve();
    }
    faces.push_back(std::move(face));
    return faces.back().get();
}

// The glyphs of a text that needs no shaping: letters of the Latin
// alphabets, punctuation and currency signs, each with a glyph of its own
// in the face. Anything else (marks that combine, scripts that join, a
// letter the face lacks and Qt takes from another font) is shaped by Qt.
const SimpleLine &PdfWriter::Private::simpleLine(SizedFont &font, QStringView text)
{
    // The result lives in the member `simple`, so it holds only until the next call; line() uses
    // it at once.
    SimpleLine &line = simple;
    line.glyphs.clear();
    line.kerning.clear();
    line.simple = false;
    if (!font.face->file.isValid())
        return line;
    int units = 0, unitsBeforeSpaces = 0;
    for (QChar c : text) {
        char16_t u = c.unicode();
        // One line: breaks and tabs print as spaces.
        if (u < 0x20)
            u = u' ';
        const int slot = SizedFont::slot(u);
        if (slot < 0)
            return line;
        quint16 &glyph = font.glyphs[size_t(slot)];
        // Each letter is looked up in the face once per sized font. A failed lookup, more than one
        // glyph, or a number that does not fit two bytes is stored as 0, and that 0 stays cached.
        if (glyph == 0xFFFF) {
            const QChar letter(u);
            quint32 index = 0;
            int count = 1;
            if (!font.face->raw.glyphIndexesForChars(&letter, 1, &index, &count) || count != 1 ||
                index > 0xFFFE)
                index = 0;
            glyph = quint16(index);
        }
        // Glyph 0 is the face's missing-glyph mark, so one letter without a glyph of its own sends
        // the whole line to Qt's shaping.
        if (glyph == 0)
            return line;
        if (!line.glyphs.empty()) {
            // The kerning list is grown only when a pair kerns, just far enough to reach this
            // glyph's index, with the new entries zero; the kern also counts in the width.
            if (const int kern = font.face->file.kerning(line.glyphs.back(), glyph)) {
                line.kerning.resize(line.glyphs.size() + 1, 0);
                line.kerning.back() = qint16(kern);
                units += kern;
            }
        }
        line.glyphs.push_back(glyph);
        units += font.face->file.advance(glyph);
        // The width ends at the last non-space. For "Ab " with advances 1300, 1100 and 500, the
        // width is 2400 units, not 2900, so right-aligned and centred texts ignore trailing
        // spaces.
        if (u != u' ')
            unitsBeforeSpaces = units;
        if (!font.face->isUsed(glyph))
            font.face->use(glyph, QString(QChar(u)));
    }
    line.width = unitsBeforeSpaces * font.scale;
    line.simple = true;
    return line;
}

namespace {

qreal alignedX(Qt::Alignment align, const QRectF &rect, qreal width)
{
    // Right and trailing both take the right edge, whatever the writing direction. Right wins over
    // centred, and left is the default.
    if (align & (Qt::AlignRight | Qt::AlignTrailing))
        return rect.right() - width;
    if (align & Qt::AlignHCenter)
        return rect.left() + (rect.width() - width) / 2;
    return rect.left();
}

qreal alignedTop(Qt::Alignment align, const QRectF &rect, qreal height)
{
    if (align & Qt::AlignBottom)
        return rect.bottom() - height;
    if (align & Qt::AlignVCenter)
        return rect.top() + (rect.height() - height) / 2;
    return rect.top();
}

} // namespace

void PdfWriter::Private::setGlyphs(Face *face, qreal size, qreal x, qreal baseline,
                                   const quint16 *glyphs, qsizetype count,
                                   const std::vector<qint16> &kerning)
{
    beginText();
    // A font is selected only when the face or size differs from the last one set on this page, as
    // tracked by textFace and textSize.
    if (face != textFace || size != textSize) {
        content += '/';
        content += face->resource;
        content += ' ';
        appendNumber(content, size);
        content += " Tf\n";
        textFace = face;
        textSize = size;
    }
    // Each text starts where the one before started, moved.
    const qint64 tx = qRound64(x * 1000), ty = qRound64((pageHeight - baseline) * 1000);
    appendThousandths(content, tx - lineX);
    content += ' ';
    appendThousandths(content, ty - lineY);
    lineX = tx;
    lineY = ty;
    if (kerning.empty()) {
        content += " Td(";
        appendGlyphs(content, glyphs, count);
        content += ")Tj\n";
        return;
    }
    // A kerned pair moves the glyph after it by thousandths of the size,
    // to the left for a positive number.
    const qreal toThousandths = 1000.0 / face->file.unitsPerEm();
    content += " Td[(";
    qsizetype from = 0;
    // Runs are split only where a kerning entry is nonzero, and a kerning list shorter than the
    // glyphs leaves the rest in the last run.
    for (qsizetype i = 1; i < qsizetype(kerning.size()) && i < count; ++i) {
        if (kerning[size_t(i)] == 0)
            continue;
        appendGlyphs(content, glyphs + from, i - from);
        content += ')';
        appendNumber(content, -kerning[size_t(i)] * toThousandths);
        content += '(';
        from = i;
    }
    appendGlyphs(content, glyphs + from, count - from);
    content += ")]TJ\n";
}

void PdfWriter::Private::line(SizedFont &font, QStringView text, const QRectF &rect,
                              Qt::Alignment align, qreal top)
{
    const SimpleLine &simple = simpleLine(font, text);
    if (!simple.simple) {
        shapedLine(font.font, text.toString(), rect, align, top);
        return;
    }
    // The baseline lies the ascent below the line's top.
    setGlyphs(font.face, font.font.size, alignedX(align, rect, simple.width), top + font.ascent,
              simple.glyphs.data(), qsizetype(simple.glyphs.size()), simple.kerning);
}

// A line Qt shapes: its glyphs may come from several faces, each placed
// where Qt put it.
void PdfWriter::Private::shapedLine(const Font &font, const QString &text, const QRectF &rect,
                                    Qt::Alignment align, qreal top)
{
    // Control characters and line or paragraph separators become spaces so the layout gives a
    // single line, as in simpleLine.
    QString oneLine = text;
    for (QChar &c : oneLine) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    QTextLayout layout(oneLine, qtFont(font, measuringDevice()), measuringDevice());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) {
        layout.endLayout();
        return;
    }
    // A huge width with no wrapping keeps the whole text on one line, whose natural width then
    // aligns it in the rect.
    textLine.setLineWidth(1e7);
    layout.endLayout();
    const qreal x = alignedX(align, rect, textLine.naturalTextWidth() * PointsPerPixel);
    // Letters with marks may be shown by the glyph of the letter they make
    // together.
    const QString forms[] = {oneLine, oneLine.normalized(QString::NormalizationForm_C)};
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        Face *face = faceOf(raw);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // Which letter of the text each glyph shows, where the face maps it
        // one to one, so the text can be copied from the file.
        QHash<quint32, QString> letters;
        for (const QString &form : forms) {
            for (qsizetype i = 0; i < form.size(); ++i) {
                // A high surrogate and its partner are looked up as one letter. A glyph is named
                // only when its letter maps to exactly one glyph, and for a glyph both forms name,
                // the composed form, checked last, wins.
                const bool pair = form[i].isHighSurrogate() && i + 1 < form.size();
                const QString letter = form.mid(i, pair ? 2 : 1);
                const QList<quint32> indexes = raw.glyphIndexesForString(letter);
                if (indexes.size() == 1)
                    letters.insert(indexes.front(), letter);
                i += pair ? 1 : 0;
            }
        }
        // Each run may be in a different face or size, taken from its raw font and turned into
        // points.
        const qreal size = raw.pixelSize() * PointsPerPixel;
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const qreal gx = x + positions[i].x() * PointsPerPixel;
            const qreal gy = top + positions[i].y() * PointsPerPixel;
            // Each glyph is set on its own at Qt's position. A glyph whose number does not fit two
            // bytes, or whose face has no valid file, is drawn as an outline instead.
            if (face->file.isValid() && glyphs[i] <= 0xFFFE) {
                face->use(glyphs[i], letters.value(glyphs[i]));
                const quint16 glyph = quint16(glyphs[i]);
                setGlyphs(face, size, gx, gy, &glyph, 1);
            } else {
                glyphOutline(raw, glyphs[i], gx, gy);
            }
        }
    }
}

// A glyph of a font that cannot be embedded, drawn as its outline.
void PdfWriter::Private::glyphOutline(const QRawFont &raw, quint32 glyph, qreal x, qreal baseline)
{
    const QPainterPath path = raw.pathForGlyph(glyph);
    if (path.isEmpty())
        return;
    // Paths are not allowed inside a text object, so an open BT is closed first.
    endText();
    const auto point = [&](const QPainterPath::Element &e) {
        appendPoint(x + e.x * PointsPerPixel, baseline + e.y * PointsPerPixel);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Qt stores a cubic curve as a CurveTo element followed by two data elements, and the
        // three together make the points of one "c". Every other element is a move or a line.
        if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            point(e);
            content += ' ';
            point(path.elementAt(i + 1));
            content += ' ';
            point(path.elementAt(i + 2));
            content += " c\n";
            i += 2;
            continue;
        }
        point(e);
        content += e.type == QPainterPath::MoveToElement ? " m\n" : " l\n";
    }
    // The outline is filled in the current fill gray, standing in for the glyph.
    content += "f\n";
}

void PdfWriter::Private::text(const PageItem &item)
{
    // An item with no text draws nothing, not even a font selection.
    if (item.text.isEmpty())
        return;
    if (item.wrap) {
        wrappedText(item);
        return;
    }
    SizedFont &font = sized(item.font);
    // The elided text, decided at layout, is printed when there is one.
    const QString &shown = item.elided.isEmpty() ? item.text : item.elided;
    // The line's box is ascent plus descent high, placed in the rect by its vertical alignment.
    line(font, shown, item.rect, item.align,
         alignedTop(item.align, item.rect, font.ascent + font.descent));
}

// A text broken into lines as Qt breaks it, each line set like a line of
// its own; what does not fit its place is cut off at its edges.
void PdfWriter::Private::wrappedText(const PageItem &item)
{
    SizedFont &font = sized(item.font);
    // wrapLines breaks the text at the rect's width; each line is a start and a length into
    // item.text.
    const std::vector<WrappedLine> lines = wrapLines(item.text, item.font, item.rect.width());
    const qreal lineHeight = font.ascent + font.descent;
    // Three lines with ascent 9, descent 2 and leading 1 take 3 × 11 + 2 × 1 = 35 points, and that
    // block is aligned in the rect.
    const qreal height = qreal(lines.size()) * lineHeight + qreal(lines.size() - 1) * font.leading;
    qreal top = alignedTop(item.align, item.rect, height);

    endText();
    // The rect becomes the clip inside a saved state, so lines beyond the box are cut at its
    // edges.
    content += "q ";
    appendRect(item.rect);
    content += " W n\n";
    for (const WrappedLine &wrapped : lines) {
        QStringView text = QStringView(item.text).mid(wrapped.start, wrapped.length);
        // Trailing spaces are dropped so right-aligned and centred lines line up on their letters;
        // a line left empty still takes its height.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        if (!text.isEmpty())
            line(font, text, item.rect, item.align, top);
        top += lineHeight + font.leading;
    }
    endText();
    content += "Q\n";
    // The clip's end took the text state with it.
    resetState();
}

void PdfWriter::Private::image(const PageItem &item)
{
    if (item.text.isEmpty())
        return;
    // Pictures are cached by their base64 text, so a picture used on every page is stored once and
    // every page names the same object.
    auto it = images.constFind(item.text);
    if (it == images.cend()) {
        // A text that is no picture is noted too, and not decoded again on
        // every page.
        QImage picture;
        it = images.insert(item.text,
                           picture.loadFromData(QByteArray::fromBase64(item.text.toLatin1()))
                               ? writeImage(picture)
                               : Image());
    }
    // A text that failed to load leaves an entry with object 0, and such an item draws nothing.
    if (!it->object)
        return;
    // Scaled to fit its box, keeping its shape, at the box's top left.
    const QSizeF size = it->size.scaled(item.rect.size(), Qt::KeepAspectRatio);
    endText();
    content += "q ";
    appendNumber(content, size.width());
    content += " 0 0 ";
    appendNumber(content, size.height());
    content += ' ';
    // The cm maps the image's unit square onto that size, with its lower left corner size.height()
    // below the box's top.
    appendPoint(item.rect.left(), item.rect.top() + size.height());
    content += " cm/";
    content += it->resource;
    content += " Do Q\n";
}

PdfWriter::Private::Image PdfWriter::Private::writeImage(const QImage &picture)
{
    // Rows are copied width × 3 bytes each, leaving out any padding a scanline may have.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    const QByteArray size =
        "/Width " + number(rgb.width()) + "/Height " + number(rgb.height()) + "/BitsPerComponent 8";
    // The resource name counts the pictures cached so far, failed ones included, so each name is
    // new.
    Image entry{"Im" + number(images.size() + 1), reserve(), QSizeF(rgb.size())};
    QByteArray dictionary = "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceRGB";
    int maskObject = 0;
    // Transparency goes into a second, gray image of the alpha values, one byte per pixel, named
    // as the colour image's soft mask. Its object is reserved before the colour image is written
    // so the dictionary can refer to it.
    if (picture.hasAlphaChannel()) {
        maskObject = reserve();
        dictionary += "/SMask " + number(maskObject) + " 0 R";
    }
    writeStream(entry.object, dictionary + "/Filter/FlateDecode", deflate(pixels));
    if (maskObject) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        QByteArray mask;
        mask.reserve(qsizetype(argb.width()) * argb.height());
        for (int y = 0; y < argb.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                mask += char(qAlpha(row[x]));
        }
        writeStream(maskObject,
                    "/Type/XObject/Subtype/Image" + size +
                        "/ColorSpace/DeviceGray/Filter/FlateDecode",
                    deflate(mask));
    }
    return entry;
}

void PdfWriter::Private::addPage(const Page &page)
{
    // Each page starts with empty content and a fresh state matching PDF's defaults: black fill,
    // line width 1 and no font.
    content.clear();
    pageHeight = page.size.height();
    inText = false;
    resetState();
    // Lines are drawn as Qt's pens draw them: square ends, bevelled joins.
    content += "2 J 2 j\n";
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            text(item);
            break;
        case PageItem::Kind::Line:
            // A line runs from the rect's top left to its bottom right, stroked at its own width.
            endText();
            setLineWidth(item.lineWidth);
            appendPoint(item.rect.left(), item.rect.top());
            content += " m ";
            appendPoint(item.rect.right(), item.rect.bottom());
            content += " l S\n";
            break;
        case PageItem::Kind::Box:
            endText();
            // A box's fill, when it has one, is drawn first and the frame on top. The fill goes
            // back to black at once so texts stay black.
            if (item.fillGray >= 0) {
                setFill(item.fillGray);
                appendRect(item.rect);
                content += " f\n";
                setFill(0);
            }
            if (item.frame) {
                setLineWidth(item.lineWidth);
                appendRect(item.rect);
                content += " S\n";
            }
            break;
        case PageItem::Kind::Image:
            image(item);
            break;
        }
    }
    endText();

    // The content stream is written as soon as the page is done, at zlib's fast level, followed by
    // the page object that points at it, at the page tree and at the shared resources.
    const int stream = reserve();
    writeStream(stream, "/Filter/FlateDecode", deflate(content, Effort::Fast));
    const int object = reserve();
    QByteArray body = "<</Type/Page/Parent " + number(pages) + " 0 R/MediaBox[0 0 ";
    appendNumber(body, page.size.width());
    body += ' ';
    appendNumber(body, page.size.height());
    body += "]/Resources " + number(resources) + " 0 R/Contents " + number(stream) + " 0 R>>";
    writeObject(object, body);
    pageObjects.push_back(object);
}

void PdfWriter::Private::writeFont(const Face &face)
{
    const TrueTypeFont &file = face.file;
    // Sorted so the width table can group runs of numbers and the tag depends on the set of
    // glyphs, not on the order of use.
    std::vector<quint32> glyphs = face.usedGlyphs;
    std::sort(glyphs.begin(), glyphs.end());
    const qreal toThousandths = 1000.0 / file.unitsPerEm();

    // Six letters naming this cut of the font, as PDF asks of a subset.
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The same glyph set always gives the same six letters, A to Z, made from the first six bytes
    // of the digest.
    for (const quint32 g : glyphs)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&g), sizeof g));
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + quint8(digest[i]) % 26);
    QString style = face.raw.styleName();
    const QByteArray name = tag + '+' + pdfName(face.raw.familyName()) +
                            (style.isEmpty() ? QByteArray() : '-' + pdfName(style));

    const int descendant = reserve(), descriptor = reserve(), fontFile = reserve(),
              toUnicode = reserve();
    // Identity-H makes each two-byte code the glyph number itself, and the descendant font's
    // identity CIDToGIDMap keeps it so.
    writeObject(face.object, "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                                 "/Encoding/Identity-H/DescendantFonts[" + number(descendant) +
                                 " 0 R]/ToUnicode " + number(toUnicode) + " 0 R>>");

    QByteArray widths = "[";
    // Widths are in thousandths of the size, and consecutive glyph numbers share one list: glyphs
    // 3, 4, 5 and 9 give "3[w w w]" and "9[w]".
    for (size_t i = 0; i < glyphs.size();) {
        appendNumber(widths, glyphs[i]);
        widths += '[';
        size_t j = i;
        do {
            if (j > i)
                widths += ' ';
            appendNumber(widths, file.advance(glyphs[j]) * toThousandths);
            ++j;
        } while (j < glyphs.size() && glyphs[j] == glyphs[j - 1] + 1);
        widths += "]\n";
        i = j;
    }
    widths += ']';
    writeObject(descendant, "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                                "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement "
                                "0>>/FontDescriptor " +
                                number(descriptor) + " 0 R/CIDToGIDMap/Identity/W" + widths + ">>");

    const auto scaled = [&](int units) { return number(units * toThousandths); };
    // Flag 4 marks the font symbolic, 1 marks fixed pitch, and 64 marks italic when the face has
    // an italic angle.
    const int flags = 4 | (file.fixedPitch ? 1 : 0) | (file.italicAngle != 0 ? 64 : 0);
    writeObject(descriptor, "<</Type/FontDescriptor/FontName/" + name + "/Flags " + number(flags) +
                                "/FontBBox[" + scaled(file.xMin) + ' ' + scaled(file.yMin) + ' ' +
                                scaled(file.xMax) + ' ' + scaled(file.yMax) + "]/ItalicAngle " +
                                number(file.italicAngle) + "/Ascent " + scaled(file.ascender) +
                                "/Descent " + scaled(file.descender) + "/CapHeight " +
                                scaled(file.capHeight) + "/StemV 80/FontFile2 " + number(fontFile) +
                                " 0 R>>");

    // Only the used glyphs go into the embedded file; Length1 is its size before compression.
    const QByteArray cut = file.subset(glyphs);
    writeStream(fontFile, "/Length1 " + number(cut.size()) + "/Filter/FlateDecode", deflate(cut));

    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, QString>> mapped(face.unicode.begin(), face.unicode.end());
    // The text map is written in blocks of at most 100 entries; glyph 0x24 shown for "A", for
    // example, gives the line <0024><0041>.
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t end = std::min(mapped.size(), i + 100);
        cmap += number(qint64(end - i)) + " beginbfchar\n";
        for (size_t j = i; j < end; ++j) {
            cmap += '<';
            appendHex16(cmap, mapped[j].first);
            cmap += "><";
            for (const QChar c : mapped[j].second)
                appendHex16(cmap, c.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    writeStream(toUnicode, "/Filter/FlateDecode", deflate(cmap));
}

bool PdfWriter::Private::finish()
{
    // A document with no pages still gets one blank page of the size given to the constructor, so
    // the page tree is never empty.
    if (pageObjects.empty()) {
        Page blank;
        blank.size = blankSize;
        addPage(blank);
    }
    // Fonts are written only now, once every page has marked the glyphs it used. Faces without an
    // object were drawn as outlines and are left out.
    for (const auto &face : faces) {
        if (face->object)
            writeFont(*face);
    }

    QByteArray body = "<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<";
    for (const auto &face : faces) {
        if (face->object)
            body += '/' + face->resource + ' ' + number(face->object) + " 0 R";
    }
    body += ">>/XObject<<";
    // Images with object 0 are left out, so only loaded pictures are named.
    for (const Image &image : std::as_const(images)) {
        if (image.object)
            body += '/' + image.resource + ' ' + number(image.object) + " 0 R";
    }
    body += ">>>>";
    writeObject(resources, body);

    body = "<</Type/Pages/Count " + number(qint64(pageObjects.size())) + "/Kids[";
    for (size_t i = 0; i < pageObjects.size(); ++i) {
        body += number(pageObjects[i]) + " 0 R";
        // Ten page references per line keep the lines short.
        body += i % 10 == 9 ? '\n' : ' ';
    }
    body += "]>>";
    writeObject(pages, body);
    writeObject(catalog, "<</Type/Catalog/Pages " + number(pages) + " 0 R>>");

    // The info object is reserved after all the others; its creation date is UTC, written with a
    // trailing Z.
    const int info = reserve();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeObject(info, "<</Title" + textString(title) + "/Creator" +
                          textString(QStringLiteral("Quorvo")) + "/Producer" +
                          textString(QStringLiteral("Quorvo")) + "/CreationDate(D:" +
                          now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)>>");

    // The cross-reference table starts here. Each entry gives a written object's byte offset in
    // ten digits, and object 0 heads the free list.
    const qint64 xref = position;
    QByteArray table = "xref\n0 " + number(qint64(offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets.size(); ++i) {
        if (offsets[i] < 0)
            return false; // an object was promised and never written
        table += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    }
    // The ID hashes the title, the time to the millisecond and the page count, and the same value
    // fills both halves of the ID pair.
    const QByteArray id =
        QCryptographicHash::hash((title + now.toString(Qt::ISODateWithMs)).toUtf8() +
                                     number(qint64(pageObjects.size())),
                                 QCryptographicHash::Md5)
            .toHex()
            .toUpper();
    table += "trailer\n<</Size " + number(qint64(offsets.size())) + "/Root " + number(catalog) +
             " 0 R/Info " + number(info) + " 0 R/ID[<" + id + "><" + id + ">]>>\nstartxref\n" +
             QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // False when any write came up short, even though the table itself was written.
    return !failed;
}

// The header is written and objects 1 to 3 are reserved right away; a device that cannot take the
// bytes sets failed from the start.
PdfWriter::PdfWriter(QIODevice &out, const QString &title, QSizeF pageSize)
    : d(std::make_unique<Private>(out, title, pageSize))
{
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(const Page &page)
{
    // All pages must be added before finish(), which writes the fonts with the glyphs those pages
    // used.
    d->addPage(page);
}

bool PdfWriter::finish()
{
    return d->finish();
}

} // namespace Report
