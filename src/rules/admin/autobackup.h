#pragma once
// Backups nobody has to remember: made when the program closes or daily at a
// set time (Preferences), into the backup folder as kelv-yyyyMMdd-hhmm.qxb,
// keeping the newest few. A failure is noted in the database and told at the
// next start; the daily reminder says when the last backup is too old.
#include "data/filecheck.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace AutoBackup {

// "kelv-20261221-2100.qxb"
QString fileName(const QDateTime& at);

// Makes an automatic backup now into folder (made when missing), then removes
// the oldest automatic backups beyond the kept number (the manual kelv.qxb and
// other files are never touched). Notes the time made, or the failure for the
// next start. Returns the failure's words, empty when it was made.
QString make(Database& db, const QString& folder, const QString& key, const QDateTime& now);

// The daily backup is on, its time has come today and none was made today.
bool dailyDue(Database& db, const QDateTime& now);

// The last automatic backup's failure, once: it is forgotten when read.
QString takeFailure(Database& db);

// The backup made by hand (Maintenance::backup to target, its full check on
// `background` when given), noted for the reminder like an automatic one;
// throws as Maintenance::backup does.
void byHand(Database& db, const QString& target, const QString& key, const QDateTime& now,
            FileCheck* background = nullptr, FileCheck::DamageReport onDamage = {});

// Days since the last backup of either kind when more than the reminder's
// setting allow (nullopt: recent enough, or the reminder is off). A school
// that never backed up is counted from the first day this was asked, and
// gets -1 once that is too long ago.
std::optional<int> overdue(Database& db, const QDate& today);
// The daily reminder's sentence for overdue()'s answer.
QString overdueText(int days);

} // namespace AutoBackup
