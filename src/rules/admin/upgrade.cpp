#include "rules/admin/upgrade.h"

#include "core/clock.h"
#include "data/maintenance.h"
#include "data/schema.h"
#include "rules/students/pinyin.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace SchemaUpgrade {

namespace {
// What fills a side table from the rows an older file already holds, by the
// table's name; a table without an entry starts empty.
const QList<QPair<QString, std::function<void(Database&)>>>& fillers()
{
    static const QList<QPair<QString, std::function<void(Database&)>>> all = {
        {QStringLiteral("学员拼音"), Pinyin::fillAll},
    };
    return all;
}
} // namespace

QString copyBeside(const QString& livePath, const QDateTime& when)
{
    const QFileInfo live(livePath);
    return live.absoluteDir().filePath(
        QStringLiteral("%1-升级前-%2.%3")
            .arg(live.completeBaseName(), when.toString(QStringLiteral("yyyyMMdd-hhmmss")), live.suffix()));
}

bool run(Database& db, const QString& key)
{
    const QStringList missing = Schema::missingSideTables(db);
    if (missing.isEmpty())
        return false;
    if (!db.path().isEmpty())
        Maintenance::backup(db, copyBeside(db.path(), Clock::now()), key);
    db.transaction([&] {
        for (const QString& table : missing)
            Schema::createSideTable(db, table);
        for (const auto& f : fillers())
            if (missing.contains(f.first))
                f.second(db);
    });
    return true;
}

} // namespace SchemaUpgrade
