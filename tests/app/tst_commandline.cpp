/*
 * Checks the command-line parser in two ways. parse is called directly on argument lists, and its
 * action, database file and text are compared with each row. The built program is also started
 * with no display, to see that help, version and errors get an answer and an exit code without a
 * window. Toolkit options such as -platform must pass through untouched and stay out of the help
 * text.
 */
#include "app/commandline.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// What quorvo answers on the command line, read before any window exists.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void answersOnTheTerminalWithoutADisplay_data();
    void answersOnTheTerminalWithoutADisplay();
};

void tst_CommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("textHas");

    using A = CommandLine::Action;
    // A relative --database is resolved against the current directory, so books.mdb becomes the
    // current path plus /books.mdb.
    const QString cwd = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << QString() << QString();
    QTest::newRow("--database relative")
        << QStringList{"--database", "books.mdb"} << int(A::Run) << cwd + "/books.mdb" << QString();
    QTest::newRow("--database=absolute") << QStringList{"--database=/srv/shop/quorvo-e.mdb"}
                                         << int(A::Run) << "/srv/shop/quorvo-e.mdb" << QString();
    // Server URLs are kept verbatim rather than made absolute as file paths are.
    QTest::newRow("--database on a server: the URL as given")
        << QStringList{"--database", "postgresql://office@server/books?sslmode=require"}
        << int(A::Run) << "postgresql://office@server/books?sslmode=require" << QString();
    QTest::newRow("--database=postgres://")
        << QStringList{"--database=postgres:///books?host=/run/pg"} << int(A::Run)
        << "postgres:///books?host=/run/pg" << QString();
    // These are left to Qt: the action stays Run and no database is set.
    QTest::newRow("toolkit options are left to it")
        << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"} << int(A::Run)
        << QString() << QString();
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << QString()
                            << "--database <FILE>";
    // The help option takes precedence over an earlier --database, and the database field stays
    // empty.
    QTest::newRow("-h wins over --database")
        << QStringList{"--database", "x.mdb", "-h"} << int(A::Help) << QString()
        << "Usage: quorvo [options]";
    QTest::newRow("--version") << QStringList{"--version"} << int(A::Version) << QString()
                               << "Quorvo 3.6";
    QTest::newRow("-v") << QStringList{"-v"} << int(A::Version) << QString() << "Quorvo 3.6";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(A::Error) << QString()
                                    << "Unknown option 'frobnicate'";
    QTest::newRow("--database without a file")
        << QStringList{"--database"} << int(A::Error) << QString() << "Missing value after";
    QTest::newRow("--database empty")
        << QStringList{"--database="} << int(A::Error) << QString() << "needs a file name";
    // The temporary directory exists on any system and is a folder, so it must be rejected.
    QTest::newRow("--database a folder") << QStringList{"--database", QDir::tempPath()}
                                         << int(A::Error) << QString() << "is a folder";
    QTest::newRow("a stray argument") << QStringList{"books.mdb"} << int(A::Error) << QString()
                                      << "unexpected argument 'books.mdb'";
}

void tst_CommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, database);
    QFETCH(QString, textHas);

    // parse expects the program name first, as in argv, so it is prepended.
    const CommandLine c = CommandLine::parse(QStringList{"quorvo"} + args);
    QCOMPARE(int(c.action), action);
    QCOMPARE(c.databaseFile, database);
    // contains on an empty textHas is always true, so rows that expect no text pass this check.
    QVERIFY2(c.text.contains(textHas), qPrintable(c.text));
    if (c.action == CommandLine::Action::Help) {
        // Toolkit options are accepted, not advertised.
        QVERIFY(!c.text.contains(QStringLiteral("platform")));
        QVERIFY(c.text.contains(QStringLiteral("--version")));
    }
}

void tst_CommandLine::answersOnTheTerminalWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Help and version exit with 0 and write to standard output; an unknown option exits with 2
    // and writes only to standard error.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Quorvo 3.6\n" << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quorvo [options]" << QString();
    QTest::newRow("unknown option")
        << QStringList{"--nope"} << 2 << QString() << "quorvo: Unknown option 'nope'.";
}

void tst_CommandLine::answersOnTheTerminalWithoutADisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // No display and no platform named: a window could not open, so an
    // answer proves none was tried.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM is removed too, since it could name a platform that needs no display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    // QUORVO_PROGRAM_DIR is a string macro joined with /quorvo at compile time.
    p.start(QStringLiteral(QUORVO_PROGRAM_DIR "/quorvo"), args);
    // A program that never finishes fails here after 20 seconds.
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    // An empty expectation means that stream must stay empty; otherwise only its start is
    // compared.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
}

// The test program itself runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
