#pragma once

#include "reports/engine/pagemodel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace Report {

class ReportDocument;

struct FontMeasure;

// Measures texts for the layout: the size a single-line item prints at and
// the text it prints when it is longer than its place. Widths are taken
// from the font's unhinted outlines at a fine resolution, so the preview,
// the PDF and the printer fit a text alike. Each thread keeps the measures
// of the fonts it met, for every report it lays out: a letter's advance, or
// the width of a heading every page repeats, is measured once.
class TextFitter
{
public:
    TextFitter() = delete;

    struct Fit
    {
        qreal size = 0; // the font size the text prints at
        QString elided; // the text cut to end in "...", empty when it fits
    };
    // How `text` prints within `width` points: at the font's size when it
    // fits, else smaller down to minSize; cut with "..." only when it is too
    // wide even then. Most texts are far shorter than their place and are
    // not shaped at all.
    static Fit fit(const QString &text, const Font &font, qreal width, qreal minSize);
    // True when the text, with no line break in it, needs no second line
    // within `width` points.
    static bool fitsOnOneLine(const QString &text, const Font &font, qreal width);
    // The height of one line of text in the font, as wrappedHeight gives a
    // text that needs no second line.
    static qreal lineHeight(const Font &font);

    // How many letters of printable ASCII (' ' to '~') any text of that
    // many or fewer such letters may have and still surely fit on one line
    // within `width` points (fitsOnOneLine true); 0 without a GUI
    // application to measure with.
    static int plainLettersThatFit(const Font &font, qreal width);

private:
    static FontMeasure &measure(const Font &font);
};

// The height in points a text needs when wrapped into `width` points
// (at word boundaries, or anywhere in a word too long for the line), as
// paintPage draws it; 0 without a GUI application to measure with.
qreal wrappedHeight(const QString &text, const Font &font, qreal width);

// The width in points of a text on one line; 0 without a GUI application.
qreal textWidth(const QString &text, const Font &font);

// Told the number of pages done after each page; returns false to stop.
using PageProgress = std::function<bool(int pagesDone)>;

// Paints one laid-out page on a device whose resolution is dpiX x dpiY,
// the page's top left corner at the painter's origin.
void paintPage(QPainter &painter, const Page &page, qreal dpiX, qreal dpiY);

// The page as a picture at the given resolution (the preview's zoom).
QImage renderPage(const Page &page, qreal dpi);

// Writes every page to a PDF file, laying out, painting and letting go of
// one page at a time. The file appears under its name only when it was
// written whole: false (and nothing written) when `progress` stopped it;
// throws ReportError when it cannot be written.
bool exportPdf(ReportDocument &doc, const QString &path, const PageProgress &progress = {});

// Prints pages fromPage..toPage (1-based, 0 for all) on a printer the
// caller has set up; false when the printer could not be started or
// `progress` stopped it (the job is then aborted, so nothing is printed).
bool printDocument(ReportDocument &doc, QPrinter &printer, int fromPage = 0, int toPage = 0,
                   const PageProgress &progress = {});

} // namespace Report
