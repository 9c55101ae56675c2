#pragma once

#include <QString>

#include <optional>

// What the user has typed into the inventory window, as texts.
struct ItemEntry
{
    QString partNo;
    QString descp;
    QString price;
    QString itemType;
    QString taxRate;
};

// The checks the toolbar makes before it acts, kept apart from the window
// so their order and texts can be tested directly.
namespace ItemChecks {

enum class Box { PartNo, Description, SalePrice, TaxRate, ItemType, PostDate };

struct Problem
{
    Box box;
    QString message;
};

// The boxes every toolbar button needs filled, in the order they are
// asked for: part number, description, price, item type.
std::optional<Problem> missingEntry(const ItemEntry &entry);
// Before storing: the price and the tax rate must be numbers, or nothing
// sensible could be stored for them.
std::optional<Problem> notANumber(const ItemEntry &entry);

} // namespace ItemChecks
