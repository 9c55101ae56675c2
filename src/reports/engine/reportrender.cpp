#include "reports/engine/reportrender.h"

#include "reports/engine/reportdocument.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>

namespace Report {

namespace {

QFont qfont(const Font &f, QPaintDevice *device)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStyleHint(QFont::SansSerif);
    // Measure and draw with the device's own metrics, so PDF, printer and
    // preview break and trim texts alike.
    return QFont(font, device);
}

QTextOption wrapOption(Qt::Alignment align)
{
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The device texts are measured on when pages are laid out: as fine as the PDF.
QPaintDevice *measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(600 / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

} // namespace

qreal wrappedHeight(const QString &text, const Font &f, qreal width)
{
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    QPaintDevice *device = measuringDevice();
    const qreal scale = device->logicalDpiX() / 72.0;
    const QFont font = qfont(f, device);
    QTextLayout layout(text, font, device);
    layout.setTextOption(wrapOption(Qt::AlignLeft));
    layout.beginLayout();
    qreal height = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width * scale);
        height += line.height();
    }
    layout.endLayout();
    // A little room so the last line is not clipped on another device.
    return height / scale + 1;
}

qreal textWidth(const QString &text, const Font &f)
{
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    QPaintDevice *device = measuringDevice();
    const QFontMetricsF fm(qfont(f, device), device);
    return fm.horizontalAdvance(text) / (device->logicalDpiX() / 72.0);
}

void paintPage(QPainter &painter, const Page &page, qreal dpiX, qreal dpiY)
{
    const qreal sx = dpiX / 72.0, sy = dpiY / 72.0;
    const auto map = [&](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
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
            const QFont font = qfont(item.font, painter.device());
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QRectF r = map(item.rect);
            if (item.wrap) {
                painter.drawText(r, item.text, wrapOption(item.align));
            } else {
                // A text longer than its place ends in "..." rather than
                // running into its neighbour.
                const QFontMetricsF fm(font, painter.device());
                painter.drawText(r, int(item.align) | Qt::TextSingleLine,
                                 fm.elidedText(item.text, Qt::ElideRight, r.width()));
            }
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

void exportPdf(ReportDocument &doc, const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The PDF file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(doc.title());
        writer.setCreator(QStringLiteral("Quorvo"));
        writer.setPageLayout(QPageLayout(QPageSize(doc.pageSize(), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("The PDF file %1 could not be written.").arg(shown));
        const qreal dpi = writer.resolution();
        for (int i = 0;; ++i) {
            const Page *page = doc.page(i);
            if (!page)
                break;
            if (i > 0)
                writer.newPage();
            paintPage(painter, *page, dpi, dpi);
        }
        painter.end();
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("The PDF file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
}

bool printDocument(ReportDocument &doc, QPrinter &printer, int fromPage, int toPage)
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
    }
    return painter.end();
}

} // namespace Report
