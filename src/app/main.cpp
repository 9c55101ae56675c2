#include "app/reg.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvo"));
    QApplication::setApplicationVersion(QStringLiteral("3.6"));
    Reg::Main();
    return app.exec();
}
