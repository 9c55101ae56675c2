#pragma once

#include "data/money.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Session;

// The queries of the customer history window. Read only.
class HistoryStore
{
public:
    explicit HistoryStore(Session &session) : m_session(session) {}

    // One invoice of a customer, paid or not, with the sum of its payments.
    struct HistoryLine
    {
        qint64 custInv = 0;
        QDate invDate;
        QString custPO;
        Money total;
        Money downPrePay;
        std::optional<Money> amountPaid; // empty when no payment was recorded
        std::optional<qint64> checkNo;   // the last check posted on it
        QDate payDate;                   // the last payment's date
    };

    // Every invoice of the customer in number order.
    std::vector<HistoryLine> history(const QString &custId);

private:
    Session &m_session;
};
