/*
 * Turns a report's record rows into CSV text and writes it to a file. csvText asks the document
 * for pages by index until it gets null, adds the header from csvColumns and one line per row
 * through csvRow, and asks the progress callback after each page. exportCsv builds the whole text
 * before opening anything, so a stopped run touches no file, then writes it through QSaveFile,
 * which puts the file under its name only on commit.
 */
#include "reports/engine/reportcsv.h"

#include "reports/engine/reportdocument.h"

#include <QDir>
#include <QSaveFile>

namespace Report {

namespace {

QString csvField(const QString &value)
{
    // Only a field holding a comma, quote, CR or LF is quoted; for example, a"b becomes "a""b".
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void appendLine(QByteArray &out, const QStringList &fields)
{
    QStringList cells;
    cells.reserve(fields.size());
    for (const QString &f : fields)
        cells << csvField(f);
    out += cells.join(u',').toUtf8();
    out += "\r\n";
}

} // namespace

std::optional<QByteArray> csvText(ReportDocument &doc, const PageProgress &progress)
{
    QByteArray out;
    appendLine(out, doc.csvColumns());
    for (int i = 0;; ++i) {
        const Page *page = doc.page(i);
        if (!page)
            break;
        for (const auto &row : page->rows)
            appendLine(out, doc.csvRow(row));
        if (progress && !progress(i + 1))
            return std::nullopt;
    }
    return out;
}

bool exportCsv(ReportDocument &doc, const QString &path, const PageProgress &progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    const std::optional<QByteArray> text = csvText(doc, progress);
    if (!text)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
        throw ReportError(QStringLiteral("The spreadsheet file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
    return true;
}

} // namespace Report
