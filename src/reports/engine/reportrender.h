#pragma once

#include "reports/engine/pagemodel.h"

#include <QImage>

class QPainter;
class QPrinter;

namespace Report {

class ReportDocument;

// The height in points a text needs when wrapped into `width` points
// (at word boundaries, or anywhere in a word too long for the line), as
// paintPage draws it; 0 without a GUI application to measure with.
qreal wrappedHeight(const QString &text, const Font &font, qreal width);

// The width in points of a text on one line; 0 without a GUI application.
qreal textWidth(const QString &text, const Font &font);

// Paints one laid-out page on a device whose resolution is dpiX x dpiY,
// the page's top left corner at the painter's origin.
void paintPage(QPainter &painter, const Page &page, qreal dpiX, qreal dpiY);

// The page as a picture at the given resolution (the preview's zoom).
QImage renderPage(const Page &page, qreal dpi);

// Writes every page to a PDF file. The file appears under its name only
// when it was written whole; throws ReportError when it cannot be.
void exportPdf(ReportDocument &doc, const QString &path);

// Prints pages fromPage..toPage (1-based, 0 for all) on a printer the
// caller has set up; false when the printer could not be started.
bool printDocument(ReportDocument &doc, QPrinter &printer, int fromPage = 0, int toPage = 0);

} // namespace Report
