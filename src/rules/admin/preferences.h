#pragma once
// The program's own settings beyond the settings row of 其它设置: one row each
// in the 系统设置 side table (设置项, 设置值), all shown on the settings screen
// under its boxes. A setting never saved reads as its default.
#include <QHash>
#include <QList>
#include <QString>

class Database;

namespace Preferences {

enum class Kind {
    Count,  // a whole number in [min, max], before its unit
    Switch, // on (1) or off (0)
    Time,   // a time of day as minutes after midnight, shown hh:mm
};

struct Item {
    QString key;     // the 设置项 it is stored under
    QString caption; // the text before the box (a Switch: the check box's text)
    QString unit;    // the text after a Count's box; may be empty
    Kind kind;
    int defaultValue;
    int min = 0;
    int max = 0;
};

// Every setting, in the order the settings screen shows them.
const QList<Item>& items();
const Item* find(const QString& key);

// The front door's double-swipe interval in seconds; 0 checks nothing.
inline const QString kDoubleSwipeSeconds = QStringLiteral("门禁重复刷卡间隔");
// Automatic backups: when the program closes, and/or daily at a time while it
// runs; how many automatic backups are kept; after how many days without a
// backup the daily reminder says so (0 never).
inline const QString kBackupAtClose = QStringLiteral("关闭时自动备份");
inline const QString kBackupDaily = QStringLiteral("定时自动备份");
inline const QString kBackupTime = QStringLiteral("定时自动备份时间");
inline const QString kBackupsKept = QStringLiteral("自动备份保留份数");
inline const QString kBackupRemindDays = QStringLiteral("备份提醒天数");
// Whether each receipt takes the next number of the year (2026-000001).
inline const QString kReceiptNumbers = QStringLiteral("收据编号");
// Renewal warnings: an enrolment of a course that counts sessions with this
// many left or fewer, and one whose course ends within this many days.
inline const QString kRenewalSessions = QStringLiteral("续费提醒剩余次数");
inline const QString kRenewalDays = QStringLiteral("续费提醒结课天数");

// The stored value, or the default when none is stored or it does not read as
// a number in the item's range. On the data module's connection, or on db.
int value(const QString& key);
int value(Database& db, const QString& key);

// Stores every given value inside the caller's transaction, or in one of its
// own. Throws std::invalid_argument for a key that is not an item or a value
// outside its range, before anything is written.
void save(Database& db, const QHash<QString, int>& values);

// What the program notes for itself in the same table (the last backup, ...):
// not settings, never shown. Empty when nothing is noted.
QString note(Database& db, const QString& key);
void setNote(Database& db, const QString& key, const QString& value);

} // namespace Preferences
