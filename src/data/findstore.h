#pragma once

#include "data/keys.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Session;

// The queries behind the Find menu. Typed text is matched literally: it is
// bound as a parameter and its wildcard characters are escaped, so a quote,
// '*', '%' or '_' is just a character of the name or number searched for.
class FindStore
{
public:
    explicit FindStore(Session &session) : m_session(session) {}

    // One result row as the pieces of its list line, each in the field's text form.
    using Row = QStringList;

    // Customers whose name contains the text (any case), ordered by name:
    // CustID, CustName, CustAdd, CustCity, CustState, CustZip, CustPhone.
    // An empty text lists every customer that has a name.
    std::vector<Row> customersByName(const QString &text);

    // Parts whose number (or description) contains the text, ordered by part
    // number: ItemNo, ItemDescp, ItemPrice1.
    std::vector<Row> partsByNumber(const QString &text);
    std::vector<Row> partsByDescription(const QString &text);

    // The invoice with that number and the name of its customer: CustInv,
    // CustID, CustName, Total, PayDate. Nothing when the invoice or its
    // customer does not exist.
    std::optional<Row> invoice(InvoiceNumber number);

    // The pattern that makes LIKE find the text anywhere, with '\' escaping
    // LIKE's own wildcards in it.
    static QString containsPattern(const QString &text);

private:
    Session &m_session;
};
