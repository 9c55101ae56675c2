/*
 * Serves the invoice window: part lookups, terms, the next number, credit checks, and creating,
 * listing, loading and editing invoices in ARINVOICE and ARINVDETAIL. createInvoice and
 * saveInvoiceEdit each do their reads and writes under one Transaction and call tx.commit() only
 * on their success path; their early returns leave before it. Both write lines through insertLine,
 * and loadInvoice reads them back into the same Line shape, keeping absent part numbers,
 * quantities and tax flags as nullopt. The invoice counter is the first row of CREATEINVNUM, read
 * by counterValue and advanced by createInvoice.
 */
#include "data/invoicestore.h"

#include "data/database.h"
#include "data/programdir.h"
#include "data/session.h"

#include <QFile>

#include <sys/stat.h>

using Part = InvoiceStore::Part;
using Line = InvoiceStore::Line;
using Draft = InvoiceStore::Draft;
using CreateStatus = InvoiceStore::CreateStatus;
using CreateResult = InvoiceStore::CreateResult;
using OpenInvoice = InvoiceStore::OpenInvoice;
using StoredInvoice = InvoiceStore::StoredInvoice;
using EditStatus = InvoiceStore::EditStatus;

namespace {

Money billedFor(Database &db, const QString &custId)
{
    Query q = db.query(QStringLiteral("SELECT Sum(Total) AS Billed FROM ARInvoice "
                                      "WHERE Paid=0 AND CustID=?"),
                       {custId});
    // Only the customer's unpaid invoices are summed; when no row comes back, the result is a
    // default Money.
    return q.next() ? q.money(0) : Money();
}

bool invoiceExists(Database &db, qint64 number)
{
    // scalar yields a value only when a row matched, so has_value() tells whether the number is
    // taken.
    return db.scalar(QStringLiteral("SELECT 1 FROM ARINVOICE WHERE CustInv=?"), {number})
        .has_value();
}

// The first field of the counter's one row, as every reader addresses it.
std::optional<qint64> counterValue(Database &db)
{
    Query q = db.query(QStringLiteral("SELECT * FROM CREATEINVNUM LIMIT 1"));
    // An empty table gives nullopt; createInvoice then starts from 0 and inserts the counter row.
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

} // namespace

std::optional<Part> InvoiceStore::findPart(const QString &itemNo)
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("SELECT ItemDescp, ItemPrice1, Taxable, TaxRate "
                                      "FROM Inventory WHERE ItemNo=?"),
                       {itemNo});
    if (!q.next())
        return std::nullopt;
    return Part{q.text(0), q.money(1), q.flag(2), q.money(3)};
}

QStringList InvoiceStore::terms()
{
    return m_session.db().texts(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY rowid"));
}

std::optional<InvoiceNumber> InvoiceStore::nextInvoiceNumber()
{
    Database &db = m_session.db();
    const auto last = counterValue(db);
    if (!last)
        return std::nullopt;
    // fromValue rejects anything past InvoiceNumber::Last, so a counter at 2147483647 gives
    // nullopt, while a counter at 41 gives 42.
    return InvoiceNumber::fromValue(*last + 1);
}

Money InvoiceStore::unpaidTotal(const QString &custId)
{
    Database &db = m_session.db();
    return billedFor(db, custId);
}

bool InvoiceStore::overCreditLimit(Money billed, Money invoiceTotal, Money creditLimit)
{
    // A limit of zero or below means no limit. With a limit of 1000, billed 800 and an invoice of
    // 250, the sum is 1050 > 1000, so the result is true; a sum of exactly 1000 is not over.
    if (creditLimit <= Money())
        return false;
    return billed + invoiceTotal > creditLimit;
}

void InvoiceStore::insertLine(Database &db, InvoiceNumber number, const Line &line)
{
    // A present part number is stored through lineText with its one trailing blank; each absent
    // optional goes in as a default SqlValue.
    const SqlValue itemNo = line.itemNo ? SqlValue(line.itemNo->lineText()) : SqlValue();
    const SqlValue qty = line.qty ? SqlValue(*line.qty) : SqlValue();
    const SqlValue taxed = line.taxed ? SqlValue(*line.taxed) : SqlValue();
    db.insertRecord(QStringLiteral("ARINVDETAIL"), {{QStringLiteral("ItemNo"), itemNo},
                                                    {QStringLiteral("Descp"), line.descp},
                                                    {QStringLiteral("Qty"), qty},
                                                    {QStringLiteral("Price"), line.price},
                                                    {QStringLiteral("subTotal"), line.subTotal},
                                                    {QStringLiteral("Taxed"), taxed},
                                                    {QStringLiteral("CustInv"), number}});
}

CreateResult InvoiceStore::createInvoice(const Draft &draft)
{
    Database &db = m_session.db();
    Transaction tx(db);

    // The credit test reads inside the transaction, so a payment or
    // another invoice posted meanwhile cannot slip past it.
    Query customer =
        db.query(QStringLiteral("SELECT CreditLimit, CreditHold FROM Customer WHERE CustID=?"),
                 {draft.custId});
    if (!customer.next())
        return {CreateStatus::NoCustomer, std::nullopt};
    const Money limit = customer.money(0);
    const bool hold = customer.flag(1);
    // The limit is tested before the hold flag, so a customer who is both over the limit and on
    // hold gets OverCreditLimit.
    if (overCreditLimit(billedFor(db, draft.custId), draft.total, limit))
        return {CreateStatus::OverCreditLimit, std::nullopt};
    if (hold)
        return {CreateStatus::OnCreditHold, std::nullopt};

    const auto last = counterValue(db);
    qint64 next = last.value_or(0) + 1;
    // Numbers already stored are skipped. With the counter at 41 and invoices 42 and 43 present,
    // the invoice gets 44, and the counter is then set to 44.
    while (invoiceExists(db, next))
        ++next;
    // Past the last number there is the insert below would be refused anyway.
    const auto number = InvoiceNumber::fromValue(next);
    if (!number)
        throw DbError(DbError::Kind::Constraint,
                      QStringLiteral("There is no invoice number left to hand out."));

    Fields header{
        {QStringLiteral("CustID"), draft.custId},    {QStringLiteral("CustInv"), *number},
        {QStringLiteral("InvDate"), draft.invDate},  {QStringLiteral("CustPO"), draft.custPO},
        {QStringLiteral("Terms"), draft.terms},      {QStringLiteral("SalesTax"), draft.salesTax},
        {QStringLiteral("Frt"), draft.frt},          {QStringLiteral("DownPrePay"), draft.downPay},
        {QStringLiteral("Total"), draft.total},      {QStringLiteral("Comm"), draft.comm},
        {QStringLiteral("PostDate"), draft.postDate}};
    // A zero-total invoice is marked Paid at once, so openInvoices and billedFor never include it.
    if (draft.total.isZero())
        header.emplace_back(QStringLiteral("Paid"), true);
    db.insertRecord(QStringLiteral("ARINVOICE"), header);
    for (const Line &line : draft.lines)
        insertLine(db, *number, line);

    // An existing counter row is updated in place by its rowid; when there is none, the row is
    // inserted here.
    if (last) {
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=? "
                                  "WHERE rowid=(SELECT rowid FROM CREATEINVNUM LIMIT 1)"),
                   {*number});
    } else {
        db.execute(QStringLiteral("INSERT INTO CREATEINVNUM (LastInvNum) VALUES (?)"), {*number});
    }
    tx.commit();
    return {CreateStatus::Created, number};
}

std::vector<OpenInvoice> InvoiceStore::openInvoices()
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral(
        "SELECT CustInv, CustID FROM ARINVOICE WHERE ARINVOICE.Paid=0 ORDER BY CustInv"));
    std::vector<OpenInvoice> out;
    while (q.next()) {
        // A number no window can type cannot be edited either.
        if (const auto number = InvoiceNumber::fromValue(q.integer(0)))
            out.push_back({*number, q.text(1)});
    }
    return out;
}

std::optional<StoredInvoice> InvoiceStore::loadInvoice(InvoiceNumber number)
{
    Database &db = m_session.db();
    Query h = db.query(QStringLiteral("SELECT CustID, CustInv, InvDate, CustPO, Terms, SalesTax, "
                                      "Frt, DownPrePay, Total, Comm, Paid "
                                      "FROM ARINVOICE WHERE CustInv=?"),
                       {number});
    if (!h.next())
        return std::nullopt;
    // Header fields are read by their position in the SELECT list, and the number comes from the
    // argument; the lines are appended below.
    StoredInvoice inv{number,     h.text(0),  h.date(2),  h.text(3), h.text(4),  h.money(5),
                      h.money(6), h.money(7), h.money(8), h.text(9), h.flag(10), {}};
    // Lines of a file too old to record their tax (opened read-only) say nothing about it.
    const QString taxed = db.hasColumn(QStringLiteral("ARINVDETAIL"), QStringLiteral("Taxed"))
                              ? QStringLiteral("Taxed")
                              : QStringLiteral("NULL");
    // Selecting the literal NULL in place of Taxed keeps the column count fixed, so index 5 is
    // null and each line's taxed becomes nullopt.
    Query l = db.query(QStringLiteral("SELECT ItemNo, Descp, Qty, Price, subTotal, %1 "
                                      "FROM ARINVDETAIL WHERE CustInv=? ORDER BY rowid")
                           .arg(taxed),
                       {number});
    while (l.next()) {
        std::optional<Quantity> qty;
        if (!l.isNull(2))
            qty = Quantity::fromStored(l.real(2));
        const std::optional<bool> taxed =
            l.isNull(5) ? std::nullopt : std::optional<bool>(l.flag(5));
        // ItemNo::parse gives nullopt for an empty or over-long stored part number, which leaves
        // the line's itemNo absent.
        inv.lines.push_back(
            {ItemNo::parse(l.text(0)), l.text(1), qty, l.money(3), l.money(4), taxed});
    }
    return inv;
}

EditStatus InvoiceStore::saveInvoiceEdit(InvoiceNumber number, const Draft &draft)
{
    Database &db = m_session.db();
    Transaction tx(db);
    const auto paid =
        db.scalar(QStringLiteral("SELECT Paid FROM ARINVOICE WHERE CustInv=?"), {number});
    // nullopt means the invoice row is gone; a non-zero Paid means it was settled. Either way
    // nothing is changed.
    if (!paid || *paid != 0)
        return EditStatus::NotOpen;
    // Every old line is deleted and the draft's lines are written anew, so the stored order
    // follows draft.lines.
    db.execute(QStringLiteral("DELETE FROM ARINVDETAIL WHERE CustInv=?"), {number});
    // Only these seven header columns are rewritten; CustID, InvDate, PostDate and Paid keep their
    // stored values.
    db.updateRecord(QStringLiteral("ARINVOICE"),
                    {{QStringLiteral("CustPO"), draft.custPO},
                     {QStringLiteral("Terms"), draft.terms},
                     {QStringLiteral("SalesTax"), draft.salesTax},
                     {QStringLiteral("Frt"), draft.frt},
                     {QStringLiteral("DownPrePay"), draft.downPay},
                     {QStringLiteral("Total"), draft.total},
                     {QStringLiteral("Comm"), draft.comm}},
                    QStringLiteral("CustInv=?"), {number});
    for (const Line &line : draft.lines)
        insertLine(db, number, line);
    tx.commit();
    return EditStatus::Saved;
}
