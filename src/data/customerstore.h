#pragma once

#include "data/keyedline.h"
#include "data/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Session;

// What the customer window reads and writes, through the program's
// session; failures come back as DbError.
class CustomerStore
{
public:
    explicit CustomerStore(Session &session) : m_session(session) {}

    // The highest customer number the counter can hand out (32 bits).
    static constexpr qint64 LastCustomerNumber = 2147483647;

    // A customer's name and postal address.
    struct CustomerAddress
    {
        QString name, street, city, state, zip;
        // Name; street; "City, ST Zip".
        QStringList lines() const;
    };

    // The customer's address, or nullopt when there is no such customer.
    std::optional<CustomerAddress> address(const QString &custId);

    struct CustomerRecord
    {
        QString custId;
        QString name;
        QString address;
        QString city;
        QString state;
        QString zip;
        QString phone;
        QString fax;
        QString email;
        QString resale;
        Money creditLimit;
        bool creditHold = false;
        bool inactive = false;
    };

    // Every customer, inactive ones too, in the order the file keeps them:
    // key CustID, text CustName.
    std::vector<KeyedLine> customerLines();

    // The customer with this ID, or nullopt when there is none.
    std::optional<CustomerRecord> load(const QString &custId);

    // Moves the customer counter on by one and returns the new number, in a
    // transaction of its own. nullopt (and the counter untouched) when it has
    // already reached LastCustomerNumber.
    std::optional<qint64> nextCustomerNumber();

    // Adds the customer, marked as ours and posted on postDate.
    void create(const CustomerRecord &customer, QDate postDate);

    // Writes the changeable fields of the customer custId (never its ID, mark
    // or post date). False when no such customer exists.
    bool update(const QString &custId, const CustomerRecord &customer);

    // How many of the customer's invoices are not paid.
    int openInvoiceCount(const QString &custId);

    enum class RemoveResult { Removed, NotFound, OpenInvoices };
    // Deletes the customer record unless an unpaid invoice names it; the check
    // and the delete happen in one transaction. Invoices, their lines and
    // payments are left alone.
    RemoveResult remove(const QString &custId);

private:
    Session &m_session;
};
