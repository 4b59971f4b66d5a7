#pragma once
// Emptying the tables of day-to-day records, all at once.
#include <QStringList>

namespace Cleanup {
// The six tables of day-to-day records, in the order they are emptied.
const QStringList& activityTables();
// Empties them all, in one transaction.
void clearActivity();
} // namespace Cleanup
