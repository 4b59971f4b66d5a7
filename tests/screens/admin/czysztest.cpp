/*
 * Works the 操作权限 screen and its new-operator dialog with real clicks and checks what reaches the
 * tables 操作人员 and 工作人员操作权限. Steps for a dialog are queued in one modal script before the click or
 * menu action that opens it, so the steps of a nested dialog are queued from within the outer one.
 * A tick in the rights grid stays pending until another operator is selected, an operator is added
 * or the screen closes, so the tests compare grid and table at each stage. One test also logs in
 * as the new operator to see which menu actions a right opens.
 */
#include "screens/admin/czysz.h"
#include "rules/admin/staff.h"
#include "screens/admin/gzrysingle.h"
#include "screens/admin/qtsz.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "data/passwords.h"
#include "support/readers.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class Operators : public ::testing::Test {
protected:
    SystemFixture sys;
    // Shared by all helpers of a test, so its count of dialogs shown takes in the relogins too.
    harness::ModalScript modal;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
    }
    Database& db() { return sys.db(); }
    qint64 count(const QString& sql, const Params& p = {}) { return Values::asInt(db().scalar(sql, p)); }
    // Reads the table and not the grid, so a tick that is still pending does not show here.
    bool right(const QString& who, const QString& function)
    {
        return Values::asBool(
            db().scalar(u"select [操作权限] from [工作人员操作权限] where [操作人员]=:czry and [系统功能名称]=:gnmc"_s,
                        {{u"czry"_s, who}, {u"gnmc"_s, function}}));
    }
    // Opens 操作权限 and runs `work` on the screen, which then closes by its close box.
    void onRightsScreen(const std::function<void()>& work)
    {
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, czszForm);
            // clickRight and clickOperator take their positions from the grids' cell rectangles,
            // so the screen has to be shown and laid out before the work starts.
            d->show();
            work();
            // Closing writes the ticks still pending, so tests can check the table once
            // onRightsScreen has returned.
            d->close();
            return d->result();
        });
        mainForm->N19->trigger();
    }
    // The new-operator dialog as the next modal: fills it, presses 确定 and,
    // when it is still open, 取消.
    void typeNewOperator(const QString& name, const QString& pw, const QString& repeat)
    {
        // Runs only when the button at the end is clicked. The rights screen must therefore be
        // open already, which is why tests call this from inside onRightsScreen.
        modal.then([=, this](QDialog* d) {
            EXPECT_EQ(d, gzrysingleForm);
            // Holds on each opening, also right after a refused entry left text in the boxes.
            EXPECT_TRUE(gzrysingleForm->Edit1->text().isEmpty());
            EXPECT_TRUE(gzrysingleForm->Edit3->text().isEmpty());
            SystemFixture::type(gzrysingleForm->Edit1, name);
            gzrysingleForm->Edit2->setText(pw);
            gzrysingleForm->Edit3->setText(repeat);
            gzrysingleForm->BitBtn1->click();
            // Anything but Accepted means the entry was refused. The focus and the texts are saved
            // before 取消, while the dialog still stands as the refusal left it.
            if (d->result() != QDialog::Accepted) {
                lastFocus = d->focusWidget();
                boxes = {gzrysingleForm->Edit1->text(), gzrysingleForm->Edit2->text(), gzrysingleForm->Edit3->text()};
                gzrysingleForm->BitBtn2->click();
            }
            return d->result();
        });
        czszForm->BitBtn1->click();
    }
    QStringList listed() { return harness::column(czszForm->DBGrid1, 0); }
    // A click on the tick of the rights row of `function`.
    void clickRight(const QString& function)
    {
        // Column 2 holds the function's name and column 3 its tick. A click flips the tick, so a
        // second click on the same row takes it back.
        DBGrid* g = czszForm->DBGrid2;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, 2).data().toString() == function) {
                // visualRect gives viewport coordinates, so the click goes to the viewport and not
                // to the grid itself.
                const QRect cell = g->visualRect(g->model()->index(r, 3));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        ADD_FAILURE() << "no row for " << function.toStdString();
    }
    // Gives the text on the grid, 是 or 否, including ticks not written yet. An unknown function
    // gives an empty string, which matches neither.
    QString shownRight(const QString& function)
    {
        DBGrid* g = czszForm->DBGrid2;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, 2).data().toString() == function)
                return g->model()->index(r, 3).data().toString();
        return {};
    }
    // The click is also a write: leaving an operator stores the ticks made for them.
    void clickOperator(const QString& name)
    {
        DBGrid* g = czszForm->DBGrid1;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, 0).data().toString() == name) {
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, 0)).center());
                return;
            }
        ADD_FAILURE() << "not listed: " << name.toStdString();
    }
    void loginAs(const QString& name, const QString& pw)
    {
        modal.then([=](QDialog* d) {
            reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(name));
            reloginForm->Edit1->setText(pw);
            reloginForm->BitBtn1->click();
            return d->result();
        });
        mainForm->ToolButton9->trigger();
        ASSERT_EQ(LoginForm->OperatorName, name);
    }

    // Set by typeNewOperator on a refusal only; after an accepted entry they still hold what an
    // earlier refusal left.
    QWidget* lastFocus = nullptr;
    QStringList boxes;
};

TEST_F(Operators, NewOperatorDialogChecksInOrderAndWritesNothingOnARefusal)
{
    // Gives the duplicate checks a name that is already taken, and has no rows in the rights
    // table.
    sys.addOperator(u"王老师"_s, u"pw"_s);
    struct Case {
        const char* name;
        const char* pw;
        const char* repeat;
        QString message;
        QStringList boxesAfter; // 操作人员, 操作密码, 重复密码
        const char* focus;
    };
    // An empty name or password leaves the boxes as typed. A name already taken clears all three
    // and goes back to the name; two different passwords clear only the passwords and keep the
    // name.
    const Case cases[] = {
        {"   ", "abc", "abc", u"操作人员不能为空！"_s, {u"   "_s, u"abc"_s, u"abc"_s}, "Edit1"},
        {"李老师", "  ", "", u"操作密码不能为空！"_s, {u"李老师"_s, u"  "_s, {}}, "Edit2"},
        // Names are trimmed: blanks around an existing name make no new one.
        {" 王老师 ", "abc", "abc", u"请输入不同的操作人员！"_s, {{}, {}, {}}, "Edit1"},
        {"超级用户", "abc", "abc", u"请输入不同的操作人员！"_s, {{}, {}, {}}, "Edit1"},
        {"李老师", "abc", "abd", u"两次密码不同,请重新输入！"_s, {u"李老师"_s, {}, {}}, "Edit2"},
    };
    onRightsScreen([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message.toStdString());
            sys.messages.clear();
            typeNewOperator(QString::fromUtf8(c.name), QString::fromUtf8(c.pw), QString::fromUtf8(c.repeat));
            // One message per attempt: checking stops at the first fault found.
            ASSERT_EQ(sys.messages.count(), 1);
            EXPECT_EQ(sys.messages.lastText(), c.message);
            EXPECT_EQ(sys.messages.last().caption, u"提示信息"_s);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(boxes, c.boxesAfter);
            // Without any focus the name is an empty string, so the check fails with a readable
            // message instead of following a null pointer.
            EXPECT_EQ(lastFocus ? lastFocus->objectName() : QString(), QString::fromLatin1(c.focus));
            // 超级用户 and 王老师; a refused entry adds no third.
            EXPECT_EQ(count(u"select count(*) from [操作人员]"_s), 2);
            EXPECT_EQ(count(u"select count(*) from [工作人员操作权限]"_s), 0);
        }
        EXPECT_EQ(listed(), QStringList{u"王老师"_s});
    });
}

TEST_F(Operators, ANewOperatorPassesNoGateUntilARightIsGranted)
{
    onRightsScreen([&] {
        EXPECT_TRUE(listed().isEmpty());
        sys.messages.clear();
        // The blanks stand around the password but not around its repeat, so the two match only
        // because they are trimmed before they are compared.
        typeNewOperator(u" 李老师 "_s, u" s3cret "_s, u"s3cret"_s);
        EXPECT_EQ(sys.messages.count(), 0);
        EXPECT_EQ(listed(), QStringList{u"李老师"_s});
        // The new operator is the only one listed, so they become the current one and their rights
        // are shown without a click.
        EXPECT_EQ(czszForm->rightsOperator(), u"李老师"_s);
        EXPECT_EQ(czszForm->DBGrid2->model()->rowCount(), 30);
    });
    // The whole catalogue, every right off; the password trimmed and hashed.
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作人员]='李老师' and [操作权限]=0"_s), 30);
    // A count by itself says nothing about the names. The join keeps only rows whose function and
    // category both occur together in the catalogue, so 30 again means that no row strays from it.
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] r join [操作权限集合表] c "
                    "on c.[系统功能名称]=r.[系统功能名称] and c.[系统功能类别]=r.[系统功能类别]"_s),
              30);
    const QString stored = Values::asString(db().scalar(u"select [操作密码] from [操作人员] where [操作人员]='李老师'"_s));
    EXPECT_FALSE(stored.contains(u"s3cret"_s));
    EXPECT_TRUE(Passwords::verify(stored, u"s3cret"_s));

    loginAs(u"李老师"_s, u"s3cret"_s);
    // No steps are queued for these actions, so each has to be refused before its dialog opens.
    // The messages are cleared each time to count one refusal per action.
    for (QAction* a : {mainForm->N18, mainForm->N19, mainForm->N20, mainForm->N23}) {
        sys.messages.clear();
        a->trigger();
        EXPECT_EQ(sys.messages.count(), 1) << a->text().toStdString();
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    }
    // Three dialogs so far, so none of the four refused actions opened one.
    EXPECT_EQ(modal.shown(), 3); // the rights screen, the new operator, the relogin

    loginAs(u"超级用户"_s, u"0472"_s);
    onRightsScreen([&] {
        // 李老师 is the only operator listed, so the tick is theirs without selecting them first.
        clickRight(u"其它设置"_s);
        EXPECT_EQ(shownRight(u"其它设置"_s), u"是"_s);
        // Not written before the operator changes or the screen closes.
        EXPECT_FALSE(right(u"李老师"_s, u"其它设置"_s));
    });
    // Written by the close at the end of onRightsScreen.
    EXPECT_TRUE(right(u"李老师"_s, u"其它设置"_s));
    // Exactly one right in the whole table is on, so the tick took no other row with it.
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作权限]=1"_s), 1);

    loginAs(u"李老师"_s, u"s3cret"_s);
    sys.messages.clear();
    // The same action was refused above; now it has to open its dialog, so a step is queued for
    // it.
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, qtszForm);
        return int(QDialog::Rejected);
    });
    mainForm->N18->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
    // The new right opens its own function only: the backup is still refused.
    mainForm->N20->trigger();
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行数据备份操作！"_s);
}

TEST_F(Operators, TogglesFollowTheOperatorTheyWereMadeFor)
{
    for (const QString& n : {u"甲"_s, u"乙"_s, u"丙"_s})
        Staff::create(n, u"pw"_s);
    onRightsScreen([&] {
        // The engine's order.
        EXPECT_EQ(listed(), (QStringList{u"丙"_s, u"乙"_s, u"甲"_s}));
        // The first row is current as the screen opens. The list follows the code points U+4E19,
        // U+4E59 and U+7532, and not the order in which the operators were created.
        EXPECT_EQ(czszForm->rightsOperator(), u"丙"_s);

        // A click on another operator writes 丙's toggles.
        clickRight(u"数据备份"_s);
        // Clicked twice, so this right must end as false in the table while 数据备份 ends as true.
        clickRight(u"数据恢复"_s);
        clickRight(u"数据恢复"_s); // and back
        clickOperator(u"乙"_s);
        EXPECT_EQ(czszForm->rightsOperator(), u"乙"_s);
        EXPECT_TRUE(right(u"丙"_s, u"数据备份"_s));
        EXPECT_FALSE(right(u"丙"_s, u"数据恢复"_s));
        // The tick stayed with 丙: the grid now shows the rights of 乙, where it is off.
        EXPECT_EQ(shownRight(u"数据备份"_s), u"否"_s);

        // So does moving down the list with the keyboard.
        clickRight(u"门禁管理"_s);
        // The key goes to the list, where Down moves from 乙 to 甲, the next row.
        czszForm->DBGrid1->setFocus();
        QTest::keyClick(czszForm->DBGrid1, Qt::Key_Down);
        EXPECT_EQ(czszForm->rightsOperator(), u"甲"_s);
        EXPECT_TRUE(right(u"乙"_s, u"门禁管理"_s));

        // A toggle for the operator being deleted goes with them; the others stay.
        clickRight(u"课程设置"_s);
        // The answer has to be waiting before the click that raises the question.
        sys.messages.answer(QMessageBox::Cancel);
        czszForm->BitBtn2->click();
        EXPECT_EQ(listed().size(), 3);
        // The cancelled deletion neither wrote nor dropped the tick just made for 甲.
        EXPECT_EQ(kelvraDMForm->ADOQ_czqx.pendingUpdates(), 1);
        sys.messages.clear();
        sys.messages.answer(QMessageBox::Ok);
        czszForm->BitBtn2->click();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), u"您确定删除本记录吗？"_s);
        EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
        EXPECT_EQ(listed(), (QStringList{u"丙"_s, u"乙"_s}));
        // The pending tick is gone, and the counts after closing show that it was not written for
        // an operator who no longer exists.
        EXPECT_EQ(kelvraDMForm->ADOQ_czqx.pendingUpdates(), 0);
        // Which row becomes current after a deletion is left open. What must hold is that the
        // rights shown belong to the operator marked in the list.
        const int current = czszForm->DBGrid1->currentIndex().row();
        EXPECT_EQ(czszForm->rightsOperator(), czszForm->DBGrid1->model()->index(current, 0).data().toString());

        // Adding an operator first writes what was toggled; the list then starts again at the top.
        clickOperator(u"丙"_s);
        clickRight(u"学员退费"_s);
        typeNewOperator(u"戊"_s, u"pw"_s, u"pw"_s);
        EXPECT_TRUE(right(u"丙"_s, u"学员退费"_s));
        // 丙 and not the new 戊: the list is read again from the top, and 戊 does not sort first.
        EXPECT_EQ(czszForm->rightsOperator(), u"丙"_s);
    });
    EXPECT_EQ(count(u"select count(*) from [操作人员] where [操作人员]='甲'"_s), 0);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作人员]='甲'"_s), 0);
    // 数据备份 and 学员退费 for 丙, and 门禁管理 for 乙.
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作权限]=1"_s), 3);
    // Three operators remain, 丙, 乙 and 戊, with 30 rows each.
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限]"_s), 90);
    // Closing the screen also closes the datasets behind its two grids.
    EXPECT_FALSE(kelvraDMForm->ADOQ_czqx.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_gzry.isOpen());
}

TEST_F(Operators, TheSuperuserIsNeverListedAndDeletingTheLastOperatorCloses)
{
    onRightsScreen([&] {
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_EQ(czszForm->DBGrid2->model()->rowCount(), 0);
        czszForm->BitBtn2->click(); // nothing to delete, nothing asked
        EXPECT_EQ(sys.messages.count(), 0);
    });
    // Created while the screen is closed, so the next opening has to read the operator afresh.
    Staff::create(u"甲"_s, u"pw"_s);
    // Queued by hand and not through onRightsScreen, which would close the screen itself; here the
    // deletion has to do that.
    modal.then([&](QDialog* d) {
        EXPECT_EQ(listed(), QStringList{u"甲"_s});
        sys.messages.answer(QMessageBox::Ok);
        czszForm->BitBtn2->click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // The closed dataset shows that the screen shut down with the deletion, before these steps
        // end.
        EXPECT_FALSE(kelvraDMForm->ADODS_gzry.isOpen());
        return d->result();
    });
    mainForm->N19->trigger();
    // Only 超级用户 is left, who is in the table but not in the list.
    EXPECT_EQ(count(u"select count(*) from [操作人员]"_s), 1);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限]"_s), 0);
}

} // namespace
