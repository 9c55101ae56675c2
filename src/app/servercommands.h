#pragma once

#include <QStringList>

#include <optional>

// Commands that run without a window: making the books on a database server
// and moving a file's books onto it.
namespace ServerCommands {

// True when the arguments ask for one of these commands.
bool wantsCommand(const QStringList &arguments);

// Runs the command the arguments ask for; returns the exit code, or nullopt
// when they ask for none and the program starts as usual.
std::optional<int> run(const QStringList &arguments);

} // namespace ServerCommands
