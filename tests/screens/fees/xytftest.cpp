/*
 * Exercises the refund dialog, opened either from the main panel for the student looked up there
 * or from the payment records, where the student is picked inside the dialog. Ticking course rows
 * adds up their fees and proposes the sum as the refund; saving withdraws the ticked enrolments
 * and books a payment record with reversed signs. With T for the withdrawn fees and R for the
 * money paid back, that record holds -T as charge, -R as received and R - T as debt. Enrolments
 * are written before the student is looked up or picked, and the dialog is shown before its rows
 * are clicked.
 */
#include "screens/fees/xytf.h"
#include "app/forms.h"
#include "app/main.h"
#include "support/readers.h"
#include "support/desks.h"
#include "support/school.h"
#include "data/kelvradm.h"
#include "rules/fees/payments.h"
#include "rules/fees/refunds.h"
#include "core/clock.h"
#include "widgets/moneyedit.h"
#include "screens/students/studentpicker.h"
#include "support/system.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::cell;
using harness::ModalScript;
using school::Course;

class Refund : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    Database& db() { return sys.db(); }
    TxytfForm* f() { return xytfForm; }
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    Course art{u"K02"_s, u"美术"_s, 0};
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(11, 20, 0)));
        school::addStudent(db(), {u"0001"_s, u"张三"_s});
        school::addStudent(db(), {u"0002"_s, u"李四"_s});
        // The fees have to be set before addCourse writes the courses; the tests reckon with 1000
        // and 500 and pass these same objects on when enrolling.
        piano.fee = Money::fromYuan(1000);
        art.fee = Money::fromYuan(500);
        school::addCourse(db(), piano);
        school::addCourse(db(), art);
    }
    void TearDown() override { Clock::setFixed({}); }
    static void lookUp(const QString& number) { harness::SystemFixture::lookUp(number); }
    // A mouse click on the tick of the list's row r.
    void tick(int r)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // grid. The dialog has to be on show: refundAtPanel sees to that, and the records test
        // calls show() itself.
        const QRect rect = f()->DBGrid1->visualRect(f()->DBGrid1->model()->index(r, 0));
        QTest::mouseClick(f()->DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void typeRefund(const char* amount)
    {
        // The proposed amount is cleared first, or the digits would join it. Keystrokes pass
        // through the edit's validator, which setText would skip.
        f()->CurrencyEdit1->clear();
        QTest::keyClicks(f()->CurrencyEdit1, QString::fromLatin1(amount));
    }
    // The last payment record as 应付/优惠/实收/欠费.
    QString lastRecord()
    {
        Dataset& q = kelvraDMForm->ADOQ_change;
        // The clock stands still, so two refunds in one test carry the same time; the higher rowid
        // then marks the later one.
        q.openSql(u"select * from [学员交费记录] order by [交费日期] desc, rowid desc"_s);
        const QString r = QStringList{q.asMoney(u"应付金额"_s).toString(), q.asMoney(u"优惠金额"_s).toString(),
                                      q.asMoney(u"实收金额"_s).toString(), q.asMoney(u"欠费金额"_s).toString()}
                              .join(u" / "_s);
        q.close();
        return r;
    }
    // Looks for the enrolment's own key, as one student can hold the same course twice and a
    // course number would not tell the rows apart.
    bool enrolled(qint64 key)
    {
        return school::count(db(), u"select count(*) from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, key}}) == 1;
    }
    // From the panel: body acts on the open dialog.
    void refundAtPanel(const std::function<void()>& body)
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            d->show();
            body();
            // A successful save has already hidden the dialog and set its result; one that is
            // still open is rejected here.
            if (d->isVisible())
                d->reject();
            return d->result();
        });
        mainForm->BitBtn8->click();
        EXPECT_EQ(modal.shown(), 1);
    }
};

TEST_F(Refund, PanelButtonNeedsAStudentWithCourses)
{
    mainForm->BitBtn8->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择退费学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(mainForm->focusWidget(), mainForm->Edit1);
    lookUp(u"0002"_s);
    mainForm->BitBtn8->click(); // no dialog: none scripted
    EXPECT_EQ(sys.messages.lastText(), u"该学员未选择任何学习课程，不能退费！"_s);
}

TEST_F(Refund, WithdrawOneOfTwoCoursesAndPayBackPart)
{
    const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    const qint64 k2 = school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
    // The payment is dated nine days before the refund, so newest-first listings put the refund in
    // row 0 of the panel and at the top of lastRecord's query.
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    Payments::write(Payments::coursePayment(u"0001"_s, u"张三"_s, Money::fromYuan(1500), Money(), Money::fromYuan(1500),
                                            {}),
                    u"超级用户"_s);
    Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(11, 20, 0)));
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        EXPECT_EQ(f()->windowTitle(), u"学员退费"_s);
        // 2 is the opening from the panel, 1 the one from the records. Here the student is already
        // settled, so the number box is locked and the picker button hidden.
        EXPECT_EQ(f()->OpenMode, 2);
        EXPECT_EQ(f()->Edit1->text(), u"0001"_s);
        EXPECT_FALSE(f()->Edit1->isEnabled());
        EXPECT_TRUE(f()->SpeedButton1->isHidden());
        EXPECT_EQ(f()->Label6->text(), u"张三"_s);
        EXPECT_EQ(f()->Label7->text(), u"2025-09-01"_s);
        EXPECT_EQ(f()->Label4->text(), u"共选课程0门"_s);
        EXPECT_EQ(f()->Label5->text(), u"费用合计0元"_s);
        EXPECT_EQ(f()->Label17->text(), u"差额：0元"_s);
        ASSERT_EQ(f()->DBGrid1->model()->rowCount(), 2);
        EXPECT_EQ(cell(f()->DBGrid1, 0, 2), u"钢琴"_s);
        EXPECT_TRUE(f()->DBGrid1->isColumnHidden(9));
        EXPECT_EQ(f()->DBGrid2->model()->rowCount(), 1);

        // A tick adds the course's fee to the total and rewrites the refund box with the new
        // total, so the difference stays at 0.
        tick(0);
        EXPECT_EQ(f()->Label4->text(), u"共选课程1门"_s);
        EXPECT_EQ(f()->Label5->text(), u"费用合计1000元"_s);
        EXPECT_EQ(f()->CurrencyEdit1->text(), u"1000.00"_s);
        EXPECT_EQ(f()->Label17->text(), u"差额：0元"_s);
        tick(1);
        EXPECT_EQ(f()->Label5->text(), u"费用合计1500元"_s);
        tick(1);
        EXPECT_EQ(f()->Label4->text(), u"共选课程1门"_s);
        EXPECT_EQ(f()->Label5->text(), u"费用合计1000元"_s);
        // Typing over the proposal changes the refund alone: the withdrawn fees stay at 1000 and
        // the difference is 1000 - 600 = 400.
        typeRefund("600");
        EXPECT_EQ(f()->Label17->text(), u"差额：400元"_s);
        f()->Edit2->setText(u" 转学 "_s);
        f()->BitBtn1->click();
        EXPECT_FALSE(f()->isVisible());
    });
    EXPECT_FALSE(enrolled(k1));
    EXPECT_TRUE(enrolled(k2));
    // 欠费金额 = R - T, by the record's invariant: 600 - 1000.
    EXPECT_EQ(lastRecord(), u"-1000.00 / 0.00 / -600.00 / -400.00"_s);
    EXPECT_EQ(Values::asString(db().scalar(u"select [备注] from [学员交费记录] where [应付金额]<0"_s)), u"转学"_s);
    // The panel's payments and money at once; its course list as it was.
    ASSERT_EQ(mainForm->DBGrid3->model()->rowCount(), 2);
    EXPECT_EQ(cell(mainForm->DBGrid3, 0, 3), u"-600.00"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"-400.00元"_s);
    // Due 1500 - 1000 = 500, received 1500 - 600 = 900, debt 500 - 900 = -400.
    EXPECT_EQ(mainForm->Label23->text(), u"优惠后应收500.00元，实际收款900.00元，欠款-400.00元"_s);
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 2);
    EXPECT_FALSE(kelvraDMForm->ADODS_tbkc.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADOQ_xyjf.isOpen());
}

TEST_F(Refund, NothingTickedAndTwoEnrolmentsOfOneCourse)
{
    const qint64 first = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    const qint64 second = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 3);
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        // A refund with no course ticked is allowed: T = 0 and R = 200.50, so the label shows 0 -
        // 200.5 while the record holds the opposite sign, 200.50, as debt.
        typeRefund("200.5");
        EXPECT_EQ(f()->Label17->text(), u"差额：-200.5元"_s);
        f()->BitBtn1->click();
    });
    EXPECT_EQ(lastRecord(), u"0.00 / 0.00 / -200.50 / 200.50"_s);
    EXPECT_TRUE(enrolled(first));
    EXPECT_TRUE(enrolled(second));

    refundAtPanel([&] {
        ASSERT_EQ(f()->DBGrid1->model()->rowCount(), 2);
        tick(1); // the second of the two 钢琴 rows
        f()->BitBtn1->click();
    });
    // The withdrawal goes by the ticked row; by course number both enrolments would be gone.
    EXPECT_TRUE(enrolled(first));
    EXPECT_FALSE(enrolled(second));
    EXPECT_EQ(lastRecord(), u"-1000.00 / 0.00 / -1000.00 / 0.00"_s);
}

// A tick the file refused changes nothing: the labels, the proposed refund,
// the refund record and the courses withdrawn follow the ticked rows,
// whatever clicks came before and after it.
TEST_F(Refund, AFailedTickLeavesTheFiguresWithTheTickedRows)
{
    struct Click {
        int row; // 0 钢琴 1000, 1 美术 500
        bool fails;
    };
    // The kept flags and the total describe the rows still ticked after the last click. In the
    // failed untick both rows stay ticked, so both courses go and the total is 1000 + 500 = 1500.
    struct Case {
        const char* what;
        QList<Click> clicks;
        bool pianoKept, artKept;
        qint64 total; // withdrawn fees, in yuan
    };
    // clang-format off
    const Case cases[] = {
        {"a failed tick, then the same tick", {{0, false}, {1, true}, {1, false}}, false, false, 1500},
        {"a failed first tick, then another", {{0, true}, {1, false}}, true, false, 500},
        {"a failed untick", {{0, false}, {1, false}, {0, true}}, false, false, 1500},
        {"a failed tick, then an untick", {{0, false}, {1, true}, {0, false}}, true, true, 0},
        {"failed twice, then ticked", {{1, true}, {1, true}, {1, false}}, true, false, 500},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"delete from [学员课程]"_s);
        db().exec(u"delete from [学员交费记录]"_s);
        const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
        const qint64 k2 = school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
        lookUp(u"0001"_s);
        sys.messages.clear();
        refundAtPanel([&] {
            int failures = 0;
            for (const Click& k : c.clicks) {
                if (k.fails) {
                    db().failNthStatement(1);
                    ++failures;
                }
                tick(k.row);
                // Proves that the click used up the armed failure; left pending, it would strike a
                // later statement and the case would test something else.
                EXPECT_FALSE(db().failurePending());
            }
            ASSERT_EQ(sys.messages.count(), failures);
            const int withdrawn = int(!c.pianoKept) + int(!c.artKept);
            EXPECT_EQ(f()->Label4->text(), u"共选课程%1门"_s.arg(withdrawn));
            EXPECT_EQ(f()->Label5->text(), u"费用合计%1元"_s.arg(c.total));
            EXPECT_EQ(f()->CurrencyEdit1->value(), Money::fromYuan(c.total));
            EXPECT_EQ(f()->Label17->text(), u"差额：0元"_s);
            f()->BitBtn1->click();
            EXPECT_FALSE(f()->isVisible());
        });
        EXPECT_EQ(enrolled(k1), c.pianoKept);
        EXPECT_EQ(enrolled(k2), c.artKept);
        const QString t = Money::fromYuan(c.total).toString();
        // With a total of 0 the pattern gives -0.00 twice while the record reads 0.00, so the sign
        // is removed. A total of 1500 gives -1500.00, which does not contain -0.00 and stays as it
        // is.
        EXPECT_EQ(lastRecord(), u"-%1 / 0.00 / -%1 / 0.00"_s.arg(t).replace(u"-0.00"_s, u"0.00"_s));
    }
}

TEST_F(Refund, PayingBackTheFullFeeOfADiscountedCourseRefundsTheDiscount)
{
    // Kept as the refund proposes it: fee 1000, discount 100, paid 900.
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    Payments::write(Payments::coursePayment(u"0001"_s, u"张三"_s, Money::fromYuan(1000), Money::fromYuan(100),
                                            Money::fromYuan(900), {}),
                    u"超级用户"_s);
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        tick(0);
        // The proposal is the course's fee, 1000, not the 900 paid. The refund books -1000 as
        // charge and -1000 as received, so the debt of 1000 - 100 - 900 = 0 does not change.
        EXPECT_EQ(f()->CurrencyEdit1->value(), Money::fromYuan(1000));
        f()->BitBtn1->click();
    });
    const Payments::Figures fig = Payments::figures(u"0001"_s);
    EXPECT_EQ(fig.debt, Money());
    EXPECT_EQ(fig.received, Money::fromYuan(-100)); // 900 in, 1000 out
}

TEST_F(Refund, FromThePaymentRecordsTheStudentIsPickedInTheDialog)
{
    const qint64 k = school::enrol(db(), u"0002"_s, u"李四"_s, art, 0);
    ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(f()->OpenMode, 1);
        EXPECT_TRUE(f()->Edit1->isEnabled());
        EXPECT_FALSE(f()->SpeedButton1->isHidden());
        EXPECT_EQ(f()->DBGrid1->model()->rowCount(), 2); // the catalogue, until a student is picked
        EXPECT_EQ(cell(f()->DBGrid1, 0, 9), u"0"_s);
        EXPECT_FALSE(kelvraDMForm->ADOQ_xyjf.isOpen());
        f()->Edit1->setText(u"0002"_s);
        f()->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请首先选择退费学员！"_s);

        f()->SpeedButton1->click();
        // 张 narrows the list to 0001, who has no enrolment. The picker stays open after the
        // refusal, so another student can be chosen.
        harness::SystemFixture::type(f()->Edit4, u"张"_s);
        f()->BitBtn3->click();
        EXPECT_EQ(sys.messages.lastText(), u"该学员未选择任何学习课程，不能退费！"_s);
        EXPECT_FALSE(f()->Panel2->isHidden());
        harness::SystemFixture::type(f()->Edit4, QString());
        f()->Edit4->setText(u"0002"_s);
        f()->DBGrid3DblClick();
        EXPECT_TRUE(f()->Panel2->isHidden());
        EXPECT_EQ(f()->Edit1->text(), u"0002"_s);
        EXPECT_EQ(f()->Label6->text(), u"李四"_s);
        EXPECT_EQ(f()->Label7->text(), u"2025-09-01"_s);
        EXPECT_EQ(f()->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(cell(f()->DBGrid1, 0, 9), QString::number(k));

        f()->show();
        tick(0);
        // The box no longer agrees with the student picked, whose course is ticked. The save must
        // refuse, or the refund could be booked under one number for another student's course.
        f()->Edit1->setText(u"0001"_s); // typed over the pick
        sys.messages.clear();
        f()->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"请首先选择退费学员！"_s);
        EXPECT_TRUE(enrolled(k));
        // The trailing blank is ignored: the number matches the pick again and the refund goes
        // through.
        f()->Edit1->setText(u"0002 "_s);
        f()->BitBtn1->click();
        return d->result();
    });
    xytfForm->openFromRecords();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_FALSE(enrolled(k));
    EXPECT_EQ(Values::asString(db().scalar(u"select [学员编号] from [学员交费记录]"_s)), u"0002"_s);
    // The panel was not involved.
    EXPECT_TRUE(mainForm->Label13->text().isEmpty());
}

// Esc in the picker closes the picker only; the arrows move through the list
// from its box and Enter picks.
TEST_F(Refund, ThePickerFromTheKeyboard)
{
    school::enrol(db(), u"0002"_s, u"李四"_s, art, 0);
    ModalScript modal;
    modal.then([&](QDialog* d) {
        // QApplication::focusWidget() needs an active window, so the dialog is shown and activated
        // before the keys are sent.
        EXPECT_TRUE(harness::showActive(d));
        f()->SpeedButton1->click();
        // A QDialog rejects itself on an Esc that reaches it, so the picker has to consume the
        // key.
        QTest::keyClick(f()->Edit4, Qt::Key_Escape);
        EXPECT_TRUE(f()->Panel2->isHidden());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f()->Edit1);
        EXPECT_TRUE(f()->Edit1->text().isEmpty());

        f()->SpeedButton1->click();
        // One step down moves from 0001 to 0002, the only student with an enrolment here.
        QTest::keyClick(f()->Edit4, Qt::Key_Down);
        QTest::keyClick(f()->Edit4, Qt::Key_Return);
        EXPECT_TRUE(f()->Panel2->isHidden());
        EXPECT_EQ(f()->Edit1->text(), u"0002"_s);
        EXPECT_EQ(f()->Label6->text(), u"李四"_s);
        EXPECT_EQ(QApplication::focusWidget(), f()->Edit1);
        EXPECT_TRUE(d->isVisible());
        d->reject();
        return d->result();
    });
    xytfForm->openFromRecords();
    EXPECT_EQ(modal.shown(), 1);
}

TEST_F(Refund, TheRecordsOpenerAsksForTheRefundRight)
{
    sys.addOperator(u"王老师"_s, u"pw"_s, {{u"学员交费管理"_s, true}});
    sys.login(u"王老师"_s, u"pw"_s);
    xytfForm->openFromRecords(); // no dialog scripted: none may open
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行学员退费操作！"_s);
}

// Another desk withdrew one of the ticked courses while the dialog was open:
// saving is refused in words, books nothing, and the list shows what is left.
TEST_F(Refund, ACourseWithdrawnAtAnotherDeskMeanwhileIsNotRefundedAgain)
{
    const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    const qint64 k2 = school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        tick(0);
        tick(1);
        harness::Desk other(harness::SchoolDatabase::ofProgram());
        // The other desk withdraws k1 alone. Refunds::save returns the text of a refusal, and an
        // empty string once it has saved, which is what is compared here.
        ASSERT_EQ(other.act([&] {
            return Refunds::save(u"0001"_s, u"张三"_s, {k1}, piano.fee, piano.fee, {}, u"超级用户"_s);
        }),
                  QString());
        f()->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), Refunds::alreadyWithdrawn());
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
        EXPECT_TRUE(f()->isVisible());
        // The list is read again and its ticks are gone: 美术 was ticked too, yet it is neither
        // withdrawn nor still counted in the total.
        ASSERT_EQ(f()->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(cell(f()->DBGrid1, 0, 2), u"美术"_s);
        EXPECT_EQ(f()->Label4->text(), u"共选课程0门"_s);
        EXPECT_EQ(f()->Label5->text(), u"费用合计0元"_s);
    });
    EXPECT_TRUE(enrolled(k2));
    // The one record is the other desk's. It paid back the full fee it withdrew, so the panel's
    // debt is 0.
    EXPECT_EQ(school::rowCount(db(), u"学员交费记录"_s), 1);
    EXPECT_EQ(mainForm->Label20->text(), u"0.00元"_s);
}

TEST_F(Refund, AKeyNeverWithdrawsAnotherStudentsCourse)
{
    const qint64 other = school::enrol(db(), u"0002"_s, u"李四"_s, piano, 10);
    // The key exists but belongs to 0002. The save has to match key and student together; by key
    // alone, a refund for 0001 would withdraw the other student's course.
    EXPECT_EQ(Refunds::save(u"0001"_s, u"张三"_s, {other}, Money::fromYuan(1000), Money(), {}, u"超级用户"_s),
              Refunds::alreadyWithdrawn());
    EXPECT_TRUE(enrolled(other));
    EXPECT_EQ(school::rowCount(db(), u"学员交费记录"_s), 0);
}

TEST_F(Refund, AFailureAtAnyStatementLeavesNothing)
{
    const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    const qint64 k2 = school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
    const qint64 kept = school::enrol(db(), u"0001"_s, u"张三"_s, art, 0);
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        tick(0);
        tick(1);
        typeRefund("1200");
        const int statements = harness::failEachStatement(
            db(), [&] { f()->BitBtn1->click(); },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                // After each failure the panel still shows no payment and no debt: its figures may
                // change only with a completed save.
                EXPECT_EQ(mainForm->DBGrid3->model()->rowCount(), 0);
                EXPECT_EQ(mainForm->Label20->text(), u"0.00元"_s);
            });
        EXPECT_GE(statements, 3);
    });
    EXPECT_FALSE(enrolled(k1));
    EXPECT_FALSE(enrolled(k2));
    EXPECT_TRUE(enrolled(kept));
    // Written by the run that got through: T = 1000 + 500 and R = 1200, so the debt is 1200 - 1500
    // = -300.
    EXPECT_EQ(lastRecord(), u"-1500.00 / 0.00 / -1200.00 / -300.00"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"-300.00元"_s);
}

// The remark box takes a remark of a sentence, not a few characters.
TEST_F(Refund, TheRemarkBoxShowsASentence)
{
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 10);
    lookUp(u"0001"_s);
    refundAtPanel([&] {
        const QString remark = u"学员因工作调动退报钢琴课，退还部分学费"_s;
        f()->Edit2->setText(remark);
        // Measured in the box's own font, so the limit follows the platform; half the dialog's
        // width is a second floor that does not depend on the text.
        const int needs = f()->Edit2->fontMetrics().horizontalAdvance(remark) + 12; // frame and margins
        EXPECT_GE(f()->Edit2->width(), needs);
        EXPECT_GE(f()->Edit2->width(), f()->width() / 2);
    });
}
