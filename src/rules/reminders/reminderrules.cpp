/*
 * Builds, checks, splits and stores reminder times, and fills the work tables that list reminders
 * and birthdays. 提醒时间 is one text whose layout depends on the type: onceTime(), monthlyTime() and
 * yearlyTime() write it, parts() cuts it up by position, and the SQL conditions read the same
 * positions. A change to one layout therefore has to be made in all three places. fillQuery() and
 * fillDaily() each empty their tables and refill them in one transaction, sharing the insert
 * helpers and the birthday rule.
 */
#include "rules/reminders/reminderrules.h"

#include "data/database.h"

using namespace Qt::StringLiterals;

namespace ReminderRules {

namespace {

// These are the values stored in 提醒类型. The SQL texts below repeat them as literals, so a changed
// or added type has to be entered there as well.
const QString kOnce = u"一次性"_s;
const QString kDaily = u"每天"_s;
const QString kMonthly = u"每月"_s;
const QString kYearly = u"每年"_s;

// The zero padding keeps each part at its fixed position and makes text order equal number order:
// "09" sorts before "10", while "9" would not.
QString two(int n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); }

// The positions of 提醒时间 that are read, each with the shape the text must
// have there; a text without it is skipped, never misread.
const QString kDate = u"substr([提醒时间],1,10)"_s;
// The trailing * lets the time follow the date. Only digits and hyphens are checked, not whether
// the date exists.
const QString kDateShape = u"[提醒时间] glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'"_s;
const QString kDay = u"substr([提醒时间],1,2)"_s;
const QString kDayShape = u"[提醒时间] glob '[0-9][0-9]*'"_s;
const QString kMonthDay = u"substr([提醒时间],1,5)"_s;
const QString kMonthDayShape = u"[提醒时间] glob '[0-9][0-9]-[0-9][0-9]*'"_s;

// The SQL counterpart of label(), with the same four results and an empty text for an unknown
// type; the two must stay in step.
const QString kLabel = u"case [提醒类型] when '一次性' then '一次性提醒' when '每天' then '每天提醒' "
                       "when '每月' then '每月提醒' when '每年' then '每年提醒' else '' end"_s;

// Reminders into 临时事件提醒, in table order.
int insertReminders(Database& db, const QString& where, const Params& p)
{
    // The condition is joined in as raw SQL, so values belong in p. An empty condition copies the
    // whole table. The result is the number of rows inserted.
    return db.exec(u"insert into [临时事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                   "select [学员编号],[学员姓名],[联系电话],"_s
                       + kLabel + u",[提醒时间],[提醒内容] from [事件提醒]"_s
                       + (where.isEmpty() ? QString() : u" where "_s + where) + u" order by rowid"_s,
                   p);
}

// The birthday rule, once, as SQL: this year's birthday (28 February for 29
// February in a common year) from :from (today) to :to (today + days).
const QString kBirthday = u"(case when substr([学员生日],6,5)='02-29' and :leap=0 then :year||'-02-28' "
                          "else :year||'-'||substr([学员生日],6,5) end)"_s;
// Dates are compared as yyyy-MM-dd text, which sorts in date order. Constants in one source file
// are initialised from top to bottom, so kBirthday has to stay above this line.
const QString kBirthdayWithin = u"[学员生日] is not null and "_s + kBirthday + u">=:from and "_s + kBirthday + u"<=:to"_s;
// Each phone is wrapped in ifnull because joining with Null would make the whole text Null. With
// only a mobile number the result ends in "；".
const QString kPhone = u"ifnull([移动电话],'')||'；'||ifnull([固定电话],'')"_s;

Params birthdayParams(const QDate& today, int days)
{
    // With today 2026-02-25 and days 3, the range ends at 2026-02-28 and leap is 0, so a birthday
    // on 02-29 counts as 2026-02-28 and is included. With days 0 only today is covered.
    return {{u"year"_s, today.toString(u"yyyy"_s)},
            {u"leap"_s, QDate::isLeapYear(today.year()) ? 1 : 0},
            {u"from"_s, today.toString(u"yyyy-MM-dd"_s)},
            {u"to"_s, today.addDays(days).toString(u"yyyy-MM-dd"_s)}};
}

int insertBirthdayReminders(Database& db, const QDate& today, int days)
{
    // 提醒时间 receives the date of birth here, not a time to be reminded at.
    return db.exec(u"insert into [临时事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                   "select [学员编号],[学员姓名],"_s
                       + kPhone + u",'生日提醒',substr([学员生日],1,10),'学员生日提醒' from [学员基本信息] where "_s
                       + kBirthdayWithin + u" order by [学员编号]"_s,
                   birthdayParams(today, days));
}

// A box's number, 0 for an empty box or anything but digits.
int boxNumber(const QString& text)
{
    bool ok = false;
    // toInt() also accepts a sign, so "-3" gives -3; the range checks in the callers turn it down
    // just as they do 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString label(const QString& type)
{
    if (type == kOnce || type == kDaily || type == kMonthly || type == kYearly)
        return type + u"提醒"_s;
    return {};
}

QString onceTime(const QDate& date, const QString& time)
{
    // The date takes ten characters and the space one, so the time starts at position 11, where
    // parts() looks for it.
    return date.toString(u"yyyy-MM-dd"_s) + QLatin1Char(' ') + time;
}

QString monthlyTime(int day, const QString& time) { return two(day) + QLatin1Char(' ') + time; }

QString yearlyTime(int month, int day, const QString& time)
{
    return two(month) + QLatin1Char('-') + two(day) + QLatin1Char(' ') + time;
}

DayFault monthlyDayFault(const QString& day)
{
    const int d = boxNumber(day);
    // A day of 31 passes although some months are shorter; fillDaily() compares the day exactly,
    // so it falls due only in months that have a 31st.
    return d >= 1 && d <= 31 ? DayFault::None : DayFault::NoSuchDay;
}

DayFault yearlyDayFault(const QString& month, const QString& day)
{
    const int m = boxNumber(month);
    // The month is checked first because the last line needs a valid one to ask for its length. 4
    // and 32 give NoSuchDay, while 4 and 31 give NotInMonth, as April has 30 days.
    if (m < 1 || m > 12)
        return DayFault::NoSuchMonth;
    if (monthlyDayFault(day) != DayFault::None)
        return DayFault::NoSuchDay;
    // 2000 was a leap year: 02-29 falls due in every leap year.
    return boxNumber(day) <= QDate(2000, m, 1).daysInMonth() ? DayFault::None : DayFault::NotInMonth;
}

TimeParts parts(const QString& type, const QString& text)
{
    // QString::mid never reads past the end: a short text gives short parts.
    TimeParts p;
    // The offsets skip the separators: "2026-03-08 09:00:00" gives date "2026-03-08" and time
    // "09:00:00", and the yearly "03-08 09:00:00" gives month "03", day "08" and the same time. An
    // unknown type leaves all parts empty.
    if (type == kOnce) {
        p.date = text.mid(0, 10);
        p.time = text.mid(11, 8);
    } else if (type == kDaily) {
        p.time = text.mid(0, 8);
    } else if (type == kMonthly) {
        p.day = text.mid(0, 2);
        p.time = text.mid(3, 8);
    } else if (type == kYearly) {
        p.month = text.mid(0, 2);
        p.day = text.mid(3, 2);
        p.time = text.mid(6, 8);
    }
    return p;
}

void save(Database& db, const Reminder& r)
{
    Params p{{u"xybh"_s, r.number}, {u"xyxm"_s, r.name}, {u"lxdh"_s, r.phone},
             {u"txlx"_s, r.type},   {u"txsj"_s, r.time}, {u"txnr"_s, r.text}};
    // An id of 0 marks a reminder that is not stored yet; any other id rewrites that row.
    if (r.id == 0) {
        db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                "values(:xybh,:xyxm,:lxdh,:txlx,:txsj,:txnr)"_s,
                p);
        return;
    }
    p.insert(u"bh"_s, r.id);
    db.exec(u"update [事件提醒] set [学员编号]=:xybh,[学员姓名]=:xyxm,[联系电话]=:lxdh,[提醒类型]=:txlx,"
            "[提醒时间]=:txsj,[提醒内容]=:txnr where [编号]=:bh"_s,
            p);
}

int fillQuery(Database& db, Query query, const QueryRange& range, const QDate& today, int days)
{
    int rows = 0;
    // Emptying and refilling in one transaction means a failed insert brings the former rows back.
    db.transaction([&] {
        db.exec(u"delete from [临时事件提醒]"_s);
        const Params r{{u"from"_s, range.from}, {u"to"_s, range.to}};
        switch (query) {
        case Query::All:
            // Birthday rows go in first, then all reminders. The range is not used here or for
            // Birthdays, which depend on today and days instead.
            rows = insertBirthdayReminders(db, today, days);
            rows += insertReminders(db, {}, {});
            break;
        case Query::Birthdays: rows = insertBirthdayReminders(db, today, days); break;
        case Query::Once:
            // The bounds get times because the stored text has one: "2026-03-05 18:00:00" sorts
            // after "2026-03-05", so without 23:59:59 the last day would be missed.
            rows = insertReminders(db, u"[提醒类型]='一次性' and [提醒时间]>=:from and [提醒时间]<=:to"_s,
                                   {{u"from"_s, range.from + u" 00:00:00"_s}, {u"to"_s, range.to + u" 23:59:59"_s}});
            break;
        case Query::Daily:
            rows = insertReminders(db, u"[提醒类型]='每天' and [提醒时间]>=:from and [提醒时间]<=:to"_s, r);
            break;
        case Query::Monthly:
            // The comparison is between texts, so the caller has to pass two-digit days: "5" would
            // sort after "10".
            rows = insertReminders(db,
                                   u"[提醒类型]='每月' and "_s + kDayShape + u" and "_s + kDay + u">=:from and "_s
                                       + kDay + u"<=:to"_s,
                                   r);
            break;
        case Query::Yearly:
            rows = insertReminders(db,
                                   u"[提醒类型]='每年' and "_s + kMonthDayShape + u" and "_s + kMonthDay
                                       + u">=:from and "_s + kMonthDay + u"<=:to"_s,
                                   r);
            break;
        }
    });
    return rows;
}

Daily fillDaily(Database& db, const QDate& today, int days)
{
    Daily d;
    db.transaction([&] {
        db.exec(u"delete from [生日提醒]"_s);
        d.birthdays = db.exec(u"insert into [生日提醒] ([学员编号],[学员姓名],[联系电话],[入学时间],[学员生日]) "
                              "select [学员编号],[学员姓名],"_s
                                  + kPhone + u",[入学时间],[学员生日] from [学员基本信息] where "_s + kBirthdayWithin
                                  + u" order by [学员编号]"_s,
                              birthdayParams(today, days));
        db.exec(u"delete from [临时事件提醒]"_s);
        // On 2026-03-08 this takes one-time reminders dated 2026-03-08, all daily ones, monthly
        // ones for "08" and yearly ones for "03-08". Daily reminders need no shape check, as no
        // part of their time is compared.
        d.reminders = insertReminders(db,
                                      u"([提醒类型]='一次性' and "_s + kDateShape + u" and "_s + kDate
                                          + u"=:today) or [提醒类型]='每天' or "
                                            "([提醒类型]='每月' and "_s
                                          + kDayShape + u" and "_s + kDay + u"=:dd) or ([提醒类型]='每年' and "_s
                                          + kMonthDayShape + u" and "_s + kMonthDay + u"=:md)"_s,
                                      {{u"today"_s, today.toString(u"yyyy-MM-dd"_s)},
                                       {u"dd"_s, two(today.day())},
                                       {u"md"_s, today.toString(u"MM-dd"_s)}});
    });
    return d;
}

Settings settings(Database& db)
{
    Settings s;
    s.showAtStart = Values::asBool(db.scalar(u"select [启动提醒] from [其它设置]"_s));
    s.birthdayDays = int(Values::asInt(db.scalar(u"select [生日提醒] from [其它设置]"_s)));
    return s;
}

void setShowAtStart(Database& db, bool show)
{
    // There is no where clause, so the value is set in whatever rows the table has; an empty table
    // stays empty.
    db.exec(u"update [其它设置] set [启动提醒]=:qdtx"_s, {{u"qdtx"_s, show}});
}

} // namespace ReminderRules
