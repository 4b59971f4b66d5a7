#pragma once
// Event reminders and birthdays, apart from any widget: how a reminder's time
// text is written and read, when a reminder is due, whose birthday is coming,
// and the two lists built from them (the reminder query and the daily
// reminder). The lists are work tables filled by a few set statements.
#include <QDate>
#include <QString>

class Database;

namespace ReminderRules {

// The label a list shows for a stored type ("每月" -> "每月提醒"); empty for
// any other text.
QString label(const QString& type);

// 提醒时间 by type, every field two digits (the year four):
//   一次性 "yyyy-mm-dd hh:nn:ss"   每天 "hh:nn:ss"
//   每月   "dd hh:nn:ss"           每年 "mm-dd hh:nn:ss"
QString onceTime(const QDate& date, const QString& time);
QString monthlyTime(int day, const QString& time);
QString yearlyTime(int month, int day, const QString& time);

// Whether the day typed for a 每月 or 每年 reminder (the day and month boxes'
// texts) can ever fall due. 每月: a day 01–31 (a month without that day
// skips it). 每年: a month 01–12 and a day that month has in some year
// (02-29 in leap years).
enum class DayFault { None, NoSuchDay, NoSuchMonth, NotInMonth };
DayFault monthlyDayFault(const QString& day);
DayFault yearlyDayFault(const QString& month, const QString& day);

// The parts of a stored time text, read by position; a part the text is too
// short for is empty.
struct TimeParts {
    QString date;  // 一次性: yyyy-mm-dd
    QString time;  // hh:nn:ss
    QString day;   // 每月, 每年: dd
    QString month; // 每年: mm
};
TimeParts parts(const QString& type, const QString& text);

struct Reminder {
    qint64 id = 0; // 编号; 0 for a new reminder
    QString number, name, phone, type, time, text;
};
// Inserts a new reminder or rewrites every column of an existing one.
void save(Database& db, const Reminder& r);

// Birthdays: a student's birthday this year is the current year with the
// birth date's month and day; 29 February counts as 28 February in a year
// without it. A student is listed when today <= that day <= today + days, in
// number order. A birthday that has passed this year is not listed, even if
// its next one is near; students without a birth date never are.

// The reminder query of the reminder screen, into 临时事件提醒.
enum class Query { All, Birthdays, Once, Daily, Monthly, Yearly };
struct QueryRange {
    QString from, to; // Once: yyyy-mm-dd; Daily: hh:nn:ss; Monthly: dd; Yearly: mm-dd
};
// All: the birthdays within days, then every reminder in table order.
// Birthdays: the birthdays within days. Others: reminders of that type in
// the range, both ends included; no range wraps around (from > to lists
// nothing). A row whose time text does not hold the positions read is left
// out. Returns the number of rows listed.
int fillQuery(Database& db, Query query, const QueryRange& range, const QDate& today, int days);

// The daily reminder: coming birthdays into 生日提醒 and the reminders due
// today into 临时事件提醒, in one transaction. Due today: 一次性 on its date,
// 每天 always, 每月 on its day of the month (never in a month without it),
// 每年 on its month and day (02-29 only in leap years); the time of day is
// not compared.
struct Daily {
    int birthdays = 0;
    int reminders = 0;
};
Daily fillDaily(Database& db, const QDate& today, int days);

// 其它设置: whether the daily reminder shows after login (软件每次运行提示)
// and how many days ahead birthdays are listed.
struct Settings {
    bool showAtStart = false;
    int birthdayDays = 0;
};
Settings settings(Database& db);
void setShowAtStart(Database& db, bool show);

} // namespace ReminderRules
