/*
 * Reads and writes customer records through the session's database, always passing values as bound
 * parameters. Create and update share one list of changeable fields, so both write the same
 * columns: create puts the ID in front and the CompID mark and post date after it. The customer
 * counter and removal each run in a transaction of their own, so another writer cannot come
 * between their check and their write. A missing row comes back as nullopt, false or NotFound
 * rather than as an error.
 */
#include "data/customerstore.h"

#include "data/database.h"
#include "data/session.h"

using CustomerAddress = CustomerStore::CustomerAddress;
using CustomerRecord = CustomerStore::CustomerRecord;
using RemoveResult = CustomerStore::RemoveResult;

std::vector<KeyedLine> CustomerStore::customerLines()
{
    Database &db = m_session.db();
    // In the order the customers were added: without the ORDER BY the
    // engine may walk a covering name index instead and the list reorders.
    Query q = db.query(QStringLiteral("Select CustID, CustName From Customer Order By rowid"));
    std::vector<KeyedLine> lines;
    while (q.next())
        lines.push_back({q.text(0), q.text(1)});
    return lines;
}

std::optional<CustomerRecord> CustomerStore::load(const QString &custId)
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("Select * From CUSTOMER Where CustID=?"), {custId});
    if (!q.next())
        return std::nullopt;
    CustomerRecord c;
    c.custId = q.text(u"CustID");
    c.name = q.text(u"CustName");
    c.address = q.text(u"CustAdd");
    c.city = q.text(u"CustCity");
    c.state = q.text(u"CustState");
    c.zip = q.text(u"CustZip");
    c.phone = q.text(u"CustPhone");
    c.fax = q.text(u"CustFax");
    c.email = q.text(u"CustEmail");
    c.resale = q.text(u"Resale");
    // Checked here, so a NULL limit gives a default Money whatever the backend's money() does with
    // NULL.
    c.creditLimit = q.isNull(u"CreditLimit") ? Money() : q.money(u"CreditLimit");
    c.creditHold = q.flag(u"CreditHold");
    c.inactive = q.flag(u"Inactive");
    return c;
}

std::optional<qint64> CustomerStore::nextCustomerNumber()
{
    Database &db = m_session.db();
    Transaction tx(db);
    // The rowid is selected so the update below changes exactly the row that was read; column 1 is
    // CUSTCOUNT's first field, read as the last number handed out.
    Query q = db.query(QStringLiteral("Select rowid, * From CUSTCOUNT Limit 1"));
    if (!q.next())
        throw DbError(DbError::Kind::NoCurrentRecord,
                      QStringLiteral("The customer counter (table CUSTCOUNT) has no row."));
    const qint64 row = q.integer(0);
    const qint64 last = q.isNull(1) ? 0 : q.integer(1);
    // Last 41 gives 42; NULL or a negative value gives 1. At the limit nothing is committed, and
    // the Transaction's destructor rolls back.
    if (last >= LastCustomerNumber)
        return std::nullopt;
    const qint64 next = qMax<qint64>(last, 0) + 1;
    db.execute(QStringLiteral("Update CUSTCOUNT Set LastCustNum=? Where rowid=?"), {next, row});
    tx.commit();
    return next;
}

namespace {

// Only what a user may change: the ID, CompID mark and post date are left out, so update can never
// rewrite them.
Fields changeableFields(const CustomerRecord &c)
{
    return {
        {QStringLiteral("CustName"), c.name},
        {QStringLiteral("CustAdd"), c.address},
        {QStringLiteral("CustCity"), c.city},
        {QStringLiteral("CustState"), c.state},
        {QStringLiteral("CustZip"), c.zip},
        {QStringLiteral("CustPhone"), c.phone},
        {QStringLiteral("CustFax"), c.fax},
        {QStringLiteral("CustEmail"), c.email},
        {QStringLiteral("Resale"), c.resale},
        {QStringLiteral("CreditHold"), c.creditHold},
        {QStringLiteral("CreditLimit"), c.creditLimit},
        {QStringLiteral("Inactive"), c.inactive},
    };
}

} // namespace

void CustomerStore::create(const CustomerRecord &customer, QDate postDate)
{
    // An empty key would be stored once and then block every later one.
    if (customer.custId.trimmed().isEmpty())
        throw DbError(DbError::Kind::Constraint, QStringLiteral("The customer has no ID."));
    Fields fields = changeableFields(customer);
    fields.insert(fields.begin(), {QStringLiteral("CustID"), customer.custId});
    fields.emplace_back(QStringLiteral("CompID"), QStringLiteral("crsk"));
    fields.emplace_back(QStringLiteral("PostDate"), postDate);
    Database &db = m_session.db();
    db.insertRecord(QStringLiteral("CUSTOMER"), fields);
}

bool CustomerStore::update(const QString &custId, const CustomerRecord &customer)
{
    Database &db = m_session.db();
    // True only when some row matched the ID; zero changed rows reads as no such customer.
    return db.updateRecord(QStringLiteral("Customer"), changeableFields(customer),
                           QStringLiteral("CustID=?"), {custId}) > 0;
}

namespace {

int openInvoices(Database &db, const QString &custId)
{
    // Only invoices with Paid=0 count; a count that comes back NULL reads as 0.
    return int(db.scalar(QStringLiteral("Select Count(*) From ARINVOICE Where CustID=? And Paid=0"),
                         {custId})
                   .value_or(0));
}

} // namespace

int CustomerStore::openInvoiceCount(const QString &custId)
{
    Database &db = m_session.db();
    return openInvoices(db, custId);
}

RemoveResult CustomerStore::remove(const QString &custId)
{
    Database &db = m_session.db();
    // An early return leaves the transaction uncommitted, so it is rolled back and nothing is
    // deleted.
    Transaction tx(db);
    // Checked again here: an invoice may have been written since the window asked.
    if (openInvoices(db, custId) > 0)
        return RemoveResult::OpenInvoices;
    const int deleted = db.execute(QStringLiteral("Delete From Customer Where CustID=?"), {custId});
    tx.commit();
    return deleted > 0 ? RemoveResult::Removed : RemoveResult::NotFound;
}

QStringList CustomerAddress::lines() const
{
    // Acme, 1 Main St, Springfield, IL, 62701 gives three lines, the last "Springfield, IL 62701";
    // empty parts still keep the comma and the space.
    return {name, street, city + QStringLiteral(", ") + state + u' ' + zip};
}

std::optional<CustomerAddress> CustomerStore::address(const QString &custId)
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("Select CustName, CustAdd, CustCity, CustState, CustZip "
                                      "From Customer Where CustID=?"),
                       {custId});
    if (!q.next())
        return std::nullopt;
    return CustomerAddress{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}
