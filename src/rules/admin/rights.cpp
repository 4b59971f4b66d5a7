/*
 * Loads one operator's rights into a dataset, flips them there and writes the waiting changes with
 * an audit row. Call openFor() first, then toggle() as often as wanted, then write(); until
 * write() the database is unchanged. The audit text comes from comparing the stored rights before
 * and after the write, not from counting the flips.
 */
#include "rules/admin/rights.h"

#include "data/engine.h"
#include "data/kelvradm.h"
#include "rules/admin/audit.h"

namespace {
const QString kRight = QStringLiteral("操作权限");

// The stored rights of one operator, by function name, in one statement.
QList<QPair<QString, bool>> stored(Database& db, const QString& name)
{
    // A statement of its own, so that reading the stored rows does not disturb the dataset holding
    // the waiting changes.
    Statement* s = db.prepare(QStringLiteral(
        "select [系统功能名称],[操作权限] from [工作人员操作权限] where [操作人员]=:czry order by rowid"));
    StatementScope scope(s);
    db.bind(s, {{QStringLiteral("czry"), name}});
    QList<QPair<QString, bool>> rows;
    while (s->step())
        rows.append({Values::asString(Database::columnValue(s, 0, FieldKind::Text)),
                     Values::asBool(Database::columnValue(s, 1, FieldKind::Bool))});
    return rows;
}

QString granted(bool on) { return on ? QStringLiteral("有") : QStringLiteral("无"); }
} // namespace

namespace Rights {

void openFor(Dataset& rights, const QString& name)
{
    rights.close();
    rights.reopen({{QStringLiteral("czry"), name}});
}

bool toggle(Dataset& rights, int row)
{
    // A closed dataset or a row outside 0 to recordCount() - 1 is refused before anything moves.
    if (!rights.isOpen() || row < 0 || row >= rights.recordCount())
        return false;
    rights.setCurrentRow(row);
    const bool granted = rights.asBool(kRight);
    rights.edit();
    rights.setValue(kRight, !granted);
    rights.post();
    return true;
}

void write(Dataset& rights, const QString& name)
{
    if (!rights.hasPendingUpdates())
        return;
    Database& db = rights.database();
    db.transaction([&] {
        // Must be read before applyUpdates(), or there would be no old values left to compare.
        const QList<QPair<QString, bool>> before = stored(db, name);
        rights.applyUpdates();
        QStringList changed;
        // A right flipped twice equals its old value and is not listed; if nothing differs, no
        // audit row is added.
        for (const auto& [function, on] : stored(db, name))
            for (const auto& b : before)
                if (b.first == function && b.second != on)
                    changed.append(QStringLiteral("%1：%2 → %3").arg(function, granted(b.second), granted(on)));
        if (!changed.isEmpty())
            Audit::record(db, Audit::Kind::RightsChanged, QString(),
                          Audit::joined({QStringLiteral("操作员：") + name, changed.join(QStringLiteral("；"))}));
    });
}

} // namespace Rights
