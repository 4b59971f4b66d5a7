/*
 * Checks when the daily reminder comes up by itself after login, what it lists, and how its box is
 * stored as the setting for the next login. Login decides whether to show it, so a test first
 * writes settings and rows, queues its steps for the dialog, and then logs in. Birthdays, events,
 * an old backup and renewals are each a reason to show it, while the toolbar button opens it
 * regardless. The dates in the rows are chosen around a clock fixed at 2025-06-10 08:00.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/reminders/mrtx.h"
#include "rules/admin/preferences.h"
#include "support/readers.h"
#include "support/school.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::column;
using harness::SystemFixture;

namespace {
const QDate kToday(2025, 6, 10);

} // namespace

class DailyReminder : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript modal;

    // There is no login here, unlike in a usual fixture, because the tests must have their
    // settings and rows in place before it.
    void SetUp() override
    {
        Clock::setFixed(QDateTime(kToday, QTime(8, 0)));
        ASSERT_TRUE(sys.start());
    }
    void TearDown() override { Clock::setFixed({}); }

    // The days are how far ahead birthdays are listed; with 0, one that falls tomorrow is already
    // left out.
    void settings(bool showAtStart, int days)
    {
        sys.db().exec(u"update [其它设置] set [启动提醒]=:a,[生日提醒]=:b"_s, {{u"a"_s, showAtStart}, {u"b"_s, days}});
    }
    bool showAtStart() { return Values::asBool(sys.db().scalar(u"select [启动提醒] from [其它设置]"_s)); }
    // The two phone numbers are the same for each student; the lists show them joined as 139；010.
    void student(const QString& no, const QDate& born)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[入学时间],[学员生日],[学员状态]) "
                      "values (:no,'某','139','010','2020-09-01',:sr,'正常')"_s,
                      {{u"no"_s, no}, {u"sr"_s, born}});
    }
    // The form of the time depends on the type: 每天 holds a time alone, 每月 puts the day in front,
    // as in "10 09:00:00".
    void reminder(const QString& type, const QString& time)
    {
        sys.db().exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                      "values ('0001','某','139；010',:lx,:sj,'内容')"_s,
                      {{u"lx"_s, type}, {u"sj"_s, time}});
    }
};

TEST_F(DailyReminder, ShownAfterLoginWithTodaysListsAndUntickingSwitchesItOff)
{
    // With 3 days ahead, 06-13 is the last birthday listed and 06-14 is out; the year of birth
    // plays no part. Of the monthly reminders the one for the 10th is due and the one for the 11th
    // is not. The daily one is listed although its 07:00 has passed by 08:00.
    settings(true, 3);
    student(u"0002"_s, QDate(2001, 6, 13));
    student(u"0001"_s, QDate(2000, 6, 10));
    student(u"0003"_s, QDate(2002, 6, 14));
    reminder(u"每天"_s, u"07:00:00"_s);
    reminder(u"每月"_s, u"10 09:00:00"_s);
    reminder(u"每月"_s, u"11 09:00:00"_s);
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, mrtxForm);
        EXPECT_EQ(d->windowTitle(), u"每日提醒"_s);
        EXPECT_TRUE(mainForm->isVisible());
        EXPECT_EQ(mrtxForm->PageControl1->currentIndex(), 0);
        EXPECT_TRUE(mrtxForm->CheckBox1->isChecked());
        // Size and content are checked apart, so the test does not depend on the order of the
        // birthdays.
        EXPECT_EQ(column(mrtxForm->DBGrid1, 0).size(), 2);
        EXPECT_TRUE(column(mrtxForm->DBGrid1, 0).contains(u"0001"_s));
        EXPECT_EQ(column(mrtxForm->DBGrid1, 2).value(0), u"139；010"_s);
        EXPECT_EQ(column(mrtxForm->DBGrid2, 3), (QStringList{u"每天提醒"_s, u"每月提醒"_s}));
        EXPECT_TRUE(mrtxForm->DBGrid2->isColumnHidden(2));
        EXPECT_EQ(mrtxForm->DBGrid1->columnWidth(2), DBGrid::shownWidth(130));
        mrtxForm->CheckBox1->setChecked(false);
        mrtxForm->BitBtn1->click();
        return d->result();
    });
    sys.login();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_FALSE(showAtStart());
    EXPECT_FALSE(kelvraDMForm->ADODS_srtx.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_tmpsjtx.isOpen());

    // The next login builds and shows nothing.
    sys.db().exec(u"delete from [临时事件提醒]"_s);
    sys.login();
    EXPECT_EQ(modal.shown(), 1);
    // The table was emptied just before this login, so no rows means that the lists were not even
    // built.
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [临时事件提醒]"_s)), 0);
}

TEST_F(DailyReminder, NotShownAfterLoginWhenBothListsAreEmpty)
{
    settings(true, 0);
    student(u"0001"_s, QDate(2000, 6, 11));
    // A monthly reminder for the 31st is not due on the 10th, and the birthday on 06-11 is a day
    // too late for a setting of 0.
    reminder(u"每月"_s, u"31 09:00:00"_s);
    sys.login();
    EXPECT_EQ(modal.shown(), 0);
    EXPECT_TRUE(showAtStart());
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(DailyReminder, TheToolbarShowsItAlwaysWithTheStoredSetting)
{
    settings(false, 0);
    sys.login();
    // Both stored values are tried. Each round flips the box, so finding the opposite value
    // afterwards proves that closing wrote it.
    for (bool stored : {false, true}) {
        settings(stored, 0);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(mrtxForm->DBGrid1->model()->rowCount(), 0);
            EXPECT_EQ(mrtxForm->DBGrid2->model()->rowCount(), 0);
            EXPECT_EQ(mrtxForm->CheckBox1->isChecked(), stored);
            // Closing by the window stores the box as well.
            mrtxForm->CheckBox1->setChecked(!stored);
            mrtxForm->reject();
            return d->result();
        });
        mainForm->ToolButton4->trigger();
        EXPECT_EQ(showAtStart(), !stored);
    }
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_EQ(sys.messages.count(), 0);
}

// A backup too long ago is a reason to show the reminder after login, with
// its line under the lists; a recent one says nothing.
TEST_F(DailyReminder, ABackupTooLongAgoIsSaidUnderTheLists)
{
    settings(true, 0);
    // Days are counted by date and not by full 24 hours: from 06-01 18:00 to 06-10 08:00 is 8 days
    // and 14 hours, but the text says 9.
    Preferences::setNote(sys.db(), u"上次备份时间"_s, u"2025-06-01 18:00:00"_s);
    modal.then([&](QDialog* d) {
        EXPECT_TRUE(mrtxForm->BackupLabel->isVisibleTo(mrtxForm));
        EXPECT_EQ(mrtxForm->BackupLabel->text(), u"距上次备份数据已经9天，请及时备份数据！"_s);
        mrtxForm->BitBtn1->click();
        return d->result();
    });
    sys.login();
    EXPECT_EQ(modal.shown(), 1);

    Preferences::setNote(sys.db(), u"上次备份时间"_s, u"2025-06-09 18:00:00"_s);
    modal.then([&](QDialog* d) {
        EXPECT_FALSE(mrtxForm->BackupLabel->isVisibleTo(mrtxForm));
        mrtxForm->BitBtn1->click();
        return d->result();
    });
    // The toolbar is used here because after login a recent backup and empty lists would show
    // nothing.
    mainForm->ToolButton4->trigger();
    EXPECT_EQ(modal.shown(), 2);
}

TEST_F(DailyReminder, TheRenewalsAloneShowItAfterLoginOnTheirOwnTab)
{
    settings(true, 0);
    // Birthdays on 1 January keep the birthday list empty, so the renewals are the sole reason to
    // show the dialog.
    student(u"0001"_s, QDate(2000, 1, 1));
    student(u"0002"_s, QDate(2000, 1, 1));
    school::addCourse(sys.db(), {u"K01"_s, u"钢琴"_s, 10});
    school::addCourse(sys.db(), {u"K02"_s, u"书法"_s, 0, QDate(2025, 1, 1), kToday.addDays(7)});
    // The last argument is the number of sessions left. With the settings as they start, 3 left is
    // listed and 4 is not. 书法 has no sessions and is listed by its end date, 2025-06-17, seven
    // days ahead; its cell for sessions stays empty.
    school::enrol(sys.db(), u"0001"_s, u"某"_s, {u"K01"_s, u"钢琴"_s, 10}, 3);
    school::enrol(sys.db(), u"0002"_s, u"某"_s, {u"K01"_s, u"钢琴"_s, 10}, 4);
    school::enrol(sys.db(), u"0002"_s, u"某"_s, {u"K02"_s, u"书法"_s, 0, QDate(2025, 1, 1), kToday.addDays(7)}, 0);
    modal.then([&](QDialog* d) {
        EXPECT_EQ(mrtxForm->PageControl1->tabText(2), u"续费提醒"_s);
        EXPECT_EQ(mrtxForm->DBGrid1->model()->rowCount(), 0);
        EXPECT_EQ(mrtxForm->DBGrid2->model()->rowCount(), 0);
        EXPECT_EQ(column(mrtxForm->DBGrid3, 0), (QStringList{u"0001"_s, u"0002"_s}));
        EXPECT_EQ(column(mrtxForm->DBGrid3, 2).value(0), u"139；010"_s);
        EXPECT_EQ(column(mrtxForm->DBGrid3, 3), (QStringList{u"钢琴"_s, u"书法"_s}));
        EXPECT_EQ(column(mrtxForm->DBGrid3, 4), (QStringList{u"3"_s, QString()}));
        EXPECT_EQ(column(mrtxForm->DBGrid3, 5).value(1), u"2025-06-17"_s);
        EXPECT_EQ(column(mrtxForm->DBGrid3, 6), (QStringList{u"次数将尽"_s, u"即将结课"_s}));
        mrtxForm->BitBtn1->click();
        return d->result();
    });
    sys.login();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_FALSE(kelvraDMForm->ADOQ_xftx.isOpen());

    // With limits that list nothing, nothing shows after login.
    Preferences::save(sys.db(), {{Preferences::kRenewalSessions, 2}, {Preferences::kRenewalDays, 6}});
    // Both limits are now one below the rows, 2 against 3 sessions and 6 against 7 days, so the
    // list is empty. The check that login makes is called directly.
    mrtxForm->runAtLogin();
    EXPECT_EQ(modal.shown(), 1);
}
