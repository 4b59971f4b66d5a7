#pragma once
// The single row of 其它设置, as the settings screen edits it.
#include <QHash>
#include <QString>

struct OtherSettings {
    bool startupReminder = false; // 启动提醒
    int birthdayDays = 0;         // 生日提醒
    bool autoNumber = false;      // 自动编号
    int numberDigits = 0;         // 编号位数
};
OtherSettings readOtherSettings();
// The row and the program's own settings (Preferences, by key) in one
// transaction.
void saveOtherSettings(const OtherSettings& s, const QHash<QString, int>& preferences = {});
