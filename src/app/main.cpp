#include "app/reg.h"
#include "app/servercommands.h"
#include "data/programdir.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Commands for a database server run without a window (and a display).
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (ServerCommands::wantsCommand(arguments)) {
            QCoreApplication core(argc, argv);
            return ServerCommands::run(QCoreApplication::arguments()).value_or(0);
        }
    }
    // --database FILE or --database postgresql://...: the books to work on.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--database") == 0)
            ProgramDir::setDatabaseFile(QString::fromLocal8Bit(argv[i + 1]));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvo"));
    QApplication::setApplicationVersion(QStringLiteral("3.6"));
    Reg::Main();
    return app.exec();
}
