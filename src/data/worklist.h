#pragma once
// A work table shown in a list: refilled and read back in one transaction.
#include "data/dataset.h"

#include <functional>

namespace WorkList {

// Runs write, then reopens list on the first row, all in one transaction;
// after a failure list shows what the file holds, and the error goes on.
void rewrite(Dataset& list, const std::function<void()>& write);

} // namespace WorkList
