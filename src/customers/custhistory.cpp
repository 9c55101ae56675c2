/*
 * Shows a read-only table of one customer's invoices and payments. Loading sets the columns, help
 * page and title, then fills the drop-down from the session's active customer list. Choosing a
 * customer reloads the table from HistoryStore for that key. Clear empties the table and refills
 * the drop-down. Read errors are shown as messages.
 */
#include "customers/custhistory.h"

#include "data/activelists.h"
#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/historystore.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/linetable.h"
#include "forms_common/messageservice.h"

CustHistory::CustHistory(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);
    // A plain drop-down here: typing does not choose a line.
    ui.combCustID->setCompleter(nullptr);
    connect(ui.combCustID, &QComboBox::currentIndexChanged, this, &CustHistory::combCustID_Click);
    connect(ui.cmdClear, &QPushButton::clicked, this, &CustHistory::cmdClear_Click);
    Form_Load();
}

void CustHistory::Form_Load()
{
    WaitCursor wait;
    SetHistoryTabStops();
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("custhistory.html"));
    setWindowTitle(QStringLiteral("Customer History"));
    FillActiveCustomers();
    SetDropDownWidth(this, ui.combCustID);
}

void CustHistory::SetHistoryTabStops()
{
    // setColumns takes the eight headers and two lists of column indexes. They must stay in step
    // with the eight pieces added in combCustID_Click and the eight tab stops below.
    ui.List1->setColumns({QStringLiteral("Invoice #"), QStringLiteral("Invoice      Date"),
                          QStringLiteral("PO #"), QStringLiteral("Invoice       Total"),
                          QStringLiteral("Down Pre Payment"), QStringLiteral("Amount     Paid"),
                          QStringLiteral("Check #"), QStringLiteral("Date Paid")},
                         {3, 4, 5}, {0, 6});
    SetTabStops(ui.List1, {40, 85, 135, 190, 225, 275, 310, 350});
}

void CustHistory::FillActiveCustomers()
{
    // Lines read before a DbError still go into the combo, so a failed read leaves a partial or
    // empty list instead of the old one.
    std::vector<KeyedLine> lines;
    try {
        for (const auto &c : m_session.lists().customers())
            lines.push_back({c.key, listLine(c.key, c.text, 4)});
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be read."), e);
    }
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

void CustHistory::combCustID_Click(int index)
{
    // An index of -1 means nothing is chosen, as when the combo is emptied, so nothing is loaded.
    if (index < 0)
        return;
    ui.List1->clear();
    try {
        for (const auto &h : HistoryStore(m_session).history(currentKey(ui.combCustID))) {
            // Missing payment values (no amount paid, no check) become empty cells, keeping every
            // row at eight pieces.
            const QStringList pieces{QString::number(h.custInv),
                                     Dates::toText(h.invDate),
                                     h.custPO,
                                     h.total.toPlainText(),
                                     h.downPrePay.toPlainText(),
                                     h.amountPaid ? h.amountPaid->toPlainText() : QString(),
                                     h.checkNo ? QString::number(*h.checkNo) : QString(),
                                     Dates::toText(h.payDate)};
            ui.List1->addLine(pieces);
        }
    } catch (const DbError &e) {
        // Not "no history": the customer's invoices could not be read.
        Messages::showError(QStringLiteral("The customer history could not be read."), e);
        return;
    }
    // The note is added only after a successful read that found no rows. A read error has already
    // returned above, so it is never shown as an empty history.
    if (ui.List1->count() == 0)
        ui.List1->addNote(QStringLiteral("No history for this customer"));
}

void CustHistory::cmdClear_Click()
{
    ui.List1->clear();
    FillActiveCustomers();
}
