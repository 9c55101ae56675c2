#include "app/commandline.h"
#include "app/reg.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Commands for a database server run without a window (and a display).
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (CommandLine::wantsCommand(arguments)) {
            QCoreApplication core(argc, argv);
            return CommandLine::run(QCoreApplication::arguments()).value_or(0);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvo"));
    QApplication::setApplicationVersion(QStringLiteral("3.6"));
    Reg::Main();
    return app.exec();
}
