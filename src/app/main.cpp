#include "app/commandline.h"
#include "app/reg.h"
#include "app/servercommands.h"
#include "data/database.h"
#include "data/programdir.h"
#include "forms_common/messageservice.h"

#include <QApplication>

#include <cstdio>

namespace {

QStringList rawArguments(int argc, char *argv[])
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    // Commands for a database server run without a window (and a display).
    {
        const QStringList arguments = rawArguments(argc, argv);
        if (ServerCommands::wantsCommand(arguments)) {
            QCoreApplication core(argc, argv);
            return ServerCommands::run(QCoreApplication::arguments()).value_or(0);
        }
    }
    // Read before QApplication: --help and --version need no display.
    const CommandLine command = CommandLine::parse(rawArguments(argc, argv));
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fputs(command.text.toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvo"));
    QApplication::setApplicationVersion(QStringLiteral("3.6"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvo.Quorvo"));
    ProgramDir::setDatabaseFile(command.databaseFile);

    // The file is opened (and made, the first time) at the start, so a
    // place that cannot serve is reported before any work is typed.
    try {
        Database::open();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("Quorvo cannot work without its database file."), e);
    }
    Reg::Main();
    return app.exec();
}
