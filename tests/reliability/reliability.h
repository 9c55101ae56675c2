#pragma once

// Small fixtures shared by the reliability tests: a few records written
// straight to the file, a dump of every table to compare before and after,
// and the mouse moves of the payment window.
#include "data/database.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include "forms_common/linetable.h"

namespace Reliability {

inline void addCustomer(const QString &id, const QString &name)
{
    Fixtures::addCustomer(id, name, {{QStringLiteral("CustPhone"), QStringLiteral("555-0100")}});
}

// An invoice with two lines of half the total each, and the counter moved on.
inline void addInvoice(qint64 custInv, const QString &custId, Money total, bool paid = false)
{
    const Money half = Money::fromRaw(total.raw() / 2);
    Fixtures::Invoice inv(custInv, custId);
    inv.date(QDate(2026, 1, 15))
        .total(total)
        .paid(paid)
        .postDate(QDate(2026, 1, 15))
        .line(u"P-100", u"Widget", 1, half, half, paid)
        .line(u"P-100", u"Widget", 1, total - half, total - half, paid);
    if (paid)
        inv.payment(total, QDate(2026, 2, 1), true);
    Database db = Database::open();
    Transaction tx(db);
    inv.add(db);
    db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=? WHERE LastInvNum<?"),
               {custInv, custInv});
    tx.commit();
}

// Every row of every table, in stored order, as text.
inline QStringList dumpAll(const ProgramFixture &fx)
{
    QStringList out;
    const QStringList tables{"ARINVOICE",    "ARINVDETAIL",   "AmountPaid", "Customer",
                             "Inventory",    "InventoryType", "InvTerms",   "COMPANY",
                             "CREATEINVNUM", "CUSTCOUNT"};
    for (const QString &t : tables) {
        for (const QStringList &row :
             fx.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t)))
            out << t + QLatin1Char(':') + row.join(QLatin1Char('|'));
    }
    return out;
}

// Types the text into the box as a user would; letters the test keyboard
// has no key for (ü, ø) go in as a keyboard's input method puts them.
inline void typeText(QWidget *box, const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
    if (ascii && text.size() < 200) {
        Drive::type(box, text);
        return;
    }
    Drive::focus(box);
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        edit->selectAll();
        edit->insert(text);
    }
}

inline void doubleClick(LineTable *list, int row)
{
    if (!list || row >= list->count())
        return;
    QApplication::processEvents();
    const QPoint at = list->lineRect(row).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace Reliability
