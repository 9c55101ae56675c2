#pragma once

#include "reports/engine/reportdefinition.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// Laid-out pages: positioned texts, lines and boxes in points from the
// paper's top left corner. No widgets and no painting here, so tests read
// what a report shows straight from its pages.
namespace Report {

struct PageItem
{
    enum class Kind { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QRectF rect;  // a line runs from topLeft to bottomRight
    QString text; // Image: the picture, base64
    // What is printed when the text is longer than its place (ends in
    // "..."); empty when the whole text fits. Decided once, at layout.
    QString elided;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    qreal lineWidth = 0.5;
    int fillGray = -1;
    bool frame = true;
    QString name; // the definition item's name (usually its column)
    QString band; // "details", "pageHeader", "group:customer:footer" ...
};

struct Page
{
    int number = 0; // 1-based
    QSizeF size;
    std::vector<PageItem> items;
    // The values of each record row shown on the page, in the document's
    // csvColumns() order: what "Export CSV..." writes (as
    // ReportDocument::csvRow puts them).
    std::vector<std::vector<ReportData::Value>> rows;
    // A text on it shows its document's page number or count, which the
    // layout fills in once the document ends.
    bool waitsForCount = false;

    // The texts of the items with this name, top to bottom as laid out;
    // an empty band matches every band.
    QStringList texts(const QString &name, const QString &band = QString()) const;
    // Every text on the page, in layout order.
    QStringList allTexts() const;
};

} // namespace Report
