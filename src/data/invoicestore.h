#pragma once

#include "data/keys.h"
#include "data/money.h"
#include "data/quantity.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;
class Session;

// What the invoice window reads and writes, through the program's session.
class InvoiceStore
{
public:
    explicit InvoiceStore(Session &session) : m_session(session) {}

    struct Part
    {
        QString descp;
        Money price;
        bool taxable = false;
        Money rate;
    };
    // The part with that number (trailing blanks ignored), or nullopt.
    std::optional<Part> findPart(const QString &itemNo);

    // The payment terms, in the order the table holds them.
    QStringList terms();

    // The last invoice number handed out + 1; nullopt when the counter row is
    // missing (or holds the last number there is).
    std::optional<InvoiceNumber> nextInvoiceNumber();

    // Sum of the customer's unpaid invoice totals; 0 when there is none.
    Money unpaidTotal(const QString &custId);

    // One invoice line as written to ARINVDETAIL. The part number is stored
    // with the one trailing blank the invoice lines keep. A line read from a
    // file may lack a part number or a quantity; it is written back so.
    struct Line
    {
        std::optional<ItemNo> itemNo;
        QString descp;
        std::optional<Quantity> qty;
        Money price;
        Money subTotal;
        // Whether tax was charged on the line; unknown for lines written before
        // the file kept it (reports then go by the part's Taxable flag).
        std::optional<bool> taxed;
    };

    struct Draft
    {
        QString custId;
        QDate invDate;
        QString custPO;
        QString terms;
        Money salesTax, frt, downPay, total;
        QString comm;
        QDate postDate;
        std::vector<Line> lines;
    };

    enum class CreateStatus {
        Created,
        NoCustomer,      // the customer record is gone
        OverCreditLimit, // unpaid invoices + this one above a set credit limit
        OnCreditHold,
    };
    struct CreateResult
    {
        CreateStatus status = CreateStatus::Created;
        std::optional<InvoiceNumber> number; // the number it was stored under, once created
    };

    // Checks the customer's credit and stores header, lines and the invoice
    // counter in one transaction. The number is taken inside it: the counter
    // + 1, or the next free number after it, so no number is used twice.
    CreateResult createInvoice(const Draft &draft);

    // The credit test alone: no limit when the limit is 0 or empty.
    static bool overCreditLimit(Money billed, Money invoiceTotal, Money creditLimit);

    struct OpenInvoice
    {
        InvoiceNumber number;
        QString custId;
    };
    // Unpaid invoices by number.
    std::vector<OpenInvoice> openInvoices();

    struct StoredInvoice
    {
        InvoiceNumber number;
        QString custId;
        QDate invDate;
        QString custPO, terms;
        Money salesTax, frt, downPay, total;
        QString comm;
        bool paid = false;
        std::vector<Line> lines;
    };
    std::optional<StoredInvoice> loadInvoice(InvoiceNumber number);

    enum class EditStatus {
        Saved,
        NotOpen, // paid or deleted since it was loaded
    };
    // Replaces the header's editable fields and all lines of an unpaid
    // invoice, in one transaction. Number, customer, dates and flags stay.
    EditStatus saveInvoiceEdit(InvoiceNumber number, const Draft &draft);

    // Writes one line row (shared with the demo-data generator).
    static void insertLine(Database &db, InvoiceNumber number, const Line &line);

private:
    Session &m_session;
};
