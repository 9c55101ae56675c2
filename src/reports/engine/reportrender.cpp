#include "reports/engine/reportrender.h"

#include "reports/engine/pdfwriter.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/textfont.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Report {

// One font's metrics, the advances of the characters met so far and the
// widths of texts that had to be shaped.
struct FontMeasure
{
    FontMeasure(const Font &f, QPaintDevice *device) : font(f), metrics(qtFont(f, device), device)
    {
        advances.fill(-1);
        // Kerning moves a pair of letters by a small part of an em, mostly
        // closer; a quarter em over the whole text is room enough.
        kerningRoom = metrics.horizontalAdvance(QLatin1Char('M')) / 4;
    }

    // True when the text surely fits in px: the advances of its letters, each
    // measured once, add up to less. A letter outside the Latin ranges
    // (which may combine or need shaping) leaves the answer to the shaper.
    bool surelyFits(const QString &text, qreal px)
    {
        qreal sum = kerningRoom;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= advances.size())
                return false;
            sum += advance(u);
            if (sum > px)
                return false;
        }
        return true;
    }

    // A letter of the Latin ranges, measured once.
    qreal advance(char16_t u)
    {
        qreal &a = advances[u];
        if (a < 0)
            a = metrics.horizontalAdvance(QChar(u));
        return a;
    }

    // The shaped width; the same headings come back on every page.
    qreal width(const QString &text)
    {
        if (const auto it = shaped.constFind(text); it != shaped.cend())
            return *it;
        if (shaped.size() >= 1024)
            shaped.clear();
        const qreal w = metrics.horizontalAdvance(text);
        shaped.insert(text, w);
        return w;
    }

    Font font;
    QFontMetricsF metrics;
    std::array<qreal, 0x250> advances;
    qreal kerningRoom = 0;
    qreal lineHeight = -1; // of a line of text, as wrappedHeight gives it
    QHash<QString, qreal> shaped;
};

namespace {

struct FontMeasures
{
    std::vector<std::unique_ptr<FontMeasure>> fonts;
    FontMeasure *last = nullptr;
};

thread_local std::unique_ptr<FontMeasures> t_measures;

FontMeasures &fontMeasures()
{
    if (!t_measures) {
        t_measures = std::make_unique<FontMeasures>();
        // The main thread's fonts go before the application does.
        static std::once_flag registered;
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            std::call_once(registered, [] { qAddPostRoutine([] { t_measures.reset(); }); });
    }
    return *t_measures;
}

} // namespace

FontMeasure &TextFitter::measure(const Font &font)
{
    FontMeasures &all = fontMeasures();
    if (all.last && sameFont(all.last->font, font))
        return *all.last;
    for (const auto &m : all.fonts) {
        if (sameFont(m->font, font))
            return *(all.last = m.get());
    }
    // Texts printed smaller bring sizes of their own; a long run of the
    // program does not keep them all.
    if (all.fonts.size() >= 128)
        all.fonts.clear();
    all.fonts.push_back(std::make_unique<FontMeasure>(font, measuringDevice()));
    return *(all.last = all.fonts.back().get());
}

bool TextFitter::fitsOnOneLine(const QString &text, const Font &font, qreal width)
{
    const qreal px = width * MeasureDpi / 72.0;
    FontMeasure &m = measure(font);
    return m.surelyFits(text, px) || m.width(text) <= px;
}

qreal TextFitter::lineHeight(const Font &font)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    FontMeasure &m = measure(font);
    if (m.lineHeight < 0)
        m.lineHeight = wrappedHeight(QStringLiteral("X"), font, 1e6);
    return m.lineHeight;
}

int TextFitter::plainLettersThatFit(const Font &font, qreal width)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const qreal px = width * MeasureDpi / 72.0;
    FontMeasure &m = measure(font);
    qreal widest = 0;
    for (char16_t u = u' '; u <= u'~'; ++u)
        widest = std::max(widest, m.advance(u));
    // Added up as surelyFits adds a text's letters, each at the widest: no
    // sum of narrower letters comes out larger.
    int letters = 0;
    for (qreal sum = m.kerningRoom; letters < 100000 && sum + widest <= px; ++letters)
        sum += widest;
    return letters;
}

TextFitter::Fit TextFitter::fit(const QString &text, const Font &font, qreal width, qreal minSize)
{
    Fit out;
    out.size = font.size;
    if (text.isEmpty())
        return out;
    const qreal px = width * MeasureDpi / 72.0;
    Font f = font;
    for (int tries = 0;; ++tries) {
        FontMeasure &m = measure(f);
        if (m.surelyFits(text, px))
            return out;
        const qreal shaped = m.width(text);
        if (shaped <= px)
            return out;
        if (tries == 3 || f.size <= minSize) {
            out.elided = m.metrics.elidedText(text, Qt::ElideRight, px);
            return out;
        }
        f.size = std::max(minSize, f.size * (width - 0.5) / (shaped * 72.0 / MeasureDpi));
        out.size = f.size;
    }
}

qreal wrappedHeight(const QString &text, const Font &f, qreal width)
{
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    qreal height = 0;
    for (const WrappedLine &line : wrapLines(text, f, width))
        height += line.height;
    // A little room so the last line is not clipped on another device.
    return height + 1;
}

qreal textWidth(const QString &text, const Font &f)
{
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    QPaintDevice *device = measuringDevice();
    const QFontMetricsF fm(qtFont(f, device), device);
    return fm.horizontalAdvance(text) / (device->logicalDpiX() / 72.0);
}

void paintPage(QPainter &painter, const Page &page, qreal dpiX, qreal dpiY)
{
    const qreal sx = dpiX / 72.0, sy = dpiY / 72.0;
    const auto map = [&](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    // A page uses a handful of fonts: each is built once.
    std::vector<std::pair<Font, QFont>> fonts;
    size_t current = size_t(-1);
    const auto fontFor = [&](const Font &f) {
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (sameFont(fonts[i].first, f))
                return i;
        }
        fonts.emplace_back(f, qtFont(f, painter.device()));
        return fonts.size() - 1;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Line: {
            painter.setPen(QPen(Qt::black, item.lineWidth * sx));
            painter.drawLine(QPointF(item.rect.left() * sx, item.rect.top() * sy),
                             QPointF(item.rect.right() * sx, item.rect.bottom() * sy));
            break;
        }
        case PageItem::Kind::Box: {
            const QRectF r = map(item.rect);
            if (item.fillGray >= 0)
                painter.fillRect(r, QColor(item.fillGray, item.fillGray, item.fillGray));
            if (item.frame) {
                painter.setPen(QPen(Qt::black, item.lineWidth * sx));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case PageItem::Kind::Image: {
            QImage image;
            if (item.text.isEmpty() ||
                !image.loadFromData(QByteArray::fromBase64(item.text.toLatin1())))
                break;
            // Scaled to fit its box, keeping its shape, at the box's top left.
            const QRectF box = map(item.rect);
            const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(box.topLeft(), size), image);
            break;
        }
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            const size_t font = fontFor(item.font);
            if (font != current) {
                painter.setFont(fonts[font].second);
                current = font;
            }
            painter.setPen(Qt::black);
            const QRectF r = map(item.rect);
            if (item.wrap)
                painter.drawText(r, item.text, wrapOption(item.align));
            else
                painter.drawText(r, int(item.align) | Qt::TextSingleLine | Qt::TextDontClip,
                                 item.elided.isEmpty() ? item.text : item.elided);
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const Page &page, qreal dpi)
{
    const QSize size(qRound(page.size.width() * dpi / 72.0),
                     qRound(page.size.height() * dpi / 72.0));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, dpi, dpi);
    return image;
}

namespace {

// Laid-out pages on their way from the layout to the painter, a few at a
// time: the layout goes on while a page is painted, and no more than
// MaxWaiting pages are held.
class PageQueue
{
public:
    static constexpr size_t MaxWaiting = 3;

    // False when the painter has stopped.
    bool put(Page page)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_pages.size() < MaxWaiting || m_stopped; });
        if (m_stopped)
            return false;
        m_pages.push_back(std::move(page));
        m_changed.notify_all();
        return true;
    }

    // The next page; none once every page is taken and no more come.
    std::optional<Page> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_pages.empty() || m_closed || m_stopped; });
        if (m_pages.empty() || m_stopped)
            return std::nullopt;
        Page page = std::move(m_pages.front());
        m_pages.pop_front();
        m_changed.notify_all();
        return page;
    }

    // No more pages come.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    // The pages waiting are dropped.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_pages.clear();
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Page> m_pages;
    bool m_closed = false;
    bool m_stopped = false;
};

} // namespace

bool exportPdf(ReportDocument &doc, const QString &path, const PageProgress &progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The PDF file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
    const QString title = doc.title();
    const QSizeF pageSize = doc.pageSize();

    // The pages are written on a thread of their own while the next ones
    // are laid out here (the layout reads the data, which stays on this
    // thread).
    PageQueue queue;
    std::atomic<bool> written{true};
    std::thread painting([&] {
        PdfWriter writer(file, title, pageSize);
        while (std::optional<Page> page = queue.take())
            writer.addPage(*page);
        if (!queue.stopped() && !writer.finish())
            written = false;
    });
    bool stopped = false;
    try {
        for (int i = 0;; ++i) {
            const Page *page = doc.page(i);
            if (!page)
                break;
            if (!queue.put(*page))
                break;
            if (progress && !progress(i + 1)) {
                stopped = true;
                queue.stop();
                break;
            }
        }
    } catch (...) {
        queue.stop();
        painting.join();
        file.cancelWriting();
        throw;
    }
    queue.close();
    painting.join();
    if (stopped) {
        file.cancelWriting();
        return false;
    }
    if (!written || !file.commit())
        throw ReportError(QStringLiteral("The PDF file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
    return true;
}

bool printDocument(ReportDocument &doc, QPrinter &printer, int fromPage, int toPage,
                   const PageProgress &progress)
{
    printer.setFullPage(true);
    printer.setDocName(doc.title());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? toPage - 1 : std::numeric_limits<int>::max();
    const qreal dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    for (int i = first; i <= last; ++i) {
        const Page *page = doc.page(i);
        if (!page)
            break;
        if (i > first)
            printer.newPage();
        paintPage(painter, *page, dpiX, dpiY);
        if (progress && !progress(i - first + 1)) {
            // Nothing of a stopped job reaches the printer.
            printer.abort();
            painter.end();
            return false;
        }
    }
    return painter.end();
}

} // namespace Report
