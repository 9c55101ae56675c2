/*
 * Fills a database with made-up customers, parts and invoices that are the same for the same seed
 * and options. fill() passes a single Random through addCustomers, addParts and addInvoices in
 * that order, so changing that order, or the draws inside any of them, changes all later data for
 * a seed. The customer and invoice number counters are read first and advanced at the end, so new
 * numbers follow those already in the books. Batch groups the inserts into transactions.
 * createFile makes a new file, adds the company record and then calls fill().
 */
#include "demodata/demodata.h"

#include "data/database.h"
#include "data/dates.h"
#include "data/money.h"
#include "data/quantity.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace DemoData {

namespace {

// A small generator with a fixed algorithm (splitmix64), so a seed gives
// the same data with every compiler and library.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The state moves by a fixed step on each call and the output is a mix of the new state,
        // so the sequence depends only on the seed.
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(1, 16) calls below(16) and gives 1..16.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(15) is true when a draw of 0..99 is below 15.
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N> const T &pick(const std::array<T, N> &a)
    {
        // Any array element can be drawn; N is never 0 for the tables here.
        return a[size_t(below(int(N)))];
    }

private:
    quint64 m_state;
};

using Names = std::array<const char *, 40>;

constexpr Names Surnames = {
    "Miller",  "Johnson", "Garcia", "Okafor",   "Novak",   "Lindqvist", "O'Brien", "Tanaka",
    "Schmidt", "Rossi",   "Dubois", "Kowalski", "Nguyen",  "Patel",     "Murphy",  "Cohen",
    "Fischer", "Larsen",  "Moreau", "Silva",    "Walsh",   "Becker",    "Hughes",  "Brennan",
    "Castro",  "Fleming", "Harper", "Keller",   "Lambert", "Mendez",    "Nolan",   "Porter",
    "Quinn",   "Reyes",   "Sawyer", "Thornton", "Vance",   "Whitaker",  "Young",   "Zimmer"};
constexpr std::array<const char *, 24> Trades = {
    "Hardware", "Supply",      "Plumbing", "Electric",    "Builders", "Auto Parts",
    "Machine",  "Landscaping", "Roofing",  "Farms",       "Marine",   "Tool & Die",
    "Heating",  "Cabinets",    "Welding",  "Glass",       "Paving",   "Fencing",
    "Printing", "Motors",      "Lumber",   "Contractors", "Repair",   "Services"};
// Three of the eight entries are empty, so most names get no legal form.
constexpr std::array<const char *, 8> Forms = {"",        " Inc",  " Co", " LLC",
                                               " & Sons", " Bros", "",    ""};
constexpr std::array<const char *, 24> Streets = {
    "Main",  "Oak",    "Maple",  "Cedar",  "Elm",     "Washington", "Lake",   "Hill",
    "Park",  "Pine",   "Walnut", "Sunset", "Lincoln", "Jackson",    "Church", "Mill",
    "River", "Spring", "Ridge",  "Meadow", "Forest",  "Highland",   "Center", "Union"};
constexpr std::array<const char *, 6> StreetKinds = {"St", "Ave", "Rd", "Blvd", "Dr", "Ln"};
struct Place
{
    const char *city;
    const char *state;
    const char *zip;
    const char *area;
};
constexpr std::array<Place, 20> Places = {{
    {"Springfield", "IL", "62701", "217"}, {"Madison", "WI", "53703", "608"},
    {"Columbus", "OH", "43215", "614"},    {"Austin", "TX", "78701", "512"},
    {"Portland", "OR", "97204", "503"},    {"Denver", "CO", "80202", "303"},
    {"Raleigh", "NC", "27601", "919"},     {"Boise", "ID", "83702", "208"},
    {"Albany", "NY", "12207", "518"},      {"Tucson", "AZ", "85701", "520"},
    {"Omaha", "NE", "68102", "402"},       {"Richmond", "VA", "23219", "804"},
    {"Spokane", "WA", "99201", "509"},     {"Mobile", "AL", "36602", "251"},
    {"Fargo", "ND", "58102", "701"},       {"Savannah", "GA", "31401", "912"},
    {"Lansing", "MI", "48933", "517"},     {"Reno", "NV", "89501", "775"},
    {"Dayton", "OH", "45402", "937"},      {"Wichita", "KS", "67202", "316"},
}};

struct PartKind
{
    const char *prefix;
    const char *noun;
    // Only "Part" and "Other" count as goods in addParts; the other types are sold by the half
    // hour.
    const char *type; // an InventoryType text
    // Prices are drawn in whole cents between these two bounds, inclusive.
    int minCents;
    int maxCents;
    bool taxable;
};
constexpr std::array<PartKind, 16> PartKinds = {{
    {"BLT", "Hex Bolt", "Part", 15, 450, true},
    {"SCR", "Wood Screw", "Part", 5, 120, true},
    {"VLV", "Ball Valve", "Part", 850, 12500, true},
    {"PIP", "Pipe", "Part", 300, 6500, true},
    {"WIR", "Wire", "Part", 1200, 18000, true},
    {"BRK", "Circuit Breaker", "Part", 900, 9500, true},
    {"FLT", "Filter", "Part", 450, 5500, true},
    {"BRG", "Bearing", "Part", 600, 14000, true},
    {"PNT", "Paint", "Part", 1800, 7500, true},
    {"GLV", "Work Gloves", "Part", 350, 2500, true},
    {"LMP", "LED Lamp", "Part", 400, 6000, true},
    {"HNG", "Door Hinge", "Part", 250, 3500, true},
    {"LAB", "Labor", "Labor", 4500, 12000, false},
    {"SVC", "Service Call", "Service", 6500, 17500, false},
    {"FRT", "Delivery", "Freight", 1500, 9500, false},
    {"MSC", "Shop Supplies", "Other", 200, 4000, true},
}};
constexpr std::array<const char *, 12> Sizes = {"1/4\"", "3/8\"", "1/2\"", "3/4\"",
                                                "1\"",   "2\"",   "Small", "Medium",
                                                "Large", "10 ft", "25 ft", "50 ft"};
constexpr std::array<const char *, 10> Materials = {"Steel", "Brass",      "Stainless", "Copper",
                                                    "PVC",   "Galvanized", "Aluminum",  "Nylon",
                                                    "Zinc",  "Heavy Duty"};
// Percent rates drawn for taxable parts and parsed with Money::parse.
constexpr std::array<const char *, 6> TaxRates = {"6.25", "7", "8.25", "5.5", "6.5", "7.75"};

struct CustomerRow
{
    QString id;
    bool exempt; // has a resale number: invoices carry no tax
};

struct PartRow
{
    QString itemNo;
    QString descp;
    Money price;
    bool taxable;
    Money rate;
    bool byHalves; // labor and service are sold in half hours
};

// quantity × price and its tax, as the invoice window computes them.
Quantity halvesOf(int qtyHalves)
{
    // A quantity counted in half units: 3 halves give a raw value of 1.5 × Scale.
    return Quantity::fromRaw(qint64(qtyHalves) * Quantity::Scale / 2);
}
Money lineAmount(int qtyHalves, Money price)
{
    // The line amount is rounded to cents.
    return Money::product(price, halvesOf(qtyHalves)).roundedToCents();
}
Money lineTaxOf(int qtyHalves, Money price, Money rate)
{
    // The tax is taken from the unrounded product with the part's rate.
    return Money::percentOfProduct(price, halvesOf(qtyHalves), rate);
}
QString qtyText(int qtyHalves)
{
    // 4 halves give "2", 3 halves give "1.5".
    return qtyHalves % 2 == 0 ? QString::number(qtyHalves / 2)
                              : QString::number(qtyHalves / 2) + QStringLiteral(".5");
}

QString customerName(Random &rnd)
{
    QString name;
    // Four cases draw the name; case 0 and the default give the same pattern.
    switch (rnd.below(4)) {
    case 0:
        name = QString::fromUtf8(rnd.pick(Surnames)) + u' ' + QString::fromUtf8(rnd.pick(Trades));
        break;
    case 1:
        name = QString::fromUtf8(rnd.pick(Surnames)) + QStringLiteral(" & ") +
               QString::fromUtf8(rnd.pick(Surnames));
        break;
    case 2:
        name = QString::fromUtf8(rnd.pick(Streets)) + u' ' + QString::fromUtf8(rnd.pick(Trades));
        break;
    default:
        name = QString::fromUtf8(rnd.pick(Surnames)) + u' ' + QString::fromUtf8(rnd.pick(Trades));
        break;
    }
    const QString withForm = name + QString::fromUtf8(rnd.pick(Forms));
    // When the name with its form is longer than 30 characters, the form is dropped and the bare
    // name is cut to 30.
    return withForm.size() <= 30 ? withForm : name.left(30);
}

// First character and last two of the name, upper-cased, "-", the number.
QString customerId(const QString &name, qint64 number)
{
    // "Miller Supply" with number 12 gives "MLY-12".
    return (name.left(1) + name.right(2)).toUpper() + u'-' + QString::number(number);
}

QString phone(Random &rnd, const char *area)
{
    // The line number is padded to four digits, so a draw of 100 gives "0100".
    return QStringLiteral("(%1) 555-%2")
        .arg(QLatin1String(area))
        .arg(rnd.between(100, 9999), 4, 10, QLatin1Char('0'));
}

class Batch
{
public:
    // The Database must outlive the Batch, since only a reference is kept.
    explicit Batch(Database &db) : m_db(db) {}
    // Commits every `size` units of work, so a large file is written in
    // few transactions and a failure loses at most the open batch.
    void tick(int size)
    {
        // The first tick after a commit opens a new transaction.
        if (!m_tx)
            m_tx = std::make_unique<Transaction>(m_db);
        // On each size-th tick the open transaction is committed; the next tick opens another one.
        if (++m_count % size == 0)
            finish();
    }
    void finish()
    {
        // Commits whatever the last ticks left open; with nothing open it does nothing.
        if (m_tx) {
            m_tx->commit();
            m_tx.reset();
        }
    }

private:
    Database &m_db;
    std::unique_ptr<Transaction> m_tx;
    qint64 m_count = 0;
};

std::vector<CustomerRow> addCustomers(Database &db, Random &rnd, const Options &o, Summary &sum)
{
    // The counter table holds the last number used; a missing value starts at 0, so the first
    // customer gets number 1.
    const qint64 base = db.scalar(QStringLiteral("SELECT * FROM CUSTCOUNT LIMIT 1")).value_or(0);
    std::vector<CustomerRow> out;
    out.reserve(size_t(o.customers));
    const QString sql = QStringLiteral(
        "INSERT INTO Customer (CustID, CustName, CustAdd, CustCity, CustState, CustZip, CustPhone, "
        "CustFax, CustEmail, Resale, CreditLimit, CreditHold, Inactive, CompID, PostDate) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Post dates are spread from this day up to today.
    const QDate first = o.today.addYears(-o.years);
    Batch batch(db);
    for (int i = 1; i <= o.customers; ++i) {
        batch.tick(5000);
        const QString name = customerName(rnd);
        const QString id = customerId(name, base + i);
        const Place &place = rnd.pick(Places);
        const QString street = QStringLiteral("%1 %2 %3")
                                   .arg(rnd.between(1, 9999))
                                   .arg(QString::fromUtf8(rnd.pick(Streets)),
                                        QString::fromUtf8(rnd.pick(StreetKinds)));
        // About 15% of customers are tax exempt; only they get a resale number, and their invoice
        // lines carry no tax.
        const bool exempt = rnd.chance(15);
        // 60% have no credit limit; the others get 5000 to 100000 whole units in steps of 1000.
        const Money limit = rnd.chance(60) ? Money() : Money::fromUnits(rnd.between(5, 100) * 1000);
        db.execute(sql,
                   {id, name, street, QString::fromLatin1(place.city),
                    QString::fromLatin1(place.state), QString::fromLatin1(place.zip),
                    phone(rnd, place.area), rnd.chance(40) ? phone(rnd, place.area) : QString(),
                    QStringLiteral("office%1@example.com").arg(base + i),
                    exempt ? QStringLiteral("R%1").arg(rnd.between(100000, 999999)) : QString(),
                    limit, rnd.chance(2), rnd.chance(3), QStringLiteral("crsk"),
                    first.addDays(rnd.below(int(first.daysTo(o.today)) + 1))});
        // Only the ID and exemption are kept, which is all addInvoices needs.
        out.push_back({id, exempt});
    }
    // The counter is only written when customers were added, so an empty run leaves it unchanged.
    if (o.customers > 0) {
        db.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum=?"), {base + o.customers});
    }
    batch.finish();
    sum.customers = o.customers;
    return out;
}

std::vector<PartRow> addParts(Database &db, Random &rnd, const Options &o, Summary &sum)
{
    std::vector<PartRow> active;
    const QString sql = QStringLiteral(
        "INSERT INTO Inventory (ItemNo, ItemDescp, ItemPrice1, ItemType, Taxable, TaxRate, "
        "Inactive, PostDate) VALUES (?,?,?,?,?,?,?,?)");
    const QDate first = o.today.addYears(-o.years);
    Batch batch(db);
    for (int i = 1; i <= o.parts; ++i) {
        batch.tick(5000);
        // Kinds go round in order from the index, so i = 1 is the second kind and i = 16 the
        // first.
        const PartKind &kind = PartKinds[size_t(i % int(PartKinds.size()))];
        // The number's own sequence keeps part numbers unique.
        const QString itemNo =
            QStringLiteral("%1-%2").arg(QLatin1String(kind.prefix)).arg(i, 5, 10, QLatin1Char('0'));
        const bool goods =
            kind.type == std::string_view("Part") || kind.type == std::string_view("Other");
        const QString descp =
            goods ? QStringLiteral("%1 %2 %3")
                        .arg(QString::fromUtf8(rnd.pick(Materials)), QString::fromUtf8(kind.noun),
                             QString::fromUtf8(rnd.pick(Sizes)))
                  : QStringLiteral("%1 - %2").arg(QString::fromUtf8(kind.noun),
                                                  rnd.chance(50) ? QStringLiteral("standard rate")
                                                                 : QStringLiteral("after hours"));
        const Money price = Money::fromCents(rnd.between(kind.minCents, kind.maxCents));
        // Parts of a non-taxable kind get a zero rate.
        const Money rate =
            kind.taxable ? *Money::parse(QString::fromLatin1(rnd.pick(TaxRates))) : Money();
        const bool inactive = rnd.chance(3);
        db.execute(sql, {itemNo, descp, price, QString::fromLatin1(kind.type), kind.taxable, rate,
                         inactive, first.addDays(rnd.below(int(first.daysTo(o.today)) + 1))});
        // Inactive parts are written but not returned, so invoices never use them.
        if (!inactive)
            active.push_back({itemNo, descp, price, kind.taxable, rate, !goods});
    }
    batch.finish();
    sum.parts = o.parts;
    return active;
}

struct Payment
{
    Money amount;
    QDate date;
    bool creditMemo;
    qint64 number; // check or credit memo number
};

// How much of an invoice is paid by now and in how many payments.
std::vector<Payment> paymentsFor(Random &rnd, Money total, QDate invDate, QDate today)
{
    std::vector<Payment> out;
    if (total <= Money())
        return out;
    // Older invoices are more likely to be settled: over 60 days 90% are paid in full and 7% in
    // part; from 31 to 60 days 60% and 20%; younger ones 20% and 15%.
    const qint64 age = invDate.daysTo(today);
    int full = 20, partial = 15;
    if (age > 60) {
        full = 90;
        partial = 7;
    } else if (age > 30) {
        full = 60;
        partial = 20;
    }
    const int roll = rnd.below(100);
    int parts = 0;
    bool settle = false;
    // A full payment comes in one part 80% of the time, otherwise in two or three.
    if (roll < full) {
        settle = true;
        parts = rnd.chance(80) ? 1 : rnd.between(2, 3);
    } else if (roll < full + partial) {
        parts = rnd.between(1, 2);
    } else {
        return out;
    }
    // The raw value divided by 100 gives the whole cents handed to Money::fromCents below.
    const qint64 cents = total.raw() / 100;
    qint64 left = cents;
    QDate date = invDate;
    for (int i = 0; i < parts && left > 0; ++i) {
        const bool last = i == parts - 1;
        qint64 amount;
        // Only the last part of a settling invoice pays everything left; earlier parts pay 20–60%
        // of what remains, at least one cent.
        if (last && settle)
            amount = left;
        else
            amount = std::max<qint64>(1, left * rnd.between(20, 60) / 100);
        // A part that is not meant to settle is kept one cent below what remains, so a partial
        // payment never clears the invoice. With 10000 cents in two settling parts and a draw of
        // 40, the first part is 4000 and the second 6000.
        if (amount >= left && !(last && settle))
            amount = left - 1;
        // With one cent left, the cap above gives 0 and the loop ends early.
        if (amount <= 0)
            break;
        const qint64 room = std::max<qint64>(0, date.daysTo(today));
        // Each payment comes 5 to 45 days after the one before it, but never after today.
        date = date.addDays(std::min<qint64>(room, rnd.between(5, 45)));
        const bool memo = rnd.chance(5);
        // About 5% of payments are credit memos, numbered 100–9999; checks are numbered
        // 1001–99999.
        out.push_back({Money::fromCents(amount), date, memo,
                       memo ? qint64(rnd.between(100, 9999)) : qint64(rnd.between(1001, 99999))});
        left -= amount;
    }
    return out;
}

void addInvoices(Database &db, Random &rnd, const Options &o,
                 const std::vector<CustomerRow> &customers, const std::vector<PartRow> &parts,
                 Summary &sum)
{
    // Nothing is written, and the invoice counts stay unchanged, without customers, active parts
    // or invoices to make.
    if (o.invoices <= 0 || customers.empty() || parts.empty())
        return;
    QStringList terms;
    {
        // The terms are read in table order; when there are none, invoices get empty terms.
        Query q = db.query(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY rowid"));
        while (q.next())
            terms << q.text(0);
    }
    // The invoice counter holds the last number used, so the first new invoice is one above it.
    const qint64 base = db.scalar(QStringLiteral("SELECT * FROM CREATEINVNUM LIMIT 1")).value_or(0);
    const QString headerSql = QStringLiteral("INSERT INTO ARINVOICE (CustInv, CustID, InvDate, "
                                             "CustPO, Terms, SalesTax, Frt, DownPrePay, "
                                             "Total, Comm, PostDate, Paid, Printed, PayDate, "
                                             "CheckNo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString lineSql = QStringLiteral(
        "INSERT INTO ARINVDETAIL (CustInv, ItemNo, Descp, Qty, Price, subTotal, Paid, Taxed) "
        "VALUES (?,?,?,?,?,?,?,?)");
    const QString paySql = QStringLiteral(
        "INSERT INTO AmountPaid (CustInv, CustID, AmtPaid, PayDate, Paid) VALUES (?,?,?,?,?)");
    const QDate first = o.today.addYears(-o.years);
    const qint64 span = first.daysTo(o.today);
    Batch batch(db);

    struct Line
    {
        const PartRow *part;
        int halves;
        Money amount;
    };
    std::vector<Line> lines;
    for (int i = 1; i <= o.invoices; ++i) {
        batch.tick(2000);
        const qint64 number = base + i;
        const CustomerRow &customer = customers[size_t(rnd.below(int(customers.size())))];
        // Numbers rise with the dates, as they do when invoices are written day by day.
        const QDate invDate = first.addDays(span * (i - 1) / o.invoices + rnd.below(2));
        // The last invoices can fall one day past today; this brings them back to today.
        const QDate date = std::min(invDate, o.today);

        lines.clear();
        // One to three lines, and in 30% of invoices up to three more, so one to six.
        const int count = 1 + rnd.below(3) + (rnd.chance(30) ? rnd.below(4) : 0);
        Money linesSum, tax;
        for (int l = 0; l < count; ++l) {
            const PartRow &part = parts[size_t(rnd.below(int(parts.size())))];
            // Labor and service take 1 to 16 half hours; goods take whole units, 1–10 in 70% of
            // lines and 11–60 otherwise.
            const int halves =
                part.byHalves ? rnd.between(1, 16)
                              : 2 * (rnd.chance(70) ? rnd.between(1, 10) : rnd.between(11, 60));
            const Money amount = lineAmount(halves, part.price);
            lines.push_back({&part, halves, amount});
            linesSum += amount;
            // Tax comes only from taxable parts and only for customers without a resale number.
            if (part.taxable && !customer.exempt)
                tax += lineTaxOf(halves, part.price, part.rate);
        }
        const Money frt = rnd.chance(35) ? Money::fromCents(rnd.between(500, 8000)) : Money();
        Money down;
        if (rnd.chance(10))
            down = Money::fromCents((linesSum + tax).raw() / 100 * rnd.between(10, 50) / 100);
        const Money total = linesSum + tax + frt - down;

        const auto payments = paymentsFor(rnd, total, date, o.today);
        Money paidSum;
        for (const Payment &p : payments)
            paidSum += p.amount;
        // An invoice is paid when its total is zero or its payments add up exactly to the total.
        const bool paid = total.isZero() || (!payments.empty() && paidSum == total);

        QString custPO =
            rnd.chance(60) ? QStringLiteral("PO-%1").arg(rnd.between(1000, 99999)) : QString();
        SqlValue payDate, checkNo;
        // The latest payment stamps the invoice: its date, and its check
        // number or (for a credit memo) its memo number in place of the PO.
        qint64 lastCheck = 0;
        // Payments are in date order, so the last one leaves its date here; any credit memo
        // replaces the PO with its memo number.
        for (const Payment &p : payments) {
            payDate = p.date;
            if (p.creditMemo) {
                custPO = QStringLiteral("CM-%1").arg(p.number);
                ++sum.creditMemos;
            } else {
                lastCheck = p.number;
            }
        }
        // The check number is left empty when no payment was made by check.
        if (lastCheck != 0)
            checkNo = lastCheck;
        // Only invoices more than 14 days old are marked printed, 95% of them.
        const bool printed = date.daysTo(o.today) > 14 && rnd.chance(95);
        db.execute(headerSql,
                   {number, customer.id, date, custPO,
                    terms.isEmpty() ? QString() : terms[rnd.below(int(terms.size()))], tax, frt,
                    down, total,
                    rnd.chance(10) ? QStringLiteral("Deliver to loading dock") : QString(), date,
                    paid, printed, payDate, checkNo});
        for (const Line &l : lines) {
            db.execute(lineSql,
                       {number, l.part->itemNo + u' ', l.part->descp, qtyText(l.halves).toDouble(),
                        l.part->price, l.amount, paid, l.part->taxable && !customer.exempt});
        }
        for (size_t p = 0; p < payments.size(); ++p) {
            // Only the last payment of a paid invoice is marked as the one that settled it.
            const bool settles = paid && p + 1 == payments.size();
            db.execute(paySql,
                       {number, customer.id, payments[p].amount, payments[p].date, settles});
        }
        sum.lines += qint64(lines.size());
        sum.payments += qint64(payments.size());
        if (paid)
            ++sum.paidInvoices;
    }
    // The counter is advanced inside the open batch, so it is committed with the last invoices.
    db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=?"), {base + o.invoices});
    batch.finish();
    sum.invoices = o.invoices;
}

} // namespace

Summary fill(Database &db, const Options &options)
{
    Random rnd(options.seed);
    Summary sum;
    // The order matters: each step draws from the same generator, and invoices need the customers
    // and active parts from the first two steps.
    const auto customers = addCustomers(db, rnd, options, sum);
    const auto parts = addParts(db, rnd, options, sum);
    addInvoices(db, rnd, options, customers, parts, sum);
    return sum;
}

bool addCompany(Database &db)
{
    // Returns false and writes nothing when any company record already exists.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).value_or(0) > 0)
        return false;
    // Inserts one fixed company record, posted with today's date.
    db.execute(QStringLiteral("INSERT INTO COMPANY (CompName, CompAdd, CompCity, CompState, "
                              "CompZip, CompPhone, CompFax, CompEmail, CompWeb, PostDate, CompID) "
                              "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
               {QStringLiteral("Harbor Supply Co."), QStringLiteral("1200 Front Street"),
                QStringLiteral("Portland"), QStringLiteral("OR"), QStringLiteral("97209"),
                QStringLiteral("(503) 555-0100"), QStringLiteral("(503) 555-0101"),
                QStringLiteral("office@harborsupply.example"),
                QStringLiteral("www.harborsupply.example"), QDate::currentDate(),
                QStringLiteral("crsk")});
    return true;
}

Summary createFile(const QString &path, const Options &options)
{
    // An existing file is never opened or changed; the call throws instead, and nothing is
    // created.
    if (QFileInfo::exists(path)) {
        throw DbError(
            DbError::Kind::ReadOnly,
            QStringLiteral("The file %1 already exists; it was left as it is. Choose a new "
                           "file name.")
                .arg(QDir::toNativeSeparators(path)));
    }
    Database::createFile(path, DatabaseFile::password());
    // The new file is reopened with the same password it was created with.
    Database db = Database::open(path, DatabaseFile::password());
    // The file is new and only this run writes it: a crash means starting
    // over, so the journal is not worth its cost here.
    db.execute(QStringLiteral("PRAGMA synchronous=OFF"));
    // The company goes in first, and then the generated books.
    addCompany(db);
    return fill(db, options);
}

} // namespace DemoData
