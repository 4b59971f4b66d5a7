#pragma once
// A work table shown in a list: refilled and read back in one transaction,
// and ticked row by row.
#include "data/dataset.h"

#include <functional>

namespace WorkList {

// Runs write, then reopens list on the first row, all in one transaction;
// after a failure list shows what the file holds, and the error goes on.
void rewrite(Dataset& list, const std::function<void()>& write);

// Flips the tick (a yes/no column) of the list's current row and writes it.
// False, with nothing changed, when the list is closed or empty. When the
// write fails the row keeps what the file holds and the error goes on, so
// whatever is worked out from the ticked rows stays true.
bool toggle(Dataset& list, const QString& tick);

// The positions of the ticked rows, in list order.
QList<int> tickedRows(const Dataset& list, const QString& tick);

} // namespace WorkList
