// Which menu item opens which window. Each subsystem keeps its own block.
#include "app/mdiiv.h"
#include "customers/customer.h"
#include "inventory/company.h"
#include "inventory/inventory.h"

#include <QAction>

void MDIIV::wireWindowCommands()
{
    // -- Customers ---------------------------------------------------------
    connect(menuItem(QStringLiteral("mnucust")), &QAction::triggered, this,
            [this] { showChild<Customer>(); });

    // (end of customers)


    // -- Inventory and company ---------------------------------------------
    connect(menuItem(QStringLiteral("mnuAddInv")), &QAction::triggered, this,
            [this] { showChild<inventory>(); });
    connect(menuItem(QStringLiteral("mnuComp")), &QAction::triggered, this,
            [this] { showChild<Company>(); });
    // (end of inventory and company)


    // -- Invoicing ---------------------------------------------------------

    // (end of invoicing)


    // -- Reports -----------------------------------------------------------

    // (end of reports)


    // -- Payments ----------------------------------------------------------

    // (end of payments)


    // -- Maintenance and find ----------------------------------------------

    // (end of maintenance and find)
}
