/*
 * Checks a single student in for a single enrolment through the desk dialog and compares messages,
 * stored rows and the main form's panel. Tests seed courses and enrolments first and then call
 * lookUp, because the panel shows what it read at that moment. checkIn moves the shared course
 * dataset to an enrolment, opens the dialog from the panel and presses its record button; tests
 * that need to look inside the dialog script it themselves. One test prepares the dialog from the
 * course statistics list instead, where that list's row must change and the panel must not.
 */
#include "screens/attendance/xyskdj.h"
#include "app/forms.h"
#include "app/main.h"
#include "rules/admin/preferences.h"
#include "support/readers.h"
#include "support/school.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "support/system.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::cell;
using harness::ModalScript;
using school::Course;

namespace {
const QDate kToday(2026, 3, 10);
} // namespace

class DeskCheckin : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    Database& db() { return sys.db(); }
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        // Fixed at 14:00:00 so that a test can move the clock while the dialog is open and tell
        // the time of opening from the time of the press.
        Clock::setFixed(QDateTime(kToday, QTime(14, 0, 0)));
        school::addStudent(db(), {u"0001"_s, u"张三"_s});
        school::addStudent(db(), {u"0002"_s, u"李四"_s});
    }
    void TearDown() override { Clock::setFixed({}); }
    static void lookUp(const QString& number) { harness::SystemFixture::lookUp(number); }
    qint64 checkins() { return school::count(db(), u"select count(*) from [学员上课登记]"_s); }
    // Selects the enrolment in the panel's course grid and presses 登记 in
    // the dialog it opens; the messages the dialog showed, and whether it closed.
    struct Outcome {
        QStringList messages;
        // True when the press itself made the dialog emit accepted once. A refusal leaves it
        // false, even though checkIn then closes the dialog.
        bool closed = false;
    };
    // beforeClick runs when the dialog is already open, which lets a test change the database
    // between opening and pressing.
    Outcome checkIn(qint64 enrolment, const std::function<void()>& beforeClick = {})
    {
        Dataset& courses = kelvraDMForm->ADOQ_xykcW;
        // Searches the rows the panel has loaded, so lookUp must come first. A number that is not
        // among them ends the loop at eof without any report.
        for (courses.first(); !courses.eof() && courses.asInt(u"编号"_s) != enrolment;)
            courses.next();
        Outcome out;
        ModalScript modal;
        modal.then([&](QDialog* d) {
            QSignalSpy accepted(d, &QDialog::accepted);
            if (beforeClick)
                beforeClick();
            // Cleared after beforeClick, so the outcome holds only the messages caused by the
            // press.
            sys.messages.clear();
            xyskdjForm->BitBtn1->click();
            for (const Message& m : sys.messages.messages())
                out.messages << m.text;
            out.closed = accepted.count() == 1;
            // A refused check-in keeps the dialog open, so it is closed with the other button
            // before the script hands back its result.
            if (!out.closed)
                xyskdjForm->BitBtn2->click();
            return d->result();
        });
        mainForm->BitBtn6->click();
        EXPECT_EQ(modal.shown(), 1);
        return out;
    }
};

TEST_F(DeskCheckin, PanelButtonNeedsAStudentWithCourses)
{
    mainForm->BitBtn6->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    // focusWidget() gives the child that last received setFocus, so this works although the main
    // form is not shown here.
    EXPECT_EQ(mainForm->focusWidget(), mainForm->Edit1);
    lookUp(u"0002"_s);
    // 0002 was seeded without an enrolment. The double-click handler is called directly and must
    // refuse with a message, then point to BitBtn5.
    mainForm->DBGrid1DblClick();
    EXPECT_EQ(sys.messages.lastText(), u"该学员未选择学习课程，请首先增加课程！"_s);
    EXPECT_EQ(mainForm->focusWidget(), mainForm->BitBtn5);
    EXPECT_EQ(checkins(), 0);
}

TEST_F(DeskCheckin, CountedCourseFromOneToZeroThenRefused)
{
    // The window runs from today for 30 days: 10 March plus 30 is 9 April, the date Label10 must
    // show.
    const Course piano{u"K01"_s, u"钢琴"_s, 10, kToday, kToday.addDays(30)};
    const Course art{u"K02"_s, u"美术"_s, 0};
    school::addCourse(db(), piano);
    school::addCourse(db(), art);
    school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 1);
    // Nine earlier check-ins in February for the other course. The panel must count 9 before and
    // 10 after, and the new row must come above these older ones.
    for (int i = 1; i <= 9; ++i)
        db().exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                  "values ('0001','张三',:t,'K02','美术')"_s,
                  {{u"t"_s, QDateTime(QDate(2026, 2, i), QTime(9, 0))}});
    lookUp(u"0001"_s);
    EXPECT_EQ(mainForm->Label19->text(), u"9次"_s);

    // checkIn is not used for the first press, because the labels have to be read while the dialog
    // is open.
    ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"张三(0001)学员上课登记"_s);
        EXPECT_EQ(xyskdjForm->Label7->text(), u"K01"_s);
        EXPECT_EQ(xyskdjForm->Label8->text(), u"钢琴"_s);
        EXPECT_EQ(xyskdjForm->Label9->text(), u"2026-03-10"_s);
        EXPECT_EQ(xyskdjForm->Label10->text(), u"2026-04-09"_s);
        EXPECT_EQ(xyskdjForm->Label11->text(), u"周六上午"_s);
        EXPECT_EQ(xyskdjForm->Label12->text(), u"2026-03-10 14:00:00"_s);
        EXPECT_EQ(xyskdjForm->EnrolmentNo, k);
        EXPECT_EQ(xyskdjForm->OpenMode, 1);
        Clock::setFixed(QDateTime(kToday, QTime(14, 2, 30))); // written when pressed
        xyskdjForm->BitBtn1->click();
        return d->result();
    });
    kelvraDMForm->ADOQ_xykcW.first(); // K01
    mainForm->BitBtn6->click();
    EXPECT_EQ(sys.messages.lastText(), u"上课登记保存成功！\n剩余次数：0次，请提醒学员续费"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(school::remaining(db(), k), 0);
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [学员上课登记] where [课程编号]='K01'"_s);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString(u"学员编号"_s), u"0001"_s);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"张三"_s);
    EXPECT_EQ(q.asString(u"课程名称"_s), u"钢琴"_s);
    // Label12 showed 14:00:00 at opening, so 14:02:30 proves that the stored time is taken at the
    // press and not copied from the label.
    EXPECT_EQ(q.asDateTime(u"登记时间"_s), QDateTime(kToday, QTime(14, 2, 30)));
    q.close();
    // The panel at once: counter, history on top, count.
    EXPECT_EQ(mainForm->Label19->text(), u"10次"_s);
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 5), u"0"_s);
    EXPECT_EQ(cell(mainForm->DBGrid2, 0, 1), u"钢琴"_s);
    EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 10);

    // The counter now stands at 0, so a second attempt must be refused, leaving the counter at 0
    // rather than -1 and the ten check-ins as they were.
    const Outcome again = checkIn(k);
    EXPECT_EQ(again.messages, QStringList{u"该学员上课次数已经用完！"_s});
    EXPECT_FALSE(again.closed);
    EXPECT_EQ(school::remaining(db(), k), 0);
    EXPECT_EQ(checkins(), 10);
}

TEST_F(DeskCheckin, EachRefusalWritesNothing)
{
    // A null date stands for a window without that limit; the case with no dates must be admitted.
    const QDate none;
    // The first four cases fix the window as inclusive: the start day and the end day are
    // admitted, one day outside either is refused. The counter cases show that a course with 0
    // sessions ignores the counter, even at -4, while a counted one refuses at -1.
    struct Case {
        const char* what;
        Course course;
        bool inCatalogue;
        qint64 remaining;
        const char* message; // empty: admitted
        qint64 remainingAfter;
    };
    // clang-format off
    const QList<Case> cases = {
        {"start day", {u"K01"_s, u"钢琴"_s, 0, kToday, kToday.addDays(9)}, true, 0, "", 0},
        {"end day", {u"K02"_s, u"美术"_s, 0, kToday.addDays(-9), kToday}, true, 0, "", 0},
        {"day before the start", {u"K03"_s, u"书法"_s, 0, kToday.addDays(1), kToday.addDays(9)}, true, 0, "开课时间未到，不能上课！", 0},
        {"day after the end", {u"K04"_s, u"舞蹈"_s, 0, kToday.addDays(-9), kToday.addDays(-1)}, true, 0, "结束时间已到，不能上课！", 0},
        {"no dates", {u"K05"_s, u"围棋"_s, 0, none, none}, true, 0, "", 0},
        {"disabled", {u"K06"_s, u"英语"_s, 0, none, none, u"停用"_s}, true, 3, "该课程已经停用！", 3},
        {"counted, negative counter", {u"K07"_s, u"数学"_s, 10}, true, -1, "该学员上课次数已经用完！", -1},
        {"uncounted, negative counter", {u"K08"_s, u"声乐"_s, 0}, true, -4, "", -4},
        {"not in the catalogue", {u"K09"_s, u"吉他"_s, 10}, false, 0, "", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // K09 gets an enrolment but no catalogue row. It is admitted with 0 left and its counter
        // stays at 0, although the course was built with 10 sessions.
        if (c.inCatalogue)
            school::addCourse(db(), c.course);
        const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, c.course, c.remaining);
        lookUp(u"0001"_s);
        // Read anew for each case, because all cases use the same student and the admitted ones
        // leave their check-ins behind.
        const qint64 before = checkins();
        const Outcome out = checkIn(k);
        const QString expected = QString::fromUtf8(c.message);
        // The list must hold exactly one message. None of the admitted cases counts sessions, so
        // the text ends without the number left.
        EXPECT_EQ(out.messages, QStringList{expected.isEmpty() ? u"上课登记保存成功！"_s : expected});
        EXPECT_EQ(out.closed, expected.isEmpty());
        EXPECT_EQ(checkins(), before + (expected.isEmpty() ? 1 : 0));
        EXPECT_EQ(school::remaining(db(), k), c.remainingAfter);
    }
}

TEST_F(DeskCheckin, LeaveTodayAndAWithdrawnEnrolmentAreRefused)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    school::addCourse(db(), piano);
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    school::addLeave(db(), u"0001"_s, kToday.addDays(-3), kToday.addDays(-1), kToday.addDays(-4));
    school::addLeave(db(), u"0001"_s, kToday.addDays(1), kToday.addDays(2), kToday.addDays(-4));
    lookUp(u"0001"_s);
    EXPECT_TRUE(checkIn(k).closed); // ended yesterday, starts tomorrow: not on leave

    // Added without another lookUp, so the refusal must come from the leave table and not from
    // what the panel last read. Today is the last day of this leave and still counts.
    const qint64 leave = school::addLeave(db(), u"0001"_s, kToday.addDays(-1), kToday, kToday.addDays(-2));
    Outcome out = checkIn(k);
    EXPECT_EQ(out.messages, QStringList{u"该学员今天请假，不能登记！\n请假时间从2026-03-09至2026-03-10！"_s});
    EXPECT_FALSE(out.closed);
    // Removed so that the next refusal can only come from the missing enrolment.
    db().exec(u"delete from [学员请假] where [编号]=:bh"_s, {{u"bh"_s, leave}});

    // Withdrawn by a refund while the panel still shows it.
    out = checkIn(k, [&] { db().exec(u"delete from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, k}}); });
    EXPECT_EQ(out.messages, QStringList{u"该学员未选择学习课程，请首先增加课程！"_s});
    // The one check-in is from the first, admitted attempt; neither refusal added a row.
    EXPECT_EQ(checkins(), 1);
}

TEST_F(DeskCheckin, SessionIsTakenFromTheFileNotTheRowShown)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    school::addCourse(db(), piano);
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    lookUp(u"0001"_s);
    // Elsewhere the counter moved after the panel read it.
    const Outcome out = checkIn(k, [&] { db().exec(u"update [学员课程] set [有效次数]=3"_s); });
    EXPECT_TRUE(out.closed);
    // The panel read 5, the file held 3 at the press, and 3 less one is 2. Counting down from the
    // row shown would have written 4 and lost the other change.
    EXPECT_EQ(school::remaining(db(), k), 2);
}

TEST_F(DeskCheckin, FromTheCourseStatisticsOnlyItsRowChanges)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    school::addCourse(db(), piano);
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5, QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    // Enrolled one day after 0001, which puts this row first in the statistics list, sorted by
    // newest enrolment.
    const qint64 k = school::enrol(db(), u"0002"_s, u"李四"_s, piano, 4, QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    lookUp(u"0001"_s);
    Dataset& list = kelvraDMForm->ADODS_xykctj;
    // Closed and opened again so that the list is read after the enrolments above were written.
    list.close();
    list.open();
    list.first(); // newest enrolment first: 李四
    ASSERT_EQ(list.asInt(u"编号"_s), k);

    ModalScript modal;
    modal.then([&](QDialog* d) {
        xyskdjForm->BitBtn1->click();
        return d->result();
    });
    // prepare must run before the dialog is shown: it hands over the mode, the dataset standing on
    // the row, and the student named in the title. The panel route uses mode 1, this one mode 2.
    xyskdjForm->prepare(2, list, list.asString(u"学员编号"_s), list.asString(u"学员姓名"_s));
    EXPECT_EQ(xyskdjForm->windowTitle(), u"李四(0002)学员上课登记"_s);
    Modal::run(xyskdjForm);
    // 4 less one is 3, and 3 already brings the reminder. The failure test below ends at 4 without
    // it, so the limit is 3 when no preference has been saved.
    EXPECT_EQ(sys.messages.lastText(), u"上课登记保存成功！\n剩余次数：3次，请提醒学员续费"_s);
    EXPECT_EQ(list.asInt(u"有效次数"_s), 3);
    EXPECT_EQ(school::remaining(db(), k), 3);
    // The panel still shows 张三 as it was.
    EXPECT_EQ(mainForm->Label13->text(), u"0001"_s);
    // 0002 was checked in while the panel shows 0001, so the panel's count and history must stay
    // empty.
    EXPECT_EQ(mainForm->Label19->text(), u"0次"_s);
    EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 0);
    list.close();
}

TEST_F(DeskCheckin, DoubleClickOnTheCourseGridOpensTheDialog)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 0};
    school::addCourse(db(), piano);
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 0);
    lookUp(u"0001"_s);
    // The grid needs a real layout on screen before visualRect can give a place for the mouse to
    // hit.
    mainForm->show();
    ModalScript modal;
    // Presses nothing in the dialog; the test is about the double click opening it for the right
    // student.
    modal.then([](QDialog* d) { return d->result(); });
    const QRect r = mainForm->DBGrid1->visualRect(mainForm->DBGrid1->model()->index(0, 1));
    QTest::mouseClick(mainForm->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(mainForm->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(modal.titles(), QStringList{u"张三(0001)学员上课登记"_s});
}

TEST_F(DeskCheckin, AFailureAtAnyStatementLeavesNothing)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    school::addCourse(db(), piano);
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    lookUp(u"0001"_s);
    ModalScript modal;
    modal.then([&](QDialog* d) {
        // The same open dialog is pressed again after each failure, so a failed press must neither
        // close it nor change the panel, which still shows 0 check-ins.
        const int statements = harness::failEachStatement(
            db(), [&] { xyskdjForm->BitBtn1->click(); },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(mainForm->Label19->text(), u"0次"_s);
                EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 0);
            });
        EXPECT_GT(statements, 4);
        return d->result();
    });
    mainForm->BitBtn6->click();
    EXPECT_EQ(sys.messages.lastText(), u"上课登记保存成功！\n剩余次数：4次"_s);
    // One check-in and 5 less one session: the failed presses left nothing, and the last one was
    // written once.
    EXPECT_EQ(checkins(), 1);
    EXPECT_EQ(school::remaining(db(), k), 4);
    EXPECT_EQ(mainForm->Label19->text(), u"1次"_s);
}

TEST_F(DeskCheckin, TheSavedMessageTellsTheSessionsLeftAndWarnsAtTheLimit)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    const Course art{u"K02"_s, u"美术"_s, 0};
    school::addCourse(db(), piano);
    school::addCourse(db(), art);
    // Sets the reminder limit to 5. The limit is inclusive: 7 becomes 6 and gives no reminder, 6
    // becomes 5 and does.
    Preferences::save(db(), {{Preferences::kRenewalSessions, 5}});
    struct Case {
        Course course;
        qint64 remaining;
        const char16_t* message;
    };
    // clang-format off
    const QList<Case> cases = {
        {piano, 7, u"上课登记保存成功！\n剩余次数：6次"},
        {piano, 6, u"上课登记保存成功！\n剩余次数：5次，请提醒学员续费"},
        {piano, 1, u"上课登记保存成功！\n剩余次数：0次，请提醒学员续费"},
        {art, 0, u"上课登记保存成功！"}, // does not count sessions
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        // Removes the enrolment of the case before, so the panel lists just the one under test;
        // the catalogue courses stay.
        db().exec(u"delete from [学员课程]"_s);
        const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, c.course, c.remaining);
        lookUp(u"0001"_s);
        EXPECT_EQ(checkIn(k).messages, QStringList{QString::fromUtf16(c.message)});
    }
}
