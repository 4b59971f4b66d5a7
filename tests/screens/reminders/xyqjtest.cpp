/*
 * Exercises leave records (请假) from the date rules up to the screens that add, change, query and
 * delete them. The screen tests click real buttons and compare the message shown, the grid and the
 * stored row. A click that opens a dialog returns after that dialog has closed, so the dialog's
 * step is queued in a ModalScript beforehand and carries its own checks. The forms and data
 * modules are globals, reached the same way inside and outside those steps. Two students and a
 * fixed clock are set up before a screen test's body runs.
 */
#include "screens/reminders/xyqj.h"
#include "app/forms.h"
#include "app/main.h"
#include "support/readers.h"
#include "support/school.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "rules/reminders/leaves.h"
#include "screens/reminders/xyqjs.h"
#include "screens/students/studentpicker.h"
#include "support/system.h"

#include <QDateEdit>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::cell;
using harness::ModalScript;

namespace {
// Expected values below spell this day out as 2026-03-10, in SQL text and in stored moments, so
// changing it means changing those literals too.
const QDate kToday(2026, 3, 10);

} // namespace

// Tests compare rows() with absolute counts, so they rely on start() giving a database with no
// leave rows.
class Leave : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        // A fatal failure here leaves SetUp and makes gtest skip the test body, so nothing goes on
        // to use a system that did not start.
        ASSERT_TRUE(sys.start());
        sys.login();
        // The time of day is deliberately not midnight: the tests expect 请假日期 to be stored as
        // 00:00:00, which shows that saving drops the time.
        Clock::setFixed(QDateTime(kToday, QTime(16, 45, 10)));
        school::addStudent(sys.db(), {u"0001"_s, u"张三"_s});
        school::addStudent(sys.db(), {u"0002"_s, u"李四"_s});
    }
    // The fixed time is set through a static call and so outlives the fixture. This reset runs
    // even when a test body stops at a failed ASSERT.
    void TearDown() override { Clock::setFixed({}); }
    static void lookUp(const QString& number) { harness::SystemFixture::lookUp(number); }
    // A column name cannot be a bound parameter, so it is spliced in between brackets; the record
    // number is bound. A number with no row gives a null value, which the delete test uses as
    // proof that the row is gone.
    QVariant column(const char* col, qint64 no)
    {
        return sys.db().scalar(u"select [%1] from [学员请假] where [编号]=:bh"_s.arg(QString::fromUtf8(col)),
                               {{u"bh"_s, no}});
    }
    qint64 rows() { return school::count(sys.db(), u"select count(*) from [学员请假]"_s); }
    // Formats down to the second, so that a stray time of day in a date column would fail the
    // comparison.
    QString moment(const char* col, qint64 no)
    {
        return Values::asDateTime(column(col, no)).toString(u"yyyy-MM-dd hh:mm:ss"_s);
    }
    // The records screen's step, queued before the steps of the dialogs it opens.
    static void onRecordsScreen(ModalScript& modal, const std::function<void()>& step)
    {
        // The step is captured by copy because it runs after this function has returned and the
        // caller's temporary is gone. Whatever the step itself captures by reference must still
        // live when the screen is opened. A failed ASSERT inside the step leaves just the step, so
        // the SpeedButton4 click still follows.
        modal.then([step](QDialog* d) {
            EXPECT_EQ(d, xyqjForm);
            step();
            xyqjForm->SpeedButton4->click();
            return d->result();
        });
    }
};

TEST(LeaveRules, DayCountAndRecordsFilter)
{
    // The count is end minus start, without counting both end days: 1 to 8 March gives 7, the same
    // day gives 0, and an end before the start gives a negative number.
    EXPECT_EQ(Leaves::dayCount(QDate(2026, 3, 1), QDate(2026, 3, 8)), u"7天"_s);
    EXPECT_EQ(Leaves::dayCount(kToday, kToday), u"0天"_s);
    EXPECT_EQ(Leaves::dayCount(kToday, kToday.addDays(-2)), u"-2天"_s);
    EXPECT_TRUE(Leaves::dayCount(QDate(), kToday).isEmpty());
    // Blank text counts as no text, so the number and name clause is dropped and the two date
    // bounds remain.
    EXPECT_EQ(Leaves::recordsFilter(QDate(2026, 3, 1), kToday, u"  "_s),
              u"[请假日期]>='2026-03-01' and [请假日期]<='2026-03-10'"_s);
    // The text is trimmed first and its quote doubled, so " 0'1 " becomes 0''1 inside the
    // wildcards and cannot end the SQL string early.
    EXPECT_EQ(Leaves::recordsFilter(kToday, kToday, u" 0'1 "_s),
              u"[请假日期]>='2026-03-10' and [请假日期]<='2026-03-10' "
              "and ([学员编号] like '*0''1*' or [学员姓名] like '*0''1*')"_s);
}

TEST_F(Leave, PanelAddsForTheCurrentStudentAndRefusesWithoutOne)
{
    // No student has been looked up yet, so the click ends in a warning and no dialog step is
    // queued for it.
    mainForm->BitBtn12->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择请假学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    lookUp(u"0001"_s);
    ModalScript modal;
    // Runs inside the BitBtn12 click further down. The step returns a value, and gtest's ASSERT
    // macros need a void function, so the checks here are EXPECTs.
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, xyqjsForm);
        EXPECT_EQ(d->windowTitle(), u"学员请假"_s);
        EXPECT_EQ(xyqjsForm->Edit1->text(), u"0001"_s);
        // The student comes from the panel, so the number is locked and the picker button hidden.
        // Opened from the records screen, the same dialog has OpenMode 1 and both are available.
        EXPECT_FALSE(xyqjsForm->Edit1->isEnabled());
        EXPECT_TRUE(xyqjsForm->SpeedButton1->isHidden());
        EXPECT_EQ(xyqjsForm->Label7->text(), u"张三"_s);
        EXPECT_EQ(xyqjsForm->DateEdit1->date(), kToday);
        EXPECT_EQ(xyqjsForm->DateEdit2->date(), kToday.addDays(7));
        EXPECT_EQ(xyqjsForm->Label8->text(), u"7天"_s);
        EXPECT_EQ(xyqjsForm->OpenMode, 2);
        EXPECT_EQ(xyqjsForm->IsNew, 1);
        // start after end is refused; one day is accepted
        xyqjsForm->DateEdit1->setDate(kToday.addDays(8));
        xyqjsForm->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"开始时间不能大于结束时间！"_s);
        EXPECT_EQ(xyqjsForm->focusWidget(), xyqjsForm->DateEdit1);
        EXPECT_EQ(rows(), 0);
        // Both dates become 12 March. The label reads 0天, yet the leave is accepted, because a
        // start equal to the end is not a start after it.
        xyqjsForm->DateEdit1->setDate(kToday.addDays(2));
        xyqjsForm->DateEdit2->setDate(kToday.addDays(2));
        EXPECT_EQ(xyqjsForm->Label8->text(), u"0天"_s);
        xyqjsForm->Edit2->setText(u"  回老家 "_s);
        xyqjsForm->BitBtn1->click();
        return d->result();
    });
    // Drops the warning from the first click, so that the count below covers this dialog alone.
    sys.messages.clear();
    mainForm->BitBtn12->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(sys.messages.count(), 1); // the start/end refusal only; success says nothing
    ASSERT_EQ(rows(), 1);
    // No where clause is needed, since exactly one row was just asserted.
    const qint64 no = sys.db().scalar(u"select [编号] from [学员请假]"_s).toLongLong();
    EXPECT_EQ(column("学员编号", no).toString(), u"0001"_s);
    EXPECT_EQ(column("学员姓名", no).toString(), u"张三"_s);
    EXPECT_EQ(column("联系电话", no).toString(), u"13800000000；0571-8888"_s);
    EXPECT_EQ(column("证件号码", no).toString(), u"330100200001010011"_s);
    // 请假日期 is the day the leave was saved, not the day it begins.
    EXPECT_EQ(moment("请假日期", no), u"2026-03-10 00:00:00"_s);
    EXPECT_EQ(moment("开始日期", no), u"2026-03-12 00:00:00"_s);
    EXPECT_EQ(moment("结束日期", no), u"2026-03-12 00:00:00"_s);
    EXPECT_EQ(column("操作员", no).toString(), u"超级用户"_s);
    EXPECT_EQ(column("备注", no).toString(), u"回老家"_s);
    // The panel's grid has the new row without another lookUp.
    ASSERT_EQ(mainForm->DBGrid5->model()->rowCount(), 1);
    EXPECT_EQ(cell(mainForm->DBGrid5, 0, 2), u"2026-03-12"_s);
    EXPECT_FALSE(kelvraDMForm->ADOQ_xyqj.isOpen());
}

TEST_F(Leave, PanelChangeAndDeleteWorkOnTheRowUnderTheCursor)
{
    // The dates are passed as start, end and then the day of entry, which is the one the lists are
    // sorted by.
    const qint64 older = school::addLeave(sys.db(), u"0001"_s, QDate(2026, 1, 3), QDate(2026, 1, 5), QDate(2026, 1, 2),
                                          u"旧"_s);
    const qint64 newer = school::addLeave(sys.db(), u"0001"_s, QDate(2026, 2, 3), QDate(2026, 2, 9), QDate(2026, 2, 1),
                                          u"新"_s);
    lookUp(u"0001"_s);
    ASSERT_EQ(mainForm->DBGrid5->model()->rowCount(), 2);
    // Double click and delete act on this data set's current row. Row 0 is the leave entered on 1
    // February, row 1 the one entered on 2 January.
    kelvraDMForm->ADOQ_xyqjW.setCurrentRow(1); // the older one (newest first)

    ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(xyqjsForm->IsNew, 0);
        EXPECT_EQ(xyqjsForm->LeaveNo, older);
        EXPECT_EQ(xyqjsForm->Edit2->text(), u"旧"_s);
        EXPECT_EQ(xyqjsForm->Label8->text(), u"2天"_s);
        // The dialog also lists the student's leaves, including the one being changed.
        EXPECT_EQ(xyqjsForm->DBGrid1->model()->rowCount(), 2);
        xyqjsForm->DateEdit2->setDate(QDate(2026, 1, 6));
        xyqjsForm->BitBtn1->click();
        return d->result();
    });
    // Calls the handler directly, so the row set above stays current; no mouse click on a cell
    // moves it.
    mainForm->DBGrid5DblClick();
    EXPECT_EQ(moment("结束日期", older), u"2026-01-06 00:00:00"_s);
    // Saving a change dates the record anew, from 2 January to the fixed today, and this is what
    // reverses the order of the two rows.
    EXPECT_EQ(moment("请假日期", older), u"2026-03-10 00:00:00"_s);
    // Saved today, the changed row is now the newest.
    EXPECT_EQ(cell(mainForm->DBGrid5, 0, 4), u"旧"_s);

    kelvraDMForm->ADOQ_xyqjW.setCurrentRow(1); // 新 now
    // The answer has to be in place before the click, because the question is asked and answered
    // within it. Cancel must leave both rows.
    sys.messages.answer(QMessageBox::Cancel);
    mainForm->BitBtn14->click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
    EXPECT_EQ(sys.messages.last().text, u"确定删除本记录吗？"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
    sys.messages.answer(QMessageBox::Ok);
    mainForm->BitBtn14->click();
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(column("编号", newer).isNull());
    EXPECT_EQ(mainForm->DBGrid5->model()->rowCount(), 1);
}

TEST_F(Leave, RecordsScreenAddsOnlyForThePickedStudent)
{
    ModalScript modal;
    // Queued first because this screen opens first. The leave dialog's step runs in the middle of
    // this one, during the SpeedButton1 click.
    onRecordsScreen(modal, [&] {
        EXPECT_EQ(xyqjForm->DateEdit1->date(), kToday);
        xyqjForm->SpeedButton1->click();
        ASSERT_EQ(xyqjForm->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(cell(xyqjForm->DBGrid1, 0, 1), u"0001"_s);
    });
    modal.then([&](QDialog* d) { // the leave dialog
        EXPECT_TRUE(xyqjsForm->Edit1->isEnabled());
        EXPECT_FALSE(xyqjsForm->SpeedButton1->isHidden());
        EXPECT_EQ(xyqjsForm->OpenMode, 1);
        // 0002 is an existing student, but a typed number does not count as a choice; the student
        // has to be taken from the picker.
        xyqjsForm->Edit1->setText(u"0002"_s);
        xyqjsForm->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请首先选择请假学员！"_s);

        xyqjsForm->SpeedButton1->click();
        EXPECT_TRUE(xyqjsForm->Panel2->isVisibleTo(xyqjsForm));
        EXPECT_EQ(xyqjsForm->DBGrid2->model()->rowCount(), 2);
        harness::SystemFixture::type(xyqjsForm->Edit4, u"张"_s);
        EXPECT_EQ(xyqjsForm->DBGrid2->model()->rowCount(), 1);
        // Takes the one student left by the filter, fills in number, name and phone, and hides the
        // picker again.
        xyqjsForm->BitBtn3->click();
        EXPECT_TRUE(xyqjsForm->Panel2->isHidden());
        EXPECT_EQ(xyqjsForm->Edit1->text(), u"0001"_s);
        EXPECT_EQ(xyqjsForm->Label7->text(), u"张三"_s);
        EXPECT_EQ(xyqjsForm->ContactPhone, u"13800000000；0571-8888"_s);

        // Another number typed over the pick is not that student.
        xyqjsForm->Edit1->setText(u"0002"_s);
        // The next refusal has the same text as the first, so without clearing, lastText() could
        // pass on the old message.
        sys.messages.clear();
        xyqjsForm->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请首先选择请假学员！"_s);
        EXPECT_EQ(rows(), 0);
        // The number is compared with the pick after trimming, so the padded 0001 is again the
        // picked student and the save goes through.
        xyqjsForm->Edit1->setText(u" 0001  "_s);
        xyqjsForm->BitBtn1->click();
        return d->result();
    });
    mainForm->N12->trigger();
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [学员编号] from [学员请假]"_s)), u"0001"_s);
    // Both data sets must be closed again once the screens are gone.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyqjjl.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());
}

TEST_F(Leave, RecordsQueryChangeAndDelete)
{
    // The days of entry are 1 February for a, 10 February for b, 20 February for c and 1 March for
    // d. The query goes by these, not by the days of the leave itself.
    school::addLeave(sys.db(), u"0001"_s, QDate(2026, 2, 2), QDate(2026, 2, 4), QDate(2026, 2, 1), u"a"_s);
    const qint64 b = school::addLeave(sys.db(), u"0002"_s, QDate(2026, 2, 12), QDate(2026, 2, 14), QDate(2026, 2, 10),
                                      u"b"_s);
    // The name as it was when the leave was entered.
    sys.db().exec(u"update [学员请假] set [学员姓名]='李小四' where [编号]=:b"_s, {{u"b"_s, b}});
    school::addLeave(sys.db(), u"0001"_s, QDate(2026, 2, 22), QDate(2026, 2, 24), QDate(2026, 2, 20), u"c"_s);
    school::addLeave(sys.db(), u"0002"_s, QDate(2026, 3, 2), QDate(2026, 3, 4), QDate(2026, 3, 1), u"d"_s);

    // Joins the remarks from the top row down, so one string checks both which rows are listed and
    // their order.
    auto shown = [] {
        QStringList r;
        for (int i = 0; i < xyqjForm->DBGrid1->model()->rowCount(); ++i)
            r << cell(xyqjForm->DBGrid1, i, 9);
        return r.join(u',');
    };
    ModalScript modal;
    onRecordsScreen(modal, [&] {
        // On opening, the list is not limited by the date boxes: DateEdit1 starts at today, yet
        // older leaves are shown.
        EXPECT_EQ(shown(), u"d,c,b,a"_s);
        struct Case {
            QDate from, to;
            const char* number;
            const char* rows;
        };
        // Both bounds are inclusive: 10 to 20 February finds b and c, entered on exactly those
        // days. The text matches part of the number or name, so "2" finds 0002 and "李" finds both
        // 李四 and 李小四. The last case finds nothing although leave a itself runs from 2 to 4
        // February, because it was entered on the 1st.
        for (const Case& c : {Case{QDate(2026, 2, 10), QDate(2026, 2, 20), "", "c,b"},
                              Case{QDate(2026, 2, 1), QDate(2026, 3, 1), "0001", "c,a"},
                              Case{QDate(2026, 2, 1), QDate(2026, 3, 1), "2", "d,b"},
                              Case{QDate(2026, 2, 1), QDate(2026, 3, 1), "李", "d,b"},
                              Case{QDate(2026, 2, 1), QDate(2026, 2, 21), "张三", "c,a"},
                              Case{QDate(2026, 2, 1), QDate(2026, 3, 1), "王", ""},
                              Case{QDate(2026, 2, 2), QDate(2026, 2, 9), "", ""}}) {
            SCOPED_TRACE(c.number);
            xyqjForm->DateEdit1->setDate(c.from);
            xyqjForm->DateEdit2->setDate(c.to);
            xyqjForm->Edit1->clear();
            sys.type(xyqjForm->Edit1, QString::fromUtf8(c.number));
            xyqjForm->BitBtn1->click();
            EXPECT_EQ(shown(), QString::fromUtf8(c.rows));
        }
        // The change dates b today: it stays within the query in force, now on top.
        xyqjForm->DateEdit1->setDate(QDate(2026, 2, 1));
        xyqjForm->DateEdit2->setDate(kToday);
        xyqjForm->Edit1->clear();
        xyqjForm->BitBtn1->click();
        // The list is d, c, b, a at this point, so b is row 2.
        kelvraDMForm->ADODS_xyqjjl.setCurrentRow(2); // b
        xyqjForm->SpeedButton2->click();
        EXPECT_EQ(shown(), u"b2,d,c,a"_s);

        // With b2 moved to the top, d has gone from row 0 to row 1.
        kelvraDMForm->ADODS_xyqjjl.setCurrentRow(1); // d
        sys.messages.answer(QMessageBox::Ok);
        xyqjForm->SpeedButton3->click();
        EXPECT_EQ(shown(), u"b2,c,a"_s);
    });
    // Runs during the SpeedButton2 click in the step above, before that step goes on to the
    // delete.
    modal.then([&](QDialog* d) { // change b
        EXPECT_EQ(xyqjsForm->Edit1->text(), u"0002"_s);
        EXPECT_FALSE(xyqjsForm->Edit1->isEnabled());
        EXPECT_EQ(xyqjsForm->Label7->text(), u"李小四"_s); // as the row has it
        EXPECT_EQ(xyqjsForm->Label8->text(), u"2天"_s);
        xyqjsForm->Edit2->setText(u"b2"_s);
        xyqjsForm->BitBtn1->click();
        return d->result();
    });
    mainForm->N12->trigger();
    EXPECT_EQ(moment("请假日期", b), u"2026-03-10 00:00:00"_s);
    // Four leaves were added, one was changed in place and one deleted.
    EXPECT_EQ(rows(), 3);
}

TEST_F(Leave, AFailureAtAnyStatementLeavesNothing)
{
    lookUp(u"0001"_s);
    ModalScript modal;
    modal.then([&](QDialog* d) {
        // The save button is clicked again and again in the same open dialog with a database
        // statement made to fail, and the second function checks the state after a failure: an
        // error message and still no row in the panel.
        harness::failEachStatement(
            sys.db(), [&] { xyqjsForm->BitBtn1->click(); },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(mainForm->DBGrid5->model()->rowCount(), 0);
            });
        return d->result();
    });
    mainForm->BitBtn12->click();
    // Exactly one row proves two things: a click without a failure did save, and the failed ones
    // before it left nothing behind.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(mainForm->DBGrid5->model()->rowCount(), 1);
}
