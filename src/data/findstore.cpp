/*
 * Runs the Find menu's searches and returns each hit as a list of field texts. Each search binds a
 * LIKE pattern built by containsPattern and hands the query to rows, which turns every result row
 * into text pieces. The invoice lookup is different: it makes two queries, first the invoice and
 * then its customer by the invoice's CustID.
 */
#include "data/findstore.h"

#include "data/database.h"
#include "data/session.h"

using Row = FindStore::Row;

namespace {

// Pieces are read by field name in the order of `fields`, so each list line's columns follow that
// list. A field holding nothing becomes empty text.
std::vector<Row> rows(Database &db, const QString &sql, const Params &params,
                      const QStringList &fields)
{
    Query q = db.query(sql, params);
    std::vector<Row> out;
    while (q.next()) {
        Row row;
        for (const QString &field : fields)
            row << q.text(field);
        out.push_back(row);
    }
    return out;
}

// The list is built once and shared by both part searches, so their rows have the same three
// columns.
const QStringList &partFields()
{
    static const QStringList fields = {QStringLiteral("ItemNo"), QStringLiteral("ItemDescp"),
                                       QStringLiteral("ItemPrice1")};
    return fields;
}

} // namespace

QString FindStore::containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    // The backslash is escaped too, matching ESCAPE '\' in the SQL. For example, "5%_a" becomes
    // "%5\%\_a%". An empty text gives "%%", which matches any non-null value.
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

std::vector<Row> FindStore::customersByName(const QString &text)
{
    // Names sort without regard to case, as people read a list of names.
    return rows(m_session.db(),
                QStringLiteral("SELECT * FROM Customer WHERE CustName LIKE ? ESCAPE '\\' "
                               "ORDER BY CustName COLLATE NOCASE"),
                {containsPattern(text)},
                {QStringLiteral("CustID"), QStringLiteral("CustName"), QStringLiteral("CustAdd"),
                 QStringLiteral("CustCity"), QStringLiteral("CustState"), QStringLiteral("CustZip"),
                 QStringLiteral("CustPhone")});
}

std::vector<Row> FindStore::partsByNumber(const QString &text)
{
    return rows(m_session.db(),
                QStringLiteral("SELECT * FROM Inventory WHERE ItemNo LIKE ? ESCAPE '\\' "
                               "ORDER BY ItemNo COLLATE NOCASE"),
                {containsPattern(text)}, partFields());
}

std::vector<Row> FindStore::partsByDescription(const QString &text)
{
    return rows(m_session.db(),
                QStringLiteral("SELECT * FROM Inventory WHERE ItemDescp LIKE ? ESCAPE '\\' "
                               "ORDER BY ItemNo COLLATE NOCASE"),
                {containsPattern(text)}, partFields());
}

std::optional<Row> FindStore::invoice(InvoiceNumber number)
{
    Database &db = m_session.db();
    Query inv = db.query(QStringLiteral("SELECT * FROM ARINVOICE WHERE CustInv=?"), {number});
    if (!inv.next())
        return std::nullopt;
    // The customer is found through the CustID text read from the invoice row. If no such customer
    // exists, the whole result is nullopt even though the invoice exists.
    Query cust = db.query(QStringLiteral("SELECT * FROM Customer WHERE CustID=?"),
                          {inv.text(QStringLiteral("CustID"))});
    if (!cust.next())
        return std::nullopt;
    // Total and PayDate come in Query::text's display forms: money as plain text and the date as
    // "MM/dd/yy".
    return Row{inv.text(QStringLiteral("CustInv")), inv.text(QStringLiteral("CustID")),
               cust.text(QStringLiteral("CustName")), inv.text(QStringLiteral("Total")),
               inv.text(QStringLiteral("PayDate"))};
}
