#include "customers/customerid.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace CustomerId {

namespace {

// Upper-cases letter by letter with the one-to-one mapping, so the ID keeps
// one character per letter ("ß" stays, rather than growing into "SS").
QString upper(QStringView text)
{
    QList<uint> codes = text.toUcs4();
    for (uint &c : codes)
        c = uint(QChar::toUpper(char32_t(c)));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size());
}

} // namespace

QString make(const QString &name, qint64 number)
{
    const QString text = name.trimmed().normalized(QString::NormalizationForm_C);
    if (text.isEmpty())
        return QString();

    // Letter boundaries: grapheme clusters, not UTF-16 units.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds << at;
    const qsizetype letters = bounds.size() - 1;
    const qsizetype lastTwoStart = bounds[qMax<qsizetype>(0, letters - 2)];

    const QStringView all(text);
    return upper(all.left(bounds[1])) + upper(all.mid(lastTwoStart)) + QLatin1Char('-') +
           QString::number(number);
}

} // namespace CustomerId
