/*
 * Checks the PDF writer by writing report pages into a temporary folder and reading the files back
 * with poppler's command-line tools. pdftoppm turns each page into a picture, which is compared
 * block by block with the same page painted by renderPage. pdftotext checks that the words can be
 * found, and pdfinfo checks the page count, page sizes and title. The remaining tests drive
 * TrueTypeFont: its subset keeps the glyphs it was given, damaged tables are refused, and advances
 * plus kerning pairs add up to textWidth. initTestCase has to pass first, because every other test
 * reads the font files and runs the tools it looks for.
 */
#include "reports/engine/pdfwriter.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/textfont.h"
#include "reports/engine/truetype.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

// Lets a whole Page be a QTest data column, so each row of pageLooksAsPainted_data carries one
// complete page.
Q_DECLARE_METATYPE(Report::Page)

namespace {

// Read by path, not by family, in the font-cutting tests; initTestCase checks that it exists.
const QString DejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
// A font of PostScript outlines, which the writer cannot embed: its texts
// are drawn as shapes, and no reader finds them as words.
const QString OutlinesOnly = QStringLiteral("Cantarell");
// Only checked for existence; page items pick this font by its family name, OutlinesOnly.
const QString OutlinesOnlyFile =
    QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");

// Builds a text item; every other field keeps the value a default-constructed PageItem gives it.
PageItem text(const QString &shown, const QRectF &rect, Qt::Alignment align, Font font = {})
{
    PageItem item;
    item.text = shown;
    item.rect = rect;
    item.align = align;
    item.font = font;
    return item;
}

Font font(qreal size, bool bold = false, bool italic = false)
{
    Font f;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// Letter size in points, the same size writePdf hands PdfWriter as its default, so each page here
// needs no size of its own.
Page letterPage(std::vector<PageItem> items)
{
    Page page;
    page.number = 1;
    page.size = QSizeF(612, 792);
    page.items = std::move(items);
    return page;
}

QByteArray pictureWithHole()
{
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(QColor(30, 90, 160));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRect(20, 8, 20, 14), Qt::transparent);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// Runs a tool of poppler's; its standard output, or a failure.
QByteArray run(const QString &program, const QStringList &arguments)
{
    // Waits up to 60 s. A tool that fails to start, runs too long or exits non-zero gives an empty
    // result and a warning with its stderr, so the caller's next check is what fails.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// Eight-bit gray, so largestDifference can read one byte per pixel.
QImage gray(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// The largest difference between the two pictures' averages over squares
// of `block` pixels, and where it is: letters drawn by two rasterizers
// differ in their edges, a text or line out of place differs in a square.
int largestDifference(const QImage &a, const QImage &b, int block, QPoint *where)
{
    // Both images must be the same size and 8-bit gray. Squares that would cross the right or
    // bottom edge are skipped. `where` is written only when a square beats the current worst, so
    // it keeps the caller's value if the pictures agree.
    int worst = 0;
    for (int y = 0; y + block <= a.height(); y += block) {
        for (int x = 0; x + block <= a.width(); x += block) {
            int sumA = 0, sumB = 0;
            for (int dy = 0; dy < block; ++dy) {
                const uchar *ra = a.constScanLine(y + dy) + x;
                const uchar *rb = b.constScanLine(y + dy) + x;
                for (int dx = 0; dx < block; ++dx) {
                    sumA += ra[dx];
                    sumB += rb[dx];
                }
            }
            // The mean gray difference per pixel, rounded down. With block 36, a square that is
            // all white (255) in one picture and all black in the other gives 255. A sum can reach
            // 36 * 36 * 255 = 330480, well within int.
            const int difference = std::abs(sumA - sumB) / (block * block);
            if (difference > worst) {
                worst = difference;
                *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

} // namespace

class tst_PdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageLooksAsPainted_data();
    void pageLooksAsPainted();
    void pagesAndTheirSize();
    void aFailedWriteIsReported();
    void fontCutKeepsTheGlyphsUsed();
    void damagedFontIsNeverCut_data();
    void damagedFontIsNeverCut();
    void kernedWidthsAreTheLayoutsWidths_data();
    void kernedWidthsAreTheLayoutsWidths();

private:
    // Gives the written file's path, or an empty string if the file cannot be opened or finish()
    // reports a failure.
    QString writePdf(const std::vector<Page> &pages, const QString &name);
    // One folder for every test. It is removed at the end unless pageLooksAsPainted turns
    // auto-removal off to keep failing pictures.
    QTemporaryDir m_dir;
};

void tst_PdfWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(DejaVuSans), "the DejaVu fonts are installed with the program's tools");
    QVERIFY2(QFile::exists(OutlinesOnlyFile), "fonts-cantarell is installed with the tests' tools");
    for (const char *tool : {"pdftoppm", "pdftotext", "pdfinfo"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 "poppler-utils is installed with the tests' tools");
}

QString tst_PdfWriter::writePdf(const std::vector<Page> &pages, const QString &name)
{
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The title becomes the file's title, which pagesAndTheirSize reads back as "Title: Test:
    // three".
    PdfWriter writer(file, QStringLiteral("Test: ") + name, QSizeF(612, 792));
    for (const Page &page : pages)
        writer.addPage(page);
    return writer.finish() ? path : QString();
}

void tst_PdfWriter::pageLooksAsPainted_data()
{
    QTest::addColumn<Page>("page");
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto center = Qt::AlignHCenter | Qt::AlignVCenter;

    std::vector<PageItem> aligned;
    // y moves down 48 each time over nine rectangles, from 40 to 424. The size 12 + y % 5 varies
    // the font: y 40 gives 12, 88 gives 15, 136 gives 13. After the loop y is 472, and the lines
    // below hang from it.
    int y = 40;
    for (const Qt::Alignment v : {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom}) {
        for (const Qt::Alignment h : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
            aligned.push_back(text(QStringLiteral("AVATAR Toyota WAVE 1,234.56"),
                                   QRectF(60, y, 400, 40), h | v, font(12 + y % 5)));
            y += 48;
        }
    }
    aligned.push_back(text(QStringLiteral("Bold Yvonne's Café, Zürich ñ ß Œ"),
                           QRectF(60, y, 480, 20), left, font(14, true)));
    aligned.push_back(text(QStringLiteral("Italic – “quoted” … €12"), QRectF(60, y + 30, 480, 20),
                           right, font(11, false, true)));
    // The word check splits on spaces only, so "two\nlines\tmade" is one word; simplified() makes
    // it "two lines made", which pdftotext's output must contain.
    aligned.push_back(
        text(QStringLiteral("two\nlines\tmade one"), QRectF(60, y + 60, 480, 20), left, font(10)));
    // Every key on the keyboard, among them the glyphs whose numbers PDF
    // strings escape.
    aligned.push_back(text(QStringLiteral("Every key: !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ EFy"),
                           QRectF(60, y + 90, 480, 20), left, font(10)));
    QTest::newRow("single lines, every alignment") << letterPage(aligned);

    PageItem cut = text(QStringLiteral("A customer name far too long for its column"),
                        QRectF(60, 100, 120, 14), left, font(9));
    // With elided set, the word check looks for the elided text instead of the full one.
    cut.elided = QStringLiteral("A customer name…");
    PageItem shrunk =
        text(QStringLiteral("Printed smaller to fit"), QRectF(60, 130, 90, 14), right, font(6.35));
    QTest::newRow("cut and shrunk") << letterPage({cut, shrunk});

    PageItem note = text(QStringLiteral("Deliver to the back door before nine. Ring twice; "
                                        "the bell is loud. Supercalifragilisticexpialidocious."),
                         QRectF(100, 100, 150, 80), Qt::AlignHCenter | Qt::AlignTop, font(10));
    // The copies below inherit the wrap. clipped is only 26 high, under the 30 at which the word
    // check skips a wrapped item's words.
    note.wrap = true;
    PageItem bottom = note;
    bottom.rect = QRectF(300, 100, 200, 120);
    bottom.align = Qt::AlignRight | Qt::AlignBottom;
    PageItem clipped = note;
    clipped.rect = QRectF(100, 300, 150, 26);
    clipped.align = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("wrapped, aligned and cut off at the edge")
        << letterPage({note, bottom, clipped});

    QTest::newRow("letters Qt shapes") << letterPage(
        {text(QStringLiteral("Ελληνικά Кириллица"), QRectF(60, 80, 400, 24), left, font(14)),
         text(QStringLiteral("Cafe\u0301 nai\u0308ve"), QRectF(60, 120, 400, 24), right, font(14)),
         text(QStringLiteral("Price 12.50 \u2192 \u2605 \u263A"), QRectF(60, 160, 400, 24), center,
              font(14))});

    Font outlines = font(14);
    outlines.family = OutlinesOnly;
    Font outlinesBold = font(11, true);
    outlinesBold.family = OutlinesOnly;
    PageItem outlinesWrapped =
        text(QStringLiteral("Drawn as shapes, wrapped and cut off where "
                            "its place ends, never past it."),
             QRectF(60, 200, 160, 40), Qt::AlignLeft | Qt::AlignTop, outlines);
    // Outline-only texts are still compared as pictures, but they are left out of the word check.
    outlinesWrapped.wrap = true;
    // After the shapes, a text in an embedded font is set as before.
    QTest::newRow("a font that cannot be embedded") << letterPage(
        {text(QStringLiteral("AVATAR Toyota 1,234.56 Café"), QRectF(60, 80, 400, 24), left,
              outlines),
         text(QStringLiteral("Total due"), QRectF(60, 120, 400, 24), right, outlinesBold),
         text(QStringLiteral("Ελληνικά"), QRectF(60, 160, 400, 24), center, outlines),
         outlinesWrapped,
         text(QStringLiteral("Embedded again"), QRectF(60, 300, 400, 24), left, font(12))});

    // A line's rect runs from its start point to its end point: thin is level, while thick runs on
    // a slant from (60,140) to (300,400).
    PageItem thin;
    thin.kind = PageItem::Kind::Line;
    thin.rect = QRectF(QPointF(60, 100), QPointF(550, 100));
    PageItem thick = thin;
    thick.rect = QRectF(QPointF(60, 140), QPointF(300, 400));
    thick.lineWidth = 3;
    PageItem shaded;
    shaded.kind = PageItem::Kind::Box;
    shaded.rect = QRectF(320, 160, 200, 60);
    shaded.fillGray = 200;
    PageItem frameless = shaded;
    frameless.rect = QRectF(320, 260, 200, 60);
    frameless.frame = false;
    frameless.fillGray = 120;
    // framed differs from shaded only in fillGray and lineWidth, so the picture comparison shows
    // any effect those two fields have.
    PageItem framed = shaded;
    framed.rect = QRectF(320, 360, 200, 60);
    framed.fillGray = -1;
    framed.lineWidth = 2;
    // A text after a shaded box is black again.
    QTest::newRow("lines and boxes") << letterPage(
        {thin, thick, shaded, frameless, framed,
         text(QStringLiteral("On the box"), QRectF(330, 170, 180, 40), center, font(16, true))});

    PageItem picture;
    picture.kind = PageItem::Kind::Image;
    // The item's text holds base64 PNG data.
    picture.text = QString::fromLatin1(pictureWithHole());
    picture.rect = QRectF(60, 60, 240, 200);
    PageItem again = picture;
    // A 60 x 200 place for a 60 x 30 picture. Like every item, it is judged only against
    // renderPage's painting of the same page.
    again.rect = QRectF(320, 60, 60, 200);
    PageItem broken = picture;
    // Data the row calls no picture; the page must still match renderPage, and "Under" after it
    // must still be found as a word.
    broken.text = QStringLiteral("bm90IGEgcGljdHVyZQ==");
    QTest::newRow("pictures, kept in shape; one that is no picture") << letterPage(
        {picture, again, broken, text(QStringLiteral("Under"), QRectF(60, 300, 100, 20), left)});
}

void tst_PdfWriter::pageLooksAsPainted()
{
    QFETCH(Page, page);
    // The tag up to its first comma names the files, so "single lines, every alignment" writes
    // "single lines.pdf". The tags in this data differ in that first part.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0);
    const QString path = writePdf({page}, name);
    QVERIFY(!path.isEmpty());

    // The page as a PDF reader shows it, and as Qt paints it. Fine enough
    // that Qt's advances, each rounded to the pixel, add up to the font's.
    constexpr int Dpi = 288;
    const QString base = m_dir.filePath(name);
    // With -gray and -singlefile, pdftoppm writes base + ".pgm". If the run fails, the image is
    // null and the size comparison below fails.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-gray"),
         QStringLiteral("-singlefile"), path, base});
    const QImage read = gray(QImage(base + QStringLiteral(".pgm")));
    // At 288 dpi, four pixels to a point, a 612 x 792 page becomes 2448 x 3168 pixels in both
    // pictures.
    const QImage painted = gray(renderPage(page, Dpi));
    QCOMPARE(read.size(), painted.size());
    QPoint where;
    // 36 pixels is 9 points. A square more than 20 gray levels apart on average fails the test,
    // while the difference along letter edges spreads over a square's average.
    const int difference = largestDifference(read, painted, 36, &where);
    if (difference > 20) {
        // Both pictures stay for a look.
        m_dir.setAutoRemove(false);
        painted.save(base + QStringLiteral("-painted.png"));
        read.save(base + QStringLiteral("-pdf.png"));
    }
    QVERIFY2(difference <= 20, qPrintable(QStringLiteral("differs by %1 at %2,%3 px; see %4")
                                              .arg(difference)
                                              .arg(where.x())
                                              .arg(where.y())
                                              .arg(base)));

    // Every word can be found in the file's text.
    const QString words = QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}));
    // NFKC and simplified() turn compatibility forms into plain letters and collapse pdftotext's
    // runs of blanks and line ends, so words are found whatever spacing the extractor gives.
    const QString found = words.normalized(QString::NormalizationForm_KC).simplified();
    for (const PageItem &item : page.items) {
        if (item.kind != PageItem::Kind::Text || item.text.isEmpty() ||
            item.font.family == OutlinesOnly)
            continue;
        const QString shown = item.elided.isEmpty() ? item.text : item.elided;
        for (const QString &word :
             shown.normalized(QString::NormalizationForm_KC).split(u' ', Qt::SkipEmptyParts)) {
            // Of the wrapped items here, only clipped is lower than 30, and its words are skipped
            // entirely.
            if (item.wrap && item.rect.height() < 30)
                break; // cut off at its edge
            QVERIFY2(found.contains(word.simplified()),
                     qPrintable(word + QStringLiteral(" in ") + found));
        }
    }
}

void tst_PdfWriter::pagesAndTheirSize()
{
    Page first = letterPage({text(QStringLiteral("One"), QRectF(50, 50, 100, 20), Qt::AlignLeft)});
    Page second = first;
    // The middle page is A4 on its side; pages of different sizes in one file must each keep their
    // own size.
    second.size = QSizeF(842, 595);
    const QString path = writePdf({first, second, first}, QStringLiteral("three"));
    QVERIFY(!path.isEmpty());
    // -f and -l make pdfinfo print every page's size; simplified() collapses its column padding so
    // the fixed strings below match.
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"),
                                               {QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("3"), path}))
                             .simplified();
    for (const char *line : {"Pages: 3", "Page 1 size: 612 x 792 pts", "Page 2 size: 842 x 595 pts",
                             "Page 3 size: 612 x 792 pts", "Title: Test: three"})
        QVERIFY2(info.contains(QLatin1String(line)), line);

    // A document without pages still opens, as one blank page.
    const QString empty = writePdf({}, QStringLiteral("empty"));
    // pdfinfo must also report that page.
    QVERIFY(!empty.isEmpty());
    QVERIFY(QString::fromUtf8(run(QStringLiteral("pdfinfo"), {empty}))
                .simplified()
                .contains(QStringLiteral("Pages: 1")));
}

void tst_PdfWriter::aFailedWriteIsReported()
{
    QByteArray bytes;
    QBuffer closed(&bytes);
    // Opened read-only, so every write the writer makes fails. Neither the constructor nor addPage
    // is checked; finish() alone must report the failure.
    closed.open(QIODevice::ReadOnly);
    PdfWriter writer(closed, QStringLiteral("Nowhere"), QSizeF(612, 792));
    writer.addPage(
        letterPage({text(QStringLiteral("Lost"), QRectF(50, 50, 100, 20), Qt::AlignLeft)}));
    QVERIFY(!writer.finish());
}

void tst_PdfWriter::fontCutKeepsTheGlyphsUsed()
{
    const QRawFont whole(DejaVuSans, 50);
    QVERIFY(whole.isValid());
    // TrueTypeFont reads the font only through this callback, one table per tag.
    const TrueTypeFont file([&](const char *tag) { return whole.fontTable(tag); });
    QVERIFY(file.isValid());
    // Å is made of other glyphs in this font: they must come along.
    const QList<quint32> used = whole.glyphIndexesForString(QStringLiteral("AVÅ7$"));
    const QByteArray cut = file.subset(std::vector<quint32>(used.begin(), used.end()));
    // The subset must be under a quarter of the size of the whole file.
    QVERIFY(cut.size() < QFileInfo(DejaVuSans).size() / 4);

    const QRawFont part(cut, 50);
    QVERIFY(part.isValid());
    for (const quint32 glyph : used) {
        // The same glyph numbers are asked of both fonts, so the subset keeps each glyph at its
        // old number.
        QCOMPARE(part.pathForGlyph(glyph), whole.pathForGlyph(glyph));
        QCOMPARE(part.advancesForGlyphIndexes(QList<quint32>{glyph}),
                 whole.advancesForGlyphIndexes(QList<quint32>{glyph}));
    }
    // B is not in the string: the whole font has an outline for it, but in the subset its number
    // exists with no outline.
    const quint32 unused = whole.glyphIndexesForString(QStringLiteral("B")).front();
    QVERIFY(!whole.pathForGlyph(unused).isEmpty());
    QVERIFY(part.pathForGlyph(unused).isEmpty());
}

void tst_PdfWriter::damagedFontIsNeverCut_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("at"); // where to damage it; -1 cuts it short
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // A value of -2 for "at" makes the callback return that table empty; -1 keeps its first third;
    // any other value overwrites bytes at that offset. Every other table is passed through as it
    // is.
    QTest::newRow("no outlines") << QByteArray("glyf") << -2 << QByteArray() << false;
    QTest::newRow("not a font header") << QByteArray("head") << 12 << QByteArray("XXXX") << false;
    QTest::newRow("glyph offsets cut short") << QByteArray("loca") << -1 << QByteArray() << false;
    QTest::newRow("no metrics") << QByteArray("hmtx") << -2 << QByteArray() << false;
    // A glyph said to lie past the end of the outlines is left out.
    QTest::newRow("offsets past the outlines")
        << QByteArray("loca") << 40 << QByteArray("\x7f\xff\xff\xff", 4) << true;
    // Rows expected valid must still give a subset that QRawFont can load; rows expected invalid
    // must give an empty one.
    QTest::newRow("outlines cut short") << QByteArray("glyf") << -1 << QByteArray() << true;
}

void tst_PdfWriter::damagedFontIsNeverCut()
{
    QFETCH(QByteArray, table);
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const QRawFont whole(DejaVuSans, 50);
    const TrueTypeFont file([&](const char *tag) {
        QByteArray data = whole.fontTable(tag);
        if (table != tag)
            return data;
        if (at == -2)
            return QByteArray();
        if (at == -1)
            return data.left(data.size() / 3);
        // Overwrites bytes.size() bytes starting at offset at, so the table keeps its length.
        return data.replace(at, bytes.size(), bytes);
    });
    QCOMPARE(file.isValid(), valid);
    const QList<quint32> used = whole.glyphIndexesForString(QStringLiteral("AVÅé7$"));
    const QByteArray cut = file.subset(std::vector<quint32>(used.begin(), used.end()));
    // An invalid font gives an empty subset, and a valid one never does.
    QCOMPARE(cut.isEmpty(), !valid);
    if (valid)
        QVERIFY(QRawFont(cut, 20).isValid());
}

void tst_PdfWriter::kernedWidthsAreTheLayoutsWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("pairs that kern") << "AVATAR WAVY Toyota, LTV Yacht";
    QTest::newRow("figures") << "1,234,567.89 $0.01";
    QTest::newRow("accented") << "Ærøskøbing Öl Ŵŷ";
}

// A PDF sets a text from its glyphs' advances and the font's kerning pairs;
// the layout measured it shaped by Qt. Right-aligned texts end where the
// layout meant only if the two agree.
void tst_PdfWriter::kernedWidthsAreTheLayoutsWidths()
{
    QFETCH(QString, text);
    const Font f = font(10);
    // The raw font comes from the same QFont and measuring device the layout uses, so its tables
    // belong to the font that textWidth measures.
    const QRawFont raw = QRawFont::fromFont(qtFont(f, measuringDevice()));
    const TrueTypeFont file([&](const char *tag) { return raw.fontTable(tag); });
    QVERIFY(file.isValid());
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    int units = 0;
    // Each glyph adds its advance, and each glyph after the first adds the kerning it has with the
    // one before, so n glyphs add n advances and n - 1 pairs.
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        units += file.advance(glyphs[i]) + (i ? file.kerning(glyphs[i - 1], glyphs[i]) : 0);
    // The layout rounds each advance to its measuring resolution; the PDF
    // keeps the font's own.
    const qreal pdfWidth = units * f.size / file.unitsPerEm();
    // A ratio within 0.4 percent: on a 100 pt text the two widths may differ by at most 0.4 pt.
    QVERIFY2(std::abs(pdfWidth / textWidth(text, f) - 1) < 0.004,
             qPrintable(QStringLiteral("%1 against %2").arg(pdfWidth).arg(textWidth(text, f))));
    // Only the "pairs that kern" row starts with A, and its first pair, A then V, must kern
    // tighter.
    if (text.startsWith(u'A'))
        QVERIFY(file.kerning(glyphs[0], glyphs[1]) < 0);
}

QTEST_MAIN(tst_PdfWriter)
#include "tst_pdfwriter.moc"
