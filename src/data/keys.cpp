/*
 * Implements the key parsers. Whole-number text goes through KeyText::wholeNumber and is then
 * range-checked for each key type. Text keys lose their trailing blanks and are length-checked.
 * CustomerId::make builds a new ID from the grapheme boundaries of the name.
 */
#include "data/keys.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace KeyText {

std::optional<qint32> wholeNumber(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The test runs after every digit while value is 64-bit, so it cannot overflow:
        // "2147483648" fails on its last digit, while "0002147483647" passes.
        if (value > 2147483647)
            return std::nullopt;
    }
    return qint32(value);
}

} // namespace KeyText

std::optional<InvoiceNumber> InvoiceNumber::parse(QStringView text)
{
    const auto n = KeyText::wholeNumber(text);
    return n ? fromValue(*n) : std::nullopt;
}

std::optional<InvoiceNumber> InvoiceNumber::fromValue(qint64 value)
{
    // A typed "0" passes wholeNumber but fails here, because First is 1.
    if (value < First || value > Last)
        return std::nullopt;
    return InvoiceNumber(qint32(value));
}

std::optional<CheckNumber> CheckNumber::parse(QStringView text)
{
    const auto n = KeyText::wholeNumber(text);
    return n ? std::optional(CheckNumber(*n)) : std::nullopt;
}

namespace TextKey {

QString withoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    // Only U+0020 counts as a blank, so a trailing tab stays part of the key.
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end).toString();
}

} // namespace TextKey

std::optional<CustomerId> CustomerId::parse(QStringView text)
{
    QString t = TextKey::withoutTrailingBlanks(text);
    // Length is counted in UTF-16 units once the trailing blanks are gone; leading blanks remain
    // and count toward MaxLength.
    if (t.trimmed().isEmpty() || t.size() > MaxLength)
        return std::nullopt;
    return CustomerId(std::move(t));
}

std::optional<ItemNo> ItemNo::parse(QStringView text)
{
    QString t = TextKey::withoutTrailingBlanks(text);
    if (t.trimmed().isEmpty() || t.size() > MaxLength)
        return std::nullopt;
    return ItemNo(std::move(t));
}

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

QString CustomerId::make(const QString &name, qint64 number)
{
    const QString text = name.trimmed().normalized(QString::NormalizationForm_C);
    if (text.isEmpty())
        return QString();

    // Letter boundaries: grapheme clusters, not UTF-16 units.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // bounds starts at 0 and collects each boundary up to the end of the text, after which
    // toNextBoundary returns -1 and the loop stops.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds << at;
    const qsizetype letters = bounds.size() - 1;
    // For "Acme Supply", letters is 11 and lastTwoStart is bounds[9], giving "ly". For a
    // one-letter name it is bounds[0], so the letter is used twice (Q -> QQ).
    const qsizetype lastTwoStart = bounds[qMax<qsizetype>(0, letters - 2)];

    const QStringView all(text);
    return upper(all.left(bounds[1])) + upper(all.mid(lastTwoStart)) + QLatin1Char('-') +
           QString::number(number);
}
