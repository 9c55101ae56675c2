/*
 * Builds the shared data set for the report tests and runs reports against it. insert writes a
 * company row, four customers, three items, seven invoices with their lines, and three payments in
 * one transaction. Most values are given as text for the data layer to convert. mainWindow fills a
 * fixture's file with that data, copies the report definitions into its directory and pins the
 * window's report control to today(). run drives a bare report control on the program's file and
 * captures the document it hands over.
 */
#include "support/reportfixture.h"

#include "app/mdiiv.h"
#include "data/programdir.h"
#include "support/testsupport.h"

namespace ReportFixture {

void insert(Database &db)
{
    // Everything commits together at the end, so an exception from any insert skips the commit.
    Transaction tx(db);
    // Turns the UTF-8 literals of the tables below into QStrings.
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    db.insertRecord(s("COMPANY"), {{s("CompName"), s("Pelican Supply Co.")},
                                   {s("CompAdd"), s("1200 Harbor Blvd")},
                                   {s("CompCity"), s("Tampa")},
                                   {s("CompState"), s("FL")},
                                   {s("CompZip"), s("33602")},
                                   {s("CompPhone"), s("813-555-0100")},
                                   {s("CompFax"), s("813-555-0101")},
                                   {s("CompEmail"), s("sales@pelican.example")},
                                   {s("CompWeb"), s("www.pelican.example")}});
    const struct
    {
        const char *id, *name, *add, *city, *state, *zip, *phone;
        bool hold, inactive;
        // The credit limit is given as text, like the money fields further down.
        const char *limit;
    } customers[] = {
        {"ALY-1", "Alyssa's Bakery", "14 Main St", "Tampa", "FL", "33601", "813-555-0111", false,
         false, "500"},
        {"BOS-3", "Bob's Marine", "9 Dock Rd", "Clearwater", "FL", "33755", "727-555-0133", false,
         false, "0"},
        {"OBR-2", "O'Brien Hardware", "77 Elm Ave", "Sarasota", "FL", "34236", "941-555-0122",
         false, false, "1000"},
        {"ZEA-4", "Zeta Labs", "", "", "", "", "", true, true, "0"},
    };
    // The last customer is both on hold and inactive, and no invoice below names it.
    for (const auto &c : customers) {
        db.insertRecord(s("Customer"), {{s("CustID"), s(c.id)},
                                        {s("CustName"), s(c.name)},
                                        {s("CustAdd"), s(c.add)},
                                        {s("CustCity"), s(c.city)},
                                        {s("CustState"), s(c.state)},
                                        {s("CustZip"), s(c.zip)},
                                        {s("CustPhone"), s(c.phone)},
                                        {s("CreditHold"), c.hold},
                                        {s("Inactive"), c.inactive},
                                        {s("CreditLimit"), s(c.limit)}});
    }
    db.insertRecord(s("Inventory"), {{s("ItemNo"), s("WID-100")},
                                     {s("ItemDescp"), s("Widget, large")},
                                     {s("ItemPrice1"), s("12.50")},
                                     {s("ItemType"), s("Part")},
                                     {s("Taxable"), true},
                                     {s("TaxRate"), s("6.5")}});
    db.insertRecord(s("Inventory"), {{s("ItemNo"), s("SRV-1")},
                                     {s("ItemDescp"), s("Installation labor")},
                                     {s("ItemPrice1"), s("45")},
                                     {s("ItemType"), s("Labor")},
                                     {s("Taxable"), false}});
    // This is the only inactive item, no line below uses it, and its tax rate differs from the
    // first part's.
    db.insertRecord(s("Inventory"), {{s("ItemNo"), s("GAS-7")},
                                     {s("ItemDescp"), s("Gasket set")},
                                     {s("ItemPrice1"), s("3.25")},
                                     {s("ItemType"), s("Part")},
                                     {s("Taxable"), true},
                                     {s("TaxRate"), s("7")},
                                     {s("Inactive"), true}});

    // An invoice total is its line subtotals plus tax and freight less the down payment. For 1001
    // that is 25 + 45 + 1.63 + 5 − 10 = 66.63, where 1.63 is 6.5% of the taxable 25 only, since
    // the labor item is not taxable. For 1006 it is 125 + 8.13, where 8.13 is 6.5% of 125 rounded.
    const struct
    {
        int inv;
        const char *cust, *date, *tax, *frt, *down, *total;
        bool paid, printed;
        const char *po, *comm;
    } invoices[] = {
        {1001, "ALY-1", "2024-06-20", "1.63", "5", "10", "66.63", false, false, "PO-77",
         "Deliver to the back door."},
        {1002, "ALY-1", "2024-05-01", "0.81", "0", "0", "13.31", false, false, "", ""},
        {1003, "OBR-2", "2024-03-31", "0", "0", "0", "180", false, false, "H-1", ""},
        {1004, "OBR-2", "2024-04-01", "0.81", "0", "0", "13.31", false, false, "", ""},
        {1005, "BOS-3", "2024-06-01", "0", "0", "0", "45", true, true, "", ""},
        {1006, "BOS-3", "2024-05-31", "8.13", "0", "0", "133.13", false, false, "", ""},
        {1007, "BOS-3", "2024-05-30", "0", "0", "0", "45", false, true, "", ""},
    };
    for (const auto &i : invoices) {
        db.insertRecord(s("ARINVOICE"), {{s("CustInv"), i.inv},
                                         {s("CustID"), s(i.cust)},
                                         {s("InvDate"), s(i.date)},
                                         {s("CustPO"), s(i.po)},
                                         {s("Terms"), s("Net 30")},
                                         {s("SalesTax"), s(i.tax)},
                                         {s("Frt"), s(i.frt)},
                                         {s("DownPrePay"), s(i.down)},
                                         {s("Total"), s(i.total)},
                                         {s("Comm"), s(i.comm)},
                                         {s("Paid"), i.paid},
                                         {s("Printed"), i.printed}});
    }
    // Lines keep the part number with its trailing blank, as the invoice window writes it.
    const struct
    {
        int inv;
        const char *item, *descp, *qty, *price, *sub;
    } lines[] = {
        {1001, "WID-100 ", "Widget, large", "2", "12.50", "25"},
        {1001, "SRV-1 ", "Installation labor", "1", "45", "45"},
        {1002, "WID-100 ", "Widget, large", "1", "12.50", "12.50"},
        {1003, "SRV-1 ", "Installation labor", "4", "45", "180"},
        {1004, "WID-100 ", "Widget, large", "1", "12.50", "12.50"},
        {1005, "SRV-1 ", "Installation labor", "1", "45", "45"},
        {1006, "WID-100 ", "Widget, large", "10", "12.50", "125"},
        {1007, "SRV-1 ", "Installation labor", "1", "45", "45"},
    };
    // Each subtotal is quantity × price, for example 10 × 12.50 = 125 on invoice 1006.
    for (const auto &l : lines) {
        db.insertRecord(s("ARINVDETAIL"), {{s("CustInv"), l.inv},
                                           {s("ItemNo"), s(l.item)},
                                           {s("Descp"), s(l.descp)},
                                           {s("Qty"), s(l.qty)},
                                           {s("Price"), s(l.price)},
                                           {s("subTotal"), s(l.sub)}});
    }
    const struct
    {
        int inv;
        const char *cust, *amt, *date;
        bool paid;
    } payments[] = {
        {1001, "ALY-1", "20", "2024-06-25", false},
        {1003, "OBR-2", "30", "2024-04-30", false},
        {1005, "BOS-3", "45", "2024-06-15", true},
    };
    // The payment on 1005 covers its whole 45 and carries Paid, which matches that header's paid
    // flag. The other two payments are partial.
    for (const auto &p : payments) {
        db.insertRecord(s("AmountPaid"), {{s("CustInv"), p.inv},
                                          {s("CustID"), s(p.cust)},
                                          {s("AmtPaid"), s(p.amt)},
                                          {s("PayDate"), s(p.date)},
                                          {s("Paid"), p.paid}});
    }
    tx.commit();
}

std::unique_ptr<MDIIV> mainWindow(ProgramFixture &fx, ReportControl::ShowHandler show)
{
    try {
        // A failed write ends the whole test process through qFatal rather than failing a single
        // test.
        Database db = fx.db();
        insert(db);
    } catch (const DbError &e) {
        qFatal("the report tests' file could not be written: %s", qPrintable(e.message()));
    }
    // The data goes in before the window is created, and the report definitions are copied into
    // fx's directory.
    Fixtures::copyReports(fx.dir());
    auto window = std::make_unique<MDIIV>();
    // Pinning the date keeps the invoice ages fixed no matter when the tests run.
    window->report1()->setToday(today());
    window->report1()->setShowHandler(std::move(show));
    return window;
}

std::shared_ptr<Report::ReportDocument> run(const ScriptedMessages &messages, const QString &file,
                                            const QString &formula,
                                            const ReportControl::Options &options)
{
    ReportControl control;
    std::shared_ptr<Report::ReportDocument> shown;
    // The handler only stores the document. shown is captured by reference, so the handler must
    // not fire after run returns.
    control.setShowHandler([&](std::shared_ptr<Report::ReportDocument> doc, const QString &, int) {
        shown = std::move(doc);
    });
    control.setToday(today());
    control.setReportFileName(reportsDir() + file);
    // A fixed connect string, passed in the form the report control takes it.
    control.setConnect(QStringLiteral(";PWD=pelkar2957;"));
    // The first data file is the program's database at ProgramDir::databasePath().
    control.setDataFiles(0, ProgramDir::databasePath());
    control.setSelectionFormula(formula);
    control.setWindowTitle(file);
    control.setOptions(options);
    // Setting the action starts the run. shown is read right after this call, so only a document
    // handed over during it counts.
    control.setAction(1);
    if (!shown)
        qWarning("no report: %s", qPrintable(messages.last()));
    return shown;
}

} // namespace ReportFixture
