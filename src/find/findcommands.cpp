#include "find/findcommands.h"

#include "app/mdiiv.h"
#include "data/database.h"
#include "data/findstore.h"
#include "data/keys.h"
#include "find/search.h"
#include "forms_common/messageservice.h"

namespace FindCommands {

namespace {

using Results = Search::Results;

void showResults(MDIIV *main, Results which, const std::vector<FindStore::Row> &rows)
{
    main->showChild<Search>()->addResults(which, rows);
}

void showNote(MDIIV *main, Results which, const QString &text)
{
    main->showChild<Search>()->addNote(which, text);
}

// The part searches: a no-match line when nothing matches.
void findParts(MDIIV *main, const QString &prompt, const QString &noMatch,
               std::vector<FindStore::Row> (*search)(const QString &))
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
        showNote(main, Results::Parts, noMatch);
        return;
    }
    showResults(main, Results::Parts, rows);
}

} // namespace

void mnuFCust_Click(MDIIV *main)
{
    const QString text = Messages::input(QStringLiteral(
        "Please enter the Customer's Name.\nLeaving the box empty will list all customers"));
    std::vector<FindStore::Row> rows;
    try {
        rows = FindStore::customersByName(text);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be searched."), e);
        return;
    }
    showResults(main, Results::Customers, rows);
}

void mnuFInvItem_Click(MDIIV *main)
{
    findParts(main,
              QStringLiteral("Please enter the Part Number.\n"
                             "Leaving the box empty will list all Part Numbers."),
              QStringLiteral("No record found for that part number"), &FindStore::partsByNumber);
}

void mnuFInvDescp_Click(MDIIV *main)
{
    findParts(main,
              QStringLiteral("Please enter Part Description.\n"
                             "Leaving the box empty will list all Part Numbers."),
              QStringLiteral("No record found matching that description"),
              &FindStore::partsByDescription);
}

void mnuFInv_Click(MDIIV *main)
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
        found = FindStore::invoice(*number);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be searched."), e);
        return;
    }
    if (!found) {
        showNote(main, Results::Invoices,
                 QStringLiteral("No record found for that Invoice number"));
        return;
    }
    showResults(main, Results::Invoices, {*found});
}

} // namespace FindCommands
