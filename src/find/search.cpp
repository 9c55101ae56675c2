#include "find/search.h"

#include "forms_common/formutils.h"

#include <QListWidget>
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
    for (QListWidget *l : {ui.lstSearch, ui.lstInvItem, ui.lstInvoice}) {
        l->setVisible(false);
        // Read-only results: nothing is chosen or opened from them.
        l->setSelectionMode(QAbstractItemView::NoSelection);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    SetHorizontalExtent(ui.lstSearch, 600);
    SetHorizontalExtent(ui.lstInvItem, 650);
    SetHorizontalExtent(ui.lstInvoice, 400);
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

QListWidget *Search::list(Results which) const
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

void Search::addResults(Results which, const QStringList &lines)
{
    QListWidget *l = list(which);
    l->addItems(lines);
    // Nothing is chosen in a list of results, so no line is marked current.
    l->setCurrentIndex(QModelIndex());
    l->setVisible(true);
    // The lists share one place; the one just filled must be the one seen.
    l->raise();
    l->scrollToBottom();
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
