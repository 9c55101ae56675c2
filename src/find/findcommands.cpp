#include "find/findcommands.h"

#include "data/database.h"
#include "data/findstore.h"
#include "data/session.h"
#include "find/search.h"
#include "forms_common/messageservice.h"

namespace FindCommands {

namespace {

using Results = Search::Results;

// The typed invoice number as a 32-bit whole number, converted as the file
// converts a typed invoice number; nothing for empty text, Cancel, text that
// is not a number, or a number too large.
std::optional<qint32> invoiceNumber(const QString &text)
{
    const auto value =
        convertTextForField(QStringLiteral("ARINVOICE"), QStringLiteral("CustInv"), text);
    if (const auto *n = value ? std::get_if<qint64>(&value->get()) : nullptr)
        return qint32(*n);
    return std::nullopt;
}

QStringList joined(const std::vector<FindStore::Row> &rows)
{
    QStringList lines;
    for (const FindStore::Row &row : rows)
        lines << row.join(QLatin1Char('\t'));
    return lines;
}

void showResults(const SearchWindow &search, Results which, const QStringList &lines)
{
    search()->addResults(which, lines);
}

// The part searches: a no-match line instead of the header when nothing matches.
void findParts(const SearchWindow &main, const QString &prompt, const QString &noMatch,
               const std::function<std::vector<FindStore::Row>(const QString &)> &search)
{
    const QString text = Messages::input(prompt);
    std::vector<FindStore::Row> rows;
    try {
        rows = search(text);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory items could not be searched."), e);
        return;
    }
    if (rows.empty()) {
        showResults(main, Results::Parts, {noMatch});
        return;
    }
    showResults(main, Results::Parts,
                QStringList{QStringLiteral("Part #\tDescription\tPrice"), QString()} +
                    joined(rows));
}

} // namespace

void mnuFCust_Click(Session &session, const SearchWindow &main)
{
    const QString text = Messages::input(QStringLiteral(
        "Please enter the Customer's Name.\nLeaving the box empty will list all customers"));
    std::vector<FindStore::Row> rows;
    try {
        rows = FindStore(session).customersByName(text);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be searched."), e);
        return;
    }
    showResults(
        main, Results::Customers,
        QStringList{QStringLiteral("CustID\tCustomer Name\tAddress\tCity\tState\tZip\tPhone"),
                    QString()} +
            joined(rows));
}

void mnuFInvItem_Click(Session &session, const SearchWindow &main)
{
    findParts(main,
              QStringLiteral("Please enter the Part Number.\n"
                             "Leaving the box empty will list all Part Numbers."),
              QStringLiteral("No record found for that part number"),
              [&](const QString &t) { return FindStore(session).partsByNumber(t); });
}

void mnuFInvDescp_Click(Session &session, const SearchWindow &main)
{
    findParts(main,
              QStringLiteral("Please enter Part Description.\n"
                             "Leaving the box empty will list all Part Numbers."),
              QStringLiteral("No record found matching that description"),
              [&](const QString &t) { return FindStore(session).partsByDescription(t); });
}

void mnuFInv_Click(Session &session, const SearchWindow &main)
{
    const auto number = invoiceNumber(
        Messages::input(QStringLiteral("Please enter the Invoice number you wish to find.")));
    if (!number) {
        Messages::show(QStringLiteral("Unable to search, no Invoice number was entered."));
        return;
    }
    std::optional<FindStore::Row> found;
    try {
        found = FindStore(session).invoice(*number);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be searched."), e);
        return;
    }
    if (!found) {
        showResults(main, Results::Invoices,
                    {QStringLiteral("No record found for that Invoice number")});
        return;
    }
    showResults(main, Results::Invoices,
                {QStringLiteral("Invoice #\tCustID\tCustomer Name\tTotal\tPay Date"), QString(),
                 found->join(QLatin1Char('\t'))});
}

} // namespace FindCommands
