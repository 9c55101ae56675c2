#include "reports/engine/reportcsv.h"

#include "reports/engine/reportdocument.h"

#include <QDir>
#include <QSaveFile>

namespace Report {

namespace {

QString csvField(const QString &value)
{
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

QByteArray csvText(ReportDocument &doc)
{
    QByteArray out;
    appendLine(out, doc.csvColumns());
    for (int i = 0;; ++i) {
        const Page *page = doc.page(i);
        if (!page)
            break;
        for (const QStringList &row : page->rows)
            appendLine(out, row);
    }
    return out;
}

void exportCsv(ReportDocument &doc, const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray text = csvText(doc);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw ReportError(QStringLiteral("The spreadsheet file %1 could not be written: %2.")
                              .arg(shown, file.errorString()));
}

} // namespace Report
