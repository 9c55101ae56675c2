/*
 * Tests InvoiceEditor, the invoice window's rules without the window. It covers which refusal
 * checkCreate, checkEdit and draft give, with its message and focus; how draft turns typed texts
 * into Money and Quantity for the store; how a loaded invoice is written back; what each line
 * records about tax; and the message shown after a create. The helpers build header texts for a
 * fixed today, add a line by setting the entry part and then calling canAddLine and addLine, and
 * build stored invoice 1042 with one taxed line and one bare line. Each test works on its own
 * fresh editor.
 */
#include "data/dates.h"
#include "invoicing/invoiceeditor.h"

#include <QTest>

#include <variant>

// The invoice window's rules without the window: what Create and Edit
// refuse and in which order, and what the store is given to write.
class tst_InvoiceEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusals_data();
    void refusals();
    void draftCarriesTheSumsNotTheBoxTexts();
    void linesKeepTheirKeysAndQuantities();
    void tooLargeLineChangesNothing();
    void loadedInvoiceRoundTrips();
    void lineTaxRecord_data();
    void lineTaxRecord();
    void createdMessages_data();
    void createdMessages();
    void clearForgetsCustomerAndInvoice();
};

namespace {

// A fixed date serves as both the post date and the default invoice date, so results do not depend
// on the clock.
const QDate Today(2026, 3, 9);

// The texts are, in order, invoice date, PO, terms and comment; the last three come back as
// draft.custPO, terms and comm.
InvoiceEditor::HeaderTexts header(const QString &date = Dates::toText(Today))
{
    return {date, QStringLiteral("PO-1"), QStringLiteral("Net 30"), QStringLiteral("thanks")};
}

// The entry part is set first because canAddLine and addLine work on it. addLine returns nullopt
// when it accepts the line, or a message when it refuses. Lines default to not taxable with a zero
// rate.
void addPart(InvoiceEditor &e, const QString &part, const QString &qty, const QString &price,
             LineTaxCase taxCase = LineTaxCase::NotTaxable, Money rate = Money())
{
    e.setEntryPart(ItemNo::parse(part));
    QVERIFY(e.canAddLine(QStringLiteral("Widget"), qty, price));
    QCOMPARE(e.addLine(QStringLiteral("Widget"), qty, price, taxCase, rate), std::nullopt);
}

InvoiceStore::StoredInvoice stored()
{
    InvoiceStore::StoredInvoice inv{*InvoiceNumber::fromValue(1042),
                                    QStringLiteral("ACM-1"),
                                    QDate(2026, 1, 15),
                                    QStringLiteral("PO-7"),
                                    QStringLiteral("Net 30"),
                                    Money::fromCents(244),
                                    Money::fromUnits(10),
                                    Money::fromUnits(5),
                                    Money::fromCents(4494),
                                    QStringLiteral("first"),
                                    false,
                                    {}};
    // 3 at 12.50 makes 37.50, and tax was charged on this line.
    inv.lines.push_back({ItemNo::parse(u"A100"), QStringLiteral("Widget"), Quantity::fromUnits(3),
                         Money::fromCents(1250), Money::fromCents(3750), true});
    // A line a foreign file wrote without part number, quantity or tax record.
    inv.lines.push_back(
        {std::nullopt, QStringLiteral("Note"), std::nullopt, Money(), Money(), std::nullopt});
    return inv;
}

} // namespace

// Each row sets up the state and then expects the first refusal's message and focus, or an empty
// message when everything is accepted. Together the rows fix the order of checks: customer, then
// line, then date, freight and down payment. "x" marks a text that must never be reached. For
// example, "create: customer before lines" has a line and three bad texts, yet gives only the
// customer message.
void tst_InvoiceEditor::refusals_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("line");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("frt");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    const QString today = Dates::toText(Today);
    const QString noCustomer = QStringLiteral("Please Select a customer to invoice.");
    const QString noLine = QStringLiteral("Please select a part number to invoice.");
    const QString badDate =
        QStringLiteral("The invoice date is not a valid date. Please type it as mm/dd/yy.");
    const QString badFrt = QStringLiteral(
        "The freight is not an amount. Please type it as a number, for example 12.50.");
    const QString badDown = QStringLiteral(
        "The down payment is not an amount. Please type it as a number, for example 12.50.");
    // Expected when a refusal moves focus nowhere, and also when nothing is refused.
    const int none = int(InvoiceEditor::Focus::None);

    QTest::newRow("create: nothing") << false << false << false << false << today << "0.00"
                                     << "0.00" << noCustomer << none;
    QTest::newRow("create: customer before lines") << false << false << false << true << "x"
                                                   << "x"
                                                   << "x" << noCustomer << none;
    QTest::newRow("create: no line") << false << true << false << false << "x"
                                     << "x"
                                     << "x" << noLine << none;
    QTest::newRow("create: date before amounts")
        << false << true << false << true << "13/45/26"
        << "x"
        << "x" << badDate << int(InvoiceEditor::Focus::InvDate);
    // An empty date is refused with the same message as a malformed one.
    QTest::newRow("create: empty date") << false << true << false << true << ""
                                        << "0"
                                        << "0" << badDate << int(InvoiceEditor::Focus::InvDate);
    QTest::newRow("create: freight before down payment")
        << false << true << false << true << today << "ten"
        << "x" << badFrt << int(InvoiceEditor::Focus::Freight);
    // A comma is not taken as a decimal separator, so "5,00" is refused.
    QTest::newRow("create: down payment")
        << false << true << false << true << today << "1"
        << "5,00" << badDown << int(InvoiceEditor::Focus::DownPay);
    // Empty freight and down payment boxes count as 0.00 and are accepted.
    QTest::newRow("create: emptied boxes read 0.00")
        << false << true << false << true << today << ""
        << "" << QString() << none;
    QTest::newRow("create: all good") << false << true << false << true << today << "10"
                                      << "2.5" << QString() << none;
    // In Edit mode, having a customer and a line is not enough without a loaded invoice.
    QTest::newRow("edit: no invoice chosen")
        << true << true << false << true << today << "0"
        << "0" << QStringLiteral("Please select an invoice to edit.") << none;
    QTest::newRow("edit: customer first") << true << false << false << false << today << "0"
                                          << "0" << noCustomer << none;
    // In Edit mode the typed date is ignored; loadedInvoiceRoundTrips passes "junk" as the date
    // and still gets a draft.
    QTest::newRow("edit: the date box is not looked at")
        << true << true << true << true << "not a date"
        << "0"
        << "0" << QString() << none;
    QTest::newRow("edit: freight") << true << true << true << true << today << "?"
                                   << "0" << badFrt << int(InvoiceEditor::Focus::Freight);
}

void tst_InvoiceEditor::refusals()
{
    QFETCH(bool, edit);
    QFETCH(bool, customer);
    QFETCH(bool, loaded);
    QFETCH(bool, line);
    QFETCH(QString, date);
    QFETCH(QString, frt);
    QFETCH(QString, down);
    QFETCH(QString, message);
    QFETCH(int, focus);

    InvoiceEditor e;
    e.setPostDate(Today);
    // A loaded invoice brings its own customer and lines, so the setCustomer and addPart steps
    // below are skipped for those rows.
    if (loaded)
        e.load(stored());
    if (edit)
        e.setMode(InvoiceEditor::Mode::Edit);
    if (!loaded)
        e.setCustomer(customer ? CustomerId::parse(u"ACM-1") : std::nullopt);
    if (line && !loaded)
        addPart(e, QStringLiteral("A100"), QStringLiteral("1"), QStringLiteral("5"));
    e.setFreightText(frt);
    e.setDownPayText(down);

    // The mode's own check runs first. Only when it passes is draft asked, and draft refuses bad
    // date and amount texts, so the expected message is whichever step refuses first.
    auto refusal = edit ? e.checkEdit() : e.checkCreate();
    if (!refusal) {
        const auto draft = e.draft(header(date));
        // draft returns either a Draft or a Refusal in a std::variant.
        if (const auto *r = std::get_if<InvoiceEditor::Refusal>(&draft))
            refusal = *r;
    }
    QCOMPARE(refusal ? refusal->message : QString(), message);
    QCOMPARE(refusal ? int(refusal->focus) : int(InvoiceEditor::Focus::None), focus);
}

void tst_InvoiceEditor::draftCarriesTheSumsNotTheBoxTexts()
{
    InvoiceEditor e;
    e.setPostDate(Today);
    e.setCustomer(CustomerId::parse(u"ACM-1"));
    // A rate of 6.50 on 37.50 gives 2.4375 in tax, which rounds to 2.44.
    addPart(e, QStringLiteral("A100"), QStringLiteral("3"), QStringLiteral("12.5"),
            LineTaxCase::Taxable, Money::fromCents(650)); // 37.50, tax 2.4375 -> 2.44
    // 0.125 rounds to a line total of 0.13.
    addPart(e, QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("0.125")); // 0.13
    e.setFreightText(QStringLiteral("10"));
    e.setDownPayText(QStringLiteral("5.005")); // kept to the ten-thousandth

    const auto draft = std::get<InvoiceStore::Draft>(e.draft(header()));
    QCOMPARE(draft.custId, QStringLiteral("ACM-1"));
    QCOMPARE(draft.invDate, Today);
    QCOMPARE(draft.postDate, Today);
    QCOMPARE(draft.salesTax, Money::fromCents(244));
    QCOMPARE(draft.frt, Money::fromUnits(10));
    // Raw 50050 is 5.005, so the down payment keeps four decimal places and is not rounded to
    // cents.
    QCOMPARE(draft.downPay, Money::fromRaw(50050));
    // 37.50 + 0.13 + 2.44 + 10 - 5.005 = 45.065, shown and stored as 45.07.
    QCOMPARE(draft.total, Money::fromCents(4507));
    // The running total's text shows the same rounded 45.07 that the store receives.
    QCOMPARE(e.totals().texts().total, QStringLiteral("45.07"));
    QCOMPARE(draft.custPO, QStringLiteral("PO-1"));
    QCOMPARE(draft.terms, QStringLiteral("Net 30"));
    QCOMPARE(draft.comm, QStringLiteral("thanks"));
}

void tst_InvoiceEditor::linesKeepTheirKeysAndQuantities()
{
    InvoiceEditor e;
    e.setCustomer(CustomerId::parse(u"ACM-1"));
    e.setPostDate(Today);
    // The part has an inner blank and the quantity a leading blank; both stay as typed in the list
    // text, and only the values go to the store.
    addPart(e, QStringLiteral("A 100"), QStringLiteral(" 2.50"), QStringLiteral("4"));
    QCOMPARE(e.lines().size(), size_t(1));
    const InvoiceEditor::Line &line = e.lines().front();
    // The list shows what was typed; the store gets values.
    QCOMPARE(line.listText, QStringLiteral("A 100 \tWidget\t 2.50\t4\t10.00"));
    const auto draft = std::get<InvoiceStore::Draft>(e.draft(header()));
    QCOMPARE(draft.lines.size(), size_t(1));
    // The stored part key gains a trailing blank, as the demo data's part numbers do.
    QCOMPARE(draft.lines[0].itemNo->lineText(), QStringLiteral("A 100 "));
    // Raw 25000 is 2.5, so 2.5 x 4 gives the subTotal of 10 below.
    QCOMPARE(draft.lines[0].qty, Quantity::fromRaw(25000));
    QCOMPARE(draft.lines[0].price, Money::fromUnits(4));
    QCOMPARE(draft.lines[0].subTotal, Money::fromUnits(10));

    // No part, no line total, or no description: nothing to add.
    e.setEntryPart(std::nullopt);
    QVERIFY(!e.canAddLine(QStringLiteral("Widget"), QStringLiteral("1"), QStringLiteral("1")));
    e.setEntryPart(ItemNo::parse(u"B2"));
    QVERIFY(!e.canAddLine(QString(), QStringLiteral("1"), QStringLiteral("1")));
    QVERIFY(!e.canAddLine(QStringLiteral("Widget"), QString(), QStringLiteral("1")));
    // "1e3" is not taken as a price, so no line total can be formed and the line cannot be added.
    QVERIFY(!e.canAddLine(QStringLiteral("Widget"), QStringLiteral("1"), QStringLiteral("1e3")));
}

void tst_InvoiceEditor::tooLargeLineChangesNothing()
{
    InvoiceEditor e;
    e.setCustomer(CustomerId::parse(u"ACM-1"));
    // This line's total fits on its own, so it is accepted and becomes the running total.
    addPart(e, QStringLiteral("A100"), QStringLiteral("1"), QStringLiteral("900000000000000"));
    e.setEntryPart(ItemNo::parse(u"A100"));
    // Its own total fits, but not added to what is there.
    QCOMPARE(e.addLine(QStringLiteral("Widget"), QStringLiteral("1"),
                       QStringLiteral("900000000000000"), LineTaxCase::NotTaxable),
             QStringLiteral("This line's amount is too large to add. Please check the quantity "
                            "and the price."));
    // The refused second line leaves both the line list and the running total as they were.
    QCOMPARE(e.lines().size(), size_t(1));
    QCOMPARE(e.totals().runningTotal(), Money::fromUnits(900000000000000));
}

// Only the Taxable case records tax as charged; the other two record false.
void tst_InvoiceEditor::lineTaxRecord_data()
{
    QTest::addColumn<LineTaxCase>("taxCase");
    QTest::addColumn<bool>("taxed");
    QTest::newRow("taxable part") << LineTaxCase::Taxable << true;
    QTest::newRow("part not taxable") << LineTaxCase::NotTaxable << false;
    // Override Tax: no tax was charged, whatever the part says.
    QTest::newRow("override tax") << LineTaxCase::OverrideTax << false;
}

// Each line written records whether tax was charged on it, so the sales
// tax report does not go by the part's flag of the day it is printed.
void tst_InvoiceEditor::lineTaxRecord()
{
    QFETCH(LineTaxCase, taxCase);
    QFETCH(bool, taxed);
    InvoiceEditor e;
    e.setCustomer(CustomerId::parse(u"ACM-1"));
    e.setPostDate(Today);
    addPart(e, QStringLiteral("A100"), QStringLiteral("1"), QStringLiteral("10"), taxCase,
            Money::fromUnits(5));
    const auto draft = std::get<InvoiceStore::Draft>(e.draft(header()));
    QCOMPARE(draft.lines.size(), size_t(1));
    // The line carries a definite true or false, never an unknown value, once the editor itself
    // adds it.
    QCOMPARE(draft.lines[0].taxed, std::optional<bool>(taxed));
}

void tst_InvoiceEditor::loadedInvoiceRoundTrips()
{
    InvoiceEditor e;
    e.load(stored());
    // Loading switches to Edit mode, with 1042 as both the edited number and the shown number.
    QCOMPARE(e.mode(), InvoiceEditor::Mode::Edit);
    QCOMPARE(e.editedNumber(), InvoiceNumber::fromValue(1042));
    QCOMPARE(e.shownNumber(), InvoiceNumber::fromValue(1042));
    QCOMPARE(e.customer(), CustomerId::parse(u"ACM-1"));
    // Stored values are shown without padding to two decimals (12.5, 37.5), unlike typed text; the
    // bare line shows empty part and quantity with 0 amounts.
    QCOMPARE(e.lines()[0].listText, QStringLiteral("A100 \tWidget\t3\t12.5\t37.5"));
    QCOMPARE(e.lines()[1].listText, QStringLiteral("\tNote\t\t0\t0"));

    // Saved unchanged, it is written back as it was read.
    const auto draft = std::get<InvoiceStore::Draft>(e.draft(header(QStringLiteral("junk"))));
    QCOMPARE(draft.salesTax, Money::fromCents(244));
    QCOMPARE(draft.frt, Money::fromUnits(10));
    QCOMPARE(draft.downPay, Money::fromUnits(5));
    QCOMPARE(draft.total, Money::fromCents(4494));
    QCOMPARE(draft.lines.size(), size_t(2));
    QCOMPARE(draft.lines[0].qty, Quantity::fromUnits(3));
    QCOMPARE(draft.lines[1].itemNo, std::nullopt);
    QCOMPARE(draft.lines[1].qty, std::nullopt);
    // What each line recorded about its tax goes back unchanged; a line
    // stored before lines recorded it stays unknown rather than "no tax".
    QCOMPARE(draft.lines[0].taxed, std::optional<bool>(true));
    QCOMPARE(draft.lines[1].taxed, std::nullopt);

    // Removing the taxable line takes off its amount and the tax the part
    // would bring now, never more than the invoice carries.
    QVERIFY(e.needsPartRate(0));
    e.removeLine(0, Money::fromUnits(10)); // 3.75 at 10 %, capped at 2.44
    QCOMPARE(e.totals().tax(), Money());
    // With the taxed line gone, the total is computed again from the remaining parts.
    e.setFreightText(QStringLiteral("10"));
    // 0 line + 0 tax + 10 - 5
    QCOMPARE(e.totals().total(), Money::fromUnits(5));
}

// The stored and shown columns take 0 to mean no number. Only a Created status whose stored number
// differs from a shown number gives a message about numbers; every other status gives its own
// fixed text whatever the numbers are.
void tst_InvoiceEditor::createdMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("stored"); // 0: none
    QTest::addColumn<qint64>("shown");  // 0: none shown
    QTest::addColumn<QString>("message");
    using S = InvoiceStore::CreateStatus;
    QTest::newRow("stored as shown") << int(S::Created) << 1043LL << 1043LL << QString();
    QTest::newRow("number taken meanwhile")
        << int(S::Created) << 1044LL << 1043LL
        << "Invoice number 1043 was taken in the meantime, so this invoice was stored as number "
           "1044.";
    // When no number was shown, there is nothing to compare with, so no message is given.
    QTest::newRow("no number was shown") << int(S::Created) << 1LL << 0LL << QString();
    QTest::newRow("customer gone")
        << int(S::NoCustomer) << 0LL << 1043LL
        << "This customer could not be found. Please choose the customer again.";
    QTest::newRow("credit limit")
        << int(S::OverCreditLimit) << 0LL << 1043LL
        << "This will put this customer over their credit limit\r\n You need to increase the "
           "customers credit limit.";
    QTest::newRow("credit hold") << int(S::OnCreditHold) << 0LL << 1043LL
                                 << "This customer is on credit hold!";
}

void tst_InvoiceEditor::createdMessages()
{
    QFETCH(int, status);
    QFETCH(qint64, stored);
    QFETCH(qint64, shown);
    QFETCH(QString, message);
    InvoiceEditor e;
    e.setShownNumber(InvoiceNumber::fromValue(shown));
    const InvoiceStore::CreateResult result{InvoiceStore::CreateStatus(status),
                                            InvoiceNumber::fromValue(stored)};
    // createdMessage returns no message when there is nothing to say; value_or maps that to the
    // empty expected text.
    QCOMPARE(e.createdMessage(result).value_or(QString()), message);
}

void tst_InvoiceEditor::clearForgetsCustomerAndInvoice()
{
    InvoiceEditor e;
    e.load(stored());
    // After clear, the first refusal from checkCreate is the missing-customer message, which shows
    // the loaded customer was forgotten.
    e.clear();
    QCOMPARE(e.mode(), InvoiceEditor::Mode::Create);
    QCOMPARE(e.customer(), std::nullopt);
    QCOMPARE(e.editedNumber(), std::nullopt);
    QVERIFY(e.lines().empty());
    QCOMPARE(e.totals().texts().total, QStringLiteral("0.00"));
    QCOMPARE(e.checkCreate()->message, QStringLiteral("Please Select a customer to invoice."));
}

// No application object is created, since the editor works without widgets.
QTEST_APPLESS_MAIN(tst_InvoiceEditor)
#include "tst_invoiceeditor.moc"
