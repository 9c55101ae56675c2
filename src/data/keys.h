#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <utility>

// The keys the user types or picks: invoice numbers, check numbers,
// customer IDs and part numbers. Each has one parser and one range, so
// every window, command and store reads the same text the same way.
//
// Whole-number keys (InvoiceNumber, CheckNumber) are read by one rule:
//   blanks around the text are ignored, one leading '+' is allowed, then
//   decimal digits only, leading zeros allowed. Nothing else is a key: no
//   point or decimals, no exponent, no minus, no blank inside, no
//   thousands separator.
//     "12", " 12 ", "+12", "012"  ->  12
//     "12.5", "12.0", "1e3", "-12", "1 2", "", "+"  ->  not a key
//     "2147483648" and longer  ->  out of range (not a key)
// A key is never rounded: "12.5" is not invoice 12, so Delete One cannot
// remove invoice 12 when 12.5 was typed.
namespace KeyText {

// The digits' value under the rule above, or nullopt; values beyond
// 2147483647 are nullopt too (the fields are 32-bit).
std::optional<qint32> wholeNumber(QStringView text);

} // namespace KeyText

// An invoice number: 1 to 2147483647 (the 32-bit field; the counter starts
// at 0, so the first invoice is 1).
class InvoiceNumber
{
public:
    static constexpr qint32 First = 1;
    static constexpr qint32 Last = 2147483647;

    // Typed text, by the whole-number rule above.
    static std::optional<InvoiceNumber> parse(QStringView text);
    // A number read from the file or from a list's key; nullopt outside the
    // range (a row no window could have written or typed).
    static std::optional<InvoiceNumber> fromValue(qint64 value);

    constexpr qint32 value() const { return m_value; }
    QString toString() const { return QString::number(m_value); }

    friend constexpr auto operator<=>(InvoiceNumber, InvoiceNumber) = default;
    friend constexpr bool operator==(InvoiceNumber, InvoiceNumber) = default;

private:
    constexpr explicit InvoiceNumber(qint32 value) : m_value(value) {}
    qint32 m_value = First;
};

// A check number: 0 to 2147483647. 0 stands for "no check" (the field's
// value when a payment was made by credit memo, and what an empty box
// means); the payment window refuses it as a check's number.
class CheckNumber
{
public:
    static constexpr qint32 Last = 2147483647;

    static std::optional<CheckNumber> parse(QStringView text);

    constexpr qint32 value() const { return m_value; }
    constexpr bool isNone() const { return m_value == 0; }

    friend constexpr auto operator<=>(CheckNumber, CheckNumber) = default;
    friend constexpr bool operator==(CheckNumber, CheckNumber) = default;

private:
    constexpr explicit CheckNumber(qint32 value) : m_value(value) {}
    qint32 m_value = 0;
};

// Text keys compare with trailing blanks ignored (the fields are
// COLLATE RTRIM); leading blanks and letter case count.
namespace TextKey {
// The text without its trailing blanks.
QString withoutTrailingBlanks(QStringView text);
} // namespace TextKey

// A customer ID: 1 to 15 characters after its trailing blanks are dropped
// (the Customer field holds 15). Trailing blanks are not part of the ID.
class CustomerId
{
public:
    static constexpr int MaxLength = 15;

    // A typed or listed ID; nullopt when empty (or blanks only) or too long.
    static std::optional<CustomerId> parse(QStringView text);

    // The ID a new customer gets from its name and the running customer
    // number: the first letter and the last two letters of the name,
    // upper-cased, a hyphen and the number (Acme Supply, 7 -> ALY-7; Bo, 12
    // -> BBO-12). Empty when the name holds nothing but blanks. Blanks
    // around the name are not part of it, and letters are taken whole (an
    // accented letter typed as letter + accent, or a character outside the
    // basic plane, is one letter).
    static QString make(const QString &name, qint64 number);

    const QString &text() const { return m_text; }

    friend bool operator==(const CustomerId &, const CustomerId &) = default;

private:
    explicit CustomerId(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

// A part number: 1 to 15 characters after its trailing blanks are dropped
// (the Inventory field holds 15). An invoice line stores it with one
// trailing blank (its field holds 16); the part is the same either way,
// as both fields compare with trailing blanks ignored.
class ItemNo
{
public:
    static constexpr int MaxLength = 15;

    // A part number as typed, listed or read from a line; nullopt when
    // empty (or blanks only) or too long.
    static std::optional<ItemNo> parse(QStringView text);

    const QString &text() const { return m_text; }
    // The text an invoice line stores and shows: the number and one blank.
    QString lineText() const { return m_text + u' '; }

    friend bool operator==(const ItemNo &, const ItemNo &) = default;

private:
    explicit ItemNo(QString text) : m_text(std::move(text)) {}
    QString m_text;
};
