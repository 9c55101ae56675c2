#include "find/search.h"

#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyboard.h"
#include "forms_common/linetable.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

Search::Search(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
    Form_Load();
}

Search::~Search() = default;

void Search::Form_Load()
{
    applyStandardWindow(this, false);
    closeOnEscape(this);
    setHelpPage(this, QStringLiteral("search.html"));
    ui.lstSearch->setColumns({QStringLiteral("CustID"), QStringLiteral("Customer Name"),
                              QStringLiteral("Address"), QStringLiteral("City"),
                              QStringLiteral("State"), QStringLiteral("Zip"),
                              QStringLiteral("Phone")});
    ui.lstInvItem->setColumns(
        {QStringLiteral("Part #"), QStringLiteral("Description"), QStringLiteral("Price")}, {2});
    ui.lstInvoice->setColumns({QStringLiteral("Invoice #"), QStringLiteral("CustID"),
                               QStringLiteral("Customer Name"), QStringLiteral("Total"),
                               QStringLiteral("Pay Date")},
                              {3}, {0});
    for (LineTable *l : {ui.lstSearch, ui.lstInvItem, ui.lstInvoice}) {
        l->setVisible(false);
        // Read-only results: nothing is opened from them, but a line can
        // be picked out with the keys to read it.
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        // Results are read whole: each column as wide as what it holds.
        l->fitColumnsToContents();
    }
    SetSearchTabs();
    SetItemTabs();
    SetInvoiceTabs();
    setFixedSize(600, 360);
}

void Search::SetSearchTabs()
{
    SetTabStops(ui.lstSearch, {5, 50, 155, 240, 285, 300});
}

void Search::SetItemTabs()
{
    SetTabStops(ui.lstInvItem, {5, 75, 290});
}

void Search::SetInvoiceTabs()
{
    SetTabStops(ui.lstInvoice, {5, 40, 75, 175, 225});
}

LineTable *Search::list(Results which) const
{
    switch (which) {
    case Results::Customers:
        return ui.lstSearch;
    case Results::Parts:
        return ui.lstInvItem;
    case Results::Invoices:
        return ui.lstInvoice;
    }
    return nullptr;
}

void Search::startResults(LineTable *l)
{
    if (l->count() > 0)
        l->addNote(QString());
}

void Search::showList(LineTable *l)
{
    // Nothing is chosen in a list of results, so no line is marked current.
    l->setCurrentIndex(QModelIndex());
    l->setVisible(true);
    // The lists share one place; the one just filled must be the one seen.
    l->raise();
    l->scrollToBottom();
}

void Search::addResults(Results which, const std::vector<QStringList> &rows)
{
    LineTable *l = list(which);
    startResults(l);
    for (const QStringList &row : rows)
        l->addLine(row);
    showList(l);
}

void Search::addNote(Results which, const QString &text)
{
    LineTable *l = list(which);
    startResults(l);
    l->addNote(text);
    showList(l);
}

void Search::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        placeInFrame();
    }
}

void Search::placeInFrame()
{
    centreFixedInFrame(this);
}
