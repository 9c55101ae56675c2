#pragma once

#include "reports/engine/reportrender.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A report's record rows as a spreadsheet file: RFC 4180 (CRLF line ends,
// fields with a comma, quote or line break in double quotes, quotes
// doubled), UTF-8, one header row, then the rows in the order the pages
// show them. Money is a plain decimal and dates are ISO (2026-12-12).
namespace Report {

class ReportDocument;

// Lays out every page and returns the whole file; nullopt when `progress`
// (told the pages done after each) stopped it.
std::optional<QByteArray> csvText(ReportDocument &doc, const PageProgress &progress = {});

// Writes the file; it appears under its name only when written whole:
// false (and nothing written) when `progress` stopped it. Throws
// ReportError when it cannot be written.
bool exportCsv(ReportDocument &doc, const QString &path, const PageProgress &progress = {});

} // namespace Report
