/*
 * Turns the raw argument list into a CommandLine value without needing a running application
 * object. A help or version request carries its text, and bad input carries an error message. A
 * run request may carry a database location. Toolkit options are registered but hidden, so the
 * parser accepts them instead of failing; their values are ignored here and left for the
 * application object to read later. A postgres URL passes through unchanged, while a file path is
 * made absolute.
 */
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// Options QApplication takes for itself (-platform offscreen, -style ...):
// accepted here and left to it, hidden from the help.
void addToolkitOptions(QCommandLineParser &parser)
{
    // Each of these takes a value, so "-style fusion" consumes "fusion" instead of leaving it as a
    // stray positional argument that would be refused below.
    const char *withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
        "display",     "geometry",           "name",          "title",  "visual"};
    for (const char *name : withValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    // These take no value.
    const char *flags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};
    for (const char *name : flags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
}

} // namespace

QString CommandLine::versionText()
{
    return QStringLiteral("Quorvo 3.6\n");
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Toolkit options come with one dash (-platform), so "-abc" is one word.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Invoices, payments, customers and inventory for a small business.\n\n"
                       "The database file is quorvo-e.mdb beside the program when it is there or\n"
                       "that folder may be written (a portable copy); an installed program keeps\n"
                       "it in the user's data folder (~/.local/share/Quorvo). Safety copies of a\n"
                       "changed file are kept in ~/.local/share/Quorvo/backups.\n\n"
                       "Books on a PostgreSQL server: --database postgresql://ROLE@HOST/DB works\n"
                       "on them; quorvo --create-database URL makes them in an empty database;\n"
                       "quorvo --copy-books FILE URL copies a file's books into one."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Work on FILE instead of the usual database file; a missing file is "
                       "created. A postgresql:// URL works on books on a database server."),
        QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(database);
    addToolkitOptions(parser);

    CommandLine out;
    // Every error goes through here: action becomes Error and the reason is wrapped in a two-line
    // message with a hint about --help. It returns a copy of out, so each caller can return it
    // directly.
    const auto fail = [&](const QString &why) {
        out.action = Action::Error;
        out.text = QStringLiteral("quorvo: %1\nTry 'quorvo --help' for the options.\n").arg(why);
        return out;
    };
    // Unknown options fail here; under the mode set above, an unknown "-x" reads as the long
    // option "x".
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        out.action = Action::Help;
        // helpText() names the program by QCoreApplication, which may not
        // exist yet.
        out.text = parser.helpText();
        // The first line of the generated help is its usage line; only that line is replaced by
        // one with a fixed program name, and the rest is kept.
        const QString first = out.text.section(u'\n', 0, 0);
        out.text.replace(0, first.size(), QStringLiteral("Usage: quorvo [options]"));
        return out;
    }
    // When both are given, help wins because it is checked first.
    if (parser.isSet(version)) {
        out.action = Action::Version;
        out.text = versionText();
        return out;
    }
    // No positional arguments are taken; only the first stray one is named in the error.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'.")
                        .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(database)) {
        const QString file = parser.value(database);
        // An empty value such as "--database=" is refused, instead of silently meaning the usual
        // place, which is what an empty databaseFile means.
        if (file.isEmpty())
            return fail(QStringLiteral("--database needs a file name."));
        // Server URLs are matched on either scheme, case-insensitively, and kept exactly as typed
        // rather than turned into file paths.
        if (file.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
            file.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
            out.databaseFile = file;
            return out;
        }
        // A folder is refused, but a path that does not exist passes, since the option's help says
        // a missing file is created.
        if (QFileInfo(file).isDir())
            return fail(QStringLiteral("'%1' is a folder; --database needs a file.").arg(file));
        // Made absolute against the current directory now, so a later change of directory does not
        // move it.
        out.databaseFile = QFileInfo(file).absoluteFilePath();
    }
    return out;
}
