/*
 * Drives the student panel of the main window against a real database and checks what an operator
 * sees after each action. The fixture starts the program, logs in and writes students and their
 * records straight into the tables. Tests then type into Edit1, click buttons or write further
 * rows, and read the labels, grids and collected messages back. The expected figures all derive
 * from the fixture's rows, so changing those rows breaks assertions far from them. Previews are
 * either answered by a script or opened for real under queued timers, since the click that opens
 * one waits for it to close.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/reports/mypreview.h"
#include "rules/students/studentrules.h"
#include "screens/students/xyxxqkreport.h"
#include "support/readers.h"
#include "support/system.h"

#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using harness::cell;
using harness::SystemFixture;

namespace {
// Amounts are given in cents, so 12550 becomes the Money value shown as 125.50. The result is an
// ordinary Params, to which the caller still adds the date and the remark before running the
// statement.
Params money(std::initializer_list<std::pair<QString, qint64>> cents)
{
    Params p;
    for (const auto& c : cents)
        p.insert(c.first, QVariant::fromValue(Money::fromCents(c.second)));
    return p;
}
} // namespace

// GoogleTest builds a new fixture object for each test, so changes one test makes to students or
// settings do not reach the next. 000001 has rows in every activity table, 000002 has none, 000003
// has graduated, and 000004 carries a quote in the name.
class StudentPanel : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so no test
        // touches forms that were not created.
        ASSERT_TRUE(sys.start());
        sys.login();
        addStudent(u"000001"_s, u"张三"_s, u"正常"_s);
        addStudent(u"000002"_s, u"李四"_s, u"正常"_s);
        addStudent(u"000003"_s, u"张小明"_s, u"已毕业"_s);
        addStudent(u"000004"_s, u"O'Neil张"_s, u"正常"_s);
        // 000001 has a bit of everything.
        Database& db = sys.db();
        // The 8 in 有效次数 is what the course grid shows in column 5; the 20 in 课时 is a different
        // figure.
        db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[有效次数],[备注]) "
                "values ('000001','张三','K01','钢琴',:t,:f,20,8,'周六上午')"_s,
                {{u"t"_s, QDateTime(QDate(2026, 9, 1), QTime(10, 0))},
                 {u"f"_s, QVariant::fromValue(Money::fromYuan(1500))}});
        const QString pay = u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
                            "values ('000001','张三',:t,:yf,:yh,:ss,:qf,'超级用户',:bz)"_s;
        // 1500.00 due less 100.00 discount leaves 1400.00; 1000.00 is received, so 400.00 stays
        // owed.
        Params p1 = money({{u"yf"_s, 150000}, {u"yh"_s, 10000}, {u"ss"_s, 100000}, {u"qf"_s, 40000}});
        p1.insert(u"t"_s, QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
        p1.insert(u"bz"_s, u"交费课程：钢琴"_s);
        db.exec(pay, p1);
        // A later payment of arrears has nothing due and a negative amount owed. Summing both rows
        // gives 400.00 - 125.50 = 274.50 still owed, the figure the panel and the printed sheet
        // are checked for.
        Params p2 = money({{u"yf"_s, 0}, {u"yh"_s, 0}, {u"ss"_s, 12550}, {u"qf"_s, -12550}});
        p2.insert(u"t"_s, QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
        p2.insert(u"bz"_s, u"补交欠费"_s);
        db.exec(pay, p2);
        // Each attendance gets its own course name, 钢琴1 to 钢琴3, on successive days, so a test can
        // tell from the name alone whether the history is sorted by time.
        for (int d = 1; d <= 3; ++d)
            db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) values ('000001','张三',:t,'K01',:c)"_s,
                    {{u"t"_s, QDateTime(QDate(2026, 11, d), QTime(9, 0))}, {u"c"_s, QString(u"钢琴%1"_s).arg(d)}});
        db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                "values ('000001','张三','','每天','08:00:00','带琴谱')"_s);
        // The named parameter :a fills both the request date and the start date, so the two are
        // the same day.
        db.exec(u"insert into [学员请假] ([学员编号],[学员姓名],[请假日期],[开始日期],[结束日期],[操作员],[备注]) "
                "values ('000001','张三',:a,:a,:b,'超级用户','感冒')"_s,
                {{u"a"_s, QDate(2026, 12, 1)}, {u"b"_s, QDate(2026, 12, 3)}});
        db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('000001','进步很快')"_s);
    }
    // Number, name and status vary; sex, phones, identity number, address, remark and entry date
    // are the same for everybody. The repaint test depends on that sameness. Values are bound as
    // parameters, which lets a name such as O'Neil张 through unescaped.
    void addStudent(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],[学员状态],"
                      "[证件号码],[联系地址],[备注信息]) values (:no,:name,:rx,'13800000000','0571-8888',"
                      "'男',:st,'330100200001010011','杭州市西湖区','喜欢音乐')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, QDate(2026, 9, 1)}, {u"st"_s, status}});
    }
    // Enter in the number box is what starts the lookup; setting the text alone is not enough. The
    // text is passed on untrimmed, so tests can check how surrounding blanks are treated.
    void lookUp(const QString& text)
    {
        mainForm->Edit1->setText(text);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    }
};

// The grids have their columns before any student is looked up. Hidden columns still count in the
// model, so DBGrid1 reports 8 although its last one is not shown.
TEST_F(StudentPanel, StartsEmptyWithColumnsAndNoRows)
{
    EXPECT_TRUE(mainForm->Label13->text().isEmpty());
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->PageControl1->currentIndex(), 0);
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(mainForm->DBGrid1->model()->columnCount(), 8);
    EXPECT_TRUE(mainForm->DBGrid1->isColumnHidden(7));
    EXPECT_TRUE(mainForm->DBGrid4->isColumnHidden(0));
    EXPECT_EQ(mainForm->DBGrid3->columnWidth(0), DBGrid::shownWidth(120));
}

// The blanks around the number are ignored for the search, but the box keeps them exactly as
// typed, as the check on Edit1 further down shows.
TEST_F(StudentPanel, EnterShowsEverythingAboutTheStudent)
{
    lookUp(u"  000001 "_s);
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(mainForm->Label13->text(), u"000001"_s);
    EXPECT_EQ(mainForm->Label14->text(), u"张三"_s);
    EXPECT_EQ(mainForm->Label15->text(), u"男"_s);
    EXPECT_EQ(mainForm->Label16->text(), u"330100200001010011"_s);
    EXPECT_EQ(mainForm->Label17->text(), u"正常"_s);
    EXPECT_EQ(mainForm->Label18->text(), u"2026-09-01"_s);
    // Counted from the three attendance rows, not from the 8 sessions left on the enrolment.
    EXPECT_EQ(mainForm->Label19->text(), u"3次"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"274.50元"_s);
    EXPECT_EQ(mainForm->Label21->text(), u"13800000000；0571-8888"_s);
    EXPECT_EQ(mainForm->Label22->text(), u"杭州市西湖区"_s);
    EXPECT_EQ(mainForm->Memo1->toPlainText(), u"喜欢音乐"_s);
    // Totals over both payments: 1500.00 - 100.00 due after discount, 1000.00 + 125.50 received,
    // 400.00 - 125.50 owed.
    EXPECT_EQ(mainForm->Label23->text(), u"优惠后应收1400.00元，实际收款1125.50元，欠款274.50元"_s);
    EXPECT_EQ(mainForm->Edit1->text(), u"  000001 "_s);

    ASSERT_EQ(mainForm->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 1), u"钢琴"_s);
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 5), u"8"_s);
    // History newest first, numbered 1..3.
    ASSERT_EQ(mainForm->DBGrid2->model()->rowCount(), 3);
    // The running number follows the display order, not the order of writing: row 0 is number 1
    // and holds 钢琴3, the lesson of 3 November.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(mainForm->DBGrid2, r, 0), QString::number(r + 1));
        EXPECT_EQ(cell(mainForm->DBGrid2, r, 1), QString(u"钢琴%1"_s).arg(3 - r));
    }
    EXPECT_EQ(cell(mainForm->DBGrid2, 0, 2), u"2026-11-03 09:00:00"_s);
    ASSERT_EQ(mainForm->DBGrid3->model()->rowCount(), 2);
    EXPECT_EQ(cell(mainForm->DBGrid3, 0, 3), u"125.50"_s); // newest first
    EXPECT_EQ(cell(mainForm->DBGrid3, 1, 4), u"400.00"_s);
    EXPECT_EQ(mainForm->DBGrid4->model()->rowCount(), 1);
    EXPECT_EQ(mainForm->DBGrid5->model()->rowCount(), 1);
    EXPECT_EQ(cell(mainForm->DBGrid5, 0, 2), u"2026-12-01"_s);
    EXPECT_EQ(mainForm->Memo2->toPlainText(), u"进步很快"_s);
}

TEST_F(StudentPanel, StudentWithoutActivityShowsZeros)
{
    // A student with records goes first, so that empty grids and zero totals prove the old
    // contents were cleared rather than never filled.
    lookUp(u"000001"_s);
    lookUp(u"000002"_s);
    EXPECT_EQ(mainForm->Label14->text(), u"李四"_s);
    EXPECT_EQ(mainForm->Label19->text(), u"0次"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"0.00元"_s);
    EXPECT_EQ(mainForm->Label23->text(), u"优惠后应收0.00元，实际收款0.00元，欠款0.00元"_s);
    for (DBGrid* g : {mainForm->DBGrid1, mainForm->DBGrid2, mainForm->DBGrid3, mainForm->DBGrid4, mainForm->DBGrid5})
        EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_TRUE(mainForm->Memo2->toPlainText().isEmpty());
}

TEST_F(StudentPanel, UnknownNumberKeepsThePanelAndEmptyDoesNothing)
{
    lookUp(u"000001"_s);
    lookUp(u"999999"_s);
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), u"学员编号不存在！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(mainForm->Label13->text(), u"000001"_s);
    EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 3);
    // Blanks alone count as no input: the message count stays at the 1 left by the unknown number.
    lookUp(u"   "_s);
    EXPECT_EQ(sys.messages.count(), 1);
}

// The cases run in order on one panel, so the student shown carries over. Once 12 has been found,
// the picker and unknown-number cases must leave 12 in place, which is why it is still expected at
// the end.
TEST_F(StudentPanel, NumberWithoutItsPaddingOrANameOnEnter)
{
    addStudent(u"12"_s, u"短号"_s, u"正常"_s);
    struct Case {
        const char* typed;
        // With a width of 6, typing 2 finds 000002 directly. With 0 nothing is padded, no student
        // is numbered exactly 2, and the picker offers both numbers that contain it.
        int digits;           // 编号位数 (0: numbering off)
        const char* shown;    // the panel's student after Enter
        int pickerRows;       // -1: the picker stays hidden
        bool unknown = false; // 学员编号不存在！
    };
    const Case cases[] = {
        {"000002", 6, "000002", -1},
        {"2", 6, "000002", -1},    // padded to the numbering width
        {" 3 ", 6, "000003", -1},  // graduated: found by number all the same
        {"12", 6, "12", -1},       // the exact number comes first
        {"0000", 6, "12", 3},      // 000000 is nobody: every active number holding 0000
        {"张", 6, "12", 2},        // a name: 张三 and O'Neil张
        {"2", 0, "12", 2},         // no numbering width: the picker, 000002 and 12
        {"99", 6, "12", -1, true}, // nobody anywhere
        {"无此人", 6, "12", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The settings are changed behind the running program, so the lookup has to use the
        // current values rather than those present at start.
        sys.db().exec(u"update [其它设置] set [自动编号]=:on,[编号位数]=:n"_s,
                      {{u"on"_s, c.digits > 0}, {u"n"_s, c.digits}});
        // Cleared for each case, otherwise the message count below would include earlier ones.
        sys.messages.clear();
        mainForm->Edit1->clear();
        SystemFixture::type(mainForm->Edit1, QString::fromUtf8(c.typed));
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
        EXPECT_EQ(mainForm->Label13->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(mainForm->Panel12->isVisible(), c.pickerRows >= 0);
        if (c.pickerRows >= 0) {
            EXPECT_EQ(mainForm->DBGrid7->model()->rowCount(), c.pickerRows);
        }
        EXPECT_EQ(sys.messages.count(), c.unknown ? 1 : 0);
        if (c.unknown) {
            EXPECT_EQ(sys.messages.lastText(), u"学员编号不存在！"_s);
        }
        // Closes a picker the case may have opened; left open, it would fail the visibility check
        // of the next case that expects none.
        mainForm->BitBtn18->click();
    }
    // Picking from the narrowed list shows that student.
    mainForm->Edit1->clear();
    SystemFixture::type(mainForm->Edit1, u"李"_s);
    QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    ASSERT_TRUE(mainForm->Panel12->isVisible());
    // No row is selected by hand: with the list narrowed to 李四, the confirm button takes the row
    // the grid already stands on.
    mainForm->BitBtn17->click();
    EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
    EXPECT_FALSE(mainForm->Panel12->isVisible());
}

TEST_F(StudentPanel, GraduatedStudentFoundByNumberButNotInThePicker)
{
    lookUp(u"000003"_s);
    EXPECT_EQ(mainForm->Label17->text(), u"已毕业"_s);
    mainForm->BitBtn1->click();
    EXPECT_TRUE(mainForm->Panel12->isVisible());
    // Joins the first column in display order, so one comparison covers both which students are
    // listed and how they are sorted.
    const auto listed = [this] {
        QStringList numbers;
        for (int r = 0; r < mainForm->DBGrid7->model()->rowCount(); ++r)
            numbers << cell(mainForm->DBGrid7, r, 0);
        return numbers.join(u',');
    };
    EXPECT_EQ(listed(), u"000001,000002,000004"_s);

    // Opened again, the list shows the students as they are then.
    mainForm->BitBtn18->click();
    lookUp(u"000001"_s);
    mainForm->BitBtn1->click();
    EXPECT_EQ(listed(), u"000001,000002,000004"_s);
    mainForm->BitBtn18->click();
    // Written directly to the table while the picker is closed. 000003 should return, 000002 drop
    // out and 000005 appear, which a list kept from the last opening would miss.
    sys.db().exec(u"update [学员基本信息] set [学员状态]='正常' where [学员编号]='000003'"_s);
    sys.db().exec(u"update [学员基本信息] set [学员状态]='已毕业' where [学员编号]='000002'"_s);
    addStudent(u"000005"_s, u"王五"_s, u"正常"_s);
    mainForm->BitBtn1->click();
    EXPECT_EQ(listed(), u"000001,000003,000004,000005"_s);
}

TEST_F(StudentPanel, PickerNarrowsOnNumberOrNameWithQuotes)
{
    // The picker opens already narrowed by the text in Edit1, although its own box, Edit4, stays
    // empty.
    mainForm->Edit1->setText(u"张"_s);
    mainForm->SpeedButton1->click();
    EXPECT_TRUE(mainForm->Edit4->text().isEmpty());
    EXPECT_EQ(mainForm->DBGrid7->model()->rowCount(), 2); // 张三, O'Neil张; 张小明 graduated
    struct Case {
        QString typed;
        int rows;
    };
    // Text in Edit4 replaces the narrowing taken from Edit1: 0002 finds 李四, who has no 张 in the
    // name. 00000 matches the three active numbers 000001, 000002 and 000004. The empty text must
    // bring the list back from no rows to all three active students.
    for (const Case& c : {Case{u"O'N"_s, 1}, Case{u"0002"_s, 1}, Case{u"00000"_s, 3}, Case{u"'"_s, 1},
                          Case{u"无此人"_s, 0}, Case{u""_s, 3}, Case{u"*"_s, 3}}) {
        SCOPED_TRACE(c.typed.toStdString());
        SystemFixture::type(mainForm->Edit4, QString());
        mainForm->Edit4->setText(c.typed);
        EXPECT_EQ(mainForm->DBGrid7->model()->rowCount(), c.rows);
    }
    mainForm->Edit4->setText(u"李"_s);
    mainForm->BitBtn17->click();
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
    // Picking a student fills the panel but does not write the number into the box.
    EXPECT_EQ(mainForm->Edit1->text(), u"张"_s);
    EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());

    // Selecting from an empty list does nothing.
    mainForm->BitBtn1->click();
    // With no row to take, confirming keeps the picker open and the shown student unchanged; only
    // the other button closes it.
    mainForm->Edit4->setText(u"无此人"_s);
    mainForm->BitBtn17->click();
    EXPECT_TRUE(mainForm->Panel12->isVisible());
    mainForm->BitBtn18->click();
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
}

TEST_F(StudentPanel, StudyRecordSavedTwiceIsOneRow)
{
    // Nobody has been looked up yet, so saving is refused with a warning.
    mainForm->BitBtn15->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    lookUp(u"000002"_s);
    mainForm->Memo2->setPlainText(u"  第一次  "_s);
    mainForm->BitBtn15->click();
    EXPECT_EQ(sys.messages.lastText(), u"学习情况保存完毕！"_s);
    // The second save must replace the row written by the first, since the table is to hold one
    // study record per student.
    mainForm->Memo2->setPlainText(u"第二次"_s);
    mainForm->BitBtn15->click();
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员学习情况] where [学员编号]='000002'"_s)), 1);
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [学习情况] from [学员学习情况] where [学员编号]='000002'"_s)),
              u"第二次"_s);
    // Going to another student and back forces the memo to be filled from the database; without it
    // the check could pass on the text just typed.
    lookUp(u"000001"_s);
    lookUp(u"000002"_s);
    EXPECT_EQ(mainForm->Memo2->toPlainText(), u"第二次"_s);
}

TEST_F(StudentPanel, StudyRecordSheetCarriesThePanelTexts)
{
    lookUp(u"000001"_s);
    harness::ModalScript modal;
    ReportDocument shown;
    // Registered before the click, because the click opens the preview and does not return until
    // it is closed.
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"打印预览"_s);
        return 0;
    });
    mainForm->BitBtn16->click();
    EXPECT_EQ(modal.shown(), 1);
    // Rendered again after the preview has closed, so the report form must still hold the texts
    // the click gave it.
    const ReportDocument doc = xyxxqkreportForm->QuickRep1->render();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pages[0].texts();
    for (const QString& t :
         {u"000001"_s, u"张三"_s, u"男"_s, u"330100200001010011"_s, u"正常"_s, u"2026-09-01"_s, u"3次"_s, u"274.50元"_s,
          u"13800000000；0571-8888"_s, u"杭州市西湖区"_s, u"喜欢音乐"_s, u"进步很快"_s})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
}

TEST_F(StudentPanel, PickerIsUsableFromTheKeyboard)
{
    mainForm->BitBtn1->click();
    // The key goes to the search box, yet it moves the list from 000001 to 000002; Return in the
    // same box then picks that row.
    QTest::keyClick(mainForm->Edit4, Qt::Key_Down);
    QTest::keyClick(mainForm->Edit4, Qt::Key_Return);
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
    // Esc, in the box or on the list, closes the picker and goes back to the number box.
    for (QWidget* w : {static_cast<QWidget*>(mainForm->Edit4), static_cast<QWidget*>(mainForm->DBGrid7)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        mainForm->BitBtn1->click();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(mainForm->Panel12->isVisible());
        EXPECT_EQ(mainForm->focusWidget(), mainForm->Edit1);
        EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
    }
}

// The preview leaves the other windows usable and lets several be open at
// once; 打印记录 returns only when its own preview is closed.
TEST_F(StudentPanel, StudyRecordPreviewIsNotModalAndTheHandlerWaitsForIt)
{
    lookUp(u"000001"_s);
    harness::RealDialogs real;
    // Closed previews may still exist as top-level widgets, hence the visibility test. The result
    // is a separate list, so callers can close previews while looping over it.
    auto previews = [] {
        QList<TVeskPreview*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TVeskPreview*>(w); p && p->isVisible())
                out.append(p);
        return out;
    };
    // Whatever fails, every preview is closed so that the handlers return.
    auto closeAll = [&] {
        for (TVeskPreview* p : previews())
            p->reject();
    };
    QStringList steps;
    // Queued before the click below, because that click blocks until its preview closes. The
    // lambda runs inside the event loop of that wait, and the second preview nests the same way.
    // The recorded steps therefore unwind from the inside out: second closed, then first closed.
    QTimer::singleShot(0, [&] {
        // A failing ASSERT returns from the lambda early; without this guard the preview would
        // stay open and the click that waits for it would never return.
        const auto guard = qScopeGuard(closeAll);
        steps << u"first open"_s;
        const auto open = previews();
        ASSERT_EQ(open.size(), 1);
        EXPECT_FALSE(open[0]->isModal());
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        // The main window still works meanwhile.
        lookUp(u"000002"_s);
        EXPECT_EQ(mainForm->Label14->text(), u"李四"_s);
        // It captures the outer list by reference, which holds because the outer lambda is still
        // on the stack, waiting in the click below, when this one runs.
        QTimer::singleShot(0, [&] {
            steps << u"second open"_s;
            // Spares the first preview, so that the outer lambda can still check that it outlived
            // the second.
            const auto guard = qScopeGuard([&] {
                for (TVeskPreview* p : previews())
                    if (p != open[0])
                        p->reject();
            });
            const auto both = previews();
            EXPECT_EQ(both.size(), 2);
            for (TVeskPreview* p : both)
                if (p != open[0])
                    p->BitBtn1->click();
        });
        mainForm->BitBtn16->click();
        steps << u"second closed"_s;
        ASSERT_EQ(previews().size(), 1);
        open[0]->BitBtn1->click();
    });
    mainForm->BitBtn16->click();
    steps << u"first closed"_s;
    EXPECT_EQ(steps.join(u','), u"first open,second open,second closed,first closed"_s);
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_EQ(sys.messages.count(), 0);
}

// A save that fails in the engine shows the one error message, not the
// "saved" one, and leaves the record as it was.
TEST_F(StudentPanel, FailedStudyRecordSaveShowsOnlyTheError)
{
    lookUp(u"000001"_s);
    mainForm->Memo2->setPlainText(u"新的记录"_s);
    // The first callback makes one attempt and the second checks a failed one. Clearing the
    // messages before each click makes the count belong to that attempt alone. After the rounds a
    // save has gone through, so the last message and the stored record are those of a success.
    harness::failEachStatement(
        sys.db(),
        [&] {
            sys.messages.clear();
            mainForm->BitBtn15->click();
        },
        [&] {
            ASSERT_EQ(sys.messages.count(), 1);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        });
    EXPECT_EQ(sys.messages.lastText(), u"学习情况保存完毕！"_s);
    EXPECT_EQ(StudentRules::studyRecord(u"000001"_s), u"新的记录"_s);
}

namespace {
// Counts the paintings of each widget it watches.
struct Paints : QObject {
    QHash<QObject*, int> count;
    // Returning false lets the event go on to the widget, so watching does not change what is
    // painted.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count[o];
        return false;
    }
};
} // namespace

// The panel of a student shown after another repaints only the texts that
// differ: 000001 and 000002 share everything but the number, the name and
// their activity.
TEST_F(StudentPanel, NextStudentRepaintsOnlyTheTextsThatDiffer)
{
    // A window not yet on screen gets no paint events, and the zero counts expected below would
    // then prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainForm));
    lookUp(u"000001"_s);
    // Lets the repaints caused by the first student finish before the filters go in, so they are
    // not counted against the second.
    QTest::qWait(20);
    Paints paints;
    // The memo is watched together with its viewport, because a scrolling text widget paints its
    // contents there.
    const QList<QWidget*> same = {mainForm->Label15, mainForm->Label16, mainForm->Label17, mainForm->Label18,
                                  mainForm->Label21, mainForm->Label22, mainForm->Memo1,   mainForm->Memo1->viewport()};
    const QList<QWidget*> differ = {mainForm->Label13, mainForm->Label14, mainForm->Label19, mainForm->Label20};
    for (QWidget* w : same + differ)
        w->installEventFilter(&paints);
    lookUp(u"000002"_s);
    QTest::qWait(20);
    for (QWidget* w : same)
        EXPECT_EQ(paints.count.value(w), 0) << w->objectName().toStdString() << " " << w->metaObject()->className();
    // At least one, not exactly one: a text that changed may be painted more than once.
    for (QWidget* w : differ)
        EXPECT_GE(paints.count.value(w), 1) << w->objectName().toStdString();
    EXPECT_EQ(mainForm->Label13->text(), u"000002"_s);
    EXPECT_EQ(mainForm->Label19->text(), u"0次"_s);
    EXPECT_EQ(mainForm->Memo1->toPlainText(), u"喜欢音乐"_s);
}

TEST_F(StudentPanel, TheCourseGridMarksInRedTheEnrolmentsDueForRenewal)
{
    Database& db = sys.db();
    // The course's own 有效次数 decides whether its sessions are counted: 10 for K01, 0 for K02. That
    // is why an enrolment with 0 left is red for the one and not for the other.
    db.exec(u"insert into [课程设置] ([课程编号],[课程名称],[有效次数],[课程状态]) values ('K01','钢琴',10,'正常'),"
            "('K02','书法',0,'正常')"_s);
    const QString enrol = u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[有效次数]) "
                          "values ('000002','李四',:kc,:mc,:cs)"_s;
    struct Case {
        const char* course;
        const char16_t* name;
        qint64 left;
        bool red;
    };
    // clang-format off
    const QList<Case> cases = {
        {"K01", u"钢琴", 3, true},
        {"K01", u"钢琴", 0, true},
        {"K02", u"书法", 0, false}, // does not count sessions
    };
    // clang-format on
    for (const Case& c : cases)
        db.exec(enrol,
                {{u"kc"_s, QString::fromLatin1(c.course)}, {u"mc"_s, QString::fromUtf16(c.name)}, {u"cs"_s, c.left}});
    SystemFixture::lookUp(u"000002"_s);
    // Fetched once and used after the later lookups too, so the grid has to keep the same model
    // and refill it.
    QAbstractItemModel* m = mainForm->DBGrid1->model();
    ASSERT_EQ(m->rowCount(), cases.size());
    // Rows by course number, then as written.
    for (int r = 0; r < m->rowCount(); ++r) {
        const Case& c = cases.at(r);
        SCOPED_TRACE(r);
        // Checks the row order first, so that a colour is never compared with the wrong case.
        ASSERT_EQ(m->index(r, 5).data().toString(), QString::number(c.left));
        for (int col : {0, 1, 5}) {
            // A row that is not due may return no brush at all, so validity is tested before the
            // colour.
            const QVariant brush = m->index(r, col).data(Qt::ForegroundRole);
            EXPECT_EQ(brush.isValid() && brush.value<QBrush>().color() == Qt::red, c.red);
        }
    }
    // Renewed: an enrolment of the course with sessions to spare takes the red off.
    db.exec(enrol, {{u"kc"_s, u"K01"_s}, {u"mc"_s, u"钢琴"_s}, {u"cs"_s, 4}});
    SystemFixture::lookUp(u"000002"_s);
    ASSERT_EQ(m->rowCount(), 4);
    // Rows 0 to 2 are now the K01 enrolments with 3, 0 and 4 left. The new one lies above the
    // limit and clears the mark from the whole course, not just from its own row.
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(m->index(r, 0).data(Qt::ForegroundRole).isValid()) << r;
    // A higher limit reaches them all again at the next lookup.
    db.exec(u"insert into [系统设置] ([设置项],[设置值]) values ('续费提醒剩余次数','4')"_s);
    SystemFixture::lookUp(u"000002"_s);
    EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // This is the row with 4 left: with the limit at 4 it is red, so a count equal to the limit is
    // already due.
    EXPECT_EQ(m->index(2, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
}
