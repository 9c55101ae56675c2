/*
 * Builds the Qt fonts, the measuring device and the line breaking shared by the layout and every
 * output, so all of them wrap a text into the same lines. Widths are in points outside and in
 * MeasureDpi pixels inside, and wrapLines converts both ways.
 */
#include "reports/engine/textfont.h"

#include <QImage>
#include <QTextLayout>

namespace Report {

QFont qtFont(const Font &f, QPaintDevice *device)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFont(font, device);
}

QPaintDevice *measuringDevice()
{
    // Built once, on first call, by C++ static initialisation, which is thread-safe; 1200 dpi is
    // about 47244 dots per metre.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(MeasureDpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

QTextOption wrapOption(Qt::Alignment align)
{
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

std::vector<WrappedLine> wrapLines(const QString &text, const Font &f, qreal width)
{
    QPaintDevice *device = measuringDevice();
    const qreal scale = MeasureDpi / 72.0;
    QTextLayout layout(text, qtFont(f, device), device);
    layout.setTextOption(wrapOption(Qt::AlignLeft));
    layout.beginLayout();
    std::vector<WrappedLine> lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Points become device pixels: at 1200 dpi the scale is 16.67, so a width of 72 points is
        // 1200 pixels; heights are divided back to points.
        line.setLineWidth(width * scale);
        lines.push_back({line.textStart(), line.textLength(), line.height() / scale});
    }
    layout.endLayout();
    return lines;
}

bool sameFont(const Font &a, const Font &b)
{
    // Comparing the families' data pointers first skips the string comparison when both share one
    // buffer.
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
           (a.family.constData() == b.family.constData() || a.family == b.family);
}

} // namespace Report
