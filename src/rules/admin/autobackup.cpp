/*
 * Makes automatic and manual backups, and works out from stored notes whether a daily backup is
 * due or the last one is too old. make() and byHand() both go through backupNoted(), which writes
 * the times that dailyDue() and overdue() read back. make() turns a failure into a text that is
 * noted and that takeFailure() hands out once, while byHand() lets the exception through to its
 * caller. The notes are kept in the database through Preferences, so these answers carry over from
 * one run to the next.
 */
#include "rules/admin/autobackup.h"

#include "data/datafolder.h"
#include "data/maintenance.h"
#include "rules/admin/preferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace AutoBackup {

namespace {
const QString kLastBackup = QStringLiteral("上次备份时间");
const QString kLastAutomatic = QStringLiteral("上次自动备份时间");
const QString kFailure = QStringLiteral("自动备份失败");
const QString kFirstAsked = QStringLiteral("备份提醒开始日期");
const QString kStamp = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Noting must not hide what happened: a note that cannot be written is lost.
void noteQuietly(Database& db, const QString& key, const QString& value)
{
    try {
        Preferences::setNote(db, key, value);
    } catch (const std::exception&) {
    }
}

void prune(const QString& folder, int kept)
{
    // The glob below would also accept a name such as kelv-old.qxb; this pattern admits only what
    // fileName() produces, so other files neither count towards the kept number nor get removed.
    static const QRegularExpression automatic(QStringLiteral("^kelv-\\d{8}-\\d{4}\\.qxb$"));
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("kelv-*.qxb")}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& n) { return !automatic.match(n).hasMatch(); });
    // The names sort by the time in them.
    while (names.size() > kept)
        QFile::remove(dir.filePath(names.takeFirst()));
}
} // namespace

// Year first and zero-padded, so that sorting by name is sorting by time; prune() relies on this
// and on the exact digit layout, so the two must change together.
QString fileName(const QDateTime& at)
{
    return QStringLiteral("kelv-%1.qxb").arg(at.toString(QStringLiteral("yyyyMMdd-hhmm")));
}

namespace {
// The backup's time is noted before the copy is made, so that the copy holds
// it too (a restored backup knows when it was made); a failed copy takes the
// note back.
void backupNoted(Database& db, const QString& target, const QString& key, const QDateTime& now, bool automatic,
                 FileCheck* background = nullptr, FileCheck::DamageReport onDamage = {})
{
    // The old values are kept per key before being overwritten. A manual backup touches only the
    // general time, so it does not stop that day's automatic one.
    QList<QPair<QString, QString>> before;
    for (const QString& k : automatic ? QStringList{kLastBackup, kLastAutomatic} : QStringList{kLastBackup}) {
        before.append({k, Preferences::note(db, k)});
        noteQuietly(db, k, now.toString(kStamp));
    }
    try {
        Maintenance::backup(db, target, key, background, std::move(onDamage));
    } catch (...) {
        // A key that had no note gets an empty text back, which reads as no valid time, just as
        // before.
        for (const auto& [k, v] : before)
            noteQuietly(db, k, v);
        throw;
    }
}
} // namespace

QString make(Database& db, const QString& folder, const QString& key, const QDateTime& now)
{
    // A folder that cannot be made and a copy that fails end in the same handler, so the caller
    // gets words and not an exception.
    try {
        if (!DataFolder::makePrivate(folder))
            throw Maintenance::Refused(QStringLiteral("无法建立备份文件夹 %1。").arg(QDir::toNativeSeparators(folder)));
        backupNoted(db, QDir(folder).filePath(fileName(now)), key, now, true);
    } catch (const std::exception& e) {
        const QString why = QStringLiteral("%1 的自动备份没有成功：%2")
                                .arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm")), QString::fromUtf8(e.what()));
        noteQuietly(db, kFailure, why);
        return why;
    }
    // Reached only after a successful copy, so a failing backup never costs an older one.
    prune(folder, Preferences::value(db, Preferences::kBackupsKept));
    return {};
}

void byHand(Database& db, const QString& target, const QString& key, const QDateTime& now, FileCheck* background,
            FileCheck::DamageReport onDamage)
{
    backupNoted(db, target, key, now, false, background, std::move(onDamage));
}

bool dailyDue(Database& db, const QDateTime& now)
{
    if (!Preferences::value(db, Preferences::kBackupDaily))
        return false;
    // The setting is minutes after midnight: 1260 gives 21:00.
    const QTime at = QTime(0, 0).addSecs(Preferences::value(db, Preferences::kBackupTime) * 60);
    if (now.time() < at)
        return false;
    const QDateTime last = QDateTime::fromString(Preferences::note(db, kLastAutomatic), kStamp);
    // Compared with today's set time, not just today's date: with 21:00 set, an automatic backup
    // made at 18:00 today still leaves the daily one due.
    return !last.isValid() || last < QDateTime(now.date(), at);
}

QString takeFailure(Database& db)
{
    const QString why = Preferences::note(db, kFailure);
    if (!why.isEmpty())
        noteQuietly(db, kFailure, {});
    return why;
}

std::optional<int> overdue(Database& db, const QDate& today)
{
    const int allowed = Preferences::value(db, Preferences::kBackupRemindDays);
    if (allowed == 0)
        return std::nullopt;
    const QDateTime last = QDateTime::fromString(Preferences::note(db, kLastBackup), kStamp);
    if (last.isValid()) {
        // Whole calendar days, the time of day ignored. With 7 allowed, 7 days gives no reminder
        // and 8 days returns 8.
        const qint64 days = last.date().daysTo(today);
        return days > allowed ? std::optional<int>(int(days)) : std::nullopt;
    }
    // Never backed up: counted from the first day this was asked.
    const QDate since = QDate::fromString(Preferences::note(db, kFirstAsked), Qt::ISODate);
    // The first call only starts the count, so a new database is not reminded at once.
    if (!since.isValid()) {
        noteQuietly(db, kFirstAsked, today.toString(Qt::ISODate));
        return std::nullopt;
    }
    return since.daysTo(today) > allowed ? std::optional<int>(-1) : std::nullopt;
}

QString overdueText(int days)
{
    if (days < 0)
        return QStringLiteral("本系统的数据还没有备份过，请及时备份数据！");
    return QStringLiteral("距上次备份数据已经%1天，请及时备份数据！").arg(days);
}

} // namespace AutoBackup
