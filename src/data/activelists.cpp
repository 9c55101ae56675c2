/*
 * Serves the active customer and part lists from a cache kept per list, rereading a list only when
 * the session version differs from the one it was read at.
 */
#include "data/activelists.h"

#include "data/database.h"
#include "data/session.h"

const std::vector<KeyedLine> &ActiveLists::customers()
{
    return current(m_customers, "SELECT CustID, CustName FROM Customer WHERE Inactive=0 "
                                "ORDER BY CustName");
}

const std::vector<KeyedLine> &ActiveLists::parts()
{
    return current(m_parts, "SELECT ItemNo, ItemDescp FROM Inventory WHERE Inactive=0 "
                            "ORDER BY ItemNo");
}

const std::vector<KeyedLine> &ActiveLists::current(List &list, const char *sql)
{
    m_session.poll();
    const quint64 version = m_session.version();
    if (list.version == version)
        return list.lines;
    // Marked stale first, so a query that throws keeps the old lines but forces a reread on the
    // next call.
    list.version.reset();
    std::vector<KeyedLine> lines;
    Query q = m_session.db().query(QString::fromLatin1(sql));
    while (q.next())
        lines.push_back({q.text(0), q.text(1)});
    list.lines = std::move(lines);
    list.version = version;
    return list.lines;
}
