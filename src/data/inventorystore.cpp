/*
 * Reads and writes rows of the Inventory table and lists the InventoryType names through the
 * session's database. addItem and updateItem both build their columns with itemFields, and addItem
 * alone appends PostDate. A unique-key refusal from the engine becomes DuplicateItemNo; any other
 * DbError is rethrown to the caller.
 */
#include "data/inventorystore.h"

#include "data/session.h"

#include "data/database.h"

#include <sqlite3.h>

using Item = InventoryStore::Item;
using WriteResult = InventoryStore::WriteResult;

namespace {

const QString Table = QStringLiteral("Inventory");

SqlValue moneyOrNull(const std::optional<Money> &m)
{
    // An absent price or rate is written as a default SqlValue instead of a Money value.
    return m ? SqlValue(*m) : SqlValue();
}

Fields itemFields(const Item &item)
{
    return {{QStringLiteral("ItemNo"), item.itemNo},
            {QStringLiteral("ItemDescp"), item.itemDescp},
            {QStringLiteral("ItemPrice1"), moneyOrNull(item.itemPrice1)},
            {QStringLiteral("ItemType"), item.itemType},
            {QStringLiteral("Taxable"), item.taxable},
            {QStringLiteral("TaxRate"), moneyOrNull(item.taxRate)},
            {QStringLiteral("Inactive"), item.inactive}};
}

// The unique ItemNo index is what refuses a second item under a number,
// also when another copy of the program stored it a moment ago.
bool isDuplicateKey(const DbError &e)
{
    // Only the two extended SQLite codes UNIQUE and PRIMARYKEY match; any other constraint refusal
    // is not matched here and propagates as an exception.
    return e.kind() == DbError::Kind::Constraint &&
           (e.sqliteCode() == SQLITE_CONSTRAINT_UNIQUE ||
            e.sqliteCode() == SQLITE_CONSTRAINT_PRIMARYKEY);
}

} // namespace

QStringList InventoryStore::itemTypes()
{
    return m_session.db().texts(QStringLiteral("SELECT InvType FROM InventoryType"));
}

std::vector<KeyedLine> InventoryStore::itemLines()
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("SELECT ItemNo, ItemDescp FROM Inventory ORDER BY ItemNo"));
    std::vector<KeyedLine> lines;
    while (q.next()) {
        const QString itemNo = q.text(0);
        // The key keeps the bare ItemNo, so a number with inner blanks still finds its row without
        // the display text being parsed.
        lines.push_back({itemNo, itemNo + QStringLiteral("  ") + q.text(1)});
    }
    return lines;
}

std::optional<Item> InventoryStore::findItem(const QString &itemNo)
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("SELECT * FROM Inventory WHERE ItemNo = ?"), {itemNo});
    if (!q.next())
        return std::nullopt;
    Item item;
    item.itemNo = q.text(QStringLiteral("ItemNo"));
    item.itemDescp = q.text(QStringLiteral("ItemDescp"));
    // A null price is left as nullopt, and itemFields writes nullopt back through moneyOrNull, so
    // an item without a price keeps none.
    if (!q.isNull(QStringLiteral("ItemPrice1")))
        item.itemPrice1 = q.money(QStringLiteral("ItemPrice1"));
    item.itemType = q.text(QStringLiteral("ItemType"));
    item.taxable = q.flag(QStringLiteral("Taxable"));
    if (!q.isNull(QStringLiteral("TaxRate")))
        item.taxRate = q.money(QStringLiteral("TaxRate"));
    item.inactive = q.flag(QStringLiteral("Inactive"));
    return item;
}

WriteResult InventoryStore::addItem(const Item &item, QDate postDate)
{
    Database &db = m_session.db();
    Fields fields = itemFields(item);
    fields.emplace_back(QStringLiteral("PostDate"), SqlValue(postDate));
    try {
        db.insertRecord(Table, fields);
    } catch (const DbError &e) {
        if (isDuplicateKey(e))
            return WriteResult::DuplicateItemNo;
        throw;
    }
    return WriteResult::Done;
}

WriteResult InventoryStore::updateItem(const QString &currentItemNo, const Item &item)
{
    Database &db = m_session.db();
    try {
        const int changed =
            db.updateRecord(Table, itemFields(item), QStringLiteral("ItemNo = ?"), {currentItemNo});
        // Zero rows changed means no row matched currentItemNo. Renaming onto a number that is
        // already taken is refused by the unique index and ends in the catch.
        return changed == 0 ? WriteResult::NotFound : WriteResult::Done;
    } catch (const DbError &e) {
        if (isDuplicateKey(e))
            return WriteResult::DuplicateItemNo;
        throw;
    }
}

int InventoryStore::removeItem(const QString &itemNo)
{
    Database &db = m_session.db();
    // A number that is already gone yields 0 rather than an error.
    return db.execute(QStringLiteral("DELETE FROM Inventory WHERE ItemNo = ?"), {itemNo});
}
