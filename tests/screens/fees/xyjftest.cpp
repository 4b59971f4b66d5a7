/*
 * These tests drive the student payment screen through its menu entries and check its two lists:
 * payment records and the balances they leave. Each test writes payments at chosen instants under
 * a fixed clock, opens the screen modally, clicks its controls from inside a scripted dialog
 * handler, and compares grids, messages, printed documents, an exported file or table contents
 * with hand-worked figures. Payments must be written before the screen opens or queries, since the
 * grids show what the last successful query found. The clock, the forms and the data module are
 * shared global state, so the fixture sets the clock for each test and resets it afterwards.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "rules/courses/enrolment.h"
#include "rules/fees/payments.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xyjfhzreport.h"
#include "screens/fees/xyjfs.h"
#include "screens/fees/xytf.h"
#include "screens/fees/xyqfhzreport.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "core/report.h"
#include "support/harness.h"
#include "support/readers.h"
#include "support/system.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;
using harness::cell;
using harness::column;
using harness::ModalScript;

namespace {
Money yuan(qint64 y) { return Money::fromYuan(y); }

} // namespace

// Supplies a started, logged-in system with four students and a fixed morning clock, plus helpers
// to back-date payments and run code inside the open screen. The student numbers and names overlap
// on purpose: "01" occurs in the numbers 0001 and 0101 and in the name of 0202.
class PaymentRecordsScreen : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    // Expected texts spell this date and its offsets out literally, so changing it breaks them.
    // One month back is 2026-11-21, two months back is 2026-10-21.
    const QDate today{2026, 12, 21};
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // system that did not start.
        ASSERT_TRUE(sys.start());
        sys.login();
        student(u"0001"_s, u"张三"_s);
        student(u"0002"_s, u"李四"_s);
        student(u"0101"_s, u"王五"_s);
        student(u"0202"_s, u"学员01"_s);
        // Eight o'clock is earlier than the usual day's payments at 9:00 to 12:00. They are still
        // listed for today, so the screen's periods have to cover whole days and not stop at the
        // present moment.
        Clock::setFixed(QDateTime(today, QTime(8, 0)));
    }
    // The fixed time outlives the fixture object, so it is cleared here even after tests that
    // moved the clock themselves.
    void TearDown() override { Clock::setFixed({}); }
    void student(const QString& no, const QString& name)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[学员状态]) "
                      "values (:no,:name,'139','0571','正常')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}});
    }
    // Writes one payment as if made at the given instant. The record takes its time from the
    // clock, so the clock is moved for the write and then put back to whatever the test had set,
    // which lets calls be mixed freely with a test's own clock changes.
    void pay(const Payments::Record& r, const QDateTime& at)
    {
        const QDateTime was = Clock::now();
        Clock::setFixed(at);
        Payments::write(r, u"超级用户"_s);
        Clock::setFixed(was);
    }
    // The usual day: a full payment, 600 of 1000, and a repayment of last
    // month's debt.
    void usualDay()
    {
        // The debt is the amount due less discount less paid: 0001 owes 0, 0002 owes 1000 - 600 =
        // 400, and 0101 owes 500 - 50 - 150 = 300 from last month until today's repayment. 0202
        // pays nothing of 200 and so owes it whole. Many expected figures below rest on these
        // amounts.
        pay(Payments::coursePayment(u"0001"_s, u"张三"_s, yuan(1000), {}, yuan(1000), {}), QDateTime(today, QTime(9, 0)));
        pay(Payments::coursePayment(u"0002"_s, u"李四"_s, yuan(1000), {}, yuan(600), u"首付"_s),
            QDateTime(today, QTime(10, 0)));
        pay(Payments::coursePayment(u"0101"_s, u"王五"_s, yuan(500), yuan(50), yuan(150), {}),
            QDateTime(today.addMonths(-1), QTime(10, 0)));
        pay(Payments::repayment(u"0101"_s, u"王五"_s, yuan(300), u"还款"_s), QDateTime(today, QTime(11, 0)));
        pay(Payments::coursePayment(u"0202"_s, u"学员01"_s, yuan(200), {}, {}, {}), QDateTime(today, QTime(12, 0)));
    }
    // Opens the screen through its entry and runs `body` on it.
    void withScreen(QAction* entry, const std::function<void(TxyjfForm*)>& body)
    {
        // The handler has to be queued before the entry is triggered, because the trigger returns
        // only once the modal screen has closed. An ASSERT inside `body` leaves only that lambda:
        // the screen is still closed and the test goes on after withScreen.
        ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xyjfForm);
            body(xyjfForm);
            xyjfForm->SpeedButton5->click();
            return int(QDialog::Rejected);
        });
        entry->trigger();
        // Exactly one dialog means that nothing clicked in `body` opened another, so a test that
        // expects further dialogs needs its own ModalScript.
        EXPECT_EQ(modal.shown(), 1);
    }
    void withScreen(const std::function<void(TxyjfForm*)>& body) { withScreen(mainForm->N10, body); }
};

TEST_F(PaymentRecordsScreen, OpensOnTodayAndClosesItsLists)
{
    withScreen([&](TxyjfForm* f) {
        EXPECT_EQ(f->windowTitle(), u"学员交费管理"_s);
        EXPECT_TRUE(f->RadioButton1->isChecked());
        EXPECT_FALSE(f->RadioButton3->isChecked());
        for (QDateEdit* d : {f->DateEdit1, f->DateEdit2}) {
            EXPECT_EQ(d->date(), today);
            EXPECT_FALSE(d->isEnabled());
        }
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        // With no payments both grids are empty, although the balance table checked below already
        // holds a row for each student.
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0); // an empty day
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);
        EXPECT_EQ(f->DBGrid1->columnWidth(2), DBGrid::shownWidth(120));
        EXPECT_EQ(f->DBGrid2->columnWidth(3), DBGrid::shownWidth(90));
        // Every student has a row; none shows.
        EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员欠费记录]"_s)), 4);
        f->RadioButton3->click();
        EXPECT_TRUE(f->DateEdit1->isEnabled() && f->DateEdit2->isEnabled());
        f->RadioButton2->click();
        // The date editors can be used only with the custom period; choosing the month locks them
        // again.
        EXPECT_FALSE(f->DateEdit1->isEnabled() || f->DateEdit2->isEnabled());
    });
    // The data module remains after the screen closes, so its datasets must be left closed and
    // without a filter.
    EXPECT_FALSE(kelvraDMForm->ADOQ_xyjfjl.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_xyqfjl.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_xyqfjl.filtered());
}

TEST_F(PaymentRecordsScreen, TodaysRecordsAndTheBalancesTheyLeave)
{
    usualDay();
    withScreen([&](TxyjfForm* f) {
        // Records come newest first, from 12:00 down to 9:00, while the balances below are ordered
        // by student number.
        EXPECT_EQ(column(f->DBGrid1, 0), (QStringList{u"0202"_s, u"0101"_s, u"0002"_s, u"0001"_s}));
        EXPECT_EQ(cell(f->DBGrid1, 2, 2), u"2026-12-21 10:00:00"_s);
        // Paid in full: absent. 600 of 1000: 1000 / 600 / 0 / 400. Last
        // month's debt repaid today: a negative balance.
        ASSERT_EQ(f->DBGrid2->model()->rowCount(), 3);
        const QStringList row2 = {cell(f->DBGrid2, 0, 0), cell(f->DBGrid2, 0, 4), cell(f->DBGrid2, 0, 5),
                                  cell(f->DBGrid2, 0, 6), cell(f->DBGrid2, 0, 7)};
        EXPECT_EQ(row2, (QStringList{u"0002"_s, u"1000.00"_s, u"600.00"_s, u"0.00"_s, u"400.00"_s}));
        EXPECT_EQ(cell(f->DBGrid2, 1, 0), u"0101"_s);
        // Balances count only what falls in the period. The 500 course was paid last month, so
        // today holds just the 300 repayment: 0 due - 300 paid = -300.
        EXPECT_EQ(cell(f->DBGrid2, 1, 7), u"-300.00"_s);
        EXPECT_EQ(cell(f->DBGrid2, 2, 0), u"0202"_s);
    });
}

// The cases run one after another on the same open screen, so each one sets the period, the dates
// it needs and the typed text afresh. Widening the custom period to last month brings 0101 to 500
// - 50 - 150 - 300 = 0, which drops it from the arrears; last month alone shows it with 300 owed.
TEST_F(PaymentRecordsScreen, QueriesByPeriodAndNumberOrName)
{
    usualDay();
    withScreen([&](TxyjfForm* f) {
        struct Case {
            const char* name;
            QRadioButton* radio;
            QDate from, to;
            const char* typed;
            QStringList records, arrears;
        };
        // clang-format off
        const QList<Case> cases = {
            {"this month", f->RadioButton2, {}, {}, "", {u"0202"_s, u"0101"_s, u"0002"_s, u"0001"_s}, {u"0002"_s, u"0101"_s, u"0202"_s}},
            {"01: a number part, and 学员01 by name", f->RadioButton1, {}, {}, " 01 ", {u"0202"_s, u"0101"_s, u"0001"_s}, {u"0101"_s, u"0202"_s}},
            {"a name part", f->RadioButton1, {}, {}, "李", {u"0002"_s}, {u"0002"_s}},
            {"no match", f->RadioButton1, {}, {}, "赵", {}, {}},
            {"custom, all of it", f->RadioButton3, today.addMonths(-2), today, "", {u"0202"_s, u"0101"_s, u"0002"_s, u"0001"_s, u"0101"_s}, {u"0002"_s, u"0202"_s}},
            {"custom, last month only", f->RadioButton3, today.addMonths(-1), today.addMonths(-1), "", {u"0101"_s}, {u"0101"_s}},
            {"end before start", f->RadioButton3, today, today.addDays(-40), "", {}, {}},
        };
        // clang-format on
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.radio->click();
            // Only the custom cases carry dates. A default QDate is invalid, so the other cases
            // leave the editors untouched.
            if (c.from.isValid()) {
                f->DateEdit1->setDate(c.from);
                f->DateEdit2->setDate(c.to);
            }
            f->Edit1->clear();
            // The spaces around " 01 " must not count: the case expects the same matches as for
            // plain "01".
            sys.type(f->Edit1, QString::fromUtf8(c.typed));
            // The second tab is selected before the query to show that a query does not jump back
            // to the first. Both grids are refilled whichever tab is active.
            f->PageControl1->setCurrentIndex(1);
            f->BitBtn1->click();
            EXPECT_EQ(sys.messages.count(), 0);
            EXPECT_EQ(f->PageControl1->currentIndex(), 1); // the tab stays
            EXPECT_EQ(column(f->DBGrid1, 0), c.records);
            EXPECT_EQ(column(f->DBGrid2, 0), c.arrears);
        }
    });
}

// The month period runs from the first to today, so on the first it is a single day. The two
// payments lie one second apart on either side of midnight, and only the one at 00:00:00 belongs
// to it.
TEST_F(PaymentRecordsScreen, MonthOnTheFirstIsThatDayOnly)
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    pay(Payments::coursePayment(u"0001"_s, u"张三"_s, yuan(100), {}, {}, {}),
        QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59)));
    pay(Payments::coursePayment(u"0002"_s, u"李四"_s, yuan(100), {}, {}, {}), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    withScreen([&](TxyjfForm* f) {
        f->RadioButton2->click();
        f->BitBtn1->click();
        EXPECT_EQ(column(f->DBGrid1, 0), QStringList{u"0002"_s});
        EXPECT_EQ(column(f->DBGrid2, 0), QStringList{u"0002"_s});
        EXPECT_EQ(f->shownPeriod().text, u"2026-12-01 至 2026-12-01"_s);
    });
}

TEST_F(PaymentRecordsScreen, ABadCustomDateLeavesBothListsAsTheyWere)
{
    usualDay();
    withScreen([&](TxyjfForm* f) {
        f->RadioButton3->click();
        // Half typed: the day section emptied.
        f->QWidget::show();
        // Key presses reach the editor only when it has focus, and focus needs an active window,
        // so the form is shown and activated before typing.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        f->DateEdit2->setFocus();
        f->DateEdit2->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(f->DateEdit2, Qt::Key_End);
        QTest::keyClick(f->DateEdit2, Qt::Key_Backspace);
        QTest::keyClick(f->DateEdit2, Qt::Key_Backspace);
        // Confirms that the two backspaces removed the day and left an incomplete date; without
        // that the query would be an ordinary valid one.
        ASSERT_EQ(f->DateEdit2->text(), u"2026-12-"_s);
        f->BitBtn1->click();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.lastText(), u"查询日期不正确，请按yyyy-mm-dd输入日期！"_s);
        // Four records and three balances are today's lists from opening the screen, and the
        // period text still names today, so a refused query changes neither the rows nor the
        // label.
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 4);
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 3);
        EXPECT_EQ(f->shownPeriod().text, u"2026-12-21 至 2026-12-21"_s);
    });
}

// The query is repeated with a different statement failing each time, and after each failure the
// lists, the balances and the period text must still be today's. A half-finished rebuild of the
// balances would show up as a missing or changed row.
TEST_F(PaymentRecordsScreen, AFailedQueryLeavesTheArrearsTableAsItWas)
{
    usualDay();
    withScreen([&](TxyjfForm* f) {
        // Two months back the arrears differ from today's: 0101 owes 0.
        f->RadioButton3->click();
        f->DateEdit1->setDate(today.addMonths(-2));
        const int runs = harness::failEachStatement(
            sys.db(), [&] { f->BitBtn1->click(); },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                // Clearing after each failure lets the message count of 0 at the end prove that
                // the final, undisturbed run reported nothing.
                sys.messages.clear();
                // Today's lists as before.
                EXPECT_EQ(f->shownPeriod().text, u"2026-12-21 至 2026-12-21"_s);
                EXPECT_EQ(column(f->DBGrid1, 0), (QStringList{u"0202"_s, u"0101"_s, u"0002"_s, u"0001"_s}));
                EXPECT_EQ(column(f->DBGrid2, 0), (QStringList{u"0002"_s, u"0101"_s, u"0202"_s}));
            });
        EXPECT_GE(runs, 4); // two lists, the delete and the insert at least
        EXPECT_EQ(sys.messages.count(), 0);
        EXPECT_EQ(f->shownPeriod().text, u"2026-10-21 至 2026-12-21"_s);
        // The last run goes through: over two months 0101's debt and repayment cancel out, so it
        // leaves the list.
        EXPECT_EQ(column(f->DBGrid2, 0), (QStringList{u"0002"_s, u"0202"_s}));
    });
}

TEST_F(PaymentRecordsScreen, PrintsTheActiveTabsListWithItsTotals)
{
    usualDay();
    CapturedPreview captured;
    withScreen([&](TxyjfForm* f) {
        f->RadioButton2->click();
        f->BitBtn1->click();
        // The clock moves between the query and the printing, so the expected 15:30:05 can only
        // come from the moment of printing.
        Clock::setFixed(QDateTime(today, QTime(15, 30, 5)));
        f->SpeedButton4->click();
        f->PageControl1->setCurrentIndex(1);
        f->SpeedButton4->click();
    });
    ASSERT_EQ(captured.reports.size(), 2);
    EXPECT_EQ(captured.reports[0], xyjfhzreportForm->QuickRep1);
    EXPECT_EQ(captured.reports[1], xyqfhzreportForm->QuickRep1);

    const ReportDocument& records = captured.documents[0];
    EXPECT_EQ(records.title, u"学员交费记录"_s);
    ASSERT_EQ(records.pageCount(), 1);
    const QStringList texts = records.pages[0].texts();
    for (const QString& t : {u"统计日期："_s, u"2026-12-01 至 2026-12-21"_s, u"打印时间："_s, u"2026-12-21 15:30:05"_s,
                             u"欠款金额"_s, u"应付合计："_s, u"首付"_s})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // Totals over the shown rows: this month's four records (0101's course
    // was paid last month).
    EXPECT_EQ(records.sum(u"QRExpr1"_s).value<Money>().toString(), u"2200.00"_s);
    // The 50 discount belongs to 0101's course of last month, so this month has none. The four
    // sums agree: 2200 due - 0 discount - 1900 paid = 300 owed.
    EXPECT_EQ(records.sum(u"QRExpr2"_s).value<Money>().toString(), u"0.00"_s);
    EXPECT_EQ(records.sum(u"QRExpr3"_s).value<Money>().toString(), u"1900.00"_s);
    EXPECT_EQ(records.sum(u"QRExpr4"_s).value<Money>().toString(), u"300.00"_s);

    const ReportDocument& arrears = captured.documents[1];
    EXPECT_EQ(arrears.title, u"学员欠费记录"_s);
    const QStringList atexts = arrears.pages[0].texts();
    for (const QString& t : {u"合计栏"_s, u"----"_s, u"2026-12-01 至 2026-12-21"_s, u"实付金额"_s})
        EXPECT_TRUE(atexts.contains(t)) << t.toStdString();
    // 0002 owes 400, 0101 repaid 300 of last month's debt, 0202 owes 200.
    EXPECT_EQ(arrears.sum(u"QRExpr1"_s).value<Money>().toString(), u"1200.00"_s);
    // Here the second sum is the paid amount and the third the discount, the reverse of the
    // records report. 1200 due is 1000 + 200, 900 paid is 600 + 300, and 400 - 300 + 200 = 300 is
    // owed.
    EXPECT_EQ(arrears.sum(u"QRExpr2"_s).value<Money>().toString(), u"900.00"_s);
    EXPECT_EQ(arrears.sum(u"QRExpr3"_s).value<Money>().toString(), u"0.00"_s);
    EXPECT_EQ(arrears.sum(u"QRExpr4"_s).value<Money>().toString(), u"300.00"_s);
    // One printed number for each of the three balance rows; the fully paid 0001 is not among
    // them.
    EXPECT_EQ(arrears.pages[0].named(u"QRDBText1"_s).size(), 3u);
}

// A list without rows still gives one page with its period, and its total is zero instead of
// missing.
TEST_F(PaymentRecordsScreen, AnEmptyDayStillPrintsBothLists)
{
    CapturedPreview captured;
    withScreen([&](TxyjfForm* f) {
        f->SpeedButton4->click();
        f->PageControl1->setCurrentIndex(1);
        f->SpeedButton4->click();
    });
    ASSERT_EQ(captured.documents.size(), 2u);
    for (const ReportDocument& d : captured.documents) {
        SCOPED_TRACE(d.title.toStdString());
        EXPECT_EQ(d.pageCount(), 1);
        EXPECT_TRUE(d.pages[0].texts().contains(u"2026-12-21 至 2026-12-21"_s));
        EXPECT_EQ(d.sum(u"QRExpr4"_s).value<Money>(), Money());
    }
}

TEST_F(PaymentRecordsScreen, ExportsTheActiveTabsList)
{
    usualDay();
    const QString path = sys.dir.filePath(u"arrears.csv"_s);
    // The handler answers in place of the file dialog. It refers to the local `path`, so it is
    // removed again before the test ends.
    Choosers::setHandler([&](Choosers::Kind, const QString&) { return path; });
    withScreen([&](TxyjfForm* f) {
        f->PageControl1->setCurrentIndex(1);
        f->SpeedButton6->click();
    });
    Choosers::setHandler({});
    EXPECT_EQ(sys.messages.lastText(), u"数据已导出到文件："_s + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The byte order mark is stripped first, or the header comparison below would fail on it. Four
    // lines are the header and the three balances.
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(u"学员编号,学员姓名,移动电话"_s));
    EXPECT_TRUE(lines[1].startsWith(u"0002,李四"_s));
}

// withScreen allows one dialog only, so this test scripts its own three: the screen, the payment
// dialog and the refund dialog.
TEST_F(PaymentRecordsScreen, PaymentAndRefundOpenTheirDialogsForPicking)
{
    ModalScript modal;
    modal.then([&](QDialog*) {
        // The handler for each inner dialog is queued just before the click that opens it, because
        // the click does not return until that dialog has closed.
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xyjfsForm);
            EXPECT_EQ(xyjfsForm->OpenMode, 1);
            // Opened from the toolbar, the dialog has no student yet, so the number field must be
            // empty and open for input.
            EXPECT_TRUE(xyjfsForm->Edit1->isEnabled());
            EXPECT_TRUE(xyjfsForm->Edit1->text().isEmpty());
            return int(QDialog::Rejected);
        });
        xyjfForm->SpeedButton1->click();
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, xytfForm);
            EXPECT_EQ(xytfForm->OpenMode, 1);
            return int(QDialog::Rejected);
        });
        xyjfForm->SpeedButton2->click();
        return int(QDialog::Rejected);
    });
    mainForm->N10->trigger();
    EXPECT_EQ(modal.shown(), 3);
    EXPECT_EQ(sys.messages.count(), 0);
}

// The operator holds the statistics right but not the management right. One entry is refused
// outright, while the other opens the same screen, where each button that handles money must
// refuse by itself. withScreen's count of one dialog shows that none of them opened anything.
TEST_F(PaymentRecordsScreen, AStatisticsRightTakesAndPaysBackNoMoney)
{
    sys.addOperator(u"统计员"_s, u"1"_s, {{u"学员交费统计"_s, true}, {u"学员交费管理"_s, false}});
    sys.login(u"统计员"_s, u"1"_s);
    mainForm->N10->trigger();
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行学员交费管理操作！"_s);
    // Drops the refusal from the first entry, so the list collected below holds only what the
    // three buttons said.
    sys.messages.clear();
    withScreen(mainForm->N13, [&](TxyjfForm* f) {
        f->SpeedButton1->click();
        f->SpeedButton2->click();
        f->SpeedButton3->click();
    });
    QStringList refused;
    for (const Message& m : sys.messages.messages())
        refused << m.text;
    EXPECT_EQ(refused, (QStringList{u"对不起，您无权进行学员交费操作！"_s, u"对不起，您无权进行学员退费操作！"_s,
                                    u"对不起，您无权进行学员交费操作！"_s}));
}

// The widths were laid out for narrower glyphs; a usual record and its
// balance still show every value whole.
TEST_F(PaymentRecordsScreen, AUsualRecordShowsEveryValueWhole)
{
    // 6800 - 800 - 5000 leaves 1000 owed, so the one payment gives a row in both grids, with a
    // value in each money column.
    pay(Payments::coursePayment(u"0001"_s, u"张三"_s, yuan(6800), yuan(800), yuan(5000), u"首付"_s),
        QDateTime(today, QTime(10, 30, 15)));
    withScreen([&](TxyjfForm* f) {
        // Whether a cell's text is cut depends on the laid-out column widths, so the form has to
        // be really shown before measuring.
        harness::showActive(f);
        ASSERT_EQ(f->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(cell(f->DBGrid1, 0, 3), u"6800.00"_s);
        EXPECT_EQ(harness::cutCells(f->DBGrid1, 0), QStringList());
        f->PageControl1->setCurrentIndex(1);
        ASSERT_EQ(f->DBGrid2->model()->rowCount(), 1);
        EXPECT_EQ(harness::cutCells(f->DBGrid2, 0), QStringList());
    });
}

// Two receipts are issued, one for a sale at 14:00 and one for a repayment at 15:00, and the
// sale's is printed again three days later. The reprint must repeat the stored number, course,
// payment method and time of payment, and must change nothing that is kept.
TEST_F(PaymentRecordsScreen, AReprintShowsTheStoredReceiptWithItsNumberAndSaysSo)
{
    usualDay(); // records without receipts
    Clock::setFixed(QDateTime(today, QTime(14, 0)));
    const Receipts::Receipt first = Enrolment::sell(
        u"0002"_s, u"李四"_s, {{u"K01"_s, u"钢琴"_s, QDate(2026, 9, 1), QDate(2027, 1, 31), yuan(800), 8, 16, {}}},
        yuan(800), {}, yuan(800), {}, u"超级用户"_s, u"微信"_s);
    Clock::setFixed(QDateTime(today, QTime(15, 0)));
    Receipts::repay(u"0001"_s, u"张三"_s, yuan(50), {}, u"现金"_s, u"超级用户"_s);
    // The course is renamed and the scratch lines replaced since: the reprint
    // shows what was sold.
    sys.db().exec(u"delete from [临时交费课程]"_s);
    // The reprint happens on another day, so a receipt that printed the current time instead of
    // the time of payment would be noticed.
    Clock::setFixed(QDateTime(today.addDays(3), QTime(16, 0)));
    // Taken after the setup and before the screen opens, so any later difference comes from the
    // screen or the reprint.
    const auto before = harness::tableDigests(sys.db());
    CapturedPreview captured;
    withScreen([&](TxyjfForm* f) {
        EXPECT_EQ(f->SpeedButton7->text(), u"补打收据"_s);
        f->RadioButton3->click();
        f->DateEdit1->setDate(today);
        f->DateEdit2->setDate(today);
        f->BitBtn1->click();
        // Newest first, the 15:00 repayment is row 0 and the 14:00 sale row 1. This is checked
        // before that row is picked for the reprint.
        ASSERT_EQ(column(f->DBGrid1, 2).value(1), u"2026-12-21 14:00:00"_s);
        kelvraDMForm->ADOQ_xyjfjl.setCurrentRow(1);
        f->SpeedButton7->click();
        ASSERT_EQ(captured.calls, 1);
        const ReportPage& page = captured.document.pages.at(0);
        EXPECT_EQ(page.find(u"QRLabel18"_s)->text, u"补打"_s);
        EXPECT_EQ(page.find(u"QRLabel15"_s)->text, u"收据号："_s + first.number);
        EXPECT_EQ(first.number, u"2026-000001"_s);
        EXPECT_EQ(page.find(u"QRLabel17"_s)->text, u"0002"_s);
        EXPECT_EQ(page.find(u"QRLabel20"_s)->text, u"微信"_s);
        EXPECT_EQ(page.find(u"QRLabel5"_s)->text, u"2026-12-21 14:00:00"_s); // when it was paid
        EXPECT_EQ(harness::printed(captured.document, u"QRDBText1"_s), (QStringList{u"钢琴"_s}));
        EXPECT_EQ(page.find(u"QRLabel12"_s)->text,
                  u"共选课程1门  费用合计800元  优惠金额：0.00  实收金额：800.00  欠款：0元"_s);

        // A record written before receipts were kept has none to reprint.
        sys.messages.clear();
        // The 9:00 payment was written directly as a record, without a receipt. The request must
        // end in a message, and the preview count must stay at 1.
        kelvraDMForm->ADOQ_xyjfjl.setCurrentRow(column(f->DBGrid1, 2).indexOf(u"2026-12-21 09:00:00"_s));
        f->SpeedButton7->click();
        EXPECT_EQ(sys.messages.lastText(), u"该交费记录没有收据！"_s);
        EXPECT_EQ(captured.calls, 1);
    });
    // Reprinting takes no number and keeps no new receipt.
    // The screen's work tables are rebuilt as it opens.
    const auto kept = [](std::map<std::string, std::string> digests) {
        // Work tables are left out of both snapshots, since opening the screen rewrites them. The
        // digests are passed by value, so `before` itself stays complete.
        std::erase_if(digests, [](const auto& d) { return Schema::isWorkTable(QString::fromStdString(d.first)); });
        return digests;
    };
    EXPECT_EQ(kept(harness::tableDigests(sys.db())), kept(before));
    // The sale took 000001 and the repayment 000002, so the next free number is still 000003 after
    // the reprint.
    EXPECT_EQ(Receipts::upcomingNumber(sys.db(), 2026), u"2026-000003"_s);
}
