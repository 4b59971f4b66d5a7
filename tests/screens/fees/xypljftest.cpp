/*
 * Pays for many students at once by pressing the program's real buttons, then reads back the
 * database, the grids and the main panel. The path is a chain of nested modal dialogs: a menu
 * action opens the payment records screen, which opens the student chooser, which opens the course
 * and amount dialog. A dialog blocks the click that opened it, so its handler is queued on a
 * shared ModalScript before that click. Screens and tests use the same global datasets in
 * kelvraDMForm, and a dataset's current row decides which row a grid click ticks.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "screens/fees/pljf.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xypljf.h"
#include "core/clock.h"
#include "widgets/moneyedit.h"
#include "support/readers.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::column;
using harness::ModalScript;

namespace {
// Reads column 0 through ValueRole as a boolean and returns one mark per row in grid order: with
// only the second of three rows ticked the result is -, √, -.
QStringList ticks(DBGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << (g->model()->index(r, 0).data(DBGrid::ValueRole).toBool() ? u"√"_s : u"-"_s);
    return out;
}
} // namespace

// The order of the rows matters: students are inserted as 0003, 0001, 0002 and courses as K02,
// K01, so a test can tell a sorted list from one in stored order.
class BatchPaymentScreens : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    const QDate today{2026, 12, 21};
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(QDateTime(today, QTime(9, 0)));
        student(u"0003"_s, u"王五"_s, u"正常"_s);
        student(u"0001"_s, u"张三"_s, u"正常"_s);
        student(u"0002"_s, u"李四"_s, u"正常"_s);
        student(u"0004"_s, u"赵六"_s, u"已毕业"_s);
        course(u"K02"_s, u"钢琴"_s, 800, u"正常"_s);
        course(u"K01"_s, u"书法"_s, 700, u"正常"_s);
        // A disabled course: it must be missing from the chooser's tree and from the payment
        // dialog's course list, which are both expected to hold two courses.
        course(u"K03"_s, u"围棋"_s, 500, u"停用"_s);
        holds(u"0002"_s, u"钢琴"_s);
        holds(u"0004"_s, u"钢琴"_s); // graduated: never listed
        holds(u"0003"_s, u"书法"_s);
    }
    void TearDown() override { Clock::setFixed({}); }
    void student(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[学员状态],[备注信息]) "
                      "values (:no,:name,:rx,:st,'')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, QDate(2026, 9, 1)}, {u"st"_s, status}});
    }
    // The fee is given in whole yuan and stored as Money. Each course gets 10 sessions and the
    // note 周末, the values the first save test expects to find in the new enrolments.
    void course(const QString& no, const QString& name, qint64 fee, const QString& status)
    {
        sys.db().exec(
            u"insert into [课程设置] ([课程编号],[课程名称],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
            "values (:no,:name,10,:fee,20,:st,'周末',0)"_s,
            {{u"no"_s, no}, {u"name"_s, name}, {u"fee"_s, QVariant::fromValue(Money::fromYuan(fee))}, {u"st"_s, status}});
    }
    // Leaves 报名时间 unset, which is how later queries tell these earlier enrolments from the ones a
    // batch payment writes. The course name goes into the number column too, so these rows hold no
    // K01 or K02.
    void holds(const QString& no, const QString& courseName)
    {
        sys.db().exec(
            u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[有效次数]) values (:no,'',:c,:c,5)"_s,
            {{u"no"_s, no}, {u"c"_s, courseName}});
    }
    // The payment records screen's 批量交费 opens the chooser; `body` runs on it.
    void withChooser(ModalScript& modal, const std::function<void(TxypljfForm*)>& body)
    {
        // Handlers are queued from the outside in: this one serves the records screen and queues
        // the chooser's handler itself, just before the click that opens the chooser.
        modal.then([&](QDialog*) {
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, xypljfForm);
                body(xypljfForm);
                xypljfForm->SpeedButton2->click();
                return int(QDialog::Rejected);
            });
            xyjfForm->SpeedButton3->click();
            xyjfForm->SpeedButton5->click();
            return int(QDialog::Rejected);
        });
        // Starts the whole chain and returns when it is over; the handlers capture body and modal
        // by reference and rely on that.
        mainForm->N10->trigger();
    }
    // Picks a tree node as a mouse click would. setCurrentItem alone does not emit itemClicked, so
    // the signal is sent by hand. If the name matches no node or several, the assertion leaves
    // only this helper and the calling test goes on.
    static void select(TxypljfForm* f, const QString& node)
    {
        const auto found = f->TreeView1->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        f->TreeView1->setCurrentItem(found.first());
        emit f->TreeView1->itemClicked(found.first(), 0);
    }
};

TEST_F(BatchPaymentScreens, TheTreeNarrowsTheActiveStudentsAndTicksAreSet)
{
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        EXPECT_EQ(f->windowTitle(), u"学员批量交费"_s);
        ASSERT_EQ(f->TreeView1->topLevelItemCount(), 1);
        QTreeWidgetItem* root = f->TreeView1->topLevelItem(0);
        EXPECT_EQ(root->text(0), u"所有课程"_s);
        EXPECT_TRUE(root->isExpanded());
        QStringList nodes;
        for (int i = 0; i < root->childCount(); ++i)
            nodes << root->child(i)->text(0);
        EXPECT_EQ(nodes, (QStringList{u"钢琴"_s, u"书法"_s})); // stored order, 围棋 disabled
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
        EXPECT_EQ(f->DBGrid1->columnWidth(4), DBGrid::shownWidth(230));

        select(f, u"钢琴"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0002"_s});
        select(f, u"书法"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0003"_s});

        // Ticks are lost with each click in the tree.
        select(f, u"所有课程"_s);
        // Back at the root the list has three rows again. Row 1 is 0002, so its tick has to show
        // as the middle mark.
        Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
        list.setCurrentRow(1);
        // The argument says whether the click fell in the tick column; the row is taken from the
        // dataset's current row, not from the call.
        f->DBGrid1CellClick(true);
        f->DBGrid1CellClick(false); // another column: no change
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"√"_s, u"-"_s}));
        f->N1->trigger();
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"√"_s, u"√"_s, u"√"_s}));
        EXPECT_EQ(list.currentRow(), 0);
        f->N2->trigger();
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"-"_s, u"-"_s}));
        f->N1->trigger();
        select(f, u"所有课程"_s);
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"-"_s, u"-"_s}));
    });
    // Counts the records screen and the chooser. Without this check a dialog that failed to open
    // would skip its handler's expectations unnoticed.
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_FALSE(kelvraDMForm->ADODS_tmpjfmd.isOpen());
}

// Looks at one tick in three places, the dataset's current row, the grid and the table, since a
// failed write could leave the first two ahead of the third.
TEST_F(BatchPaymentScreens, AFailedTickLeavesTheRowAsTheFileHoldsIt)
{
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
        auto inFile = [&] {
            return Values::asInt(sys.db().scalar(u"select count(*) from [临时交费名单] where [是否交费]<>0"_s));
        };
        list.setCurrentRow(1);
        // Arms a failure for the next statement, the write behind the tick. The handler is called
        // directly, so the DbError reaches the test as an exception.
        sys.db().failNthStatement(1);
        EXPECT_THROW(f->DBGrid1CellClick(true), DbError);
        EXPECT_FALSE(list.asBool(u"是否交费"_s));
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"-"_s, u"-"_s}));
        EXPECT_EQ(inFile(), 0);
        // The next click ticks the row.
        f->DBGrid1CellClick(true);
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"√"_s, u"-"_s}));
        EXPECT_EQ(inFile(), 1);
    });
    EXPECT_EQ(modal.shown(), 2);
}

TEST_F(BatchPaymentScreens, AFailedListingLeavesTheListAsItWas)
{
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        // Repeats the click with a failure at one statement after another and runs the check after
        // each, until a click gets through. The three rows listed before must stay on show each
        // time, not an empty or half-filled list.
        harness::failEachStatement(
            sys.db(), [&] { select(f, u"钢琴"_s); },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
            });
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0002"_s});
    });
}

// Choosing the root must mean no filter. Were its caption used as a course name, 所有课程 would match
// no enrolment and the list would be empty instead of holding the three active students.
TEST_F(BatchPaymentScreens, WithNoActiveCourseTheRootIsNoCourse)
{
    sys.db().exec(u"update [课程设置] set [课程状态]='停用'"_s);
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        ASSERT_EQ(f->TreeView1->topLevelItem(0)->childCount(), 0);
        select(f, u"所有课程"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    });
}

class BatchPaymentSave : public BatchPaymentScreens {
protected:
    // Opens the chooser, runs `pick` on it, presses 学员交费 and runs `fill`
    // on the course and amount dialog, which is left with 退出 unless `fill`
    // saved.
    void withDialog(const std::function<void(TxypljfForm*)>& pick, const std::function<void(TpljfForm*)>& fill)
    {
        ModalScript modal;
        withChooser(modal, [&](TxypljfForm* f) {
            pick(f);
            // pick has already run when this handler is queued, so it must not open a dialog of
            // its own: there would be no handler for it.
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, pljfForm);
                fill(pljfForm);
                // A payment that was refused or not tried leaves the result at Rejected, so the
                // dialog is left by its own button. A saved one is already accepted and needs no
                // further click.
                if (pljfForm->result() != QDialog::Accepted)
                    pljfForm->BitBtn2->click();
                return pljfForm->result();
            });
            f->SpeedButton1->click();
        });
        EXPECT_EQ(modal.shown(), 3);
    }
    static void tickCourse(TpljfForm* d, const QString& name)
    {
        // The grid click acts on the dataset's current row, so the cursor is moved to the course
        // first and stays there. An unknown name is reported as a failure without stopping the
        // test.
        Dataset& pick = kelvraDMForm->ADODS_xzkc;
        for (int r = 0; r < pick.recordCount(); ++r) {
            pick.setCurrentRow(r);
            if (pick.asString(u"课程名称"_s) == name) {
                d->DBGrid1CellClick(true);
                return;
            }
        }
        ADD_FAILURE() << "no course " << name.toStdString();
    }
    static void typeMoney(MoneyEdit* e, const QString& amount) { harness::SystemFixture::typeMoney(e, amount); }
    int count(const QString& sql) { return int(Values::asInt(sys.db().scalar(sql))); }
    // Every payment record as 学员编号 应付 优惠 实收 欠费 备注, by number.
    QStringList records()
    {
        QStringList out;
        // Borrows the shared change query and closes it before returning, so no caller may be in
        // the middle of reading it. An empty remark still gets its separator, which leaves a
        // trailing space in that record's line.
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select * from [学员交费记录] order by [学员编号]"_s);
        for (q.first(); !q.eof(); q.next())
            out << QStringList{q.asString(u"学员编号"_s),           q.asMoney(u"应付金额"_s).toString(),
                               q.asMoney(u"优惠金额"_s).toString(), q.asMoney(u"实收金额"_s).toString(),
                               q.asMoney(u"欠费金额"_s).toString(), q.asString(u"备注"_s)}
                       .join(u' ');
        q.close();
        return out;
    }
};

TEST_F(BatchPaymentSave, ThreeStudentsTwoCoursesOneDiscount)
{
    withDialog([&](TxypljfForm* f) { f->N1->trigger(); },
               [&](TpljfForm* d) {
                   EXPECT_EQ(d->windowTitle(), u"批量交费"_s);
                   EXPECT_EQ(d->Label1->text(), u"共选择了3位学员"_s);
                   EXPECT_EQ(d->Label4->text(), u"共选课程0门"_s);
                   EXPECT_EQ(d->Label6->text(), u"欠款：0元"_s);
                   EXPECT_EQ(d->DBGrid1->model()->rowCount(), 2); // the active courses
                   tickCourse(d, u"钢琴"_s);
                   tickCourse(d, u"书法"_s);
                   EXPECT_EQ(d->Label4->text(), u"共选课程2门"_s);
                   EXPECT_EQ(d->Label5->text(), u"费用合计1500元"_s);
                   EXPECT_EQ(d->CurrencyEdit2->value(), Money::fromYuan(1500));
                   // The discount also lowers the proposed amount received: 1500 - 100 = 1400,
                   // which keeps the debt at 1500 - 100 - 1400 = 0.
                   typeMoney(d->CurrencyEdit1, u"100"_s);
                   EXPECT_EQ(d->CurrencyEdit2->value(), Money::fromYuan(1400));
                   EXPECT_EQ(d->Label6->text(), u"欠款：0元"_s);
                   d->Edit1->setText(u" 秋季班 "_s);
                   EXPECT_EQ(d->ComboBox1->currentText(), u"现金"_s);
                   d->ComboBox1->setCurrentText(u"微信"_s);
                   d->BitBtn1->click();
                   EXPECT_EQ(sys.messages.lastText(), u"学员批量交费成功！"_s);
                   EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
                   EXPECT_EQ(d->result(), int(QDialog::Accepted));
               });
    EXPECT_FALSE(kelvraDMForm->ADODS_xzkc.isOpen());

    EXPECT_EQ(records(),
              (QStringList{u"0001 1500.00 100.00 1400.00 0.00 秋季班"_s, u"0002 1500.00 100.00 1400.00 0.00 秋季班"_s,
                           u"0003 1500.00 100.00 1400.00 0.00 秋季班"_s}));
    // A receipt each, numbered one after another, paid by WeChat, both courses on it.
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(distinct [收据号]) from [收据] where [交费方式]='微信'"_s)),
              3);
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [收据明细]"_s)), 6);
    // Six enrolments with the full fees and sessions, besides the two held before.
    Dataset& q = kelvraDMForm->ADOQ_change;
    // Only rows with an enrolment time are read, which leaves out the earlier holdings. 0002 is
    // enrolled in 钢琴 again although the course was already held: the payment adds a row and does
    // not merge.
    q.openSql(u"select [学员编号],[课程编号],[学费],[有效次数],[课时],[备注] from [学员课程] where [报名时间] is not null "
              "order by [学员编号],[课程编号]"_s);
    QStringList enrolled;
    for (q.first(); !q.eof(); q.next())
        enrolled << q.asString(u"学员编号"_s) + u' ' + q.asString(u"课程编号"_s) + u' ' + q.asMoney(u"学费"_s).toString()
                        + u' ' + QString::number(q.asInt(u"有效次数"_s)) + u' ' + q.asString(u"备注"_s);
    q.close();
    EXPECT_EQ(enrolled,
              (QStringList{u"0001 K01 700.00 10 周末"_s, u"0001 K02 800.00 10 周末"_s, u"0002 K01 700.00 10 周末"_s,
                           u"0002 K02 800.00 10 周末"_s, u"0003 K01 700.00 10 周末"_s, u"0003 K02 800.00 10 周末"_s}));
    // Each student's panel agrees: the courses and no debt.
    for (const QString& no : {u"0001"_s, u"0002"_s, u"0003"_s}) {
        SCOPED_TRACE(no.toStdString());
        mainForm->Edit1->setText(no);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
        EXPECT_EQ(mainForm->Label20->text(), u"0.00元"_s);
        EXPECT_EQ(mainForm->Label23->text(), u"优惠后应收1400.00元，实际收款1400.00元，欠款0.00元"_s);
        // 0001 had no course before, so the panel lists the two new ones; 0002 and 0003 held one
        // each, which makes 3.
        EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), no == u"0001"_s ? 2 : 3);
    }
}

TEST_F(BatchPaymentSave, NoCourseChargesNothingAndNoStudentWritesNothing)
{
    // The students of 钢琴 only, no course ticked: a record with charge 0.
    withDialog(
        [&](TxypljfForm* f) {
            select(f, u"钢琴"_s);
            f->N1->trigger();
        },
        [&](TpljfForm* d) {
            EXPECT_EQ(d->Label1->text(), u"共选择了1位学员"_s);
            // With no course the charge is 0, so 50 received gives a debt of 0 - 0 - 50 = -50.
            typeMoney(d->CurrencyEdit2, u"50"_s);
            EXPECT_EQ(d->Label6->text(), u"欠款：-50元"_s);
            d->BitBtn1->click();
        });
    EXPECT_EQ(records(), QStringList{u"0002 0.00 0.00 50.00 -50.00 "_s});

    // Nobody ticked: nothing written, and the same message.
    sys.messages.clear();
    withDialog([&](TxypljfForm*) {},
               [&](TpljfForm* d) {
                   EXPECT_EQ(d->Label1->text(), u"共选择了0位学员"_s);
                   tickCourse(d, u"钢琴"_s);
                   d->BitBtn1->click();
                   EXPECT_EQ(sys.messages.lastText(), u"学员批量交费成功！"_s);
               });
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(count(u"select count(*) from [学员课程]"_s), 3);
}

TEST_F(BatchPaymentSave, AmountsThatAreNotMoneyWriteNothing)
{
    withDialog([&](TxypljfForm* f) { f->N1->trigger(); },
               [&](TpljfForm* d) {
                   tickCourse(d, u"钢琴"_s);
                   d->CurrencyEdit1->setText(u"12.345"_s); // past the validator
                   d->BitBtn1->click();
                   EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                   EXPECT_EQ(sys.messages.lastText(), u"请输入正确的金额！"_s);
                   EXPECT_EQ(d->result(), int(QDialog::Rejected));
               });
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(count(u"select count(*) from [学员课程]"_s), 3);
}

TEST_F(BatchPaymentSave, AFailureAnywhereLeavesNoStudentEnrolled)
{
    withDialog([&](TxypljfForm* f) { f->N1->trigger(); },
               [&](TpljfForm* d) {
                   tickCourse(d, u"钢琴"_s);
                   tickCourse(d, u"书法"_s);
                   // The dialog and its ticks have to survive the failed attempts, because the
                   // same save is pressed again until it goes through.
                   const int runs = harness::failEachStatement(
                       sys.db(), [&] { d->BitBtn1->click(); },
                       [&] {
                           EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                           EXPECT_EQ(d->result(), int(QDialog::Rejected));
                       });
                   EXPECT_GE(runs, 9); // six enrolments and three records
               });
    // One save's worth: 3 records, and 3 earlier holdings plus 3 × 2 new enrolments = 9. A row
    // left behind by a failed attempt would push these counts higher.
    EXPECT_EQ(records().size(), 3);
    EXPECT_EQ(count(u"select count(*) from [学员课程]"_s), 9);
}

TEST_F(BatchPaymentSave, ADiscountBeyondTheTotalOrATotalBeyondTheBoxesIsRefused)
{
    // Added before the chooser opens. The fee alone fits under the limit of 999999999.99, but
    // together with 800 it comes to 1000000300.
    course(u"K09"_s, u"全年班"_s, 999'999'500, u"正常"_s);
    withDialog([&](TxypljfForm* f) { f->N1->trigger(); },
               [&](TpljfForm* d) {
                   tickCourse(d, u"钢琴"_s);
                   typeMoney(d->CurrencyEdit1, u"900"_s);
                   d->BitBtn1->click();
                   EXPECT_EQ(sys.messages.lastText(), u"优惠金额不能大于费用合计！"_s);
                   EXPECT_EQ(d->result(), int(QDialog::Rejected));
                   // 800 + 999999500 passes what the boxes hold.
                   sys.messages.clear();
                   typeMoney(d->CurrencyEdit1, QString());
                   tickCourse(d, u"全年班"_s);
                   EXPECT_EQ(sys.messages.lastText(), u"金额超出范围：最多999999999.99元（两位小数）。"_s);
                   // The refused tick is taken back: the count, the total and the proposed amount
                   // stay with 钢琴 alone.
                   EXPECT_EQ(d->Label4->text(), u"共选课程1门"_s);
                   EXPECT_EQ(d->Label5->text(), u"费用合计800元"_s);
                   EXPECT_EQ(d->CurrencyEdit2->value(), Money::fromYuan(800));
               });
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(count(u"select count(*) from [学员课程] where [报名时间] is not null"_s), 0);
}
