// Which menu item opens which window. Each subsystem keeps its own block.
#include "app/mdiiv.h"
#include "invoicing/arinvoice.h"

#include <QAction>

void MDIIV::wireWindowCommands()
{
    // -- Customers ---------------------------------------------------------

    // (end of customers)


    // -- Inventory and company ---------------------------------------------

    // (end of inventory and company)


    // -- Invoicing ---------------------------------------------------------
    connect(menuItem(QStringLiteral("mnuInv")), &QAction::triggered, this,
            [this] { showChild<ARInvoice>(); });

    // (end of invoicing)


    // -- Reports -----------------------------------------------------------

    // (end of reports)


    // -- Payments ----------------------------------------------------------

    // (end of payments)


    // -- Maintenance and find ----------------------------------------------

    // (end of maintenance and find)
}
