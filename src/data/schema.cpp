/*
 * Holds the fixed layout of the file's tables, indexes and starter rows, and turns it into SQL for
 * a new file or for bringing an older one up to date. Tables and indexes are built once into
 * function-local statics, so pointers from findTable and findField stay valid for the program's
 * life. columnSql gives each field its declared type and, for most types, a CHECK that holds
 * values to the FieldType's range or shape. creationStatements and upgradeStatements share
 * columnSql, indexStatement and starterTermDays, and the last must run after the InvTerms rows
 * exist.
 */
#include "data/schema.h"

#include <QStringList>

namespace Schema {

namespace {

using FT = FieldType;

// A key text field is declared with COLLATE RTRIM, so trailing blanks are ignored when it is
// compared.
Field text(const char *name, int size, bool key = false)
{
    return Field{QString::fromLatin1(name), FT::Text, size, key};
}
Field typed(const char *name, FT type)
{
    return Field{QString::fromLatin1(name), type, 0, false};
}

// Field order here is the stored column order. ARINVDETAIL.Taxed, InvTerms.Days and COMPANY.Logo,
// the fields added by upgrades, sit last in their tables. That matches where ALTER TABLE ADD
// COLUMN puts them in an older file.
std::vector<Table> makeTables()
{
    return {
        {QStringLiteral("ARINVOICE"),
         {typed("CustInv", FT::Long), text("CustID", 15, true), typed("InvDate", FT::Date),
          text("CustPO", 20), text("Terms", 30), typed("SalesTax", FT::Currency),
          typed("Frt", FT::Currency), typed("DownPrePay", FT::Currency),
          typed("Total", FT::Currency), text("Comm", 150), typed("PostDate", FT::Date),
          typed("Paid", FT::YesNo), typed("Printed", FT::YesNo), typed("PayDate", FT::Date),
          typed("CheckNo", FT::Long)}},
        {QStringLiteral("ARINVDETAIL"),
         {typed("CustInv", FT::Long), text("ItemNo", 16, true), text("Descp", 65),
          typed("Qty", FT::Double), typed("Price", FT::Currency), typed("subTotal", FT::Currency),
          typed("Paid", FT::YesNo), typed("Taxed", FT::Integer)}},
        {QStringLiteral("AmountPaid"),
         {typed("CustInv", FT::Long), text("CustID", 15, true), typed("AmtPaid", FT::Currency),
          typed("PayDate", FT::Date), typed("Paid", FT::YesNo)}},
        {QStringLiteral("Customer"),
         {text("CustID", 15, true), text("CustName", 30), text("CustAdd", 30), text("CustCity", 20),
          text("CustState", 2), text("CustZip", 10), text("CustPhone", 15), text("CustFax", 15),
          text("CustEmail", 50), text("Resale", 25), typed("CreditLimit", FT::Currency),
          typed("CreditHold", FT::YesNo), typed("Inactive", FT::YesNo), text("CompID", 10),
          typed("PostDate", FT::Date)}},
        {QStringLiteral("Inventory"),
         {text("ItemNo", 15, true), text("ItemDescp", 65), typed("ItemPrice1", FT::Currency),
          text("ItemType", 30), typed("Taxable", FT::YesNo), typed("TaxRate", FT::Currency),
          typed("Inactive", FT::YesNo), typed("PostDate", FT::Date)}},
        {QStringLiteral("InventoryType"), {text("InvType", 30)}},
        {QStringLiteral("InvTerms"), {text("Terms", 30), typed("Days", FT::Integer)}},
        {QStringLiteral("COMPANY"),
         {text("CompName", 30), text("CompAdd", 30), text("CompCity", 20), text("CompState", 2),
          text("CompZip", 10), text("CompPhone", 15), text("CompFax", 15), text("CompEmail", 50),
          text("CompWeb", 50), typed("PostDate", FT::Date), text("CompID", 10),
          text("Logo", LogoSize)}},
        {QStringLiteral("CREATEINVNUM"), {typed("LastInvNum", FT::Long)}},
        {QStringLiteral("CUSTCOUNT"), {typed("LastCustNum", FT::Long)}},
    };
}

QString columnSql(const Field &f)
{
    const QString n = f.name;
    switch (f.type) {
    case FT::Text:
        // %1 appears three times and takes the name each time, %2 the collation and %3 the size.
        // For example, text("CustID", 15, true) gives CustID TEXT COLLATE RTRIM CHECK (CustID IS
        // NULL OR length(CustID) <= 15).
        return QStringLiteral("%1 TEXT%2 CHECK (%1 IS NULL OR length(%1) <= %3)")
            .arg(n, f.rtrimKey ? QStringLiteral(" COLLATE RTRIM") : QString())
            .arg(f.size);
    case FT::Long:
        // The bounds of a signed 32-bit number; Integer below uses the 16-bit ones.
        return QStringLiteral(
                   "%1 INTEGER CHECK (%1 IS NULL OR %1 BETWEEN -2147483648 AND 2147483647)")
            .arg(n);
    case FT::Integer:
        return QStringLiteral("%1 SMALLINT CHECK (%1 IS NULL OR %1 BETWEEN -32768 AND 32767)")
            .arg(n);
    case FT::Double:
        return QStringLiteral("%1 DOUBLE").arg(n);
    case FT::Currency:
        // Money is kept as whole ten-thousandths, so a real or text value is refused rather than
        // stored.
        return QStringLiteral("%1 CURRENCY CHECK (%1 IS NULL OR typeof(%1) = 'integer')").arg(n);
    case FT::Date:
        // This checks only the shape of four, two and two digits; a day that does not exist in the
        // calendar still passes.
        return QStringLiteral("%1 DATE CHECK (%1 IS NULL OR %1 GLOB "
                              "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')")
            .arg(n);
    case FT::YesNo:
        // The only type declared NOT NULL; a row that leaves it out gets 0.
        return QStringLiteral("%1 BOOLEAN NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))").arg(n);
    }
    // Reached only for a value outside the enumerators; the statement then gets the bare name with
    // no type or check.
    return n;
}

struct StarterTerms
{
    const char *terms;
    int days;
};
const std::vector<StarterTerms> &starterTerms()
{
    // Each name must match an InvTerms starter value exactly, because starterTermDays finds the
    // row by its text.
    static const std::vector<StarterTerms> all = {{"Net 30", 30}, {"Net 15", 15},
                                                  {"Net 10", 10}, {"Due on receipt", 0},
                                                  {"COD", 0},     {"2% 10 Net 30", 30}};
    return all;
}

} // namespace

const std::vector<Table> &tables()
{
    static const std::vector<Table> all = makeTables();
    return all;
}

const Table *findTable(QStringView name)
{
    // The search is linear and case-insensitive, and the first table whose name matches is
    // returned.
    for (const Table &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const Field *findField(const Table &table, QStringView name)
{
    for (const Field &f : table.fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

const std::vector<Index> &indexes()
{
    // The report indexes give a report its order after its usual selection
    // without a sort: the aging report and the statements (unpaid, by
    // customer and date), "Print All Invoices" (not printed, by number), the
    // sales and tax reports (by date), a customer's history (by customer and
    // date). The key closes each, as it does the report's order.
    static const std::vector<Index> all = {
        {QStringLiteral("ARINVOICE_CustInv"), QStringLiteral("ARINVOICE"),
         QStringLiteral("CustInv"), true},
        {QStringLiteral("ARINVOICE_CustID"), QStringLiteral("ARINVOICE"),
         QStringLiteral("CustID, Paid")},
        {QStringLiteral("ARINVOICE_Paid"), QStringLiteral("ARINVOICE"),
         QStringLiteral("Paid, CustID, InvDate, CustInv"), false, true},
        {QStringLiteral("ARINVOICE_Printed"), QStringLiteral("ARINVOICE"),
         QStringLiteral("Printed, CustInv"), false, true},
        {QStringLiteral("ARINVOICE_InvDate"), QStringLiteral("ARINVOICE"),
         QStringLiteral("InvDate, CustInv"), false, true},
        {QStringLiteral("ARINVOICE_CustDate"), QStringLiteral("ARINVOICE"),
         QStringLiteral("CustID, InvDate, CustInv"), false, true},
        {QStringLiteral("ARINVDETAIL_CustInv"), QStringLiteral("ARINVDETAIL"),
         QStringLiteral("CustInv")},
        {QStringLiteral("ARINVDETAIL_Paid"), QStringLiteral("ARINVDETAIL"), QStringLiteral("Paid")},
        {QStringLiteral("AmountPaid_CustInv"), QStringLiteral("AmountPaid"),
         QStringLiteral("CustInv")},
        {QStringLiteral("AmountPaid_Paid"), QStringLiteral("AmountPaid"), QStringLiteral("Paid")},
        {QStringLiteral("Customer_CustID"), QStringLiteral("Customer"), QStringLiteral("CustID"),
         true},
        {QStringLiteral("Customer_Name"), QStringLiteral("Customer"),
         QStringLiteral("Inactive, CustName, CustID")},
        {QStringLiteral("Customer_NameOrder"), QStringLiteral("Customer"),
         QStringLiteral("CustName, CustID")},
        {QStringLiteral("Inventory_ItemNo"), QStringLiteral("Inventory"), QStringLiteral("ItemNo"),
         true},
        {QStringLiteral("Inventory_Inactive"), QStringLiteral("Inventory"),
         QStringLiteral("Inactive, ItemNo")},
    };
    // Three indexes are unique: invoice number, customer id and item number. The four marked
    // forReports are the ones reportIndexStatements creates. Customer_NameOrder is not marked, so
    // the version 2 upgrade creates it on its own.
    return all;
}

const std::vector<StarterRows> &starterRows()
{
    // The two counter tables start with a single row holding 0; the terms and part types start
    // with the choices a new file offers.
    static const std::vector<StarterRows> all = {
        {QStringLiteral("CREATEINVNUM"), QStringLiteral("LastInvNum"), {QStringLiteral("0")}},
        {QStringLiteral("CUSTCOUNT"), QStringLiteral("LastCustNum"), {QStringLiteral("0")}},
        {QStringLiteral("InvTerms"),
         QStringLiteral("Terms"),
         {QStringLiteral("Net 30"), QStringLiteral("Net 15"), QStringLiteral("Net 10"),
          QStringLiteral("Due on receipt"), QStringLiteral("COD"), QStringLiteral("2% 10 Net 30")}},
        {QStringLiteral("InventoryType"),
         QStringLiteral("InvType"),
         {QStringLiteral("Part"), QStringLiteral("Service"), QStringLiteral("Labor"),
          QStringLiteral("Freight"), QStringLiteral("Other")}},
    };
    return all;
}

namespace {

QString indexStatement(const Index &i)
{
    // There is no IF NOT EXISTS, so the statement fails when the name already exists. The first
    // index, for example, gives CREATE UNIQUE INDEX ARINVOICE_CustInv ON ARINVOICE (CustInv).
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, i.table, i.columns);
}

} // namespace

QStringList reportIndexStatements()
{
    QStringList sql;
    for (const Index &i : indexes()) {
        if (i.forReports)
            sql << indexStatement(i);
    }
    return sql;
}

QStringList upgradeStatements(int fromVersion)
{
    QStringList sql;
    // The steps are cumulative: a file at version 1 runs all three blocks, in version order.
    if (fromVersion < 2) {
        // These three report indexes are dropped first because reportIndexStatements creates them
        // without IF NOT EXISTS and would fail on a name still present. They come back with the
        // current columns.
        sql << QStringLiteral("DROP INDEX IF EXISTS ARINVOICE_Paid")
            << QStringLiteral("DROP INDEX IF EXISTS ARINVOICE_Printed")
            << QStringLiteral("DROP INDEX IF EXISTS ARINVOICE_InvDate") << reportIndexStatements()
            << QStringLiteral(
                   "CREATE INDEX IF NOT EXISTS Customer_NameOrder ON Customer (CustName, CustID)");
    }
    if (fromVersion < 3) {
        // Lines written before this version say nothing about their tax
        // (NULL): reports fall back to the part's flag for them.
        sql << QStringLiteral("ALTER TABLE ARINVDETAIL ADD COLUMN %1")
                   .arg(columnSql(typed("Taxed", FT::Integer)))
            << QStringLiteral("ALTER TABLE InvTerms ADD COLUMN %1")
                   .arg(columnSql(typed("Days", FT::Integer)))
            << QStringLiteral("ALTER TABLE COMPANY ADD COLUMN %1")
                   .arg(columnSql(text("Logo", LogoSize)));
        // This runs after Days exists. Only rows still named as a starter term get days; terms the
        // user added or renamed keep NULL.
        sql << starterTermDays();
    }
    if (fromVersion < 4) {
        // IF NOT EXISTS is needed because a file below version 2 already got ARINVOICE_CustDate
        // from reportIndexStatements in the first block.
        sql << QStringLiteral("CREATE INDEX IF NOT EXISTS ARINVOICE_CustDate ON ARINVOICE (CustID, "
                              "InvDate, CustInv)");
    }
    return sql;
}

QStringList starterTermDays()
{
    QStringList sql;
    // For example, Net 15 gives UPDATE InvTerms SET Days = 15 WHERE Terms = 'Net 15'; a term with
    // no such row changes nothing.
    for (const auto &[terms, days] : starterTerms())
        sql << QStringLiteral("UPDATE InvTerms SET Days = %2 WHERE Terms = '%1'")
                   .arg(QLatin1String(terms))
                   .arg(days);
    return sql;
}

QStringList creationStatements()
{
    QStringList sql;
    // Tables come first, then every index including the unique ones, then the starter rows. The
    // days come last since they update those rows.
    for (const Table &t : tables()) {
        QStringList columns;
        for (const Field &f : t.fields)
            columns << columnSql(f);
        sql << QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(t.name, columns.join(QStringLiteral(", ")));
    }
    for (const Index &i : indexes())
        sql << indexStatement(i);
    for (const StarterRows &rows : starterRows()) {
        for (const QString &value : rows.values) {
            QString quoted = value;
            // A quote inside a value is doubled so the literal stays one SQL string.
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            sql << QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')")
                       .arg(rows.table, rows.field, quoted);
        }
    }
    sql << starterTermDays();
    return sql;
}

} // namespace Schema
