// Which menu item opens which window. Each subsystem keeps its own block.
#include "app/mdiiv.h"
#include "customers/custhistory.h"
#include "customers/customer.h"
#include "data/session.h"
#include "find/findcommands.h"
#include "find/search.h"
#include "inventory/company.h"
#include "inventory/inventory.h"
#include "invoicing/arinvoice.h"
#include "maintenance/backup.h"
#include "maintenance/maintenancecommands.h"
#include "payments/payment.h"
#include "reports/agingasof.h"
#include "reports/reportcommands.h"
#include "reports/salesreport.h"
#include "reports/saletax.h"

#include <QAction>
#include <QPointer>

#include <memory>

// Every connection uses this window as its context, so the handlers stop with the main window.
// Each showChild<T>() picks the window's constructor at compile time: first (Session&,
// InvoicePrinter), then (Session&), then the default one. The window's class name is the key that
// finds an open one again.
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
    connect(menuItem(QStringLiteral("mnuInv")), &QAction::triggered, this,
            [this] { showChild<ARInvoice>(); });

    // (end of invoicing)

    // -- Reports -----------------------------------------------------------
    {
        // The report commands all take only the report control, so one table of menu item name and
        // function pairs replaces a connect for each; adding a report means adding one row here.
        const struct
        {
            const char *item;
            void (*command)(ReportControl *);
        } reportCommands[] = {
            {"mnuAR", &ReportCommands::mnuAR_Click},
            {"mnucustlist", &ReportCommands::mnucustlist_Click},
            {"mnucusthistcust", &ReportCommands::mnucusthistcust_Click},
            {"mnucusthistfull", &ReportCommands::mnucusthistfull_Click},
            {"mnuCuststmt", &ReportCommands::mnuCuststmt_Click},
            {"mnuinvlist", &ReportCommands::mnuinvlist_Click},
            {"mnuMailLab", &ReportCommands::mnuMailLab_Click},
            {"mnuprtinv", &ReportCommands::mnuprtinv_Click},
            {"mnuSalesRep", &ReportCommands::mnuSalesRep_Click},
            {"mnusaltaxfull", &ReportCommands::mnusaltaxfull_Click},
        };
        // The lambda captures the function pointer by value rather than the loop element, so it
        // stays valid after this table goes out of scope at the end of the block.
        for (const auto &c : reportCommands) {
            connect(menuItem(QLatin1String(c.item)), &QAction::triggered, this,
                    [this, command = c.command] { command(report1()); });
        }
    }
    // These three report windows need Report1 in their constructors, which the template showChild
    // cannot pass, so they go through the named overload. The name given is what finds the open
    // window on a later click, so it must not change between clicks.
    connect(menuItem(QStringLiteral("mnuSalseDate")), &QAction::triggered, this, [this] {
        showChild(QStringLiteral("SalesReport"), [this] { return new SalesReport(report1()); });
    });
    connect(menuItem(QStringLiteral("mnuARAsOf")), &QAction::triggered, this, [this] {
        showChild(QStringLiteral("AgingAsOf"), [this] { return new AgingAsOfWindow(report1()); });
    });
    connect(menuItem(QStringLiteral("mnusaltaxdate")), &QAction::triggered, this, [this] {
        showChild(QStringLiteral("SaleTax"), [this] { return new SaleTax(report1()); });
    });
    // (end of reports)

    // -- Payments ----------------------------------------------------------
    connect(menuItem(QStringLiteral("mnuPay")), &QAction::triggered, this,
            [this] { showChild<Payment>(); });
    connect(menuItem(QStringLiteral("mnucusthist")), &QAction::triggered, this,
            [this] { showChild<CustHistory>(); });

    // (end of payments)

    // -- Maintenance and find ----------------------------------------------
    {
        // Backup is a top-level window of its own, like About: one at a
        // time, and it stays open after Exit until the user closes it.
        auto backup = std::make_shared<QPointer<Backup>>();
        // The QPointer lives in a shared_ptr that the lambda holds, so every click sees the same
        // one. It turns null once the Backup window is destroyed, and the next click makes a new
        // window. Backup receives the shared session so it can keep it alive after the main window
        // goes.
        connect(menuItem(QStringLiteral("munBack")), &QAction::triggered, this, [this, backup] {
            if (!*backup)
                *backup = new Backup(m_session, this);
            (*backup)->show();
            (*backup)->raise();
            (*backup)->activateWindow();
        });
    }
    // The maintenance commands work directly on the session. Only the check is also given the main
    // window.
    connect(menuItem(QStringLiteral("mnuCompt")), &QAction::triggered, this,
            [this] { MaintenanceCommands::mnuCompt_Click(*m_session); });
    connect(menuItem(QStringLiteral("mnuCheck")), &QAction::triggered, this,
            [this] { MaintenanceCommands::mnuCheck_Click(*m_session, this); });
    connect(menuItem(QStringLiteral("mnuDelall")), &QAction::triggered, this,
            [this] { MaintenanceCommands::mnuDelall_Click(*m_session); });
    connect(menuItem(QStringLiteral("mnuDelOne")), &QAction::triggered, this,
            [this] { MaintenanceCommands::mnuDelOne_Click(*m_session); });
    // One callback serves all four find commands. It opens or raises the single Search window and
    // returns it, so the commands need not know about the frame.
    const FindCommands::SearchWindow search = [this] { return showChild<Search>(); };
    connect(menuItem(QStringLiteral("mnuFCust")), &QAction::triggered, this,
            [this, search] { FindCommands::mnuFCust_Click(*m_session, search); });
    connect(menuItem(QStringLiteral("mnuFInvItem")), &QAction::triggered, this,
            [this, search] { FindCommands::mnuFInvItem_Click(*m_session, search); });
    connect(menuItem(QStringLiteral("mnuFInvDescp")), &QAction::triggered, this,
            [this, search] { FindCommands::mnuFInvDescp_Click(*m_session, search); });
    connect(menuItem(QStringLiteral("mnuFInv")), &QAction::triggered, this,
            [this, search] { FindCommands::mnuFInv_Click(*m_session, search); });

    // (end of maintenance and find)
}
