/*
 * Defines the settings with their defaults and ranges, and reads and writes them as text in a key
 * and value table. Reading is lenient, falling back to the default, while saving is strict and
 * throws. Notes share the table and store() with the settings but skip the item list, so they have
 * no default and no range check.
 */
#include "rules/admin/preferences.h"

#include "data/kelvradm.h"
#include "rules/students/pinyin.h"

#include <stdexcept>

namespace Preferences {

// Switch and Time entries leave out min and max, because inRange() has fixed limits for those
// kinds. A new setting needs an entry here, or value() and save() throw for its key.
const QList<Item>& items()
{
    // clang-format off
    static const QList<Item> all = {
        {kDoubleSwipeSeconds, QStringLiteral("门禁重复刷卡间隔"), QStringLiteral("秒（0为不检查）"), Kind::Count, 60, 0, 3600},
        {kBackupAtClose, QStringLiteral("关闭本系统时自动备份数据"), {}, Kind::Switch, 0},
        {kBackupDaily, QStringLiteral("每天定时自动备份数据"), {}, Kind::Switch, 0},
        {kBackupTime, QStringLiteral("定时自动备份时间"), {}, Kind::Time, 21 * 60},
        {kBackupsKept, QStringLiteral("自动备份保留"), QStringLiteral("份"), Kind::Count, 30, 1, 999},
        {kBackupRemindDays, QStringLiteral("超过"), QStringLiteral("天未备份时在每日提醒中提示（0为不提示）"), Kind::Count, 7, 0, 365},
        {Pinyin::kSearchSetting, QStringLiteral("按拼音和电话查找学员"), QString(), Kind::Switch, 1},
        {kReceiptNumbers, QStringLiteral("收据按年连续编号"), QString(), Kind::Switch, 1},
        {kRenewalSessions, QStringLiteral("续费提醒：剩余次数"), QStringLiteral("次及以下"), Kind::Count, 3, 0, 999},
        {kRenewalDays, QStringLiteral("续费提醒：结课前"), QStringLiteral("天内"), Kind::Count, 7, 0, 366},
    };
    // clang-format on
    return all;
}

// The pointer stays valid for the whole run, as it points into the static list; null for an
// unknown key.
const Item* find(const QString& key)
{
    for (const Item& i : items())
        if (i.key == key)
            return &i;
    return nullptr;
}

namespace {
bool inRange(const Item& item, int v)
{
    switch (item.kind) {
    case Kind::Switch: return v == 0 || v == 1;
    // The last allowed minute is 1439, which is 23:59.
    case Kind::Time: return v >= 0 && v < 24 * 60;
    case Kind::Count: break;
    }
    return v >= item.min && v <= item.max;
}
} // namespace

int value(Database& db, const QString& key)
{
    const Item* item = find(key);
    if (!item)
        throw std::invalid_argument("unknown setting");
    const QVariant stored = db.scalar(QStringLiteral("select [设置值] from [系统设置] where [设置项]=:k"),
                                      {{QStringLiteral("k"), key}});
    // A missing row gives an empty text, which fails to convert and so leads to the default.
    bool ok = false;
    const int v = stored.toString().toInt(&ok);
    // A stored 0 for the number of backups kept lies outside 1 to 999, so it reads as 30.
    return ok && inRange(*item, v) ? v : item->defaultValue;
}

int value(const QString& key) { return value(kelvraDMForm->mainADOC, key); }

namespace {
void store(Database& db, const QString& key, const QString& value)
{
    const Params p{{QStringLiteral("k"), key}, {QStringLiteral("v"), value}};
    // The update's row count tells whether the key exists; only when it is 0 is a row inserted,
    // which keeps one row per key.
    if (db.exec(QStringLiteral("update [系统设置] set [设置值]=:v where [设置项]=:k"), p) == 0)
        db.exec(QStringLiteral("insert into [系统设置] ([设置项],[设置值]) values (:k, :v)"), p);
}
} // namespace

QString note(Database& db, const QString& key)
{
    return Values::asString(
        db.scalar(QStringLiteral("select [设置值] from [系统设置] where [设置项]=:k"), {{QStringLiteral("k"), key}}));
}

void setNote(Database& db, const QString& key, const QString& value)
{
    db.transaction([&] { store(db, key, value); });
}

void save(Database& db, const QHash<QString, int>& values)
{
    // All values are checked before the first write, so one bad entry leaves the whole set
    // unsaved.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Item* item = find(it.key());
        if (!item || !inRange(*item, it.value()))
            throw std::invalid_argument("setting out of range");
    }
    db.transaction([&] {
        for (auto it = values.begin(); it != values.end(); ++it)
            store(db, it.key(), QString::number(it.value()));
    });
}

} // namespace Preferences
