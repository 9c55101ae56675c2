#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. It is read before any window exists, so
// --help and --version answer on the terminal, also without a display.
struct CommandLine
{
    enum class Action {
        Run,     // start the program
        Help,    // print text to standard output, exit 0
        Version, // likewise
        Error,   // print text to standard error, exit 2
    };
    Action action = Action::Run;
    QString text;
    QString databaseFile; // --database, made absolute; empty: the usual place

    // arguments as the program received them, the program's name first.
    static CommandLine parse(const QStringList &arguments);
    static QString versionText();
};
