/*
 * Drives the student roster dialog through its own buttons, grids and menu actions and checks what
 * it shows, which messages it raises and what it leaves in the database. The fixture seeds six
 * students, four active and two graduated, and gives 0005 alone a course, a reminder and a study
 * note, so most tests act on 0005. Dialogs block their caller, so a test queues a handler in a
 * ModalScript before the click that opens a dialog, and handlers for child dialogs are queued from
 * inside the roster's handler. Screen and tests share the datasets of the global kelvraDMForm:
 * selecting a row there decides which student the next action works on. Tests of moves and
 * deletions also read the tables directly and look at the main window's student panel.
 */
#include "app/forms.h"
#include "app/main.h"
#include "screens/fees/xyjfs.h"
#include "data/kelvradm.h"
#include "core/report.h"
#include "screens/students/xyhk.h"
#include "screens/students/xyjbxx.h"
#include "screens/students/xyxxlr.h"
#include "screens/students/xyxxreport.h"
#include "screens/students/xyzx.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "support/readers.h"
#include "support/system.h"
#include "support/zipread.h"

#include <QFile>

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;
using harness::column;
using harness::SystemFixture;

// GoogleTest builds a new fixture object for each test, so the seeding in SetUp runs again every
// time and no test relies on rows that another one changed.
class RosterScreen : public ::testing::Test {
protected:
    SystemFixture sys;
    // Borrowed from the global xyjbxxForm, not owned. It is null until SetUp has started the
    // system.
    TxyjbxxForm* f = nullptr;

    // start() comes first because the forms and the database are used right after it; if it fails,
    // the ASSERT leaves SetUp and GoogleTest skips the test body. The numbers are chosen for the
    // searches: "01" occurs in 0001, 0010, 0101 and 2001 but not in 0005 or 3000, and two of those
    // four are graduated.
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        f = xyjbxxForm;
        add(u"0001"_s, u"张三"_s, u"正常"_s);
        add(u"0005"_s, u"李四"_s, u"正常"_s);
        add(u"0010"_s, u"王五"_s, u"已毕业"_s);
        add(u"0101"_s, u"赵六"_s, u"已毕业"_s);
        // This student carries "01" in the name as well as in the number, so a search for it hits
        // two columns of one row; the row must still be listed once.
        add(u"2001"_s, u"钱01"_s, u"正常"_s);
        add(u"3000"_s, u"孙七"_s, u"正常"_s);
        Database& db = sys.db();
        // Only 0005 gets rows in the dependent tables, one in each of three. The move and delete
        // tests count on exactly one row per table.
        db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[有效次数]) "
                "values ('0005','李四','K01','钢琴',:t,:m,20,8)"_s,
                {{u"t"_s, QDateTime(QDate(2025, 3, 1), QTime(9, 0))},
                 {u"m"_s, QVariant::fromValue(Money::fromYuan(900))}});
        db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                "values ('0005','李四','','每天','08:00:00','带琴谱')"_s);
        db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('0005','进步很快')"_s);
    }

    // Students differ only in number, name and status; date, phones, ID and address are the same
    // for all, which lets the print and export tests compare one constant for each row. The values
    // that vary are bound, so a name such as O'Neil goes in unchanged.
    void add(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],"
                      "[学员状态],[证件号码],[联系地址]) values (:no,:name,:rx,'13800000000','0571-8888','男',:st,"
                      "'330100200001010011','杭州市')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, QDate(2025, 3, 1)}, {u"st"_s, status}});
    }

    // Opens the roster from the main menu and runs body while it is up.
    void withRoster(const std::function<void()>& body)
    {
        // Queued before the menu action, since the dialog is handled while trigger() is still
        // running. An ASSERT that fails inside body returns from body only, so the roster is still
        // closed afterwards.
        harness::ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            f->SpeedButton7->click();
            return d->result();
        });
        mainForm->N9->trigger();
        // Exactly one dialog may appear. A body that opens a child dialog cannot reach this script
        // to queue a handler, which is why the tests with child dialogs write their own; for the
        // others the count also proves that nothing else popped up.
        EXPECT_EQ(modal.shown(), 1);
    }

    // The student numbers, in the order the grid lists them; comparisons with a whole list
    // therefore check the order too.
    QStringList shown() const { return column(f->DBGrid1, 0); }

    // Stands for a click on the student's row: it moves the shared dataset to the row and then
    // calls the grid's click handler, after which the tests expect the course list and its title
    // to have changed. A number that is not listed is a non-fatal failure, and the test goes on
    // with the previous current row.
    void select(const QString& number)
    {
        Dataset& ds = kelvraDMForm->ADODS_xyjbxx;
        for (int r = 0; r < ds.rowCount(); ++r)
            if (Values::asString(ds.valueAt(r, 0)) == number) {
                ds.setCurrentRow(r);
                f->DBGrid1CellClick();
                return;
            }
        ADD_FAILURE() << "not shown: " << number.toStdString();
    }

    // The table name is put into the text because SQL cannot bind an identifier, while the number
    // is bound. It works for tables that have a 学员编号 column.
    qint64 rowsOf(const QString& table, const QString& number)
    {
        return Values::asInt(
            sys.db().scalar(u"select count(*) from [%1] where [学员编号]=:xybh"_s.arg(table), {{u"xybh"_s, number}}));
    }
};

// Ticking and unticking must bring back the same four active students, so the filter is checked
// both as the initial state and as something that can be applied again. Before any click the
// course grid has its ten columns but no rows, and its title names no student.
TEST_F(RosterScreen, OpensOnActiveStudentsAndTheTickShowsGraduatedOnes)
{
    withRoster([&] {
        EXPECT_EQ(f->windowTitle(), u"学员基本信息"_s);
        EXPECT_EQ(shown(), (QStringList{u"0001"_s, u"0005"_s, u"2001"_s, u"3000"_s}));
        EXPECT_FALSE(f->CheckBox1->isChecked());
        EXPECT_EQ(f->GroupBox1->title(), u"学员所报课程"_s);
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);
        EXPECT_EQ(f->DBGrid2->model()->columnCount(), 10);
        EXPECT_EQ(f->DBGrid1->model()->columnCount(), 14);
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(13));
        EXPECT_EQ(f->DBGrid1->columnWidth(10), DBGrid::shownWidth(120));

        f->CheckBox1->click();
        EXPECT_EQ(shown().size(), 6);
        f->CheckBox1->click();
        EXPECT_EQ(shown(), (QStringList{u"0001"_s, u"0005"_s, u"2001"_s, u"3000"_s}));
    });
    // Leaving switches the filter off and closes the lists.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyjbxx.isOpen());
    // The dataset is global and outlives the dialog, so a filter left on would also hide graduated
    // students from whatever opens it next.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyjbxx.filtered());
    EXPECT_FALSE(kelvraDMForm->ADOQ_xykc.isOpen());
}

// The search drops the filter on active students: 0010 and 0101 are graduated and are found with
// the box still unticked. An empty search afterwards lists all six, not the four the roster opened
// with.
TEST_F(RosterScreen, SearchRunsOverAllStudents)
{
    withRoster([&] {
        select(u"0005"_s);
        // The blanks around the text must be ignored; taken literally, " 01 " would match none of
        // the seeded numbers or names.
        f->Edit1->setText(u" 01 "_s);
        f->BitBtn1->click();
        EXPECT_EQ(shown(), (QStringList{u"0001"_s, u"0010"_s, u"0101"_s, u"2001"_s}));
        // select() had opened the course list of 0005, who is not among the hits, so the search
        // has to close it rather than leave the courses of a student no longer listed.
        EXPECT_FALSE(kelvraDMForm->ADOQ_xykc.isOpen());
        f->Edit1->clear();
        f->BitBtn1->click();
        EXPECT_EQ(shown().size(), 6);
    });
}

TEST_F(RosterScreen, TypedSpecialCharactersFindThatNameOnly)
{
    const QStringList names = {u"O'Neil"_s, u"[甲]"_s, u"乙]"_s, u"丙%"_s, u"丁_"_s};
    int n = 0;
    // The counter is padded to two digits, giving 9001 for O'Neil up to 9005 for 丁_. None of these
    // numbers contains a searched text, so a hit can come from the name only.
    for (const QString& name : names)
        add(u"90%1"_s.arg(++n, 2, 10, QLatin1Char('0')), name, u"正常"_s);
    add(u"9100"_s, u"丙丙"_s, u"正常"_s); // what % or _ would match as an SQL wildcard
    add(u"9101"_s, u"丁丁"_s, u"正常"_s);
    withRoster([&] {
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            SystemFixture::type(f->Edit1, names[i]);
            f->BitBtn1->click();
            EXPECT_EQ(sys.messages.count(), 0) << sys.messages.lastText().toStdString();
            EXPECT_EQ(column(f->DBGrid1, 1), QStringList{names[i]});
            f->Edit1->clear();
        }
        // A typed star is the wildcard.
        f->Edit1->setText(u"丙*"_s);
        f->BitBtn1->click();
        // Both names start with 丙, and 9004 is listed before 9100. The percent sign is an ordinary
        // character here, while the star stands for whatever follows.
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"丙%"_s, u"丙丙"_s}));
    });
}

// Selecting a student must put name and number into the title and load that student's courses
// only. Column 9 is loaded but hidden, so code that addresses grid columns by index has to count
// it.
TEST_F(RosterScreen, CoursesOfTheClickedStudent)
{
    withRoster([&] {
        select(u"0005"_s);
        EXPECT_EQ(f->GroupBox1->title(), u"李四(0005)学员所报课程"_s);
        ASSERT_EQ(f->DBGrid2->model()->rowCount(), 1);
        EXPECT_EQ(column(f->DBGrid2, 1), QStringList{u"钢琴"_s});
        EXPECT_TRUE(f->DBGrid2->isColumnHidden(9));
        EXPECT_EQ(f->DBGrid2->columnWidth(8), DBGrid::shownWidth(250));
    });
}

// Runs the status dialog three times on 0005: cancel, undo, and leave without saving. The dialog
// preselects the change that fits the current status, RadioButton1 for 正常 and RadioButton2 for
// 已毕业, so pressing BitBtn1 alone toggles the student.
TEST_F(RosterScreen, CancelAndUndoWithTheirMessages)
{
    harness::ModalScript modal;
    modal.then([&](QDialog*) {
        select(u"0005"_s);
        // 注销
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xyzxForm);
            EXPECT_EQ(xyzxForm->Label5->text(), u"李四"_s);
            EXPECT_EQ(xyzxForm->Label7->text(), u"正常"_s);
            EXPECT_EQ(xyzxForm->Label8->text(), u"2025-03-01"_s);
            EXPECT_TRUE(xyzxForm->RadioButton1->isChecked());
            EXPECT_FALSE(xyzxForm->RadioButton2->isChecked());
            xyzxForm->BitBtn1->click();
            return d->result();
        });
        f->N1->trigger();
        EXPECT_EQ(sys.messages.lastText(), u"学员注销成功！"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
        // The filter is on: the student leaves the list at once.
        EXPECT_FALSE(shown().contains(u"0005"_s));

        // 撤销注销
        f->CheckBox1->click();
        select(u"0005"_s);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(xyzxForm->Label7->text(), u"已毕业"_s);
            EXPECT_FALSE(xyzxForm->RadioButton1->isChecked());
            EXPECT_TRUE(xyzxForm->RadioButton2->isChecked());
            xyzxForm->BitBtn1->click();
            return d->result();
        });
        f->N1->trigger();
        EXPECT_EQ(sys.messages.lastText(), u"学员撤销注销成功！"_s);
        // 退出 changes nothing.
        modal.then([&](QDialog* d) {
            // Picks the cancellation and then leaves by BitBtn2. The choice must be dropped: the
            // status read at the end is still 正常 and no third message appears.
            xyzxForm->RadioButton1->setChecked(true);
            xyzxForm->BitBtn2->click();
            return d->result();
        });
        f->N1->trigger();
        f->SpeedButton7->click();
        return f->result();
    });
    mainForm->N9->trigger();
    // The roster itself plus three openings of the status dialog.
    EXPECT_EQ(modal.shown(), 4);
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [学员状态] from [学员基本信息] where [学员编号]='0005'"_s)),
              u"正常"_s);
    EXPECT_EQ(sys.messages.count(), 2);
}

TEST_F(RosterScreen, CardChangeMovesTheStudentAndThePanelFollows)
{
    // The main window's panel is put on 0005 before the roster opens, so the test can see it
    // follow the student to the new number.
    mainForm->Edit1->setText(u"0005"_s);
    mainForm->Edit1KeyPress();
    ASSERT_EQ(mainForm->currentStudent(), u"0005"_s);
    harness::ModalScript modal;
    modal.then([&](QDialog*) {
        select(u"0005"_s);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(xyhkForm->Label11->text(), u"0005"_s);
            EXPECT_EQ(xyhkForm->Label7->text(), u"李四"_s);
            EXPECT_TRUE(xyhkForm->Edit1->text().isEmpty());
            // A letter and a blank are typed as real key presses, which the box has to swallow;
            // the empty box then leads to the first refusal.
            QTest::keyClicks(xyhkForm->Edit1, u"a "_s); // digits only
            EXPECT_TRUE(xyhkForm->Edit1->text().isEmpty());
            xyhkForm->BitBtn1->click();
            EXPECT_EQ(sys.messages.lastText(), u"学员编号不能为空！"_s);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            QTest::keyClicks(xyhkForm->Edit1, u"3000"_s);
            xyhkForm->BitBtn1->click();
            EXPECT_EQ(sys.messages.lastText(), u"该学员编号已存在，请重新输入！"_s);
            // The refused number 3000 must not have moved anything: the course still belongs to
            // 0005. The dialog stays open after both refusals, so the third attempt happens in the
            // same run.
            EXPECT_EQ(rowsOf(u"学员课程"_s, u"0005"_s), 1);
            xyhkForm->Edit1->setText(u"0105"_s);
            xyhkForm->BitBtn1->click();
            return d->result();
        });
        f->N2->trigger();
        // The list is showing changed data by now, and the current row has to be on the new
        // number, because the next menu action works on that row.
        EXPECT_EQ(kelvraDMForm->ADODS_xyjbxx.asString(u"学员编号"_s), u"0105"_s);
        EXPECT_EQ(f->GroupBox1->title(), u"李四(0105)学员所报课程"_s);
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 1);
        f->SpeedButton7->click();
        return f->result();
    });
    mainForm->N9->trigger();
    // Both messages are the refusals; the successful change itself says nothing.
    EXPECT_EQ(sys.messages.count(), 2);
    // The number is repeated in all four tables. One left out would keep rows under 0005 that no
    // longer belong to a listed student.
    for (const char* t : {"学员基本信息", "学员课程", "事件提醒", "学员学习情况"}) {
        EXPECT_EQ(rowsOf(QString::fromUtf8(t), u"0005"_s), 0) << t;
        EXPECT_EQ(rowsOf(QString::fromUtf8(t), u"0105"_s), 1) << t;
    }
    EXPECT_EQ(mainForm->currentStudent(), u"0105"_s);
    EXPECT_EQ(mainForm->DBGrid4->model()->rowCount(), 1);
}

TEST_F(RosterScreen, CardChangeUnderASearchKeepsTheChangedStudentCurrent)
{
    harness::ModalScript modal;
    modal.then([&](QDialog* roster) {
        // Real key presses and mouse clicks follow, and the click position comes from visualRect,
        // so the window must be shown and active first.
        harness::showActive(roster);
        struct Case {
            const char* search;
            QString from, to;
            QStringList shown; // after the change
        };
        const QList<Case> cases = {
            // 0105 holds no "00": the search goes, every student shows.
            {"00", u"0005"_s, u"0105"_s, {u"0001"_s, u"0010"_s, u"0101"_s, u"0105"_s, u"2001"_s, u"3000"_s}},
            // 0106 still holds "01": the search stays.
            {"01", u"0105"_s, u"0106"_s, {u"0001"_s, u"0010"_s, u"0101"_s, u"0106"_s, u"2001"_s}},
        };
        // The cases build on each other: the first turns 0005 into 0105 and the second starts from
        // 0105, so their order cannot be changed.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.search);
            f->Edit1->clear();
            QTest::keyClicks(f->Edit1, QString::fromUtf8(c.search));
            QTest::keyClick(f->Edit1, Qt::Key_Return);
            const int row = int(shown().indexOf(c.from));
            // An EXPECT, because ASSERT returns without a value and this handler has to return the
            // dialog's result.
            EXPECT_GE(row, 0);
            const QModelIndex cell = f->DBGrid1->model()->index(row, 1);
            QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, f->DBGrid1->visualRect(cell).center());
            EXPECT_EQ(f->GroupBox1->title(), u"李四(%1)学员所报课程"_s.arg(c.from));
            modal.then([&](QDialog* d) {
                xyhkForm->Edit1->setText(c.to);
                xyhkForm->BitBtn1->click();
                return d->result();
            });
            f->N2->trigger();
            EXPECT_EQ(shown(), c.shown);
            // Six rows mark the case in which the search was dropped, and then the box must be
            // empty too. Otherwise the box would name a search that the list does not follow.
            EXPECT_EQ(f->Edit1->text(), c.shown.size() == 6 ? QString() : QString::fromUtf8(c.search));
            EXPECT_EQ(kelvraDMForm->ADODS_xyjbxx.asString(u"学员编号"_s), c.to);
            // The grid's own current index is checked besides the dataset's row, since the user
            // sees the one and the actions use the other.
            EXPECT_EQ(f->DBGrid1->currentIndex().row(), int(c.shown.indexOf(c.to)));
            EXPECT_EQ(f->GroupBox1->title(), u"李四(%1)学员所报课程"_s.arg(c.to));
            // Cancellation, opened next, is about that student.
            modal.then([&](QDialog* d) {
                EXPECT_EQ(xyzxForm->Label5->text(), u"李四"_s);
                xyzxForm->BitBtn2->click();
                return d->result();
            });
            f->N1->trigger();
        }
        f->SpeedButton7->click();
        return roster->result();
    });
    mainForm->N9->trigger();
    // One roster, and in each of the two cases one card change and one cancellation: 1 + 2 * 2 =
    // 5.
    EXPECT_EQ(modal.shown(), 5);
    EXPECT_EQ(sys.messages.count(), 0);
}

// Deletes 0005 twice, first answering Cancel and then Ok. After Cancel the rows must still be
// there; after Ok they are gone from the four tables, the list and the main window's panel.
TEST_F(RosterScreen, DeleteAsksFirstAndThenRemovesEveryRow)
{
    mainForm->Edit1->setText(u"0005"_s);
    mainForm->Edit1KeyPress();
    withRoster([&] {
        select(u"0005"_s);
        // The answer is set before the click because the question is asked and answered while
        // click() runs.
        sys.messages.answer(QMessageBox::Cancel);
        f->SpeedButton3->click();
        EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
        EXPECT_EQ(sys.messages.lastText(), u"确定删除本记录吗？"_s);
        EXPECT_EQ(sys.messages.last().buttons, MsgButtons::OkCancel);
        EXPECT_EQ(rowsOf(u"学员基本信息"_s, u"0005"_s), 1);
        EXPECT_EQ(rowsOf(u"学员课程"_s, u"0005"_s), 1);

        sys.messages.answer(QMessageBox::Ok);
        f->SpeedButton3->click();
        EXPECT_EQ(shown(), (QStringList{u"0001"_s, u"2001"_s, u"3000"_s}));
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);
    });
    EXPECT_EQ(sys.messages.count(), 2);
    for (const char* t : {"学员基本信息", "学员课程", "事件提醒", "学员学习情况"})
        EXPECT_EQ(rowsOf(QString::fromUtf8(t), u"0005"_s), 0) << t;
    // The panel no longer works on the number that is gone.
    EXPECT_TRUE(mainForm->currentStudent().isEmpty());
    EXPECT_EQ(mainForm->DBGrid4->model()->rowCount(), 0);
}

TEST_F(RosterScreen, AFailureMidwayDeletesOrMovesNothing)
{
    mainForm->Edit1->setText(u"0005"_s);
    mainForm->Edit1KeyPress();
    Database& db = sys.db();
    // Digests of the tables as they stand before the dialog opens. Comparing them later covers
    // each table at once, including ones the test does not name.
    const auto before = harness::tableDigests(db);
    harness::ModalScript modal;
    modal.then([&](QDialog*) {
        select(u"0005"_s);
        // The third of the seven deletes fails (after BEGIN and two deletes).
        sys.messages.answer(QMessageBox::Ok);
        // Armed directly before the click, because statements are counted from here: 1 is BEGIN, 2
        // and 3 are deletes that succeed, 4 is the delete that fails. A statement run in between
        // would shift the count.
        db.failNthStatement(4);
        f->SpeedButton3->click();
        // Proves that the planned failure was really used up. Otherwise unchanged tables could
        // simply mean that it had not struck yet.
        EXPECT_FALSE(db.failurePending());
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(harness::tableDigests(db), before);
        EXPECT_TRUE(shown().contains(u"0005"_s));
        EXPECT_EQ(kelvraDMForm->ADODS_xyjbxx.asString(u"学员编号"_s), u"0005"_s);

        // The card change fails between two updates; the dialog stays to try again.
        modal.then([&](QDialog* d) {
            xyhkForm->Edit1->setText(u"0105"_s);
            db.failNthStatement(5);
            xyhkForm->BitBtn1->click();
            EXPECT_FALSE(db.failurePending());
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(harness::tableDigests(db), before);
            // The dialog is still open after the failure, so the test has to leave it itself; the
            // roster handler cannot continue before it closes.
            xyhkForm->BitBtn2->click();
            return d->result();
        });
        f->N2->trigger();
        f->SpeedButton7->click();
        return f->result();
    });
    mainForm->N9->trigger();
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_EQ(rowsOf(u"学员课程"_s, u"0005"_s), 1);
    EXPECT_EQ(mainForm->currentStudent(), u"0005"_s);
}

// With no row listed there is no current student, so delete, status, card change, edit, payment
// and a grid click must all return quietly. withRoster adds the proof that no dialog opened, the
// last line that no message did.
TEST_F(RosterScreen, OperationsOnAnEmptyListDoNothing)
{
    withRoster([&] {
        f->Edit1->setText(u"没有这个人"_s);
        f->BitBtn1->click();
        ASSERT_EQ(shown().size(), 0);
        f->SpeedButton3->click();
        f->N1->trigger();
        f->N2->trigger();
        f->SpeedButton2->click();
        f->SpeedButton4->click();
        f->DBGrid1CellClick();
    });
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(RosterScreen, PrintedListHoldsExactlyTheRowsShown)
{
    CapturedPreview captured;
    withRoster([&] {
        // Each of the six numbers contains a 0, so this search lists everyone, graduated students
        // included, and the printout must hold the same six in the same order.
        f->Edit1->setText(u"0"_s);
        f->BitBtn1->click();
        f->SpeedButton5->click();
    });
    ASSERT_EQ(captured.calls, 1);
    const ReportDocument& doc = captured.document;
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList numbers = harness::printed(doc, u"QRDBText1"_s);
    const QStringList dates = harness::printed(doc, u"QRDBText3"_s);
    EXPECT_EQ(numbers, (QStringList{u"0001"_s, u"0005"_s, u"0010"_s, u"0101"_s, u"2001"_s, u"3000"_s}));
    EXPECT_EQ(dates.value(0), u"2025-03-01"_s);
    const QStringList texts = doc.pages[0].texts();
    for (const char* t : {"学员信息表", "学员编号", "学员姓名", "入学时间", "移动电话", "固定电话", "学员状态",
                          "证件号码", "联系地址", "杭州市"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST_F(RosterScreen, ExportWritesTheFilteredListAsShown)
{
    Clock::setFixed(QDateTime(QDate(2025, 6, 10), QTime(9, 0)));
    const QString base = sys.dir.filePath(u"导出"_s);
    withRoster([&] {
        f->Edit1->setText(u"01"_s);
        f->BitBtn1->click();
        for (const QString& suffix : {u".xlsx"_s, u".csv"_s}) {
            // The handler refers to suffix, which lives for one pass of the loop only. That is
            // enough for the click below, but the handler has to be removed after the loop.
            Choosers::setHandler([&](Choosers::Kind, const QString&) { return base + suffix; });
            f->SpeedButton8->click();
            EXPECT_EQ(sys.messages.lastText(), u"数据已导出到文件："_s + base + suffix);
        }
        Choosers::setHandler({});
    });
    // This fixture has no TearDown that resets the clock, so it is done here, before the first
    // ASSERT that could leave the test early.
    Clock::setFixed({});

    // Thirteen columns: the photo path is hidden.
    const QStringList titles = {u"学员编号"_s, u"学员姓名"_s, u"入学时间"_s, u"移动电话"_s, u"固定电话"_s,
                                u"学员生日"_s, u"学员性别"_s, u"学员状态"_s, u"报名途径"_s, u"证件类型"_s,
                                u"证件号码"_s, u"联系地址"_s, u"备注信息"_s};
    // Number, name and status of the four hits for "01", compared below with export columns 0, 1
    // and 7.
    const QList<QStringList> shownRows = {{u"0001"_s, u"张三"_s, u"正常"_s},
                                          {u"0010"_s, u"王五"_s, u"已毕业"_s},
                                          {u"0101"_s, u"赵六"_s, u"已毕业"_s},
                                          {u"2001"_s, u"钱01"_s, u"正常"_s}};

    QFile csv(base + u".csv"_s);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The CSV starts with the three-byte UTF-8 byte order mark, which is cut off before the text
    // is split.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The line break after the last row would yield one more, empty line; skipping it leaves the
    // title and four rows, five in all.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].split(u','), titles);

    const QList<QStringList> sheet = harness::xlsxCells(base + u".xlsx"_s);
    ASSERT_EQ(sheet.size(), 5);
    EXPECT_EQ(sheet[0], titles);
    for (int r = 0; r < shownRows.size(); ++r) {
        SCOPED_TRACE(r);
        // Splitting at commas is enough because no exported value in this data contains a comma.
        const QStringList c = lines[r + 1].split(u',');
        const QStringList x = sheet[r + 1];
        ASSERT_EQ(c.size(), 13);
        EXPECT_EQ(c[0], shownRows[r][0]);
        EXPECT_EQ(x.value(0), shownRows[r][0]); // text: the zeros stay
        EXPECT_EQ(c[1], shownRows[r][1]);
        EXPECT_EQ(x.value(1), shownRows[r][1]);
        // The text file spells the date out, while the sheet holds a number counted in days from
        // 1899-12-30: 2025-03-01 is day 45717.
        EXPECT_EQ(c[2], u"2025-03-01"_s);
        // A date is a date: the day's serial number.
        EXPECT_EQ(QDate(1899, 12, 30).addDays(x.value(2).toInt()), QDate(2025, 3, 1));
        EXPECT_EQ(c[3], u"13800000000"_s);
        EXPECT_EQ(x.value(3), u"13800000000"_s);
        EXPECT_EQ(c[7], shownRows[r][2]);
        EXPECT_EQ(x.value(7), shownRows[r][2]);
        EXPECT_EQ(c[11], u"杭州市"_s);
        EXPECT_EQ(x.value(11), u"杭州市"_s);
    }
}

// Opens the registration dialog for a new student, then for the current one, and the payment
// dialog, checking the mode each gets from the roster: 1 for registration and 2 for payment.
TEST_F(RosterScreen, OpensRegistrationAndPaymentForTheCurrentStudent)
{
    harness::ModalScript modal;
    modal.then([&](QDialog*) {
        select(u"0005"_s);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xyxxlrForm);
            EXPECT_TRUE(xyxxlrForm->AddMode);
            EXPECT_EQ(xyxxlrForm->OpenMode, 1);
            xyxxlrForm->BitBtn2->click();
            return d->result();
        });
        f->SpeedButton1->click();

        // The button and a double click on the grid must lead to the same edit of the current
        // student, so both run through one handler.
        for (const std::function<void()>& open : {std::function<void()>([&] { f->SpeedButton2->click(); }),
                                                  std::function<void()>([&] { f->DBGrid1DblClick(); })}) {
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, xyxxlrForm);
                EXPECT_FALSE(xyxxlrForm->AddMode);
                EXPECT_EQ(xyxxlrForm->OpenMode, 1);
                EXPECT_EQ(xyxxlrForm->Edit1->text(), u"0005"_s);
                EXPECT_EQ(xyxxlrForm->Edit2->text(), u"李四"_s);
                xyxxlrForm->BitBtn2->click();
                return d->result();
            });
            open();
        }
        // A saved edit shows in the list at once.
        modal.then([&](QDialog* d) {
            xyxxlrForm->Edit2->setText(u"李四光"_s);
            xyxxlrForm->BitBtn1->click();
            return d->result();
        });
        f->SpeedButton2->click();
        EXPECT_TRUE(column(f->DBGrid1, 1).contains(u"李四光"_s));
        EXPECT_EQ(shown(), (QStringList{u"0001"_s, u"0005"_s, u"2001"_s, u"3000"_s}));

        // The list was refreshed by the saved edit, so the student is selected again rather than
        // relying on where the current row ended up.
        select(u"0005"_s);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xyjfsForm);
            EXPECT_EQ(xyjfsForm->OpenMode, 2);
            EXPECT_EQ(xyjfsForm->Edit1->text(), u"0005"_s);
            EXPECT_EQ(xyjfsForm->Label11->text(), u"李四光"_s);
            xyjfsForm->BitBtn2->click();
            return d->result();
        });
        f->SpeedButton4->click();
        f->SpeedButton7->click();
        return f->result();
    });
    mainForm->N9->trigger();
    // The roster, one add, two edits that are left, one edit that is saved, and the payment.
    EXPECT_EQ(modal.shown(), 6);
    for (const Message& m : sys.messages.messages())
        EXPECT_NE(m.icon, MsgIcon::Error) << m.text.toStdString();
}

TEST_F(RosterScreen, RegistrationPaymentAndDeletionRunTheirOwnGates)
{
    // This operator may open the roster but has none of the rights behind its buttons, so the gate
    // of each button has to refuse on its own.
    sys.addOperator(u"王老师"_s, u"abc"_s, {{u"学员基本信息"_s, true}});
    sys.db().exec(u"update [其它设置] set [启动提醒]=0"_s); // no daily reminder at this login
    sys.login(u"王老师"_s, u"abc"_s);
    withRoster([&] {
        select(u"0005"_s);
        // 删除学员 takes the student's payments with it: it needs the right to edit students.
        const QList<std::pair<QToolButton*, QString>> gated = {{f->SpeedButton1, u"添加学员"_s},
                                                               {f->SpeedButton2, u"修改学员"_s},
                                                               {f->SpeedButton4, u"学员交费"_s},
                                                               {f->SpeedButton3, u"修改学员"_s},
                                                               {f->SpeedButton9, u"添加学员"_s}};
        for (const auto& [button, function] : gated) {
            SCOPED_TRACE(button->objectName());
            // Cleared for each button so that the count of one belongs to this click alone.
            sys.messages.clear();
            button->click();
            ASSERT_EQ(sys.messages.count(), 1);
            EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行"_s + function + u"操作！"_s);
        }
    });
    // One of the refused buttons was the delete, so the rows of 0005 must all still be there.
    for (const char* t : {"学员基本信息", "学员课程", "事件提醒", "学员学习情况"})
        EXPECT_EQ(rowsOf(QString::fromUtf8(t), u"0005"_s), 1) << t;

    // With the right the same operator deletes the student.
    sys.db().exec(u"insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                  "values ('王老师','','修改学员',1)"_s);
    // The right was granted in the table without another login, so the gate has to see the current
    // rows. The confirmation question now appears where the refusal did before.
    withRoster([&] {
        select(u"0005"_s);
        sys.messages.answer(QMessageBox::Ok);
        f->SpeedButton3->click();
        EXPECT_EQ(sys.messages.lastText(), u"确定删除本记录吗？"_s);
    });
    EXPECT_EQ(rowsOf(u"学员基本信息"_s, u"0005"_s), 0);
}
