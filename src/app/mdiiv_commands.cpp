// Which menu item opens which window. Each subsystem keeps its own block.
#include "app/mdiiv.h"

#include "customers/custhistory.h"
#include "payments/payment.h"

#include <QAction>

void MDIIV::wireWindowCommands()
{
    // -- Customers ---------------------------------------------------------

    // (end of customers)


    // -- Inventory and company ---------------------------------------------

    // (end of inventory and company)


    // -- Invoicing ---------------------------------------------------------

    // (end of invoicing)


    // -- Reports -----------------------------------------------------------

    // (end of reports)


    // -- Payments ----------------------------------------------------------
    connect(menuItem(QStringLiteral("mnuPay")), &QAction::triggered, this,
            [this] { showChild<Payment>(); });
    connect(menuItem(QStringLiteral("mnucusthist")), &QAction::triggered, this,
            [this] { showChild<CustHistory>(); });

    // (end of payments)


    // -- Maintenance and find ----------------------------------------------

    // (end of maintenance and find)
}
