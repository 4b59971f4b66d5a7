#pragma once
// The single row of 其它设置, as the settings screen edits it.
struct OtherSettings {
    bool startupReminder = false; // 启动提醒
    int birthdayDays = 0;         // 生日提醒
    bool autoNumber = false;      // 自动编号
    int numberDigits = 0;         // 编号位数
};
OtherSettings readOtherSettings();
void saveOtherSettings(const OtherSettings& s);
