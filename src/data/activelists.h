#pragma once

#include "data/keyedline.h"

#include <optional>
#include <vector>

class Session;

// The active customers and the active parts every window chooses from.
// Read once through the session and again only after the file changed (a
// commit of this program or, once the session noticed it, of another
// copy), so a window may ask at every keystroke.
class ActiveLists
{
public:
    explicit ActiveLists(Session &session) : m_session(session) {}

    // Active customers by name: key CustID, text CustName.
    const std::vector<KeyedLine> &customers();
    // Active parts by number: key ItemNo, text ItemDescp.
    const std::vector<KeyedLine> &parts();

private:
    struct List
    {
        std::vector<KeyedLine> lines;
        std::optional<quint64> version; // the session version it was read at
    };
    const std::vector<KeyedLine> &current(List &list, const char *sql);

    Session &m_session;
    List m_customers;
    List m_parts;
};
