#pragma once

class MDIIV;

// The Find menu: each command asks for a text or number, searches the file
// and appends what it found to the Search window, opening it if needed.
namespace FindCommands {

void mnuFCust_Click(MDIIV *main);
void mnuFInvItem_Click(MDIIV *main);
void mnuFInvDescp_Click(MDIIV *main);
void mnuFInv_Click(MDIIV *main);

} // namespace FindCommands
