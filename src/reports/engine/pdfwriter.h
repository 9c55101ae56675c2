#pragma once

#include "reports/engine/pagemodel.h"

#include <QSizeF>
#include <QString>

#include <memory>

class QIODevice;

namespace Report {

// Writes laid-out pages as a PDF file, a page at a time. Texts are set in
// the fonts the layout measured them with, embedded and cut down to the
// glyphs the document uses, so the file looks the same on every reader
// and its text can be searched and copied. Each page's drawing is written
// out as it comes; the fonts, the page tree and the cross-reference table
// follow at the end.
class PdfWriter
{
public:
    // `pageSize` is the size in points of the one blank page a document
    // without pages still gets.
    PdfWriter(QIODevice &out, const QString &title, QSizeF pageSize);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    void addPage(const Page &page);
    // Writes what follows the pages; false when anything could not be
    // written.
    bool finish();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Report
