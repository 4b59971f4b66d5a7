/*
 * Drives the course enrolment statistics dialog through the main window's menu action and compares
 * its grid, chart, report and messages with a small seeded database. The fixture stops the clock,
 * starts the system and inserts courses and enrolments; each test then logs in and passes its
 * checks to open(). That helper queues them in the modal script before triggering the menu,
 * because they have to run while the dialog is up. The tests cover the default period, filtering,
 * charts, rights, and the course setup and check-in screens reached from this one.
 */
#include "screens/reports/xykctj.h"
#include "app/forms.h"
#include "app/main.h"
#include "screens/attendance/xyskdj.h"
#include "screens/courses/kcsz.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/reports/xykctjreport.h"
#include "support/readers.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::chartPoints;
using harness::column;
using harness::printed;
using harness::SystemFixture;

namespace {

// The 20th leaves room in June on both sides, so an enrolment dated tomorrow is still in the
// current month. Its absence from the default list shows that the period ends today and not at the
// end of the month.
const QDate kToday(2025, 6, 20);

} // namespace

// SetUp leaves out the login because the rights test has to log in as a restricted operator. A new
// test must therefore call sys.login() itself before open().
class CourseStatistics : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript script;
    // Borrowed from the global form pointer at the end of SetUp; the fixture does not delete it.
    TxykctjForm* f = nullptr;

    void SetUp() override
    {
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on
        // a system that did not start or on missing rows.
        ASSERT_TRUE(sys.start());
        course(u"K01"_s, u"钢琴"_s, u"正常"_s, 10);
        course(u"K02"_s, u"舞蹈"_s, u"停用"_s, 0);
        course(u"K03"_s, u"钢琴"_s, u"正常"_s, 0); // another course of the same name
        // The dates surround the default period of 1 to 20 June. 05-31 23:59:59 falls one second
        // before it and 06-21 one day after it, which leaves three of the five enrolments inside:
        // 000001 in K01, 000101 and 000002.
        enrol(u"000001"_s, u"K01"_s, u"钢琴"_s, QDateTime(QDate(2025, 6, 1), QTime(9, 0)), 10);
        enrol(u"000002"_s, u"K02"_s, u"舞蹈"_s, QDateTime(kToday, QTime(8, 0)), 0);
        enrol(u"000101"_s, u"K03"_s, u"钢琴"_s, QDateTime(QDate(2025, 6, 15), QTime(12, 0)), 0);
        enrol(u"000001"_s, u"K02"_s, u"舞蹈"_s, QDateTime(QDate(2025, 5, 31), QTime(23, 59, 59)), 0);
        enrol(u"000003"_s, u"K01"_s, u"钢琴"_s, QDateTime(kToday.addDays(1), QTime(8, 0)), 10);
        f = xykctjForm;
    }
    // The fixed time is set through a static call and would outlast this fixture, so it is cleared
    // for whichever test runs next.
    void TearDown() override { Clock::setFixed({}); }

    void course(const QString& no, const QString& name, const QString& state, int sessions)
    {
        sys.db().exec(u"insert into [课程设置] ([课程编号],[课程名称],[有效次数],[课时],[课程状态],[选中课程]) "
                      "values (:no,:name,:n,20,:st,0)"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"n"_s, sessions}, {u"st"_s, state}});
    }
    // Numbers without an entry come back as their own name, as 000005 does in the check-in test.
    // Searches by name depend on this map, since enrol() stores its result in the enrolment row.
    static QString studentName(const QString& student)
    {
        static const QMap<QString, QString> names = {{u"000001"_s, u"张三"_s},
                                                     {u"000002"_s, u"李四"_s},
                                                     {u"000003"_s, u"赵六"_s},
                                                     {u"000101"_s, u"王五"_s}};
        return names.value(student, student);
    }
    // The course name is stored in the enrolment row beside the number, so the caller has to pass
    // the name that course() was given for that number.
    void enrol(const QString& student, const QString& no, const QString& name, const QDateTime& at, int sessions)
    {
        sys.db().exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[课时],[有效次数],[备注]) "
                      "values (:xybh,:xyxm,:no,:name,:t,20,:n,'')"_s,
                      {{u"xybh"_s, student},
                       {u"xyxm"_s, studentName(student)},
                       {u"no"_s, no},
                       {u"name"_s, name},
                       {u"t"_s, at},
                       {u"n"_s, sessions}});
    }
    // The menu trigger blocks while the dialog is shown, so the script must be queued first. body
    // is copied into the queued function, while the other names are captured by reference. A
    // failed ASSERT inside body returns from body alone, and the closing click after it still
    // runs.
    void open(const std::function<void()>& body)
    {
        script.then([&, body](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            f->SpeedButton3->click();
            return int(QDialog::Rejected);
        });
        mainForm->N15->trigger();
        EXPECT_EQ(script.titles().value(0), u"学员课程统计"_s);
    }
};

TEST_F(CourseStatistics, OpensOnThisMonthsEnrolmentsNewestFirst)
{
    sys.login();
    open([&] {
        QStringList courses;
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            courses << f->ComboBox1->itemText(i);
        // One entry per course and not per name: K01 and K03 both appear as 钢琴, and the stopped
        // course K02 is listed too.
        EXPECT_EQ(courses, QStringList({u"所有课程"_s, u"钢琴"_s, u"舞蹈"_s, u"钢琴"_s}));
        EXPECT_EQ(f->ComboBox1->currentIndex(), 0);
        EXPECT_TRUE(f->CheckBox1->isChecked());
        EXPECT_TRUE(f->RadioButton1->isChecked());
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList({u"000002"_s, u"000101"_s, u"000001"_s}));
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(0));
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(3));
        EXPECT_TRUE(kelvraDMForm->ADODS_xykctj.filterInEngine());

        // One course and a student text: only that course, only numbers containing 01.
        f->DateEdit1->setDate(QDate(2025, 1, 1));
        // Index 1 is K01, yet the expected rows include 000101, who is enrolled in K03. The choice
        // filters by course name, so courses sharing a name are found together.
        f->ComboBox1->setCurrentIndex(1);
        f->Edit1->setText(u"01"_s);
        f->BitBtn1->click();
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList({u"000101"_s, u"000001"_s}));
        EXPECT_EQ(column(f->DBGrid1, 4), QStringList({u"钢琴"_s, u"钢琴"_s}));

        harness::CapturedPreview preview;
        // Must be set before the print click. Expectations inside a callback pass silently if it
        // is not called, which is why the call count is checked afterwards.
        preview.onPreview = [&](const ReportDocument& doc) {
            EXPECT_EQ(doc.title, u"学员课程报表"_s);
            EXPECT_EQ(printed(doc, u"QRDBText1"_s), column(f->DBGrid1, 1));
            EXPECT_EQ(printed(doc, u"QRDBText4"_s), column(f->DBGrid1, 4));
            EXPECT_TRUE(doc.pages.at(0).texts().contains(u"学员课程管理"_s));
        };
        f->SpeedButton2->click();
        EXPECT_EQ(preview.calls, 1);
        EXPECT_EQ(xykctjreportForm->QRLabel4->text(), u"2025-01-01 至 2025-06-20"_s);
        EXPECT_EQ(xykctjreportForm->QRLabel5->text(), u"2025-06-20 10:00:00"_s);
    });
    // The dataset belongs to the data module and outlives the dialog, so closing the screen has to
    // close it.
    EXPECT_FALSE(kelvraDMForm->ADODS_xykctj.isOpen());
}

TEST_F(CourseStatistics, StudentBoxMatchesTheNumberOrTheName)
{
    sys.login();
    open([&] {
        f->DateEdit1->setDate(QDate(2025, 1, 1));
        // Moved past today so that the enrolment of 06-21 is in range; without this the search for
        // 000003 by surname would find nothing.
        f->DateEdit2->setDate(QDate(2025, 12, 31));
        struct Case {
            const char* typed;
            QStringList numbers; // newest enrolment first
        };
        const QList<Case> cases = {
            {"01", {u"000101"_s, u"000001"_s, u"000001"_s}},
            {"赵", {u"000003"_s}},
            {"周", {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            f->Edit1->clear();
            sys.type(f->Edit1, QString::fromUtf8(c.typed));
            f->BitBtn1->click();
            EXPECT_EQ(column(f->DBGrid1, 1), c.numbers);
        }
        // The last case matches no row, so this also states that an empty result brings up no
        // message.
        EXPECT_EQ(sys.messages.count(), 0);
    });
}

TEST_F(CourseStatistics, ChartsEnrolmentsPerCourseAsBarsOrPie)
{
    sys.login();
    open([&] {
        f->PageControl1->setCurrentIndex(TxykctjForm::AnalysisTab);
        // This month, as bars: the two courses named 钢琴 are one bar.
        f->BitBtn2->click();
        EXPECT_EQ(f->DBChart1->kind(), ChartView::Kind::Bar);
        // Of the June enrolments up to today, 000002 gives 舞蹈 one, while 000001 in K01 and 000101
        // in K03 together give 钢琴 two.
        EXPECT_EQ(chartPoints(f->DBChart1), QStringList({u"舞蹈=1"_s, u"钢琴=2"_s}));

        // Every enrolment ever, as a pie.
        f->CheckBox1->setChecked(false);
        f->RadioButton2->setChecked(true);
        f->BitBtn2->click();
        EXPECT_EQ(f->DBChart1->kind(), ChartView::Kind::Pie);
        // With the period off, 05-31 adds one to 舞蹈 and tomorrow's 06-21 adds one to 钢琴.
        EXPECT_EQ(chartPoints(f->DBChart1), QStringList({u"舞蹈=2"_s, u"钢琴=3"_s}));
    });
}

TEST_F(CourseStatistics, CatalogueAndCheckInAskForTheirOwnRights)
{
    // The right to this screen is granted so that the dialog opens, and the two refused rights
    // belong to the screens behind its buttons.
    sys.addOperator(u"张敏"_s, u"pw"_s, {{u"学员课程统计"_s, true}, {u"课程设置"_s, false}, {u"上课登记"_s, false}});
    sys.login(u"张敏"_s, u"pw"_s);
    open([&] {
        f->SpeedButton1->click();
        EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行课程设置操作！"_s);
        f->SpeedButton4->click();
        EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行上课登记操作！"_s);
        EXPECT_EQ(sys.messages.count(), 2);
    });
    // The one dialog shown is the statistics screen itself; both refusals came before another
    // dialog opened.
    EXPECT_EQ(script.shown(), 1);
}

TEST_F(CourseStatistics, CatalogueOpensAsItsOwnEntryDoes)
{
    sys.login();
    open([&] {
        // Queued from inside the running dialog, since the click below blocks until the nested one
        // closes. Its title is at index 1 because the statistics dialog took index 0.
        script.then([&](QDialog* d) {
            EXPECT_EQ(d, static_cast<QDialog*>(kcszForm));
            return int(QDialog::Rejected);
        });
        f->SpeedButton1->click();
        EXPECT_EQ(script.titles().value(1), u"课程设置"_s);
    });
}

TEST_F(CourseStatistics, ACheckInFromTheListTakesASessionOffItsRowOnly)
{
    sys.login();
    open([&] {
        Dataset& list = kelvraDMForm->ADODS_xykctj;
        ASSERT_EQ(column(f->DBGrid1, 1), QStringList({u"000002"_s, u"000101"_s, u"000001"_s}));
        // Meanwhile the file moved on: another desk used sessions, and a new
        // enrolment came in. The list is not asked again.
        sys.db().exec(u"update [学员课程] set [有效次数]=7 where [学员编号]='000001' and [课程编号]='K01'"_s);
        enrol(u"000005"_s, u"K01"_s, u"钢琴"_s, QDateTime(kToday, QTime(9, 30)), 10);
        auto sessions = [&](const QString& student, const QString& course) {
            return Values::asInt(
                sys.db().scalar(u"select [有效次数] from [学员课程] where [学员编号]=:x and [课程编号]=:k"_s,
                                {{u"x"_s, student}, {u"k"_s, course}}));
        };
        // Selecting a grid row also has to move the dataset's current record, which is checked
        // before the check-in screen opens. The script presses that screen's save button, and the
        // message it leaves is compared once the click returns.
        auto checkIn = [&](int row, const QString& message) {
            f->DBGrid1->selectRow(row);
            EXPECT_EQ(list.currentRow(), row);
            script.then([&](QDialog* d) {
                EXPECT_EQ(d, static_cast<QDialog*>(xyskdjForm));
                EXPECT_EQ(xyskdjForm->OpenMode, 2);
                xyskdjForm->BitBtn1->click();
                return int(QDialog::Accepted);
            });
            f->SpeedButton4->click();
            EXPECT_EQ(sys.messages.lastText(), message);
        };

        checkIn(2, u"上课登记保存成功！\n剩余次数：6次"_s); // 000001, 钢琴 K01: counted
        EXPECT_EQ(sessions(u"000001"_s, u"K01"_s), 6);
        EXPECT_EQ(column(f->DBGrid1, 10), QStringList({u"0"_s, u"0"_s, u"6"_s}));

        checkIn(1, u"上课登记保存成功！"_s); // 000101, 钢琴 K03: not counted
        EXPECT_EQ(sessions(u"000101"_s, u"K03"_s), 0);
        // K03 has 0 sessions, so nothing is taken off: the count stays 0 and does not drop to -1,
        // and the row updated before keeps its 6.
        EXPECT_EQ(column(f->DBGrid1, 10), QStringList({u"0"_s, u"0"_s, u"6"_s}));
        // 000005 enrolled today and would fit the period, so its absence proves that a check-in
        // updates its row without running the query again.
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList({u"000002"_s, u"000101"_s, u"000001"_s}));
        EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员上课登记]"_s)), 2);

        // Nothing listed: nothing opens.
        f->DateEdit1->setDate(QDate(2025, 4, 1));
        f->DateEdit2->setDate(QDate(2025, 4, 30));
        f->BitBtn1->click();
        // Taken just before the click, so the comparison holds however many dialogs the earlier
        // check-ins opened.
        const int shown = script.shown();
        f->SpeedButton4->click();
        EXPECT_EQ(script.shown(), shown);
    });
}
