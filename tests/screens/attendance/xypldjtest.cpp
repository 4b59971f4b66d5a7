/*
 * Runs the batch check-in dialog of the attendance screens against a database seeded afresh for
 * each test. SetUp enrols eight students in a class whose name two courses share, most of them
 * standing for one reason to be listed or left out. withScreen opens the dialog from the main
 * form, runs the test's body while it is up and then closes it; the body picks a course node,
 * ticks rows and presses the record button. The dialog and the helpers share the global forms and
 * the dataset ADODS_tmppldj, so a node must be selected before rows can be read or ticked.
 */
#include "app/forms.h"
#include "app/main.h"
#include "support/school.h"
#include "screens/attendance/xypldj.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::ModalScript;

namespace {
// The clock is fixed to this day, and leave and course windows are offsets from it, so the results
// do not depend on the real date.
const QDate kToday(2026, 3, 10);

// The listed rows as 学员编号/编号/有效次数.
QStringList listed()
{
    // Columns are read by position: 1, 10 and 8. A change in the column order of the list breaks
    // this helper and tick(), which also relies on column 1.
    QStringList out;
    Dataset& list = kelvraDMForm->ADODS_tmppldj;
    for (int r = 0; r < list.recordCount(); ++r)
        out << Values::asString(list.valueAt(r, 1)) + u'/' + QString::number(Values::asInt(list.valueAt(r, 10))) + u'/'
                   + QString::number(Values::asInt(list.valueAt(r, 8)));
    return out;
}
} // namespace

// A class of 钢琴: two catalogue courses share the name, one counted (K01,
// 10 sessions), one not (K02).
class BatchCheckinScreen : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    // Null until SetUp has started the system; it points at the fixture's database and is not
    // owned here.
    Database* db = nullptr;
    const school::Course piano{u"K01"_s, u"钢琴"_s, 10};
    const school::Course pianoFree{u"K02"_s, u"钢琴"_s, 0};
    // Enrolment numbers returned by school::enrol, kept where a test must tell one enrolment from
    // another or read its counter afterwards.
    qint64 ok1 = 0, ok2 = 0, free3 = 0, twoFirst = 0, twoSecond = 0;

    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so no test
        // runs with db still null.
        ASSERT_TRUE(sys.start());
        sys.login();
        db = &sys.db();
        // The recording test expects exactly this time, 09:30, in 登记时间.
        Clock::setFixed(QDateTime(kToday, QTime(9, 30)));
        school::addCourse(*db, piano);
        school::addCourse(*db, pianoFree);
        school::addCourse(*db, school::Course(u"K03"_s, u"书法"_s, 10));
        // Disabled (停用), so the tree must show three course nodes although four courses are in the
        // catalogue.
        school::addCourse(*db, school::Course(u"K04"_s, u"围棋"_s, 10, {}, {}, u"停用"_s));
        // clang-format off
        const QList<std::pair<const char16_t*, const char16_t*>> people = {
            {u"0001", u"正常"}, {u"0002", u"正常"}, {u"0003", u"正常"}, {u"0004", u"正常"}, {u"0005", u"已毕业"},
            {u"0006", u"正常"}, {u"0007", u"正常"}, {u"0008", u"正常"}};
        // clang-format on
        for (const auto& [no, status] : people)
            school::addStudent(*db,
                               {QString::fromUtf16(no), u"学员"_s + QString::fromUtf16(no), QString::fromUtf16(status)});

        // The last argument is the number of sessions left, here 3, which the list must show as
        // 0001/ok1/3.
        ok1 = school::enrol(*db, u"0001"_s, u"学员0001"_s, piano, 3);
        ok2 = school::enrol(*db, u"0002"_s, u"学员0002"_s, piano, 1);
        free3 = school::enrol(*db, u"0003"_s, u"学员0003"_s, pianoFree, 0); // unlimited: its counter is no matter
        school::enrol(*db, u"0004"_s, u"学员0004"_s, piano, 5);             // on leave today
        // Leave from yesterday to today: 0004 must be missing from the list, so the last day of
        // leave still counts as leave.
        school::addLeave(*db, u"0004"_s, kToday.addDays(-1), kToday, kToday.addDays(-1));
        school::enrol(*db, u"0005"_s, u"学员0005"_s, piano, 5); // graduated
        school::enrol(*db, u"0006"_s, u"学员0006"_s, piano, 0); // out of sessions
        // The window is changed on a copy, so piano keeps its own dates for the enrolments that
        // follow.
        school::Course ended = piano;
        ended.start = kToday.addMonths(-3);
        ended.end = kToday.addDays(-1);
        school::enrol(*db, u"0007"_s, u"学员0007"_s, ended, 5);            // its window ended yesterday
        twoFirst = school::enrol(*db, u"0008"_s, u"学员0008"_s, piano, 0); // used up, then a second one
        // Same student, same course, two enrolments. The list must hold one row for 0008 with this
        // number, and recording must lower this counter and not the one at 0.
        twoSecond = school::enrol(*db, u"0008"_s, u"学员0008"_s, piano, 4);
        school::enrol(*db, u"0001"_s, u"学员0001"_s, school::Course(u"K03"_s, u"书法"_s, 10), 2);
        // Leave that does not cover today.
        school::addLeave(*db, u"0001"_s, kToday.addDays(1), kToday.addDays(3), kToday);
        // Together with the line above this covers both sides of today: one leave starts tomorrow,
        // the other ended yesterday, and both students must still be listed.
        school::addLeave(*db, u"0002"_s, kToday.addDays(-5), kToday.addDays(-1), kToday);
    }
    // The clock is set globally, so a time left fixed would carry over into later tests.
    void TearDown() override { Clock::setFixed({}); }

    void withScreen(const std::function<void(TxypldjForm*)>& body)
    {
        ModalScript modal;
        // The script is queued before the button is triggered, because trigger() returns only
        // after the dialog has closed. An ASSERT that fails inside body leaves just that lambda,
        // so the dialog is still closed below.
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xypldjForm);
            body(xypldjForm);
            xypldjForm->SpeedButton2->click();
            return int(QDialog::Rejected);
        });
        mainForm->ToolButton5->trigger();
        // Without this count, a dialog that never opened would skip all checks in body and the
        // test could pass.
        EXPECT_EQ(modal.shown(), 1);
    }
    static void select(TxypldjForm* f, const QString& node, int which = 0)
    {
        const auto found = f->TreeView1->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        // Guards the index below. It leaves this helper only, so the caller goes on with the old
        // selection while the test is already marked as failed.
        ASSERT_GT(found.size(), which);
        f->TreeView1->setCurrentItem(found[which]);
        // setCurrentItem does not emit itemClicked, so the signal a real click would send is
        // emitted by hand.
        emit f->TreeView1->itemClicked(found[which], 0);
    }
    static void tick(const QString& number)
    {
        Dataset& list = kelvraDMForm->ADODS_tmppldj;
        for (int r = 0; r < list.recordCount(); ++r)
            if (Values::asString(list.valueAt(r, 1)) == number) {
                // The click handler takes no row, so the dataset must stand on the wanted row
                // first; the argument true means the tick column was hit.
                list.setCurrentRow(r);
                xypldjForm->DBGrid1CellClick(true);
                return;
            }
        ADD_FAILURE() << "not listed: " << number.toStdString();
    }
    qint64 checkins(const QString& number)
    {
        return school::count(*db, u"select count(*) from [学员上课登记] where [学员编号]=:xybh"_s, {{u"xybh"_s, number}});
    }
};

TEST_F(BatchCheckinScreen, ListsTheStudentsWhoMayAttendToday)
{
    withScreen([&](TxypldjForm* f) {
        EXPECT_EQ(f->windowTitle(), u"学员上课批量登记"_s);
        QTreeWidgetItem* root = f->TreeView1->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), u"所有课程"_s);
        QStringList nodes;
        for (int i = 0; i < root->childCount(); ++i)
            nodes << root->child(i)->text(0);
        // 钢琴 appears twice because the tree has a node for each active course and does not merge
        // equal names.
        EXPECT_EQ(nodes, (QStringList{u"钢琴"_s, u"钢琴"_s, u"书法"_s}));
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(3));
        // Column 10 is the enrolment number that listed() reads: hidden in the grid, yet present
        // in the dataset.
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(10));
        EXPECT_EQ(f->DBGrid1->columnWidth(9), DBGrid::shownWidth(150));

        // Both 钢琴 nodes give the one class list: on leave, graduated, out of
        // sessions and past the window are left out; 0008 once, with the
        // enrolment that has sessions left.
        for (int which : {0, 1}) {
            SCOPED_TRACE(which);
            select(f, u"钢琴"_s, which);
            EXPECT_EQ(f->SelectedCourse, u"钢琴"_s);
            // 0003 is expected with 0 sessions because K02 does not count them, while 0006 with
            // the same 0 on K01 is missing. The comparison also fixes the order of the rows.
            EXPECT_EQ(listed(),
                      (QStringList{QStringLiteral("0001/%1/3").arg(ok1), QStringLiteral("0002/%1/1").arg(ok2),
                                   QStringLiteral("0003/%1/0").arg(free3), QStringLiteral("0008/%1/4").arg(twoSecond)}));
        }
        // The root empties the choice and leaves the list.
        select(f, u"所有课程"_s);
        EXPECT_TRUE(f->SelectedCourse.isEmpty());
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 4);
        f->SpeedButton1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请点击选择左窗口中上课登记课程！"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    });
    EXPECT_FALSE(kelvraDMForm->ADODS_tmppldj.isOpen());
}

TEST_F(BatchCheckinScreen, RecordsTheTickedOnceAndCountsPerCourse)
{
    withScreen([&](TxypldjForm* f) {
        select(f, u"钢琴"_s);
        tick(u"0001"_s);
        tick(u"0003"_s);
        tick(u"0008"_s);
        // Sessions are taken off what the file holds when recording.
        db->exec(u"update [学员课程] set [有效次数]=7 where [编号]=:bh"_s, {{u"bh"_s, ok1}});

        // The answer is set before the press because the question is asked inside click().
        sys.messages.answer(QMessageBox::Cancel);
        f->SpeedButton1->click();
        EXPECT_EQ(sys.messages.last().buttons, MsgButtons::OkCancel);
        EXPECT_EQ(sys.messages.lastText(), u"确定批量上课登记吗？"_s);
        EXPECT_EQ(school::count(*db, u"select count(*) from [学员上课登记]"_s), 0);

        sys.messages.answer(QMessageBox::Ok);
        f->SpeedButton1->click();
        EXPECT_EQ(sys.messages.lastText(), u"批量上课登记保存成功！"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
        // The course stays chosen after saving, so the second press below gets past the check for
        // a course and really meets the empty list.
        EXPECT_EQ(f->SelectedCourse, u"钢琴"_s);

        // A second press finds an empty list: nothing more is written.
        sys.messages.answer(QMessageBox::Ok);
        f->SpeedButton1->click();
        // The second press reports success too, so the message proves nothing; the counts of one
        // check-in per ticked student below do.
        EXPECT_EQ(sys.messages.lastText(), u"批量上课登记保存成功！"_s);
    });
    EXPECT_EQ(checkins(u"0001"_s), 1);
    EXPECT_EQ(checkins(u"0002"_s), 0);
    EXPECT_EQ(checkins(u"0003"_s), 1);
    EXPECT_EQ(checkins(u"0008"_s), 1);
    EXPECT_EQ(school::remaining(*db, ok1), 6);   // counted: 7 in the file, less one
    EXPECT_EQ(school::remaining(*db, ok2), 1);   // not ticked
    EXPECT_EQ(school::remaining(*db, free3), 0); // K02 does not count sessions
    EXPECT_EQ(school::remaining(*db, twoSecond), 3);
    EXPECT_EQ(school::remaining(*db, twoFirst), 0);
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [学员上课登记] where [学员编号]='0003'"_s);
    // The two courses share a name and either node lists the same class, so the number stored must
    // be that of the student's own enrolment, K02 for 0003.
    EXPECT_EQ(q.asString(u"课程编号"_s), u"K02"_s);
    EXPECT_EQ(q.asString(u"课程名称"_s), u"钢琴"_s);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"学员0003"_s);
    EXPECT_EQ(q.asDateTime(u"登记时间"_s), QDateTime(kToday, QTime(9, 30)));
    q.close();
}

TEST_F(BatchCheckinScreen, TicksAllOrNone)
{
    withScreen([&](TxypldjForm* f) {
        select(f, u"钢琴"_s);
        f->N1->trigger();
        Dataset& list = kelvraDMForm->ADODS_tmppldj;
        for (int r = 0; r < list.recordCount(); ++r)
            EXPECT_TRUE(Values::asBool(list.valueAt(r, 0)));
        EXPECT_EQ(list.currentRow(), 0);
        f->N2->trigger();
        for (int r = 0; r < list.recordCount(); ++r)
            EXPECT_FALSE(Values::asBool(list.valueAt(r, 0)));
        // After N1 and N2 no row is ticked and the dataset stands on row 0, so a wrongly handled
        // click would show up in that row.
        f->DBGrid1CellClick(false); // not the tick column
        EXPECT_FALSE(Values::asBool(list.valueAt(0, 0)));
    });
}

TEST_F(BatchCheckinScreen, AFailureAnywhereLeavesNoCheckInAndNoCounterChanged)
{
    withScreen([&](TxypldjForm* f) {
        select(f, u"钢琴"_s);
        f->N1->trigger();
        // The rows are ticked once, before the runs. The ticks must therefore survive every failed
        // press, or the run that finally succeeds would not record all four.
        const int runs = harness::failEachStatement(
            *db,
            [&] {
                sys.messages.answer(QMessageBox::Ok);
                f->SpeedButton1->click();
            },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(f->DBGrid1->model()->rowCount(), 4); // the list as the file holds it
            });
        EXPECT_GE(runs, 7); // four rows, three counted sessions
    });
    // Four, one for each row, comes from the run that went through; a check-in left behind by a
    // failed run would make it more.
    EXPECT_EQ(school::count(*db, u"select count(*) from [学员上课登记]"_s), 4);
    EXPECT_EQ(school::remaining(*db, ok2), 0);
}

TEST_F(BatchCheckinScreen, WithNoActiveCourseTheRootIsNoCourse)
{
    db->exec(u"update [课程设置] set [课程状态]='停用'"_s);
    withScreen([&](TxypldjForm* f) {
        ASSERT_EQ(f->TreeView1->topLevelItem(0)->childCount(), 0);
        // The root is the only node left to click. Its caption must not be taken for a course
        // name, so the press ends in the request to choose a course.
        select(f, u"所有课程"_s);
        EXPECT_TRUE(f->SelectedCourse.isEmpty());
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
        f->SpeedButton1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请点击选择左窗口中上课登记课程！"_s);
    });
}
