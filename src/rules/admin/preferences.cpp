#include "rules/admin/preferences.h"

#include "data/kelvradm.h"

#include <stdexcept>

namespace Preferences {

const QList<Item>& items()
{
    // clang-format off
    static const QList<Item> all = {
        {kDoubleSwipeSeconds, QStringLiteral("门禁重复刷卡间隔"), QStringLiteral("秒（0为不检查）"), Kind::Count, 60, 0, 3600},
        {kReceiptNumbers, QStringLiteral("收据按年连续编号"), QString(), Kind::Switch, 1},
        {kRenewalSessions, QStringLiteral("续费提醒：剩余次数"), QStringLiteral("次及以下"), Kind::Count, 3, 0, 999},
        {kRenewalDays, QStringLiteral("续费提醒：结课前"), QStringLiteral("天内"), Kind::Count, 7, 0, 366},
    };
    // clang-format on
    return all;
}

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
    bool ok = false;
    const int v = stored.toString().toInt(&ok);
    return ok && inRange(*item, v) ? v : item->defaultValue;
}

int value(const QString& key) { return value(kelvraDMForm->mainADOC, key); }

void save(Database& db, const QHash<QString, int>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Item* item = find(it.key());
        if (!item || !inRange(*item, it.value()))
            throw std::invalid_argument("setting out of range");
    }
    db.transaction([&] {
        for (auto it = values.begin(); it != values.end(); ++it) {
            const Params p{{QStringLiteral("k"), it.key()}, {QStringLiteral("v"), QString::number(it.value())}};
            if (db.exec(QStringLiteral("update [系统设置] set [设置值]=:v where [设置项]=:k"), p) == 0)
                db.exec(QStringLiteral("insert into [系统设置] ([设置项],[设置值]) values (:k, :v)"), p);
        }
    });
}

} // namespace Preferences
