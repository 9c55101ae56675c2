#pragma once

#include <QByteArray>
#include <QString>

// A report's record rows as a spreadsheet file: RFC 4180 (CRLF line ends,
// fields with a comma, quote or line break in double quotes, quotes
// doubled), UTF-8, one header row, then the rows in the order the pages
// show them. Money is a plain decimal and dates are ISO (2026-12-12).
namespace Report {

class ReportDocument;

// Lays out every page and returns the whole file.
QByteArray csvText(ReportDocument &doc);

// Writes the file; it appears under its name only when written whole.
// Throws ReportError when it cannot be written.
void exportCsv(ReportDocument &doc, const QString &path);

} // namespace Report
