#pragma once

#include <functional>

class Search;
class Session;

// The Find menu: each command asks for a text or number, searches the file
// and appends what it found to the Search window, opening it if needed.
namespace FindCommands {

// Shows the Search window (opening it when needed) and gives it.
using SearchWindow = std::function<Search *()>;

void mnuFCust_Click(Session &session, const SearchWindow &search);
void mnuFInvItem_Click(Session &session, const SearchWindow &search);
void mnuFInvDescp_Click(Session &session, const SearchWindow &search);
void mnuFInv_Click(Session &session, const SearchWindow &search);

} // namespace FindCommands
