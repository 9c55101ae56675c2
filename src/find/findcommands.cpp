/*
 * Runs the Find menu commands. Each command asks the user for a text or an invoice number and
 * searches the file through a FindStore built on the shared Session. It then hands the rows, or a
 * no-match note, to the Search window that main() returns. A DbError ends the command with a
 * message box, and the Search window is then never asked for. Customer searches add even an empty
 * result, while the part and invoice searches turn an empty result into a note line.
 */
#include "find/findcommands.h"

#include "data/database.h"
#include "data/findstore.h"
#include "data/keys.h"
#include "data/session.h"
#include "find/search.h"
#include "forms_common/messageservice.h"

namespace FindCommands {

namespace {

using Results = Search::Results;

// main() is called only here and in showNote, so the Search window is shown (or opened) only once
// a search has something to add.
void showResults(const SearchWindow &main, Results which, const std::vector<FindStore::Row> &rows)
{
    main()->addResults(which, rows);
}

void showNote(const SearchWindow &main, Results which, const QString &text)
{
    main()->addNote(which, text);
}

// The part searches: a no-match line when nothing matches.
void findParts(const SearchWindow &main, const QString &prompt, const QString &noMatch,
               const std::function<std::vector<FindStore::Row>(const QString &)> &search)
{
    // Whatever comes back is searched as given, an empty text included; the prompts tell the user
    // that an empty box lists everything.
    const QString text = Messages::input(prompt);
    std::vector<FindStore::Row> rows;
    try {
        rows = search(text);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory items could not be searched."), e);
        return;
    }
    // An empty result becomes one note line, so the user still sees that the search ran and found
    // nothing.
    if (rows.empty()) {
        showNote(main, Results::Parts, noMatch);
        return;
    }
    showResults(main, Results::Parts, rows);
}

} // namespace

void mnuFCust_Click(Session &session, const SearchWindow &main)
{
    const QString text = Messages::input(QStringLiteral(
        "Please enter the Customer's Name.\nLeaving the box empty will list all customers"));
    std::vector<FindStore::Row> rows;
    try {
        // Unlike findParts, an empty result gets no note: the customer list is still shown, with
        // only the blank separator line when it already held rows.
        rows = FindStore(session).customersByName(text);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be searched."), e);
        return;
    }
    showResults(main, Results::Customers, rows);
}

void mnuFInvItem_Click(Session &session, const SearchWindow &main)
{
    findParts(main,
              QStringLiteral("Please enter the Part Number.\n"
                             "Leaving the box empty will list all Part Numbers."),
              QStringLiteral("No record found for that part number"),
              [&session](const QString &text) { return FindStore(session).partsByNumber(text); });
}

void mnuFInvDescp_Click(Session &session, const SearchWindow &main)
{
    findParts(
        main,
        QStringLiteral("Please enter Part Description.\n"
                       "Leaving the box empty will list all Part Numbers."),
        QStringLiteral("No record found matching that description"),
        [&session](const QString &text) { return FindStore(session).partsByDescription(text); });
}

void mnuFInv_Click(Session &session, const SearchWindow &main)
{
    // Empty text (Cancel), or text that is no invoice number, searches nothing.
    const auto number = InvoiceNumber::parse(
        Messages::input(QStringLiteral("Please enter the Invoice number you wish to find.")));
    if (!number) {
        Messages::show(QStringLiteral("Unable to search, no Invoice number was entered."));
        return;
    }
    std::optional<FindStore::Row> found;
    try {
        // A miss comes back as an empty optional, not as an exception; only DbError is caught.
        found = FindStore(session).invoice(*number);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be searched."), e);
        return;
    }
    if (!found) {
        showNote(main, Results::Invoices,
                 QStringLiteral("No record found for that Invoice number"));
        return;
    }
    // The single row is wrapped in a vector so it takes the same addResults path as the list
    // searches.
    showResults(main, Results::Invoices, {*found});
}

} // namespace FindCommands
