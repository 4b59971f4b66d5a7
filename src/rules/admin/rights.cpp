#include "rules/admin/rights.h"

#include "data/kelvradm.h"

namespace {
const QString kRight = QStringLiteral("操作权限");
} // namespace

namespace Rights {

void openFor(Dataset& rights, const QString& name)
{
    rights.close();
    rights.reopen({{QStringLiteral("czry"), name}});
}

bool toggle(Dataset& rights, int row)
{
    if (!rights.isOpen() || row < 0 || row >= rights.recordCount())
        return false;
    rights.setCurrentRow(row);
    const bool granted = rights.asBool(kRight);
    rights.edit();
    rights.setValue(kRight, !granted);
    rights.post();
    return true;
}

} // namespace Rights
