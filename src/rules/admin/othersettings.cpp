/*
 * Reads and writes the single settings row, saving the Preferences values along with it. The
 * update has no condition because the table holds one row.
 */
#include "rules/admin/othersettings.h"

#include "data/kelvradm.h"
#include "rules/admin/preferences.h"

OtherSettings readOtherSettings()
{
    Dataset& ds = kelvraDMForm->ADODS_qtsz;
    // Closed first so that the open fetches the row as it is now.
    ds.close();
    ds.open();
    OtherSettings s;
    s.startupReminder = ds.asBool(QStringLiteral("启动提醒"));
    s.birthdayDays = int(ds.asInt(QStringLiteral("生日提醒")));
    s.autoNumber = ds.asBool(QStringLiteral("自动编号"));
    s.numberDigits = int(ds.asInt(QStringLiteral("编号位数")));
    ds.close();
    return s;
}

void saveOtherSettings(const OtherSettings& s, const QHash<QString, int>& preferences)
{
    Database& db = kelvraDMForm->mainADOC;
    // Preferences::save() may throw after the row is updated; the shared transaction keeps that
    // from being half a save.
    db.transaction([&] {
        kelvraDMForm->ADOQ_change.execSql(
            QStringLiteral("update [其它设置] set [启动提醒]=:qdtx,[生日提醒]=:srtx,[自动编号]=:zdbh,[编号位数]=:bhws"),
            {{QStringLiteral("qdtx"), s.startupReminder},
             {QStringLiteral("srtx"), s.birthdayDays},
             {QStringLiteral("zdbh"), s.autoNumber},
             {QStringLiteral("bhws"), s.numberDigits}});
        Preferences::save(db, preferences);
    });
}
