/*
 * Holds the two checks the toolbar makes on typed item texts. missingEntry reports the first empty
 * required box, and notANumber reports the first price or tax rate that isNumericText rejects.
 * Each returns the box to focus with its message, or nullopt when nothing is wrong.
 */
#include "inventory/itemchecks.h"

#include "data/money.h"

namespace ItemChecks {

std::optional<Problem> missingEntry(const ItemEntry &entry)
{
    // Only the first empty box is reported, so with every box empty the part number is asked for
    // first.
    if (entry.partNo.isEmpty())
        return Problem{Box::PartNo, QStringLiteral("Please enter a Part Number!")};
    if (entry.descp.isEmpty())
        return Problem{Box::Description, QStringLiteral("Please enter a Description!")};
    if (entry.price.isEmpty())
        return Problem{Box::SalePrice,
                       QStringLiteral("Please enter a Price for this Part Number!")};
    if (entry.itemType.isEmpty())
        return Problem{Box::ItemType, QStringLiteral("Please select a Inventory Type.")};
    return std::nullopt;
}

std::optional<Problem> notANumber(const ItemEntry &entry)
{
    if (!isNumericText(entry.price)) {
        return Problem{Box::SalePrice,
                       QStringLiteral("The Sale Price must be a number, for example 12.50.")};
    }
    // An empty tax rate passes, so only the price must always be a number.
    if (!entry.taxRate.isEmpty() && !isNumericText(entry.taxRate)) {
        return Problem{Box::TaxRate,
                       QStringLiteral("The Tax Rate must be a number, for example 6.5 for 6.5%.")};
    }
    return std::nullopt;
}

} // namespace ItemChecks
