/*
 * Keeps no state of its own: everything happens through the Dataset passed in. rewrite() reloads
 * it, toggle() edits its current row, and tickedRows() scans by index without moving that row.
 */
#include "worklist.h"

namespace WorkList {

void rewrite(Dataset& list, const std::function<void()>& write)
{
    const auto reopen = [&] {
        list.close();
        list.open();
        list.first();
    };
    try {
        list.database().transaction([&] {
            write();
            reopen();
        });
    } catch (...) {
        // The transaction has already ended, so this replaces any uncommitted rows the list had
        // loaded.
        reopen();
        throw;
    }
}

bool toggle(Dataset& list, const QString& tick)
{
    if (!list.isOpen() || list.isEmpty())
        return false;
    const bool now = !list.asBool(tick);
    list.edit();
    list.setValue(tick, now);
    list.post();
    return true;
}

QList<int> tickedRows(const Dataset& list, const QString& tick)
{
    QList<int> out;
    if (!list.isOpen())
        return out;
    const int field = list.fieldIndex(tick);
    for (int r = 0; r < list.rowCount(); ++r)
        if (Values::asBool(list.valueAt(r, field)))
            out.append(r);
    return out;
}

} // namespace WorkList
