#include "app/about.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/permission.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "platform/desktop.h"
#include "support/system.h"

#include <QFile>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

using harness::SystemFixture;

class MainWindow : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
    }
    void loginAs(const QString& name, const QString& pw)
    {
        harness::ModalScript modal;
        modal.then([&](QDialog* d) {
            reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(name));
            reloginForm->Edit1->setText(pw);
            reloginForm->BitBtn1->click();
            return d->result();
        });
        mainForm->ToolButton9->trigger();
        ASSERT_EQ(LoginForm->OperatorName, name);
    }
};

TEST_F(MainWindow, MenuToolbarAndOutlookBarHoldEveryEntry)
{
    QStringList menus;
    for (QAction* a : mainForm->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.join(','), "学员管理,统计报表,基本设置,系统维护,关于系统,设置输入法,操作手册,退出系统");
    QStringList tools;
    for (QAction* a : mainForm->ToolBar1->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->iconText());
    EXPECT_EQ(tools.join(','), "意向学员,软件帮助,门禁管理,批量上课登记,每日提醒,|,更改密码,用户信息,重新登陆,退出系统");
    QStringList groups;
    for (int i = 0; i < mainForm->fcOutlookBar1->count(); ++i) {
        QStringList items;
        for (int j = 0; j < mainForm->outlookLists[i]->count(); ++j)
            items << mainForm->outlookLists[i]->item(j)->text();
        groups << mainForm->fcOutlookBar1->itemText(i) + ":" + items.join('/');
    }
    EXPECT_EQ(groups.join(','),
              "学员管理:学员基本信息/学员交费管理/学员事件提醒/学员请假管理,"
              "统计报表:学员交费统计/学员情况统计/学员课程统计/学员上课统计,"
              "基本设置:课程设置/其它设置,系统维护:操作权限/数据备份/数据恢复/数据压缩/数据清理,"
              "关于系统:版权信息/系统介绍");
}

TEST_F(MainWindow, SuperuserPassesEveryGateWithNoRightsRows)
{
    ASSERT_EQ(Values::asInt(sys.db().scalar("select count(*) from [工作人员操作权限]")), 0);
    kelvraDMForm->ADOQ_findgzqx.close();
    for (QAction* a : {mainForm->N9, mainForm->N19, mainForm->N23, mainForm->ToolButton1, mainForm->ToolButton3})
        a->trigger();
    harness::ModalScript modal;
    modal.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "学员课程统计");
        return int(QDialog::Rejected);
    });
    mainForm->clickOutlookItem(1, 2);
    EXPECT_EQ(modal.shown(), 1);
    mainForm->BitBtn14->click();
    EXPECT_EQ(sys.messages.count(), 0);
    // Nothing was read for the superuser.
    EXPECT_FALSE(kelvraDMForm->ADOQ_findgzqx.isOpen());
    EXPECT_TRUE(PermissionGate("学员请假管理"));
}

TEST_F(MainWindow, GateRefusesMissingAndFalseRightsAlike)
{
    sys.addOperator("王老师", "pw", {{"学员请假管理", false}, {"学员基本信息", true}, {"修改请假", true}});
    loginAs("王老师", "pw");
    struct Case { std::function<void()> act; const char* message; };
    const Case cases[] = {
        {[] { mainForm->N12->trigger(); }, "对不起，您无权进行学员请假管理操作！"},      // false
        {[] { mainForm->clickOutlookItem(0, 3); }, "对不起，您无权进行学员请假管理操作！"}, // same handler
        {[] { mainForm->N14->trigger(); }, "对不起，您无权进行学员情况统计操作！"},      // no row
        {[] { mainForm->N19->trigger(); }, "对不起，您无权进行操作权限设置！"},
        {[] { mainForm->BitBtn2->click(); }, "对不起，您无权进行添加学员操作！"},
        {[] { mainForm->DBGrid1DblClick(); }, "对不起，您无权进行上课登记操作！"},
    };
    for (const Case& c : cases) {
        sys.messages.clear();
        c.act();
        ASSERT_EQ(sys.messages.count(), 1) << c.message;
        EXPECT_EQ(sys.messages.lastText(), c.message);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.last().caption, "提示信息");
    }
    sys.messages.clear();
    EXPECT_TRUE(PermissionGate("学员基本信息"));
    // Double-clicking the leave grid asks for 修改请假, which is granted.
    mainForm->DBGrid5DblClick();
    EXPECT_EQ(sys.messages.count(), 0);

    // Open to everyone: about, change password, relogin, manual.
    harness::ModalScript modal;
    modal.then([](QDialog* d) { EXPECT_EQ(d, bqxxForm); EXPECT_EQ(d->windowTitle(), "版权信息"); return 1; });
    mainForm->N24->trigger();
    modal.then([](QDialog* d) { EXPECT_EQ(d, xtjsForm); EXPECT_EQ(d->windowTitle(), "软件简介"); return 1; });
    mainForm->clickOutlookItem(4, 1);
    EXPECT_EQ(sys.messages.count(), 0);

    // After switching back to the superuser the gate uses the new name at once.
    loginAs("超级用户", "0472");
    mainForm->N12->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(MainWindow, ManualOpensWhenPresent)
{
    QStringList opened;
    Desktop::setHandler([&](const QString& p) { opened << p; return true; });
    mainForm->N7->trigger();
    EXPECT_EQ(sys.messages.lastText(), "操作手册不存在！");
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    QFile f(installSettings().manualPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    f.close();
    sys.messages.clear();
    mainForm->ToolButton2->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(opened, QStringList{installSettings().manualPath()});
    Desktop::setHandler({});
}

TEST_F(MainWindow, LeavingAsksOnceAndCancelKeepsEverything)
{
    for (QAction* a : {mainForm->N8, mainForm->ToolButton10}) {
        sys.messages.answer(QMessageBox::Cancel);
        sys.messages.clear();
        a->trigger();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), "您确定退出本系统吗？");
        EXPECT_EQ(sys.messages.last().buttons, MsgButtons::OkCancel);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
        EXPECT_TRUE(mainForm->isVisible());
        EXPECT_TRUE(kelvraDMForm->mainADOC.isOpen());
    }
    sys.messages.answer(QMessageBox::Cancel);
    EXPECT_FALSE(mainForm->close());
    EXPECT_TRUE(kelvraDMForm->mainADOC.isOpen());

    sys.messages.clear();
    sys.messages.answer(QMessageBox::Ok);
    EXPECT_TRUE(mainForm->close());
    EXPECT_EQ(sys.messages.count(), 1);
    EXPECT_FALSE(kelvraDMForm->mainADOC.isOpen());
    EXPECT_FALSE(LoginForm->isVisible());
}

TEST_F(MainWindow, ExitFromTheMenuClosesTheConnection)
{
    sys.messages.answer(QMessageBox::Ok);
    mainForm->N8->trigger();
    EXPECT_EQ(sys.messages.count(), 1);
    EXPECT_FALSE(kelvraDMForm->mainADOC.isOpen());
    EXPECT_FALSE(mainForm->isVisible());
}
