#pragma once

#include "data/invoicestore.h"
#include "data/keys.h"
#include "data/quantity.h"
#include "invoicing/invoicetotals.h"

#include <QDate>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The invoice being written or changed, without widgets: its mode, its
// customer, the number it shows or edits, its lines and the sums behind
// the money boxes. It checks what Create and Edit need, builds what the
// store writes and words the messages; the invoice window only binds its
// boxes to it and shows those messages.
class InvoiceEditor
{
public:
    enum class Mode { Create, Edit };

    // One line as the list shows it, with what it brought to the totals.
    struct Line
    {
        std::optional<ItemNo> itemNo; // a stored line may lack one
        QString descp;
        std::optional<Quantity> qty; // a stored line may lack one
        Money price;
        Money amount;
        std::optional<Money> tax; // unknown for lines of a loaded invoice
        // Whether tax was charged on the line, as the store keeps it;
        // unknown for lines stored before the file recorded it.
        std::optional<bool> taxed;
        QString listText; // the list's line: the pieces as typed, tab-separated
    };

    // Where the focus goes after a refusal.
    enum class Focus { None, InvDate, Freight, DownPay };
    struct Refusal
    {
        QString message;
        Focus focus = Focus::None;
    };

    // The header boxes the editor does not hold, as typed.
    struct HeaderTexts
    {
        QString invDate;
        QString custPO;
        QString terms;
        QString comm;
    };

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    const std::optional<CustomerId> &customer() const { return m_customer; }
    void setCustomer(std::optional<CustomerId> customer) { m_customer = std::move(customer); }

    // The number the window shows: the next one in create mode, the loaded
    // invoice's in edit mode. Kept when it cannot be read again.
    std::optional<InvoiceNumber> shownNumber() const { return m_shownNumber; }
    void setShownNumber(std::optional<InvoiceNumber> number);
    // The invoice loaded for editing; nullopt until one is chosen.
    std::optional<InvoiceNumber> editedNumber() const { return m_editedNumber; }

    // The day the window opened: every invoice it creates is posted then.
    QDate postDate() const { return m_postDate; }
    void setPostDate(QDate date) { m_postDate = date; }

    const std::vector<Line> &lines() const { return m_lines; }
    const InvoiceTotals &totals() const { return m_totals; }

    // The part chosen in the entry row.
    const std::optional<ItemNo> &entryPart() const { return m_entryPart; }
    void setEntryPart(std::optional<ItemNo> part) { m_entryPart = std::move(part); }

    // Whether the entry row makes a line: a part with its description and
    // a quantity and price whose line total can be shown.
    bool canAddLine(const QString &descp, const QString &qtyText, const QString &priceText) const;
    // Adds the entry row as a line taxed as said. nullopt when added; the
    // message to show when it was refused (nothing changed then).
    std::optional<QString> addLine(const QString &descp, const QString &qtyText,
                                   const QString &priceText, LineTaxCase taxCase,
                                   Money rate = Money());

    // A line whose own tax is not known (one of a loaded invoice) needs the
    // part's present tax rate before it can be removed.
    bool needsPartRate(size_t row) const;
    // Removes the line. taxableRate is the part's rate when it is taxable
    // now; it only counts for a line whose own tax is not known.
    void removeLine(size_t row, std::optional<Money> taxableRate = std::nullopt);

    void setFreightText(const QString &text) { m_totals.setFreightText(text); }
    void setDownPayText(const QString &text) { m_totals.setDownPayText(text); }

    // Back to an empty invoice in create mode: no lines, sums 0, no
    // customer, no invoice being edited. The shown number stays until the
    // next one is read.
    void clear();
    // A stored invoice loaded for editing: edit mode, its customer, number,
    // lines and amounts.
    void load(const InvoiceStore::StoredInvoice &invoice);

    // The checks of Create and of Edit, in the order the user meets them,
    // before any typed value is looked at.
    std::optional<Refusal> checkCreate() const;
    std::optional<Refusal> checkEdit() const;
    // What the store writes, or why it cannot be written: a date or amount
    // the file cannot hold is refused rather than stored as nothing. Edit
    // keeps the stored date, so it does not look at the date box.
    std::variant<InvoiceStore::Draft, Refusal> draft(const HeaderTexts &header) const;

    // What Create's result means to the user: nullopt when stored under the
    // number shown; otherwise the message (a refusal, or the number it
    // was stored under instead).
    std::optional<QString> createdMessage(const InvoiceStore::CreateResult &result) const;
    QString notOpenMessage() const;
    static QString noLongerOpenMessage(InvoiceNumber number);

private:
    Mode m_mode = Mode::Create;
    std::optional<CustomerId> m_customer;
    std::optional<InvoiceNumber> m_shownNumber;
    std::optional<InvoiceNumber> m_editedNumber;
    std::optional<ItemNo> m_entryPart;
    QDate m_postDate;
    std::vector<Line> m_lines;
    InvoiceTotals m_totals;
};
