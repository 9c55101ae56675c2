// Writes a new Quorvo database file full of demonstration data:
//   quorvo-demo [--customers N] [--parts N] [--invoices N] [--seed N] OUT.mdb
#include "data/database.h"
#include "demodata/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvo-demo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a new Quorvo database file with demonstration data."));
    parser.addHelpOption();
    const QCommandLineOption customers(QStringLiteral("customers"),
                                       QStringLiteral("Customers to add."), QStringLiteral("N"),
                                       QStringLiteral("200"));
    const QCommandLineOption parts(QStringLiteral("parts"), QStringLiteral("Parts to add."),
                                   QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption invoices(QStringLiteral("invoices"),
                                      QStringLiteral("Invoices to add."), QStringLiteral("N"),
                                      QStringLiteral("1000"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed; the same seed gives the same file."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption years(QStringLiteral("years"), QStringLiteral("Years of history."),
                                   QStringLiteral("N"), QStringLiteral("4"));
    parser.addOptions({customers, parts, invoices, seed, years});
    parser.addPositionalArgument(QStringLiteral("OUT.mdb"),
                                 QStringLiteral("The new file (must not exist)."));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    // Zero names and two or more names are both refused with the help text and exit code 2, the
    // same code as a bad number.
    if (files.size() != 1) {
        std::fprintf(stderr, "quorvo-demo: name one new output file.\n%s",
                     qPrintable(parser.helpText()));
        return 2;
    }
    DemoData::Options options;
    // toInt fails on text that is not a number and on values outside int, and negatives are
    // refused next. On failure the target keeps its default and the message uses the option's
    // first name, e.g. "--parts needs a whole number of 0 or more."
    const auto number = [&](const QCommandLineOption &opt, int &into) {
        bool ok = false;
        const int n = parser.value(opt).toInt(&ok);
        if (!ok || n < 0) {
            std::fprintf(stderr, "quorvo-demo: --%s needs a whole number of 0 or more.\n",
                         qPrintable(opt.names().constFirst()));
            return false;
        }
        into = n;
        return true;
    };
    // The seed goes through an int because the lambda fills an int, so seeds above the int range
    // are refused. It is widened to quint64 only after all options pass.
    int seedValue = 1;
    // The || chain stops at the first bad option, so only one message is printed before exit code
    // 2.
    if (!number(customers, options.customers) || !number(parts, options.parts) ||
        !number(invoices, options.invoices) || !number(seed, seedValue) ||
        !number(years, options.years))
        return 2;
    options.seed = quint64(seedValue);
    // --years 0 passes the check above but is raised here, so 0 gives 1 year of history.
    options.years = std::max(1, options.years);

    // The timer starts just before createFile, so the seconds printed cover making the file and
    // filling it.
    QElapsedTimer timer;
    timer.start();
    try {
        // createFile refuses an existing file by throwing DbError, so an existing OUT.mdb ends
        // here with exit code 1 and is left as it was.
        const DemoData::Summary s = DemoData::createFile(files.constFirst(), options);
        // Elapsed milliseconds are divided by 1000 and shown to one decimal, so 2350 ms prints
        // "2.4 s".
        std::printf("%s: %lld customers, %lld parts, %lld invoices (%lld paid), %lld lines, "
                    "%lld payments (%lld credit memos) in %.1f s\n",
                    qPrintable(files.constFirst()), s.customers, s.parts, s.invoices,
                    s.paidInvoices, s.lines, s.payments, s.creditMemos,
                    double(timer.elapsed()) / 1000.0);
    } catch (const DbError &e) {
        std::fprintf(stderr, "quorvo-demo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
