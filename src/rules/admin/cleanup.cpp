/*
 * Empties the day-to-day tables and writes one audit row saying how many rows went from each. The
 * table list fixes both the order of deletion and the order in the audit text.
 */
#include "rules/admin/cleanup.h"

#include "data/kelvradm.h"
#include "rules/admin/audit.h"

namespace Cleanup {

const QStringList& activityTables()
{
    static const QStringList tables = {QStringLiteral("事件提醒"),     QStringLiteral("学员交费记录"),
                                       QStringLiteral("学员课程"),     QStringLiteral("学员请假"),
                                       QStringLiteral("学员上课登记"), QStringLiteral("学员学习情况")};
    return tables;
}

void clearActivity()
{
    TkelvraDMForm& dm = *kelvraDMForm;
    dm.mainADOC.transaction([&] {
        QStringList removed;
        for (const QString& t : activityTables())
            removed.append(
                QStringLiteral("%1 %2 条").arg(t).arg(dm.ADOQ_change.execSql(QStringLiteral("Delete From [%1]").arg(t))));
        // Recorded inside the same transaction, so the deletions and their audit row stand or fall
        // together.
        Audit::record(dm.mainADOC, Audit::Kind::Cleanup, QString(),
                      QStringLiteral("清除") + removed.join(QStringLiteral("、")));
    });
}

} // namespace Cleanup
