/*
 * Drives the prospects list, its entry dialog and the conversion of a prospect into a student
 * through the real forms, against a database that starts with four prospects. A dialog blocks the
 * call that opens it, so a test first queues its steps on a ModalScript and then triggers the
 * button; the steps run before that call returns. Results are checked in the grid, in the recorded
 * messages and by SQL on the tables. The clock is fixed because the default date range and the
 * stored day added are checked against it.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/prospects/yxxy.h"
#include "screens/prospects/yxxys.h"
#include "screens/students/xyxxlr.h"
#include "support/readers.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::column;
using harness::ModalScript;
using harness::SystemFixture;

// The four rows lie on both sides of the default range. With the day fixed at 2026-12-21, the row
// at -31 days (2026-11-20) is just outside and the one at -30 days (2026-11-21) is the first
// inside.
class ProspectsScreen : public ::testing::Test {
protected:
    SystemFixture sys;
    const QDate today{2026, 12, 21};
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on
        // a half-started system.
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(QDateTime(today, QTime(9, 0)));
        prospect(u"三十一天前"_s, -31);
        prospect(u"三十天前"_s, -30);
        prospect(u"O'Neil王"_s, -10);
        prospect(u"王小明"_s, 0);
    }
    // The fixed time is static state that outlives the fixture, so it is reset to keep it out of
    // the next test.
    void TearDown() override { Clock::setFixed({}); }
    // The offset is in days from today, negative for the past. The name is bound as a parameter,
    // so the quote in O'Neil王 needs no escaping. Phone, address and note are the same in each row,
    // and the conversion test expects to find them again in the student form.
    void prospect(const QString& name, int days)
    {
        sys.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话],[联系地址],[增加日期],[备注信息]) "
                      "values (:n,'13900001111','杭州',:d,'想学钢琴')"_s,
                      {{u"n"_s, name}, {u"d"_s, today.addDays(days)}});
    }
    // Opens the list through the toolbar and runs `body` on it.
    void withList(const std::function<void(TyxxyForm*)>& body, ModalScript* modal = nullptr)
    {
        // A caller passes its own script when the body must queue further dialogs or count them.
        // Otherwise this local one serves, and it has to live until the trigger below has
        // returned.
        std::unique_ptr<ModalScript> own;
        if (!modal) {
            own = std::make_unique<ModalScript>();
            modal = own.get();
        }
        modal->then([&](QDialog* d) {
            EXPECT_EQ(d, yxxyForm);
            body(yxxyForm);
            // The form's own button is clicked before the step ends, so that its handler has run
            // by the time a test checks the dataset.
            yxxyForm->SpeedButton4->click();
            return int(QDialog::Rejected);
        });
        mainForm->ToolButton1->trigger();
    }
    // Makes the listed prospect of that name the current row.
    static bool selectName(const QString& name)
    {
        // Moves the cursor of the dataset behind the grid, which is the row the form's buttons act
        // on. The first match wins. Without a match the cursor is left at the end, so callers
        // assert the result before they go on.
        Dataset& list = kelvraDMForm->ADODS_yxxy;
        for (list.first(); !list.eof(); list.next())
            if (list.asString(u"学员姓名"_s) == name)
                return true;
        return false;
    }
};

TEST_F(ProspectsScreen, OpensOnTheLastThirtyDaysAndSearchesByDateAndName)
{
    withList([&](TyxxyForm* f) {
        EXPECT_EQ(f->windowTitle(), u"意向学员"_s);
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"三十天前"_s, u"O'Neil王"_s, u"王小明"_s}));
        EXPECT_EQ(f->DateEdit1->date(), today.addDays(-30));
        EXPECT_EQ(f->DateEdit2->date(), today);
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(0));
        EXPECT_EQ(f->DBGrid1->columnWidth(5), DBGrid::shownWidth(250));

        struct Case {
            const char* name;
            QDate from, to;
            const char* typed;
            QStringList shown;
        };
        // Both limit days count, and the name is matched anywhere after its surrounding blanks are
        // dropped: " 王 " finds O'Neil王 and 王小明. Name and range apply together, so 王 within five
        // days loses O'Neil王, who was added ten days ago. A reversed range lists nothing.
        const QList<Case> cases = {
            {"a wider range", today.addDays(-40), today, "", {u"三十一天前"_s, u"三十天前"_s, u"O'Neil王"_s, u"王小明"_s}},
            {"both limit days included", today.addDays(-31), today.addDays(-30), "", {u"三十一天前"_s, u"三十天前"_s}},
            {"name contains", today.addDays(-40), today, " 王 ", {u"O'Neil王"_s, u"王小明"_s}},
            {"a quote in the name", today.addDays(-40), today, "O'N", {u"O'Neil王"_s}},
            {"the name within the range only", today.addDays(-5), today, "王", {u"王小明"_s}},
            {"end before start", today, today.addDays(-40), "", {}},
        };
        // The cases share one open form, so each sets both dates and the name; a value left from
        // the case before would change the result.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            f->DateEdit1->setDate(c.from);
            f->DateEdit2->setDate(c.to);
            f->Edit1->setText(QString::fromUtf8(c.typed));
            f->BitBtn1->click();
            EXPECT_EQ(column(f->DBGrid1, 1), c.shown);
        }
    });
    // The dataset belongs to the shared data module, so leaving the screen must close it and drop
    // the filter of the last search.
    EXPECT_FALSE(kelvraDMForm->ADODS_yxxy.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_yxxy.filtered());
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(ProspectsScreen, AddsAndEditsWithoutChangingTheDayAdded)
{
    ModalScript modal;
    withList(
        [&](TyxxyForm* f) {
            // A name is required.
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, yxxysForm);
                EXPECT_TRUE(yxxysForm->Edit1->text().isEmpty());
                yxxysForm->Edit1->setText(u"   "_s);
                // The blank name is refused and the dialog stays open, so the same step can go on
                // and fill it in properly. Blanks around the values are dropped on saving: " 137 "
                // is read back as "137".
                yxxysForm->BitBtn1->click();
                EXPECT_EQ(sys.messages.lastText(), u"学员姓名不能为空！"_s);
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                SystemFixture::type(yxxysForm->Edit1, u" 陈新 "_s);
                yxxysForm->Edit2->setText(u" 137 "_s);
                yxxysForm->Edit3->setText(u"滨江"_s);
                yxxysForm->Edit4->setText(u"周末"_s);
                yxxysForm->BitBtn1->click();
                return yxxysForm->result();
            });
            // The click runs the step queued above before it returns, so the grid can be checked
            // straight afterwards.
            f->SpeedButton1->click();
            EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"三十天前"_s, u"O'Neil王"_s, u"王小明"_s, u"陈新"_s}));

            // Edit the one added ten days ago.
            ASSERT_TRUE(selectName(u"O'Neil王"_s));
            modal.then([&](QDialog*) {
                EXPECT_EQ(yxxysForm->Edit1->text(), u"O'Neil王"_s);
                EXPECT_EQ(yxxysForm->Edit2->text(), u"13900001111"_s);
                EXPECT_EQ(yxxysForm->Edit4->text(), u"想学钢琴"_s);
                yxxysForm->Edit1->setText(u"王大伟"_s);
                yxxysForm->BitBtn1->click();
                return yxxysForm->result();
            });
            // The edit takes place at a later time than the add. A save that took the date from
            // the clock would turn 2026-12-11 into 2026-12-21, which the check on the stored row
            // would catch.
            Clock::setFixed(QDateTime(today, QTime(10, 0)));
            f->DBGrid1DblClick();
            EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"三十天前"_s, u"王大伟"_s, u"王小明"_s, u"陈新"_s}));
        },
        &modal);
    // The three dialogs are the list, the add and the edit.
    EXPECT_EQ(modal.shown(), 3);

    Dataset& q = kelvraDMForm->ADOQ_change;
    // The checks below rely on 王大伟 coming first: the names sort by character code, 王 (U+738B)
    // before 陈 (U+9648).
    q.openSql(u"select * from [意向学员] where [学员姓名] in ('陈新','王大伟') order by [学员姓名]"_s);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"王大伟"_s);
    EXPECT_EQ(q.asDateTime(u"增加日期"_s), QDateTime(today.addDays(-10), QTime(0, 0)));
    q.next();
    EXPECT_EQ(q.asString(u"联系电话"_s), u"137"_s);
    EXPECT_EQ(q.asDateTime(u"增加日期"_s), QDateTime(today, QTime(0, 0))); // the day, no time of day
    q.close();
}

TEST_F(ProspectsScreen, DeletesOnlyWhenConfirmed)
{
    withList([&](TyxxyForm* f) {
        ASSERT_TRUE(selectName(u"王小明"_s));
        // The answer is set before the click because the question is asked and answered inside it.
        sys.messages.answer(QMessageBox::Cancel);
        f->SpeedButton3->click();
        EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
        EXPECT_EQ(sys.messages.lastText(), u"确定删除本记录吗？"_s);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 3);
        sys.messages.answer(QMessageBox::Ok);
        f->SpeedButton3->click();
        EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"三十天前"_s, u"O'Neil王"_s}));

        // With nothing listed, edit and delete do nothing.
        f->DateEdit1->setDate(today.addDays(1));
        // The start is now tomorrow and the end still today, so the list is empty and there is no
        // current row.
        f->BitBtn1->click();
        // Earlier steps have already recorded messages, so the count is compared with this value
        // and not with zero.
        const int messages = sys.messages.count();
        f->SpeedButton2->click();
        f->SpeedButton3->click();
        f->N1->trigger();
        EXPECT_EQ(sys.messages.count(), messages);
    });
    // The row from thirty-one days ago was never listed but is counted here, so three left of four
    // means one row was deleted.
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [意向学员]"_s)), 3);
}

TEST_F(ProspectsScreen, ConvertingRegistersTheStudentAndRemovesTheProspect)
{
    ModalScript modal;
    withList(
        [&](TyxxyForm* f) {
            // Cancelled: the prospect stays.
            ASSERT_TRUE(selectName(u"王小明"_s));
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, xyxxlrForm);
                xyxxlrForm->BitBtn2->click();
                return int(QDialog::Rejected);
            });
            f->N1->trigger();
            EXPECT_EQ(f->DBGrid1->model()->rowCount(), 3);

            // Saved: prefilled from the prospect, which is gone afterwards.
            // Failing each statement in turn: the student and the prospect
            // are never both there, never both gone.
            ASSERT_TRUE(selectName(u"王小明"_s));
            modal.then([&](QDialog*) {
                EXPECT_EQ(xyxxlrForm->Edit2->text(), u"王小明"_s);
                EXPECT_EQ(xyxxlrForm->Edit3->text(), u"13900001111"_s);
                EXPECT_EQ(xyxxlrForm->Edit6->text(), u"杭州"_s);
                EXPECT_EQ(xyxxlrForm->Memo1->toPlainText(), u"想学钢琴"_s);
                xyxxlrForm->Edit1->setText(u"000009"_s);
                // Each round makes a later statement of the save fail: the first with n = 1, the
                // second with n = 2, until one round saves the student. The limit of 100 just
                // keeps the loop finite.
                for (int n = 1; n < 100; ++n) {
                    SCOPED_TRACE(n);
                    // Armed right before the click, so that the count starts with the statements
                    // of this save.
                    sys.db().failNthStatement(n);
                    xyxxlrForm->BitBtn1->click();
                    // Read before the reset on the next line: a failure no longer pending has
                    // struck. The reset then keeps it from hitting the two counting queries.
                    const bool failed = !sys.db().failurePending();
                    sys.db().failNthStatement(0);
                    const qint64 students = Values::asInt(
                        sys.db().scalar(u"select count(*) from [学员基本信息] where [学员编号]='000009'"_s));
                    const qint64 prospects = Values::asInt(
                        sys.db().scalar(u"select count(*) from [意向学员] where [学员姓名]='王小明'"_s));
                    // Either nothing was done (0 + 1) or everything was (1 + 0). A sum of 2 or 0
                    // would mean that half of the conversion was kept.
                    EXPECT_EQ(students + prospects, 1);
                    if (students == 1)
                        break; // saved; a failure after the commit struck only a refresh
                    EXPECT_TRUE(failed);
                    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                }
                return xyxxlrForm->result();
            });
            f->N1->trigger();
        },
        &modal);
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [学员姓名] from [学员基本信息] where [学员编号]='000009'"_s)),
              u"王小明"_s);
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [意向学员] where [学员姓名]='王小明'"_s)), 0);
    // Exactly one payment record also shows that the failed rounds left none behind.
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员交费记录] where [学员编号]='000009'"_s)), 1);
}

TEST_F(ProspectsScreen, TheListLosesTheRegisteredProspect)
{
    ModalScript modal;
    withList(
        [&](TyxxyForm* f) {
            ASSERT_TRUE(selectName(u"O'Neil王"_s));
            modal.then([&](QDialog*) {
                xyxxlrForm->Edit1->setText(u"000010"_s);
                xyxxlrForm->BitBtn1->click();
                return xyxxlrForm->result();
            });
            f->N1->trigger();
            EXPECT_EQ(column(f->DBGrid1, 1), (QStringList{u"三十天前"_s, u"王小明"_s}));
        },
        &modal);
}

TEST_F(ProspectsScreen, ConvertingNeedsTheRightToAddStudents)
{
    // The operator may open the prospects list but has no right to add students; the login below
    // replaces the one from SetUp.
    sys.addOperator(u"前台"_s, u"1"_s, {{u"意向学员"_s, true}});
    sys.login(u"前台"_s, u"1"_s);
    withList([&](TyxxyForm* f) {
        ASSERT_TRUE(selectName(u"王小明"_s));
        // No step is queued for the student form, as the refusal has to come before it opens.
        f->N1->trigger();
        EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行添加学员操作！"_s);
    });
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [意向学员]"_s)), 4);
}
