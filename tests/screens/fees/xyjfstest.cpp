/*
 * Tests taking money from a student: the sale and repayment tabs of the payment dialog, the
 * separate repayment dialog, and the receipts they leave. A test opens the dialog from the main
 * panel, the records screen or the roster, ticks courses or types amounts, clicks save, and reads
 * the payment, course and receipt tables back. Throughout, the debt of a payment is the charge
 * less the discount less the money received, so a repayment is a row with a negative debt. The
 * forms and datasets are shared globals, so the dialog must be prepared before it is used. Several
 * tests make statements fail to show that a sale is booked once or not at all.
 */
#include "screens/fees/xyjfs.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "rules/courses/enrolment.h"
#include "data/kelvradm.h"
#include "screens/fees/sfreport.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xyjfw.h"
#include "core/clock.h"
#include "widgets/moneyedit.h"
#include "screens/reports/mypreview.h"
#include "support/readers.h"
#include "support/realpreview.h"
#include "support/school.h"
#include "support/system.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {
// The seconds matter: the time is compared exactly in the enrolment, on the receipt and in its
// stored record.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30, 5));
Money yuan(qint64 y) { return Money::fromYuan(y); }

// Sets up three active courses, K01 at 800, K02 at 700 and K04 at 37.50, plus K03, which is
// stopped. Student 000001 owes 400, 000002 has paid and owes nothing yet, and 000003 has
// graduated. One payment row exists from the start, so a single sale brings the count to 2.
class Payment : public ::testing::Test {
protected:
    SystemFixture sys;
    // Short name for the payment dialog, filled in only after the system has started.
    TxyjfsForm* f = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(kNow);
        f = xyjfsForm;
        Database& db = sys.db();
        // Added ahead of K01 on purpose for the sort check: a list in order of entry would begin
        // with K02.
        school::addCourse(db, {.number = u"K02"_s, .name = u"书法"_s, .fee = yuan(700)});
        school::addCourse(db, {.number = u"K01"_s,
                               .name = u"钢琴"_s,
                               .sessions = 8,
                               .start = QDate(2026, 1, 1),
                               .end = QDate(2026, 6, 30),
                               .fee = yuan(800)});
        school::addCourse(db,
                          {.number = u"K03"_s, .name = u"围棋"_s, .sessions = 4, .status = u"停用"_s, .fee = yuan(500)});
        school::addCourse(db, {.number = u"K04"_s, .name = u"声乐"_s, .sessions = 2, .fee = Money::fromCents(3750)});
        school::addStudent(db, {u"000001"_s, u"张三"_s, u"正常"_s, QDate(2026, 9, 1)});
        school::addStudent(db, {u"000002"_s, u"李四"_s, u"正常"_s, QDate(2026, 2, 1)});
        school::addStudent(db, {u"000003"_s, u"张小明"_s, u"已毕业"_s});
        // Charged 1500, discount 100, received 1000, which leaves the 400 that many tests start
        // from.
        school::addPayment(db, u"000001"_s, u"张三"_s, yuan(1500), yuan(100), yuan(1000)); // owes 400
    }
    void TearDown() override { Clock::setFixed({}); }

    static void lookUp(const QString& number) { harness::SystemFixture::lookUp(number); }
    // A click on the tick cell of the course with that number.
    void tick(const QString& course) { harness::SystemFixture::tick(f->DBGrid1, course); }
    static void typeMoney(MoneyEdit* e, const QString& amount) { harness::SystemFixture::typeMoney(e, amount); }
    int count(const QString& table) { return school::rowCount(sys.db(), table); }
    // The newest payment row of the student: charged, discount, received, debt.
    QList<Money> lastPayment(const QString& number)
    {
        // Borrows a query that the tests also use for themselves and closes it again, so a test
        // must be done with its own result before calling this.
        Dataset& q = kelvraDMForm->ADOQ_change;
        // The highest rowid comes first, so the values read below are those of the latest row.
        q.openSql(u"select * from [学员交费记录] where [学员编号]=:no order by rowid desc"_s, {{u"no"_s, number}});
        QList<Money> out{q.asMoney(u"应付金额"_s), q.asMoney(u"优惠金额"_s), q.asMoney(u"实收金额"_s),
                         q.asMoney(u"欠费金额"_s)};
        q.close();
        return out;
    }
};
} // namespace

TEST_F(Payment, AddCourseFromThePanelFollowsTheWorkedExample)
{
    lookUp(u"000001"_s);
    // The panel's debt and payment count are noted before the sale, to show later that the sale
    // leaves them as they were.
    const QString panelDebt = mainForm->Label20->text();
    const int panelPayments = mainForm->DBGrid3->model()->rowCount();
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, f);
        // The mode tells where the dialog was opened: 3 from the panel, 2 from the roster, 1 from
        // the records screen. Only from the records screen can the student still be chosen.
        EXPECT_EQ(f->OpenMode, 3);
        EXPECT_EQ(f->Edit1->text(), u"000001"_s);
        EXPECT_FALSE(f->Edit1->isEnabled());
        EXPECT_FALSE(f->SpeedButton1->isVisibleTo(f));
        EXPECT_EQ(f->Label11->text(), u"张三"_s);
        EXPECT_EQ(f->Label12->text(), u"2026-09-01"_s);
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_FALSE(f->CheckBox1->isChecked());
        EXPECT_FALSE(f->Panel2->isVisibleTo(f));
        EXPECT_EQ(f->Label4->text(), u"共选课程0门"_s);
        EXPECT_EQ(f->Label5->text(), u"费用合计0元"_s);
        EXPECT_EQ(f->Label6->text(), u"欠款：0元"_s);
        // Only active courses, by number; the history and figures of the student.
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 3);
        // K01 on top shows the sort by number, and three rows mean that the stopped K03 is left
        // out.
        EXPECT_EQ(f->DBGrid1->model()->index(0, 1).data().toString(), u"K01"_s);
        EXPECT_EQ(f->DBGrid1->columnWidth(8), DBGrid::shownWidth(250));
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 1);
        EXPECT_EQ(f->DBGrid2->columnWidth(0), DBGrid::shownWidth(120));
        EXPECT_EQ(f->Label7->text(), u"已付金额：1000.00元"_s);
        EXPECT_EQ(f->Label8->text(), u"欠款金额：400.00元"_s);
        // The repayment box proposes the whole debt, even though the sale tab is in front.
        EXPECT_EQ(f->CurrencyEdit3->value(), yuan(400));

        tick(u"K01"_s);
        tick(u"K02"_s);
        EXPECT_EQ(f->Label4->text(), u"共选课程2门"_s);
        EXPECT_EQ(f->Label5->text(), u"费用合计1500元"_s);
        // Each tick proposes the new total as the money received: 800 + 700 = 1500, so nothing is
        // owed yet.
        EXPECT_EQ(f->CurrencyEdit2->text(), u"1500.00"_s);
        EXPECT_EQ(f->Label6->text(), u"欠款：0元"_s);
        // The discount lowers the proposal to 1400, and the debt stays 1500 - 100 - 1400 = 0.
        // Typing 1000 as received then leaves 400.
        typeMoney(f->CurrencyEdit1, u"100"_s);
        EXPECT_EQ(f->CurrencyEdit2->value(), yuan(1400));
        EXPECT_EQ(f->Label6->text(), u"欠款：0元"_s);
        typeMoney(f->CurrencyEdit2, u"1000"_s);
        EXPECT_EQ(f->Label6->text(), u"欠款：400元"_s);
        f->Edit2->setText(u" 春季班 "_s);
        f->BitBtn1->click();
        return d->result();
    });
    // Blocks until the handler above has saved and the dialog has ended.
    mainForm->BitBtn5->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(f->result(), QDialog::Accepted);

    // The row holds the full charge, with the discount beside it and not taken off: 1500, 100,
    // 1000, 400.
    EXPECT_EQ(lastPayment(u"000001"_s), (QList<Money>{yuan(1500), yuan(100), yuan(1000), yuan(400)}));
    EXPECT_EQ(
        sys.db().scalar(u"select [备注] from [学员交费记录] where [学员编号]='000001' order by rowid desc"_s).toString(),
        u"春季班"_s);
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [学员课程] where [学员编号]='000001' order by [课程编号]"_s);
    ASSERT_EQ(q.recordCount(), 2);
    // Each course keeps its own list fee; the discount of 100 is recorded with the payment and not
    // spread over the courses.
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(800));
    EXPECT_EQ(q.asInt(u"有效次数"_s), 8);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"张三"_s);
    EXPECT_EQ(q.asDateTime(u"报名时间"_s), kNow);
    q.next();
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(700));
    q.close();

    // The panel's course grid shows them at once; its payments and money wait
    // for the next lookup.
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(mainForm->DBGrid3->model()->rowCount(), panelPayments);
    EXPECT_EQ(mainForm->Label20->text(), panelDebt);
    // The work datasets are closed again.
    EXPECT_FALSE(kelvraDMForm->ADODS_xzkc.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADOQ_xyjf.isOpen());
}

TEST_F(Payment, TickingUntickingAndAFurtherTickAfterADiscount)
{
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    // Only the tick column counts.
    QAbstractItemModel* m = f->DBGrid1->model();
    // The signal is sent for a column other than the tick column, and nothing may be selected by
    // it.
    emit f->DBGrid1->clicked(m->index(0, 2));
    EXPECT_EQ(f->Label4->text(), u"共选课程0门"_s);
    // The second click on the same row takes the tick back, so count and total return to zero.
    tick(u"K01"_s);
    tick(u"K01"_s);
    EXPECT_EQ(f->Label4->text(), u"共选课程0门"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计0元"_s);
    tick(u"K01"_s);
    typeMoney(f->CurrencyEdit1, u"100"_s);
    EXPECT_EQ(f->CurrencyEdit2->value(), yuan(700));
    // The new total is proposed whole, so the owing shows the discount as a credit.
    tick(u"K04"_s);
    // 800 + 37.50. The label drops trailing zeros, while the money box keeps two decimals.
    EXPECT_EQ(f->Label5->text(), u"费用合计837.5元"_s);
    EXPECT_EQ(f->CurrencyEdit2->text(), u"837.50"_s);
    // The tick replaced the 700 received with the full 837.50, and the discount of 100 still
    // counts: 837.50 - 100 - 837.50 = -100.
    EXPECT_EQ(f->Label6->text(), u"欠款：-100元"_s);
    // A negative amount is accepted here and adds to the debt: 837.50 - 100 + 20 = 757.50.
    typeMoney(f->CurrencyEdit2, u"-20"_s);
    EXPECT_EQ(f->Label6->text(), u"欠款：757.5元"_s);
    f->BitBtn1->click();
    EXPECT_EQ(lastPayment(u"000002"_s),
              (QList<Money>{Money::fromCents(83750), yuan(100), yuan(-20), Money::fromCents(75750)}));
    EXPECT_EQ(count(u"学员课程"_s), 2);
}

TEST_F(Payment, AFailedTickShowsTheErrorAndTheLabelsStayWithTheRows)
{
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    tick(u"K01"_s);
    // Set after the first tick, so that the very next statement, the one run by ticking K02, is
    // the one that fails.
    sys.db().failNthStatement(1);
    tick(u"K02"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    // Count and total still match the one row that is really ticked.
    EXPECT_EQ(f->Label4->text(), u"共选课程1门"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计800元"_s);
    // The refused tick is not pending: the next click ticks the row.
    tick(u"K02"_s);
    EXPECT_EQ(f->Label4->text(), u"共选课程2门"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计1500元"_s);
    // The proposal follows the successful second try: 800 + 700.
    EXPECT_EQ(f->CurrencyEdit2->value(), yuan(1500));
    f->BitBtn1->click();
    EXPECT_EQ(lastPayment(u"000002"_s), (QList<Money>{yuan(1500), Money(), yuan(1500), Money()}));
    EXPECT_EQ(count(u"学员课程"_s), 2);
}

TEST_F(Payment, NothingTickedStillRecordsTheMoneyAndPrintsAnEmptyReceipt)
{
    // Takes the place of the real preview while it exists, so printing neither opens a window nor
    // waits for anyone.
    harness::CapturedPreview preview;
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    typeMoney(f->CurrencyEdit2, u"50"_s);
    f->CheckBox1->setChecked(true);
    f->BitBtn1->click();
    // Nothing is charged, so the 50 received becomes a credit: 0 - 0 - 50 = -50.
    EXPECT_EQ(lastPayment(u"000002"_s), (QList<Money>{Money(), Money(), yuan(50), yuan(-50)}));
    EXPECT_EQ(count(u"学员课程"_s), 0);
    ASSERT_EQ(preview.calls, 1);
    ASSERT_EQ(preview.document.pageCount(), 1);
    // The receipt still has its page and its summary, but no course lines.
    EXPECT_TRUE(preview.document.pages[0].named(u"QRDBText1"_s).empty());
    EXPECT_EQ(preview.document.pages[0].find(u"QRLabel12"_s)->text,
              u"共选课程0门  费用合计0元  优惠金额：0.00  实收金额：50.00  欠款：-50元"_s);
}

TEST_F(Payment, TheReceiptIsPrintedAfterTheSale)
{
    // The receipt title is built from the name stored here, so it must change with it.
    sys.db().exec(u"update [用户信息] set [用户名称]='朔岚艺校'"_s);
    harness::CapturedPreview preview;
    // Would stay -1 if the preview were never called.
    int recordsWhilePreviewing = -1;
    // Counts the payments at the moment of the preview. The value 2, the fixture's row and this
    // sale, proves that the sale was written before printing began.
    preview.onPreview = [&](const ReportDocument&) { recordsWhilePreviewing = count(u"学员交费记录"_s); };
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    tick(u"K01"_s);
    tick(u"K02"_s);
    typeMoney(f->CurrencyEdit1, u"100"_s);
    typeMoney(f->CurrencyEdit2, u"1000"_s);
    f->CheckBox1->setChecked(true);
    f->BitBtn1->click();
    ASSERT_EQ(preview.calls, 1);
    EXPECT_EQ(recordsWhilePreviewing, 2);
    const ReportPage& page = preview.document.pages.at(0);
    EXPECT_EQ(page.find(u"QRLabel1"_s)->text, u"朔岚艺校收据"_s);
    EXPECT_EQ(page.find(u"QRLabel4"_s)->text, u"李四"_s);
    EXPECT_EQ(page.find(u"QRLabel5"_s)->text, u"2026-03-10 09:30:05"_s);
    EXPECT_EQ(page.find(u"QRLabel12"_s)->text,
              u"共选课程2门  费用合计1500元  优惠金额：100.00  实收金额：1000.00  欠款：400元"_s);
    EXPECT_EQ(page.find(u"QRLabel14"_s)->text, u"超级用户"_s);
    EXPECT_EQ(harness::printed(preview.document, u"QRDBText1"_s), (QStringList{u"钢琴"_s, u"书法"_s}));
    EXPECT_EQ(page.named(u"QRDBText2"_s).at(0)->text, u"2026-01-01"_s);
    // K02 has no start date and prints an empty cell.
    EXPECT_EQ(page.named(u"QRDBText2"_s).at(1)->text, QString());
    EXPECT_EQ(page.named(u"QRDBText4"_s).at(0)->text, u"8"_s);
    EXPECT_EQ(page.named(u"QRDBText6"_s).at(1)->text, u"700.00"_s);
}

// The receipt's real preview over the real dialog, driven through the
// windows: the preview takes the keys and the clicks at once, the dialog
// beneath takes none, and the sale is booked once whatever is pressed.
TEST_F(Payment, EachReceiptCarriesTheNextNumberTheStudentAndTheMethodChosen)
{
    // One round of the loop: a sale or a repayment, the method chosen, and the receipt number it
    // must get.
    struct Case {
        bool sale;
        const char16_t* method;
        const char16_t* number;
    };
    // clang-format off
    const QList<Case> cases = {
        {true, u"微信", u"2026-000001"},
        {false, u"支付宝", u"2026-000002"},
        {true, u"其它", u"2026-000003"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QString method = QString::fromUtf16(c.method);
        SCOPED_TRACE(method.toStdString());
        // A new catcher in each round, so its calls start again from 0.
        harness::CapturedPreview preview;
        f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
        EXPECT_EQ(f->ComboBox1->currentText(), u"现金"_s); // each opening starts from cash
        f->ComboBox1->setCurrentText(method);
        if (c.sale) {
            tick(u"K01"_s);
        } else {
            // The tab in front decides what save does; here it books a repayment instead of a
            // sale.
            f->PageControl1->setCurrentWidget(f->TabSheet2);
            typeMoney(f->CurrencyEdit3, u"300"_s);
        }
        f->CheckBox1->setChecked(true);
        f->BitBtn1->click();
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select * from [收据] order by [编号] desc"_s);
        // Sales and repayments draw on one series of numbers, so the repayment in the middle takes
        // 000002 and the next sale 000003.
        EXPECT_EQ(q.asString(u"收据号"_s), QString::fromUtf16(c.number));
        EXPECT_EQ(q.asString(u"学员编号"_s), u"000002"_s);
        EXPECT_EQ(q.asString(u"交费方式"_s), method);
        EXPECT_EQ(q.asDateTime(u"交费日期"_s), kNow);
        q.close();
        // A repayment prints nothing; its receipt is kept for a reprint.
        ASSERT_EQ(preview.calls, c.sale ? 1 : 0);
        if (!c.sale)
            continue;
        const ReportPage& page = preview.document.pages.at(0);
        EXPECT_EQ(page.find(u"QRLabel15"_s)->text, u"收据号："_s + QString::fromUtf16(c.number));
        EXPECT_EQ(page.find(u"QRLabel17"_s)->text, u"000002"_s);
        EXPECT_EQ(page.find(u"QRLabel20"_s)->text, method);
        EXPECT_EQ(page.find(u"QRLabel18"_s)->text, QString());
    }
}

TEST_F(Payment, TheReceiptPreviewOverTheDialogTakesTheInputAndTheSaleIsBookedOnce)
{
    lookUp(u"000002"_s);
    const int before = count(u"学员交费记录"_s);
    harness::RealDialogs real;
    harness::PreviewWatch watch;
    using harness::PreviewWatch;
    bool previewed = false;
    // Queued before the click that opens the dialog, since that click does not return while the
    // dialog is up. The timer fires inside the dialog's event loop.
    QTimer::singleShot(0, f, [&] {
        // A failed ASSERT leaves the lambda early. Without this guard the dialog would stay open
        // and the test would hang.
        const auto closeDialog = qScopeGuard([&] {
            if (f->isVisible())
                f->reject();
        });
        ASSERT_TRUE(f->isVisible());
        tick(u"K01"_s);
        tick(u"K02"_s);
        f->CheckBox1->setChecked(true);
        // The same trick one level deeper: queued before save is clicked, it runs inside the event
        // loop of the receipt preview.
        QTimer::singleShot(0, f, [&] {
            // Whatever fails, the previews close so that the handler returns.
            const auto guard = qScopeGuard(&PreviewWatch::closeAll);
            const QList<TVeskPreview*> open = PreviewWatch::open();
            ASSERT_EQ(open.size(), 1);
            TVeskPreview* preview = open[0];
            previewed = true;
            EXPECT_EQ(count(u"学员交费记录"_s), before + 1);
            // The save button is disabled as long as the preview is open, and enabled again once
            // it has closed.
            EXPECT_FALSE(f->BitBtn1->isEnabled());
            // A second receipt the keys might open is closed at once.
            QTimer preventHang;
            // A timer of 0 ms fires whenever the event loop is idle, so an extra preview is
            // rejected soon after it opens and the loop can end.
            QObject::connect(&preventHang, &QTimer::timeout, [&] {
                for (TVeskPreview* p : PreviewWatch::open())
                    if (p != preview)
                        p->reject();
            });
            preventHang.start(0);
            // Return and Space are the keys that could press a button of the dialog beneath, if
            // the focus were still there.
            for (int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Return}) {
                SCOPED_TRACE(key);
                PreviewWatch::keyToFocus(preview, key);
                EXPECT_EQ(QGuiApplication::focusWindow(), preview->windowHandle());
            }
            // The dialog's own 保存, clicked through its window, does nothing either.
            PreviewWatch::click(f->BitBtn1);
            // Still one new payment, after three keys and a click on the dialog's own save button.
            EXPECT_EQ(count(u"学员交费记录"_s), before + 1);
            EXPECT_FALSE(watch.wasBlocked(preview));
            EXPECT_TRUE(watch.wasBlocked(f));
            // Paging works, and 关闭 closes it.
            ASSERT_TRUE(preview->isVisible());
            PreviewWatch::click(preview->ToolButton8);
            EXPECT_EQ(preview->QRPreview1->pageNumber(), 1);
            PreviewWatch::click(preview->BitBtn1);
            EXPECT_FALSE(preview->isVisible());
        });
        PreviewWatch::click(f->BitBtn1);
    });
    mainForm->BitBtn5->click();
    // The ASSERTs in the lambdas only leave the lambdas, so this shows that the inner one really
    // reached its preview.
    EXPECT_TRUE(previewed);
    EXPECT_EQ(count(u"学员交费记录"_s), before + 1);
    EXPECT_EQ(sys.db().scalar(u"select count(*) from [学员课程] where [学员编号]='000002'"_s).toInt(), 2);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(f->isVisible());
    // 保存 is back for the next payment.
    EXPECT_TRUE(f->BitBtn1->isEnabled());
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(Payment, RepaymentTabRecordsTheRepaidAmountWithoutReceipt)
{
    harness::CapturedPreview preview;
    lookUp(u"000001"_s);
    // Noted to show that a repayment leaves the panel's course grid alone.
    const int panelCourses = mainForm->DBGrid1->model()->rowCount();
    f->prepareFromPanel(u"000001"_s, u"张三"_s, u"2026-09-01"_s);
    f->PageControl1->setCurrentWidget(f->TabSheet2);
    typeMoney(f->CurrencyEdit3, u"300"_s);
    f->Edit3->setText(u" 补交 "_s);
    // Ticked on purpose: even so, a repayment must not print.
    f->CheckBox1->setChecked(true);
    f->BitBtn1->click();
    EXPECT_EQ(preview.calls, 0);
    // A repayment charges nothing and gives no discount, so its debt is the amount repaid with a
    // minus sign.
    EXPECT_EQ(lastPayment(u"000001"_s), (QList<Money>{Money(), Money(), yuan(300), yuan(-300)}));
    // The student's debt is the sum over the rows: 400 - 300 = 100.
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select sum([欠费金额]) from [学员交费记录] where [学员编号]='000001'"_s)),
              yuan(100));
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), panelCourses);
}

TEST_F(Payment, PanelButtonsNeedAStudentAndTheirRight)
{
    // No student has been looked up in the panel, so both buttons must refuse, each with its own
    // wording.
    mainForm->BitBtn5->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    mainForm->BitBtn7->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择交费学员！"_s);
    // Two clicks, two messages: neither button goes on after its warning or warns twice.
    EXPECT_EQ(sys.messages.count(), 2);
}

TEST_F(Payment, FromTheRecordsScreenThePickedStudentPays)
{
    ASSERT_TRUE(f->prepareFromRecords());
    // Opened from the records screen no student is known yet, so the number can be typed, the
    // search button shows and the history is empty.
    EXPECT_EQ(f->OpenMode, 1);
    EXPECT_TRUE(f->Edit1->isEnabled());
    EXPECT_TRUE(f->SpeedButton1->isVisibleTo(f));
    EXPECT_TRUE(f->Label11->text().isEmpty());
    EXPECT_EQ(f->Label7->text(), u"已付金额："_s);
    EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);

    // Saving before a student is picked is refused.
    f->Edit1->setText(u"000002"_s);
    // A number typed into the box does not count as a picked student, even if such a student
    // exists.
    f->BitBtn1->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择交费学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);

    // Ticked before a student is picked, to show that the pick does not reset the course list.
    tick(u"K01"_s);
    f->SpeedButton1->click();
    EXPECT_TRUE(f->Panel2->isVisibleTo(f));
    EXPECT_EQ(f->DBGrid3->model()->rowCount(), 2); // graduated students are not offered
    f->Edit4->setText(u"李"_s);
    // Typing narrows the list at once; 李 matches only 李四.
    EXPECT_EQ(f->DBGrid3->model()->rowCount(), 1);
    f->Edit4->setText(u"无此人"_s);
    f->BitBtn3->click(); // nothing to pick: the picker stays
    EXPECT_TRUE(f->Panel2->isVisibleTo(f));
    f->Edit4->setText(u"00000"_s);
    // 00000 matches both numbers, so the row is set by hand to choose 000001.
    kelvraDMForm->ADODS_cxxy.setCurrentRow(0);
    f->BitBtn3->click();
    EXPECT_FALSE(f->Panel2->isVisibleTo(f));
    EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());
    EXPECT_EQ(f->Edit1->text(), u"000001"_s);
    EXPECT_EQ(f->Label11->text(), u"张三"_s);
    EXPECT_EQ(f->Label12->text(), u"2026-09-01"_s);
    EXPECT_EQ(f->Label8->text(), u"欠款金额：400.00元"_s);
    EXPECT_EQ(f->DBGrid2->model()->rowCount(), 1);
    // The tick made before the pick stays, and the tally with it.
    EXPECT_EQ(f->Label4->text(), u"共选课程1门"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计800元"_s);
    // The pick has emptied the received box, which then counts as zero, so the whole 800 shows as
    // owing.
    EXPECT_TRUE(f->CurrencyEdit2->text().isEmpty());
    EXPECT_EQ(f->Label6->text(), u"欠款：800元"_s);

    // The number box still takes typing: another number than the picked
    // student's is refused, not booked under that student's name.
    f->Edit1->setText(u"000002"_s);
    // Messages have piled up in this test, so the next check counts from here.
    const int messages = sys.messages.count();
    f->BitBtn1->click();
    EXPECT_EQ(sys.messages.count(), messages + 1);
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择交费学员！"_s);
    EXPECT_EQ(count(u"学员课程"_s), 0);

    // With blanks around it the number is still that of the picked student, and the save goes
    // through.
    f->Edit1->setText(u" 000001 "_s);
    typeMoney(f->CurrencyEdit2, u"800"_s);
    // The panel now shows another student. The payment must still go to 000001, and the panel's
    // grid must not change.
    lookUp(u"000002"_s);
    const int panelCourses = mainForm->DBGrid1->model()->rowCount();
    f->BitBtn1->click();
    EXPECT_EQ(lastPayment(u"000001"_s), (QList<Money>{yuan(800), Money(), yuan(800), Money()}));
    EXPECT_EQ(sys.db().scalar(u"select [学员姓名] from [学员课程]"_s).toString(), u"张三"_s);
    // Nothing else is refreshed from here.
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), panelCourses);
}

TEST_F(Payment, FromTheRosterItNeedsARowAndTheRightToTakeMoney)
{
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    // A closed roster has no current row, so the dialog can not be prepared from it.
    roster.close();
    EXPECT_FALSE(f->prepareFromRoster(roster));
    roster.open();
    // The second row is 000002, the student expected in the fields below.
    roster.setCurrentRow(1);
    ASSERT_TRUE(f->prepareFromRoster(roster));
    EXPECT_EQ(f->OpenMode, 2);
    EXPECT_EQ(f->Edit1->text(), u"000002"_s);
    EXPECT_FALSE(f->Edit1->isEnabled());
    EXPECT_EQ(f->Label11->text(), u"李四"_s);
    EXPECT_EQ(f->Label12->text(), u"2026-02-01"_s);
    EXPECT_EQ(f->Label7->text(), u"已付金额：0.00元"_s);
    EXPECT_EQ(sys.messages.count(), 0);

    // An operator with the roster and the records but not 学员交费 takes no money.
    sys.addOperator(u"王老师"_s, u"pw"_s, {{u"学员基本信息"_s, true}, {u"学员交费管理"_s, true}, {u"增加课程"_s, true}});
    // One script serves both dialogs of this test: the new login first, the panel's payment dialog
    // after it.
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(u"王老师"_s));
        reloginForm->Edit1->setText(u"pw"_s);
        reloginForm->BitBtn1->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    // Fatal if the login did not change hands, since the refusals below depend on this operator's
    // rights.
    ASSERT_EQ(LoginForm->OperatorName, u"王老师"_s);
    EXPECT_FALSE(f->prepareFromRoster(roster));
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行学员交费操作！"_s);
    EXPECT_FALSE(f->prepareFromRecords());
    // The roster and the records screen have each refused with one message.
    EXPECT_EQ(sys.messages.count(), 2);
    // The panel's 增加课程 is its own right.
    lookUp(u"000001"_s);
    // This handler only lets the dialog appear and end, since being shown is proof enough that the
    // right was granted.
    modal.then([&](QDialog* d) { return d->result(); });
    mainForm->BitBtn5->click();
    EXPECT_EQ(modal.shown(), 2);
    // Repaying from the panel needs the right to take money, which this operator lacks.
    mainForm->BitBtn7->click();
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行学员交费操作！"_s);
}

// Esc anywhere in the picker closes the picker only and gives the number box
// the focus back; Esc outside it still closes the dialog.
TEST_F(Payment, EscInThePickerClosesThePickerOnly)
{
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        // Focus and key checks need a window that is shown and active.
        EXPECT_TRUE(harness::showActive(d));
        // The key must work from the search box, the grid and the button alike, so each one gets
        // the focus in turn.
        for (QWidget* w :
             {static_cast<QWidget*>(f->Edit4), static_cast<QWidget*>(f->DBGrid3), static_cast<QWidget*>(f->BitBtn3)}) {
            SCOPED_TRACE(w->objectName().toStdString());
            f->SpeedButton1->click();
            EXPECT_EQ(QApplication::focusWidget(), f->Edit4);
            // Leaves a filter behind, so that the checks below can tell that closing the picker
            // also removes it.
            f->Edit4->setText(u"张"_s);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(f->Panel2->isHidden());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), f->Edit1);
            EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());
            EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.filtered());
            EXPECT_TRUE(f->Label11->text().isEmpty());
        }
        // Opened again, the list is whole.
        f->SpeedButton1->click();
        EXPECT_EQ(f->DBGrid3->model()->rowCount(), 2);
        // Two presses in a row: the first closes the picker, the second, now in the number box,
        // closes the dialog.
        QTest::keyClick(f->Edit4, Qt::Key_Escape);
        QTest::keyClick(f->Edit1, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        return d->result();
    });
    // Opens the dialog by way of the records screen, the only way in that offers the picker.
    xyjfForm->SpeedButton1Click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
}

TEST_F(Payment, AFailedSaleKeepsTheDialogOpenAndARetryChargesOnce)
{
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    // Preset, so that Rejected after the failed save means that the save did not accept the
    // dialog.
    f->setResult(QDialog::Rejected);
    tick(u"K01"_s);
    // A digest of the tables before the attempt. Equal digests afterwards show that nothing was
    // left half written, such as a course without its payment.
    const auto before = harness::tableDigests(sys.db());
    sys.db().exec(u"create trigger [full] before insert on [学员交费记录] begin select raise(abort, '磁盘已满'); end"_s);
    f->BitBtn1->click();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(u"磁盘已满"_s));
    EXPECT_EQ(f->result(), QDialog::Rejected);
    // Removed before the retry, which would otherwise run into the same error.
    sys.db().exec(u"drop trigger [full]"_s);
    EXPECT_EQ(harness::tableDigests(sys.db()), before);
    // The pick list stays open with its tick, so the second click needs no new input.
    EXPECT_TRUE(kelvraDMForm->ADODS_xzkc.isOpen());
    f->BitBtn1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(count(u"学员课程"_s), 1);
    // The fixture's payment and one sale; the failed attempt has added none.
    EXPECT_EQ(count(u"学员交费记录"_s), 2);
}

TEST_F(Payment, RepaymentFromThePanelProposesTheWholeDebt)
{
    lookUp(u"000001"_s);
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        TxyjfWForm* w = xyjfWForm;
        EXPECT_EQ(d, w);
        EXPECT_EQ(w->Label7->text(), u"000001"_s);
        EXPECT_EQ(w->Label8->text(), u"张三"_s);
        EXPECT_EQ(w->Label9->text(), u"1000.00"_s);
        EXPECT_EQ(w->Label10->text(), u"400.00"_s);
        // Due after the discount is 1500 - 100 = 1400, of which 1000 is paid.
        EXPECT_EQ(w->Label11->text(), u"优惠后应收1400.00元，实际收款1000.00元，欠款400.00元"_s);
        EXPECT_EQ(w->CurrencyEdit1->text(), u"400.00"_s);
        EXPECT_EQ(w->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(w->DBGrid1->columnWidth(5), DBGrid::shownWidth(170));
        // Less than the proposed 400, so that part of the debt remains.
        typeMoney(w->CurrencyEdit1, u"300"_s);
        w->Edit1->setText(u" 现金 "_s);
        w->BitBtn1->click();
        return d->result();
    });
    mainForm->BitBtn7->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(lastPayment(u"000001"_s), (QList<Money>{Money(), Money(), yuan(300), yuan(-300)}));
    EXPECT_EQ(sys.db().scalar(u"select [备注] from [学员交费记录] order by rowid desc"_s).toString(), u"现金"_s);
    // The panel's payments and money follow at once.
    EXPECT_EQ(mainForm->DBGrid3->model()->rowCount(), 2);
    // 400 - 300 = 100. Unlike a sale, a repayment refreshes the panel's money without a new
    // lookup.
    EXPECT_EQ(mainForm->Label20->text(), u"100.00元"_s);
    // The repayment raises the money received to 1300, while the amount due stays 1400.
    EXPECT_EQ(mainForm->Label23->text(), u"优惠后应收1400.00元，实际收款1300.00元，欠款100.00元"_s);
    EXPECT_FALSE(kelvraDMForm->ADOQ_xyjf.isOpen());
}

// All or nothing: ReceiptNumbers.AFailureAtAnyStatementTakesNoNumberAndLeavesEveryTable.
TEST_F(Payment, TheRepaymentDialogKeepsAReceiptWithTheMethodChosen)
{
    lookUp(u"000001"_s);
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        TxyjfWForm* w = xyjfWForm;
        EXPECT_EQ(w->ComboBox1->currentText(), u"现金"_s);
        // The dialog opens with cash, so another method is needed to show that the choice is what
        // gets stored.
        w->ComboBox1->setCurrentText(u"支付宝"_s);
        typeMoney(w->CurrencyEdit1, u"150"_s);
        w->BitBtn1->click();
        return d->result();
    });
    mainForm->BitBtn7->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(lastPayment(u"000001"_s), (QList<Money>{Money(), Money(), yuan(150), yuan(-150)}));
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [收据]"_s);
    // The fixture's payment has no receipt, so the only one is that of this repayment and it
    // starts the numbering.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString(u"收据号"_s), u"2026-000001"_s);
    EXPECT_EQ(q.asString(u"交费方式"_s), u"支付宝"_s);
    // A repayment's summary names just the amount repaid, without a course count or a total.
    EXPECT_EQ(q.asString(u"收据摘要"_s), u"还款金额：150.00"_s);
    q.close();
}

TEST_F(Payment, EveryStatementOfASaveCanFailAndTheDialogStaysForTheRetry)
{
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    roster.open();
    roster.setCurrentRow(1);
    // Both kinds of save go through the same failures, since they write different rows.
    for (bool sale : {true, false}) {
        SCOPED_TRACE(sale ? "sale" : "repayment");
        ASSERT_TRUE(f->prepareFromRoster(roster));
        if (sale) {
            tick(u"K01"_s);
            tick(u"K02"_s);
            typeMoney(f->CurrencyEdit1, u"100"_s);
            typeMoney(f->CurrencyEdit2, u"1000"_s);
        } else {
            f->PageControl1->setCurrentWidget(f->TabSheet2);
            typeMoney(f->CurrencyEdit3, u"300"_s);
        }
        // Taken anew for each kind, because the sale has already added a row when the repayment
        // starts.
        const int records = count(u"学员交费记录"_s);
        // The first lambda is one attempt at saving, the second checks the state after an attempt
        // that failed. Result and messages are reset before each attempt, so the checks see only
        // its own effects.
        harness::failEachStatement(
            sys.db(),
            [&] {
                f->setResult(QDialog::Rejected);
                sys.messages.clear();
                f->BitBtn1->click();
            },
            [&] {
                EXPECT_EQ(sys.messages.count(), 1);
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(f->result(), QDialog::Rejected);
            });
        EXPECT_EQ(f->result(), QDialog::Accepted);
        // However many attempts failed before, just one payment has been added.
        EXPECT_EQ(count(u"学员交费记录"_s), records + 1);
    }
    EXPECT_EQ(count(u"学员课程"_s), 2);
    // The latest row is that of the repayment, the second kind to be saved.
    EXPECT_EQ(lastPayment(u"000002"_s), (QList<Money>{Money(), Money(), yuan(300), yuan(-300)}));
}

TEST_F(Payment, AFailureAfterTheSaleClosesTheDialogSoItIsNotChargedTwice)
{
    // The sale of two courses runs the same statements for any student.
    Enrolment::fillPickList();
    // Rows 0 and 1 are K01 and K02, the same two courses that the dialog sells below.
    for (int r : {0, 1}) {
        kelvraDMForm->ADODS_xzkc.setCurrentRow(r);
        Enrolment::toggleCurrent(kelvraDMForm->ADODS_xzkc);
    }
    const Enrolment::Tally t = Enrolment::tally(kelvraDMForm->ADODS_xzkc);
    // The difference between two readings of this counter tells how many statements a sale takes,
    // so the number need not be written into the test.
    const qint64 start = sys.db().statementsRun();
    // A rehearsal that really books a sale, for a student not used otherwise. It adds one payment
    // row to the count checked at the end.
    Enrolment::sell(u"000003"_s, u"张小明"_s, Enrolment::ticked(kelvraDMForm->ADODS_xzkc), t.total, Money(), t.total,
                    QString(), u"超级用户"_s);
    const int saleStatements = int(sys.db().statementsRun() - start);

    lookUp(u"000002"_s);
    // Starts the pick list afresh. The ticks of the rehearsal must be gone, because ticking the
    // same rows again would otherwise clear them.
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    f->setResult(QDialog::Rejected);
    tick(u"K01"_s);
    tick(u"K02"_s);
    // The first statement after the commit (the panel's refresh) fails.
    sys.db().failNthStatement(saleStatements + 1);
    f->BitBtn1->click();
    // The planned failure has been used up, so the error seen below is the one set here.
    EXPECT_FALSE(sys.db().failurePending());
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    // Accepted in spite of the error: the sale is already committed, and an open dialog would
    // invite a second save.
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The fixture's payment, the rehearsal and this sale.
    EXPECT_EQ(count(u"学员交费记录"_s), 3);
    EXPECT_EQ(sys.db().scalar(u"select count(*) from [学员课程] where [学员编号]='000002'"_s).toInt(), 2);
}

// What the boxes can not hold is refused where it is typed or ticked, so the
// total shown, the boxes and the record saved agree.
TEST_F(Payment, ADiscountBeyondTheTotalOrATotalBeyondTheBoxesIsRefused)
{
    Database& db = sys.db();
    // A fee just below the largest amount a money box takes, so that it fits alone but not
    // together with K02.
    school::addCourse(db, {.number = u"K05"_s, .name = u"全年班"_s, .fee = yuan(999'999'500)});
    f->prepareFromPanel(u"000002"_s, u"李四"_s, u"2026-02-01"_s);
    tick(u"K02"_s);
    typeMoney(f->CurrencyEdit1, u"1500"_s);
    // 700 - 1500 = -800. Typing the discount is allowed, and the refusal comes only on saving.
    EXPECT_EQ(f->CurrencyEdit2->value(), yuan(-800)); // proposed, not yet booked
    const int payments = count(u"学员交费记录"_s);
    f->BitBtn1->click();
    EXPECT_EQ(sys.messages.lastText(), u"优惠金额不能大于费用合计！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(count(u"学员交费记录"_s), payments);
    EXPECT_EQ(count(u"学员课程"_s), 0);

    // 700 + 999999500 passes 999999999.99: the tick is undone.
    typeMoney(f->CurrencyEdit1, u"0"_s);
    sys.messages.clear();
    // The total would be 1000000200, above the limit.
    tick(u"K05"_s);
    EXPECT_EQ(sys.messages.lastText(), u"金额超出范围：最多999999999.99元（两位小数）。"_s);
    EXPECT_EQ(f->Label4->text(), u"共选课程1门"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计700元"_s);
    EXPECT_EQ(f->CurrencyEdit2->value(), yuan(700));
    // Read from the dataset and not from the labels, to show that the row itself has lost its
    // tick.
    EXPECT_EQ(Enrolment::tally(kelvraDMForm->ADODS_xzkc).total, yuan(700));
    // Alone it fits.
    tick(u"K02"_s);
    // K02 has just been unticked, so the total is 999999500 and stays within the limit.
    tick(u"K05"_s);
    EXPECT_EQ(f->Label5->text(), u"费用合计999999500元"_s);
    f->BitBtn1->click();
    EXPECT_EQ(lastPayment(u"000002"_s), (QList<Money>{yuan(999'999'500), Money(), yuan(999'999'500), Money()}));
    // Only K05 is booked; the refused save and the undone tick have left no course behind.
    EXPECT_EQ(count(u"学员课程"_s), 1);
}
