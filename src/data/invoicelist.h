#pragma once

#include <QString>

class Database;
class Query;

// A customer's invoices in number order, each with the sum of the payments
// recorded on it, in one statement, as the payment and history windows
// list them.
namespace InvoiceList {

enum class Which { All, Unpaid };

// Fields by index: 0 CustInv, 1 InvDate, 2 CustPO, 3 Total, 4 DownPrePay,
// 5 the paid sum (null when no payment was recorded), then the columns of
// ARINVOICE named in extraColumns (", CheckNo, PayDate"), if any.
Query read(Database &db, const QString &custId, Which which,
           const QString &extraColumns = QString());

} // namespace InvoiceList
