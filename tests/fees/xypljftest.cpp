/*
 * Drives the batch payment chooser through the main window against a small seeded school, checking
 * which students the grid lists for each tree node, how ticks are set and lost, and how a failed
 * query is reported. The fixture starts the system, logs in and fixes the clock before it inserts
 * rows. Each test then passes a body to withChooser, which opens both dialogs, runs the body on
 * the live form and closes them again.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "fees/xyjf.h"
#include "fees/xypljf.h"
#include "platform/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::ModalScript;

namespace {
// Keeps the grid's row order, so comparing with an expected list checks the sorting as well as the
// content.
QStringList column(DBGrid* g, int col)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, col).data(DBGrid::ValueRole).toString();
    return out;
}
QStringList ticks(DBGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << (g->model()->index(r, 0).data(DBGrid::ValueRole).toBool() ? u"√"_s : u"-"_s);
    return out;
}
} // namespace

class BatchPaymentScreens : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    const QDate today{2026, 12, 21};
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(QDateTime(today, QTime(9, 0)));
        // Inserted out of number order: a listing of 0001, 0002, 0003 therefore proves a sort.
        student(u"0003"_s, u"王五"_s, u"正常"_s);
        student(u"0001"_s, u"张三"_s, u"正常"_s);
        student(u"0002"_s, u"李四"_s, u"正常"_s);
        student(u"0004"_s, u"赵六"_s, u"已毕业"_s);
        // K02 goes in before K01, so stored order and number order give different trees.
        course(u"K02"_s, u"钢琴"_s, 800, u"正常"_s);
        course(u"K01"_s, u"书法"_s, 700, u"正常"_s);
        course(u"K03"_s, u"围棋"_s, 500, u"停用"_s);
        // 0001 gets no course, so it should appear under the root and under neither course node.
        holds(u"0002"_s, u"钢琴"_s);
        holds(u"0004"_s, u"钢琴"_s);   // graduated: never listed
        holds(u"0003"_s, u"书法"_s);
    }
    // The fixed time is static state and would otherwise carry over into later tests.
    void TearDown() override { Clock::setFixed({}); }
    void student(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[学员状态],[备注信息]) "
                      "values (:no,:name,:rx,:st,'')"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, QDate(2026, 9, 1)}, {u"st"_s, status}});
    }
    void course(const QString& no, const QString& name, qint64 fee, const QString& status)
    {
        sys.db().exec(u"insert into [课程设置] ([课程编号],[课程名称],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
                      "values (:no,:name,10,:fee,20,:st,'周末',0)"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"fee"_s, QVariant::fromValue(Money::fromYuan(fee))}, {u"st"_s, status}});
    }
    void holds(const QString& no, const QString& courseName)
    {
        // :c fills both the number and the name column, so the row for 钢琴 does not carry K02. A
        // filter on K02 would miss it.
        sys.db().exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[有效次数]) values (:no,'',:c,:c,5)"_s,
                      {{u"no"_s, no}, {u"c"_s, courseName}});
    }
    // The payment records screen's 批量交费 opens the chooser; `body` runs on it.
    void withChooser(ModalScript& modal, const std::function<void(TxypljfForm*)>& body)
    {
        // Each handler is queued before the click that raises its dialog, because that click does
        // not return until the modal dialog is done. Capturing by reference works because
        // everything runs inside trigger().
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
        mainForm->N10->trigger();
    }
    static void select(TxypljfForm* f, const QString& node)
    {
        // Courses are children of the root, so a search without MatchRecursive would miss them.
        const auto found = f->TreeView1->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        // A failed ASSERT leaves this helper but not the calling test body.
        ASSERT_EQ(found.size(), 1);
        f->TreeView1->setCurrentItem(found.first());
        // setCurrentItem does not emit itemClicked, so the click is signalled by hand.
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
        EXPECT_EQ(nodes, (QStringList{u"钢琴"_s, u"书法"_s}));   // stored order, 围棋 disabled
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
        EXPECT_EQ(f->DBGrid1->columnWidth(4), 230);

        select(f, u"钢琴"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0002"_s});
        select(f, u"书法"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0003"_s});

        // Ticks are lost with each click in the tree.
        select(f, u"所有课程"_s);
        Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
        // Rows count from 0, so this is 0002 and the tick lands in the middle.
        list.setCurrentRow(1);
        f->DBGrid1CellClick(true);
        f->DBGrid1CellClick(false);   // another column: no change
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"√"_s, u"-"_s}));
        // The middle row is already ticked and must stay so: N1 sets ticks, it does not flip them.
        f->N1->trigger();
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"√"_s, u"√"_s, u"√"_s}));
        EXPECT_EQ(list.currentRow(), 0);
        f->N2->trigger();
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"-"_s, u"-"_s}));
        // Ticks everything first, so that the loss on the next click can be seen.
        f->N1->trigger();
        select(f, u"所有课程"_s);
        EXPECT_EQ(ticks(f->DBGrid1), (QStringList{u"-"_s, u"-"_s, u"-"_s}));
    });
    // The checks above sit in a callback; this count proves that both dialogs really came up.
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_FALSE(kelvraDMForm->ADODS_tmpjfmd.isOpen());
}

TEST_F(BatchPaymentScreens, AFailedListingLeavesTheListAsItWas)
{
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        // Each failed pass must end in an error message. The helper goes on until a pass succeeds,
        // which leaves the list narrowed to 0002.
        harness::failEachStatement(sys.db(), [&] { select(f, u"钢琴"_s); },
                                   [&] { EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error); });
        EXPECT_EQ(column(f->DBGrid1, 1), QStringList{u"0002"_s});
    });
}

TEST_F(BatchPaymentScreens, WithNoActiveCourseTheRootIsNoCourse)
{
    // Runs before the chooser opens, so its tree is built without course nodes.
    sys.db().exec(u"update [课程设置] set [课程状态]='停用'"_s);
    ModalScript modal;
    withChooser(modal, [&](TxypljfForm* f) {
        ASSERT_EQ(f->TreeView1->topLevelItem(0)->childCount(), 0);
        select(f, u"所有课程"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    });
}
