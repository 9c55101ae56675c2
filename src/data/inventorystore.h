#pragma once

#include "data/keyedline.h"
#include "data/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Session;

// The inventory items and item types as the inventory window keeps them.
// Failures of the engine come out as DbError.
class InventoryStore
{
public:
    explicit InventoryStore(Session &session) : m_session(session) {}

    struct Item
    {
        QString itemNo;
        QString itemDescp;
        std::optional<Money> itemPrice1; // nullopt: the record holds no price
        QString itemType;
        bool taxable = false;
        std::optional<Money> taxRate;
        bool inactive = false;
    };

    enum class WriteResult {
        Done,
        DuplicateItemNo, // another item already has this part number
        NotFound,        // the item to change is no longer in the file
    };

    // The item types, in stored order.
    QStringList itemTypes();
    // One line per item, in ItemNo order: the part number, two blanks and the
    // description; each line's key is the item's own ItemNo.
    std::vector<KeyedLine> itemLines();
    std::optional<Item> findItem(const QString &itemNo);

    // Stores a new item with the given post date.
    WriteResult addItem(const Item &item, QDate postDate);
    // Rewrites the item stored under currentItemNo, its number included; the
    // post date stays as it was.
    WriteResult updateItem(const QString &currentItemNo, const Item &item);
    // Deletes the item; the number of records deleted (0 or 1).
    int removeItem(const QString &itemNo);

private:
    Session &m_session;
};
