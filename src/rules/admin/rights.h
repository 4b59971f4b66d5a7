#pragma once
// An operator's rights as the rights screen edits them.
#include <QString>

class Dataset;

namespace Rights {
// Opens the rights rows of `name` in `rights` (ADOQ_czqx, which keeps its
// changes until applyUpdates() writes them all in one transaction).
void openFor(Dataset& rights, const QString& name);
// Flips 操作权限 of the row; the change waits in the dataset. False for no
// such row.
bool toggle(Dataset& rights, int row);
// Writes the waiting changes of `name`'s rights (applyUpdates) with the audit
// row of the rights that changed, in one transaction; nothing when none waits.
void write(Dataset& rights, const QString& name);
} // namespace Rights
