/*
 * Tests the attendance statistics dialog with its four tabs: check-in details, totals per student,
 * students by last check-in, and a chart. The fixture fixes the clock, logs in and seeds students
 * and check-ins placed on the edges of the default period. Tests run their checks through open(),
 * inside the modal dialog. Each tab has its own inputs and query button, whereas the print and
 * export buttons are shared and act on the active tab. Further tests make database statements
 * fail, look for the busy display during long work, and check that an operator without the right
 * is kept out.
 */
#include "screens/reports/xysktj.h"
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "screens/reports/xyskhzreport.h"
#include "screens/reports/xyskmxreport.h"
#include "screens/reports/xyzjskreport.h"
#include "support/readers.h"
#include "support/system.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;
using harness::column;
using harness::printed;
using harness::SystemFixture;

namespace {

const QDate kToday(2025, 6, 20);

} // namespace

class Attendance : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript script;
    TxysktjForm* f = nullptr;

    void SetUp() override
    {
        // The date boxes, the end of the period and the count of days since the last check-in all
        // depend on this moment, so the expected values below hold only for it.
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        ASSERT_TRUE(sys.start());
        sys.login();
        student(u"000001"_s, u"张三"_s);
        student(u"000002"_s, u"李四"_s);
        student(u"000003"_s, u"赵六"_s); // never comes
        student(u"000101"_s, u"王五"_s);
        // Midnight on 1 June is the first moment of the default period and must be included.
        // 000002 has one check-in a second before the period and another the day after it, and
        // both must be left out.
        checkin(u"000001"_s, u"张三"_s, QDateTime(QDate(2025, 6, 1), QTime(0, 0)), u"钢琴"_s);
        checkin(u"000001"_s, u"张三"_s, QDateTime(QDate(2025, 6, 10), QTime(18, 30)), u"钢琴"_s);
        checkin(u"000001"_s, u"张三"_s, QDateTime(kToday, QTime(9, 0)), u"舞蹈"_s);
        checkin(u"000002"_s, u"李四"_s, QDateTime(QDate(2025, 5, 31), QTime(23, 59, 59)), u"钢琴"_s);
        checkin(u"000002"_s, u"李四"_s, QDateTime(QDate(2025, 6, 2), QTime(8, 0)), u"钢琴"_s);
        checkin(u"000002"_s, u"李四"_s, QDateTime(kToday.addDays(1), QTime(8, 0)), u"钢琴"_s);
        checkin(u"000101"_s, u"王五"_s, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), u"书法"_s);
        checkin(u"000101"_s, u"王五"_s, QDateTime(QDate(2025, 3, 10), QTime(10, 0)), u"书法"_s);
        f = xysktjForm;
    }
    void TearDown() override { Clock::setFixed({}); }

    // Phone and address are the same for every student; the recent list reads its phone column
    // from them.
    void student(const QString& no, const QString& name)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[联系地址]) "
                      "values (:no,:name,'2024-01-01','13900000000','0571-1','杭州')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}});
    }
    // Every row gets the same course number, so a chart by course can tell the courses apart only
    // by name.
    void checkin(const QString& no, const QString& name, const QDateTime& at, const QString& course)
    {
        sys.db().exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                      "values (:no,:name,:t,'K',:kc)"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"t"_s, at}, {u"kc"_s, course}});
    }
    // Opens the screen from the main window and runs `body` on it.
    void open(const std::function<void()>& body)
    {
        // body is copied into the script, and everything else is captured by reference, which is
        // enough because the trigger below does not return until the dialog has closed.
        script.then([&, body](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            f->SpeedButton2->click();
            return int(QDialog::Rejected);
        });
        mainForm->N16->trigger();
        EXPECT_EQ(script.titles().value(0), u"学员上课统计"_s);
    }
};

TEST_F(Attendance, OpensOnThisMonthsCheckInsAndTotals)
{
    open([&] {
        EXPECT_EQ(f->windowTitle(), u"学员上课统计"_s);
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        for (QDateEdit* from : {f->DateEdit1, f->DateEdit3, f->DateEdit5})
            EXPECT_EQ(from->date(), QDate(2025, 6, 1));
        for (QDateEdit* to : {f->DateEdit2, f->DateEdit4, f->DateEdit6})
            EXPECT_EQ(to->date(), kToday);
        EXPECT_EQ(f->Edit3->text(), u"0"_s);
        EXPECT_EQ(f->ComboBox1->currentText(), u"按日分析"_s);
        EXPECT_TRUE(f->DBChart1->points().isEmpty());

        // From the first of the month at midnight to the end of today, newest first.
        EXPECT_EQ(column(f->DBGrid1, 3), QStringList({u"2025-06-20 09:00:00"_s, u"2025-06-10 18:30:00"_s,
                                                      u"2025-06-02 08:00:00"_s, u"2025-06-01"_s}));
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(0));
        // Only the period's rows were read from the engine.
        EXPECT_TRUE(kelvraDMForm->ADODS_xyskdj.filterInEngine());

        EXPECT_EQ(column(f->DBGrid2, 0), QStringList({u"000001"_s, u"000002"_s}));
        EXPECT_EQ(column(f->DBGrid2, 1), QStringList({u"张三"_s, u"李四"_s}));
        // 000001 has three check-ins in the period. 000002 has three in all but just one inside
        // it, on 2 June.
        EXPECT_EQ(column(f->DBGrid2, 2), QStringList({u"3"_s, u"1"_s}));
    });
    // Leaving switches the filters off and closes the lists.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyskdj.isOpen());
    // The datasets are part of the data module and outlive the dialog, so a filter left on would
    // carry over to their next use.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyskdj.filtered());
    EXPECT_FALSE(kelvraDMForm->ADODS_xyskhz.isOpen());
}

TEST_F(Attendance, QueriesNarrowByPeriodAndStudent)
{
    open([&] {
        f->DateEdit1->setDate(QDate(2024, 1, 1));
        // The spaces around the text have to be trimmed, as no student number contains them.
        f->Edit1->setText(u" 01 "_s);
        f->BitBtn1->click();
        // Still newest first: three rows of June 2025 for 000001, then 000101 with March 2025 and
        // March 2024. The end date was left at today.
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList({u"000001"_s, u"000001"_s, u"000001"_s, u"000101"_s, u"000101"_s}));

        f->DateEdit3->setDate(QDate(2024, 1, 1));
        f->DateEdit4->setDate(QDate(2025, 12, 31));
        f->Edit2->setText(u"01"_s);
        f->BitBtn2->click();
        EXPECT_EQ(column(f->DBGrid2, 0), QStringList({u"000001"_s, u"000101"_s}));
        EXPECT_EQ(column(f->DBGrid2, 2), QStringList({u"3"_s, u"2"_s}));

        // An end before the start finds nothing, as the comparisons say.
        f->DateEdit3->setDate(QDate(2025, 6, 30));
        f->DateEdit4->setDate(QDate(2025, 6, 1));
        f->Edit2->clear();
        f->BitBtn2->click();
        // Reversed dates are neither swapped nor reported; the grid is simply empty.
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);
        EXPECT_EQ(sys.messages.count(), 0);
    });
}

TEST_F(Attendance, StudentBoxesMatchTheNumberOrTheName)
{
    open([&] {
        f->DateEdit1->setDate(QDate(2024, 1, 1));
        f->DateEdit3->setDate(QDate(2024, 1, 1));
        f->DateEdit4->setDate(QDate(2025, 12, 31));
        struct Case {
            const char* typed;
            QStringList details, totals, counts;
        };
        const QList<Case> cases = {
            {"01",
             {u"000001"_s, u"000001"_s, u"000001"_s, u"000101"_s, u"000101"_s},
             {u"000001"_s, u"000101"_s},
             {u"3"_s, u"2"_s}},
            {"李", {u"000002"_s, u"000002"_s}, {u"000002"_s}, {u"3"_s}},
            {"赵", {}, {}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            for (QLineEdit* e : {f->Edit1, f->Edit2}) {
                e->clear();
                sys.type(e, QString::fromUtf8(c.typed));
            }
            f->BitBtn1->click();
            f->BitBtn2->click();
            EXPECT_EQ(column(f->DBGrid1, 1), c.details);
            EXPECT_EQ(column(f->DBGrid2, 0), c.totals);
            EXPECT_EQ(column(f->DBGrid2, 2), c.counts);
        }
        EXPECT_EQ(sys.messages.count(), 0);
    });
}

TEST_F(Attendance, ADateBoxWithoutADateSaysSoAndChangesNothing)
{
    open([&] {
        // Half of the day rubbed out.
        f->DateEdit1->setFocus();
        // Position 10 is the end of a yyyy-mm-dd text, so Backspace removes the last digit of the
        // day and leaves an incomplete date.
        f->DateEdit1->findChild<QLineEdit*>()->setCursorPosition(10);
        QTest::keyClick(f->DateEdit1, Qt::Key_Backspace);
        EXPECT_FALSE(f->DateEdit1->hasAcceptableInput());
        // click() does not move the focus, so the box still holds the incomplete text when the
        // query reads it.
        f->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请输入正确的日期，格式为yyyy-mm-dd！"_s);
        // The four rows from opening are still there, so the refusal came before the list was
        // touched.
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 4);
    });
}

TEST_F(Attendance, DaysBoxTakesDigitsAndTheRecentListItsBoundaries)
{
    open([&] {
        f->PageControl1->setCurrentIndex(TxysktjForm::RecentTab);
        f->Edit3->selectAll();
        // The typed text replaces the selected 0, and the two letters are dropped.
        QTest::keyClicks(f->Edit3, u"a1b2"_s);
        EXPECT_EQ(f->Edit3->text(), u"12"_s);
        f->Edit3->selectAll();
        QTest::keyClick(f->Edit3, Qt::Key_Backspace);
        // An emptied box falls back to 0, so the query has a number to work with.
        EXPECT_EQ(f->Edit3->text(), u"0"_s);

        // N = 0: whoever came today or before; never one who never came, nor
        // one whose last check-in lies ahead of the clock.
        f->BitBtn3->click();
        // 000002 is missing although they came on 2 June: their last check-in is tomorrow's, and
        // that is the one compared. 000003 has none at all.
        EXPECT_EQ(column(f->DBGrid3, 0), QStringList({u"000001"_s, u"000101"_s}));
        EXPECT_EQ(column(f->DBGrid3, 2), QStringList({u"2025-06-20 09:00:00"_s, u"2025-03-10 10:00:00"_s}));
        EXPECT_EQ(column(f->DBGrid3, 3), QStringList({u"13900000000"_s, u"13900000000"_s}));

        // N = 10: only whoever has not come since the 10th.
        f->Edit3->setText(u"10"_s);
        f->Edit4->setText(u"王"_s);
        f->BitBtn3->click();
        EXPECT_EQ(column(f->DBGrid3, 0), QStringList({u"000101"_s}));
        // Repeated without the name, to show that the 10 days alone remove 000001, whose last
        // check-in was today.
        f->Edit4->clear();
        f->BitBtn3->click();
        EXPECT_EQ(column(f->DBGrid3, 0), QStringList({u"000101"_s}));

        // This number does not fit in a 32-bit int, so the limit must be enforced without first
        // wrapping it into a valid value. The list from the last good query stays.
        f->Edit3->setText(u"99999999999"_s);
        f->BitBtn3->click();
        EXPECT_EQ(sys.messages.lastText(), u"天数不能超过36500天！"_s);
        EXPECT_EQ(column(f->DBGrid3, 0), QStringList({u"000101"_s}));
    });
}

TEST_F(Attendance, ChartsCheckInsByDayMonthAndCourse)
{
    open([&] {
        f->PageControl1->setCurrentIndex(TxysktjForm::AnalysisTab);
        f->DateEdit5->setDate(QDate(2024, 1, 1));
        f->ComboBox1->setCurrentText(u"按月分析"_s);
        f->BitBtn4->click();
        QStringList labels;
        QList<double> values;
        for (const ChartView::Point& p : f->DBChart1->points()) {
            labels << p.label;
            values << p.value;
        }
        // March of both years in one bar; the last day of May counted.
        EXPECT_EQ(labels, QStringList({u"03月"_s, u"05月"_s, u"06月"_s}));
        // March has one check-in in 2024 and one in 2025, May has the 31st, and June has the 1st,
        // 2nd, 10th and 20th. Tomorrow's is left out because the end date is still today.
        EXPECT_EQ(values, QList<double>({2, 1, 4}));

        f->ComboBox1->setCurrentText(u"按课程分析"_s);
        f->BitBtn4->click();
        // ASSERT and not EXPECT, since the next lines index into the points and must not run if
        // there are fewer.
        ASSERT_EQ(f->DBChart1->points().size(), 3);
        EXPECT_EQ(f->DBChart1->points().at(2).label, u"钢琴"_s);
        // Three students' rows cover three courses. 钢琴 has two check-ins from 000001 and two from
        // 000002 up to today.
        EXPECT_EQ(f->DBChart1->points().at(2).value, 4);

        f->ComboBox1->setCurrentText(u"按日分析"_s);
        f->DateEdit5->setDate(QDate(2025, 6, 10));
        f->BitBtn4->click();
        // Days without check-ins get no bar: between the 10th and the 20th just those two dates
        // appear.
        ASSERT_EQ(f->DBChart1->points().size(), 2);
        EXPECT_EQ(f->DBChart1->points().at(0).label, u"2025-06-10"_s);

        // A period without check-ins: an empty chart and no message.
        f->DateEdit5->setDate(QDate(2025, 4, 1));
        f->DateEdit6->setDate(QDate(2025, 4, 30));
        f->BitBtn4->click();
        EXPECT_TRUE(f->DBChart1->points().isEmpty());
        EXPECT_EQ(sys.messages.count(), 0);
    });
    EXPECT_TRUE(xysktjForm->DBChart1->points().isEmpty()); // freed on leaving
}

TEST_F(Attendance, EachTabPrintsWhatItShows)
{
    open([&] {
        // Widens the totals alone, so their report must show a different period from the details
        // report.
        f->DateEdit3->setDate(QDate(2024, 1, 1));
        f->BitBtn2->click();
        f->BitBtn3->click();
        // One object receives all the reports; document holds the latest one, so each is checked
        // before the next is printed.
        CapturedPreview captured;

        f->PageControl1->setCurrentIndex(TxysktjForm::DetailsTab);
        f->SpeedButton1->click();
        EXPECT_EQ(captured.document.title, u"学员上课明细"_s);
        EXPECT_EQ(printed(captured.document, u"QRDBText3"_s), column(f->DBGrid1, 3));
        EXPECT_EQ(xyskmxreportForm->QRLabel4->text(), u"2025-06-01 至 2025-06-20"_s);
        EXPECT_EQ(xyskmxreportForm->QRLabel5->text(), u"2025-06-20 10:00:00"_s);

        f->PageControl1->setCurrentIndex(TxysktjForm::TotalsTab);
        f->SpeedButton1->click();
        EXPECT_EQ(printed(captured.document, u"QRDBText1"_s), column(f->DBGrid2, 0));
        EXPECT_EQ(printed(captured.document, u"QRDBText3"_s), column(f->DBGrid2, 2));
        // 000001 has three check-ins, 000002 has two (31 May and 2 June) and 000101 has two. The
        // report's sum expression must give the same 7 in its printed form.
        EXPECT_EQ(captured.document.sum(u"QRExpr3"_s).toLongLong(), 3 + 2 + 2);
        EXPECT_EQ(printed(captured.document, u"QRExpr3"_s), QStringList({u"7"_s}));
        EXPECT_EQ(xyskhzreportForm->QRLabel4->text(), u"2024-01-01 至 2025-06-20"_s);

        f->PageControl1->setCurrentIndex(TxysktjForm::RecentTab);
        f->SpeedButton1->click();
        EXPECT_EQ(captured.document.title, u"学员最近上课"_s);
        EXPECT_EQ(printed(captured.document, u"QRDBText1"_s), column(f->DBGrid3, 0));
        EXPECT_EQ(xyzjskreportForm->QRLabel4->text(), u"最后一次上课超过0天的学员"_s);
        EXPECT_EQ(captured.calls, 3);

        f->PageControl1->setCurrentIndex(TxysktjForm::AnalysisTab);
        f->BitBtn4->click();
        // Starts at 0, so the test fails if the preview dialog does not appear or has no preview
        // widget.
        int pages = 0;
        script.then([&](QDialog* d) {
            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(d), nullptr);
            if (auto* preview = d->findChild<QPrintPreviewWidget*>()) {
                // The pages are produced by this call, so the count is read after it.
                preview->updatePreview();
                pages = preview->pageCount();
            }
            return int(QDialog::Rejected);
        });
        f->SpeedButton1->click();
        EXPECT_EQ(pages, 1);
        // Still 3: the chart goes to Qt's preview dialog and not through the report preview that
        // is captured here.
        EXPECT_EQ(captured.calls, 3);
    });
}

TEST_F(Attendance, ExportsTheActiveTabsRows)
{
    open([&] {
        QString asked;
        // Stands in for the file chooser, recording the caption it was given and answering with a
        // path in the test directory.
        Choosers::setHandler([&](Choosers::Kind, const QString& caption) {
            asked = caption;
            return sys.dir.filePath(u"明细.csv"_s);
        });
        f->SpeedButton6->click();
        QFile file(sys.dir.filePath(u"明细.csv"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_EQ(asked, u"导出"_s);
        // One line for each June check-in of this student. The last moment of May lies outside the
        // period and must not be in the file.
        EXPECT_EQ(text.count(u"000001"_s), 3);
        EXPECT_FALSE(text.contains(u"2025-05-31"_s));
        file.close();

        f->PageControl1->setCurrentIndex(TxysktjForm::AnalysisTab);
        f->BitBtn4->click();
        Choosers::setHandler([&](Choosers::Kind, const QString&) { return sys.dir.filePath(u"分析.csv"_s); });
        f->SpeedButton6->click();
        QFile counts(sys.dir.filePath(u"分析.csv"_s));
        ASSERT_TRUE(counts.open(QIODevice::ReadOnly));
        // On the chart tab the export holds the counts behind the bars, labelled by day as in the
        // default analysis.
        EXPECT_TRUE(QString::fromUtf8(counts.readAll()).contains(u"2025-06-01"_s));
        Choosers::setHandler({});
    });
}

TEST_F(Attendance, AFailedRebuildSaysSoAndShowsWhatTheTableStillHolds)
{
    open([&] {
        f->BitBtn3->click(); // the recent list and the chart hold something first
        f->BitBtn4->click();
        // One bar for each day with check-ins: 1, 2, 10 and 20 June. The point of this is to have
        // something on screen that a failure could wrongly clear.
        ASSERT_EQ(f->DBChart1->points().size(), 4);
        // The new inputs would change each result, so a rebuild that went through differs from the
        // old display: totals go from 2 rows to 3, the recent list from 2 to 1, and the bars from
        // 4 to 7.
        f->DateEdit3->setDate(QDate(2024, 1, 1));
        f->DateEdit5->setDate(QDate(2024, 1, 1));
        f->Edit3->setText(u"30"_s);
        for (QPushButton* button : {f->BitBtn2, f->BitBtn3, f->BitBtn4}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // Read again for each button, because the previous one finished with a successful run
            // that changed its part of the display.
            const QStringList totals = column(f->DBGrid2, 0);
            const QStringList recent = column(f->DBGrid3, 0);
            const qsizetype bars = f->DBChart1->points().size();
            harness::failEachStatement(
                sys.db(), [&] { button->click(); },
                [&] {
                    // Each failure must be reported as an error, and all three displays must be as
                    // they were before the click, not just the one that belongs to the button.
                    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                    EXPECT_EQ(column(f->DBGrid2, 0), totals);
                    EXPECT_EQ(column(f->DBGrid3, 0), recent);
                    EXPECT_EQ(f->DBChart1->points().size(), bars);
                });
        }
        // The clean runs did the work.
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 3);
        // With 30 days the limit is 21 May. 000001 came today and the last check-in of 000002 is
        // still ahead, so 000101 is the only one left.
        EXPECT_EQ(column(f->DBGrid3, 0), QStringList({u"000101"_s}));
        EXPECT_EQ(f->DBChart1->points().size(), 7);
    });
}

TEST_F(Attendance, LongWorkShowsItIsBusy)
{
    open([&] {
        for (QPushButton* button : {f->BitBtn1, f->BitBtn2, f->BitBtn3, f->BitBtn4}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // Runs from the event loop while the work is under way.
            bool busy = false;
            bool cursor = false;
            // click() runs the work before it returns, so the timer can fire in time only if that
            // work lets events through. If it does not, both flags are still false when checked.
            QTimer::singleShot(0, f, [&] {
                busy = !f->BusyIndicator->isHidden();
                cursor = QApplication::overrideCursor() != nullptr;
            });
            button->click();
            EXPECT_TRUE(busy);
            EXPECT_TRUE(cursor);
            EXPECT_TRUE(f->BusyIndicator->isHidden());
            // A leftover override cursor would keep the whole application looking busy, so it must
            // be gone when the click returns.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    });
}

// Uses no fixture, because Attendance logs in with the default operator and this test needs a
// restricted one. It needs no seeded rows or fixed clock, as the dialog must not open.
TEST(AttendanceGate, AnOperatorWithoutTheRightDoesNotGetIn)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    sys.addOperator(u"张敏"_s, u"pw"_s, {{u"学员上课统计"_s, false}});
    sys.login(u"张敏"_s, u"pw"_s);
    // Nothing is queued, since no dialog is expected. The count of 0 shows that the refusal comes
    // before the screen is shown, and the message has to name the missing right.
    harness::ModalScript script;
    mainForm->N16->trigger();
    EXPECT_EQ(script.shown(), 0);
    EXPECT_TRUE(sys.messages.lastText().contains(u"学员上课统计"_s));
}
