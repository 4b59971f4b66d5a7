/*
 * Drives the main window after login and checks its entries, its permission gates, the manual and
 * the exit. The fixture logs in as the superuser; loginAs() goes through the relogin dialog to an
 * operator with chosen rights. A refused entry ends in a message in sys.messages, whose text tells
 * which function the entry asked for. A granted entry may open a dialog, for which a ModalScript
 * step must already be queued when the entry is triggered.
 */
#include "app/about.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/permission.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "screens/attendance/xypldj.h"
#include "screens/courses/kcsz.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xypljf.h"
#include "screens/prospects/yxxy.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xysktj.h"
#include "screens/students/xyjbxx.h"
#include "widgets/desktop.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using harness::SystemFixture;

class MainWindow : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
    }
    // Switches the operator the way a user does, through the relogin dialog, so the gate's rights
    // follow as they do in use. The name has to be in the table before. A failed ASSERT leaves
    // only this helper and not the calling test, which goes on under the old operator.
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

// Each standard picture is made once: the main window's entries and the
// screens' buttons that show the same one hold the same icon.
TEST_F(MainWindow, EveryButtonOfAStandardPictureHoldsTheOneIcon)
{
    const struct {
        const char* picture;
        QList<QIcon> icons;
    } groups[] = {
        {"save",
         {mainForm->N10->icon(), xyjfForm->SpeedButton1->icon(), xyjbxxForm->SpeedButton4->icon(),
          xypljfForm->SpeedButton1->icon()}},
        {"trash",
         {mainForm->N23->icon(), kcszForm->SpeedButton3->icon(), yxxyForm->SpeedButton3->icon(),
          xyjbxxForm->SpeedButton3->icon()}},
        {"close",
         {mainForm->N8->icon(), xyjfForm->SpeedButton5->icon(), xypldjForm->SpeedButton2->icon(),
          kcszForm->SpeedButton4->icon(), xyjbxxForm->SpeedButton7->icon()}},
        {"apply", {mainForm->N19->icon(), xykctjForm->SpeedButton4->icon(), xypldjForm->SpeedButton1->icon()}},
        {"statistics' exit",
         {xykctjForm->SpeedButton3->icon(), xyqktjForm->SpeedButton2->icon(), xysktjForm->SpeedButton2->icon()}},
    };
    // Copies of one QIcon share a cache key, while icons made separately from the same picture
    // have different ones; equal keys therefore prove that the picture was made once.
    for (const auto& g : groups) {
        SCOPED_TRACE(g.picture);
        // Null icons all have the key 0, so without this a group of missing pictures would pass as
        // equal.
        ASSERT_FALSE(g.icons.first().isNull());
        for (const QIcon& icon : g.icons)
            EXPECT_EQ(icon.cacheKey(), g.icons.first().cacheKey());
    }
}

TEST_F(MainWindow, MenuToolbarAndOutlookBarHoldEveryEntry)
{
    QStringList menus;
    for (QAction* a : mainForm->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.join(u','), u"学员管理,统计报表,基本设置,系统维护,关于系统,设置输入法,操作手册,退出系统"_s);
    QStringList tools;
    // A separator is written as |, which checks its place among the buttons too.
    for (QAction* a : mainForm->ToolBar1->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->iconText());
    EXPECT_EQ(tools.join(u','),
              u"意向学员,软件帮助,门禁管理,批量上课登记,每日提醒,|,更改密码,用户信息,重新登陆,退出系统"_s);
    QStringList groups;
    // List i holds the items of page i of the bar, so both are read with the one index.
    for (int i = 0; i < mainForm->fcOutlookBar1->count(); ++i) {
        QStringList items;
        for (int j = 0; j < mainForm->outlookLists[i]->count(); ++j)
            items << mainForm->outlookLists[i]->item(j)->text();
        groups << mainForm->fcOutlookBar1->itemText(i) + u":"_s + items.join(u'/');
    }
    EXPECT_EQ(groups.join(u','), u"学员管理:学员基本信息/学员交费管理/学员事件提醒/学员请假管理,"
                                 "统计报表:学员交费统计/学员情况统计/学员课程统计/学员上课统计,"
                                 "基本设置:课程设置/其它设置,"
                                 "系统维护:操作权限/数据备份/数据恢复/数据压缩/数据清理/操作日志,"
                                 "关于系统:版权信息/系统介绍"_s);
}

TEST_F(MainWindow, SuperuserPassesEveryGateWithNoRightsRows)
{
    // With no row at all, passing cannot come from a granted right.
    ASSERT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [工作人员操作权限]"_s)), 0);
    // Closed first: were a gate to read the rights for the superuser, the query would be found
    // open at the end.
    kelvraDMForm->ADOQ_findgzqx.close();
    // 学员基本信息, 操作权限, 数据清理, 意向学员 and 门禁管理 open their screens; leave them at once.
    harness::ModalScript modal;
    for (int i = 0; i < 5; ++i)
        modal.then([](QDialog*) { return int(QDialog::Rejected); });
    for (QAction* a : {mainForm->N9, mainForm->N19, mainForm->N23, mainForm->ToolButton1, mainForm->ToolButton3})
        a->trigger();
    EXPECT_EQ(modal.titles(),
              (QStringList{u"学员基本信息"_s, u"操作人员权限设置"_s, u"数据清理"_s, u"意向学员"_s, u"前台门禁系统"_s}));
    modal.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"学员课程统计"_s);
        return int(QDialog::Rejected);
    });
    // Counted from 0: group 1 is 统计报表 and its item 2 is 学员课程统计.
    mainForm->clickOutlookItem(1, 2);
    EXPECT_EQ(modal.shown(), 6);
    mainForm->BitBtn14->click();
    EXPECT_EQ(sys.messages.count(), 0);
    // Nothing was read for the superuser.
    EXPECT_FALSE(kelvraDMForm->ADOQ_findgzqx.isOpen());
    EXPECT_TRUE(PermissionGate(u"学员请假管理"_s));
}

TEST_F(MainWindow, GateRefusesMissingAndFalseRightsAlike)
{
    // Covers a right set to false, rights set to true and, for everything else, no row. The first
    // and the last have to be refused in the same way.
    sys.addOperator(u"王老师"_s, u"pw"_s, {{u"学员请假管理"_s, false}, {u"学员基本信息"_s, true}, {u"修改请假"_s, true}});
    loginAs(u"王老师"_s, u"pw"_s);
    struct Case {
        std::function<void()> act;
        QString message;
    };
    const Case cases[] = {
        {[] { mainForm->N12->trigger(); }, u"对不起，您无权进行学员请假管理操作！"_s},         // false
        {[] { mainForm->clickOutlookItem(0, 3); }, u"对不起，您无权进行学员请假管理操作！"_s}, // same handler
        {[] { mainForm->N14->trigger(); }, u"对不起，您无权进行学员情况统计操作！"_s},         // no row
        {[] { mainForm->N19->trigger(); }, u"对不起，您无权进行操作权限设置！"_s},
        {[] { mainForm->BitBtn2->click(); }, u"对不起，您无权进行添加学员操作！"_s},
        {[] { mainForm->DBGrid1DblClick(); }, u"对不起，您无权进行上课登记操作！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        sys.messages.clear();
        c.act();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), c.message);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.last().caption, u"提示信息"_s);
    }
    sys.messages.clear();
    EXPECT_TRUE(PermissionGate(u"学员基本信息"_s));
    // Double-clicking the leave grid asks for 修改请假, which is granted:
    // what follows is the screen's own hint.
    mainForm->DBGrid5DblClick();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择请假学员！"_s);
    sys.messages.clear();

    // Open to everyone: about, change password, relogin, manual.
    harness::ModalScript modal;
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, bqxxForm);
        EXPECT_EQ(d->windowTitle(), u"版权信息"_s);
        return 1;
    });
    mainForm->N24->trigger();
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, xtjsForm);
        EXPECT_EQ(d->windowTitle(), u"软件简介"_s);
        return 1;
    });
    mainForm->clickOutlookItem(4, 1);
    EXPECT_EQ(sys.messages.count(), 0);

    // After switching back to the superuser the gate uses the new name at once.
    loginAs(u"超级用户"_s, u"0472"_s);
    // A script of its own, so that shown() counts this one screen and not the two dialogs before
    // it.
    harness::ModalScript records;
    records.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"学员请假管理"_s);
        return 0;
    });
    // The same entry that was refused at the top of the test.
    mainForm->N12->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(records.shown(), 1);
}

TEST_F(MainWindow, ManualOpensWhenPresent)
{
    QStringList opened;
    // Takes the desktop's place: it notes the path and reports success, so no browser starts.
    Desktop::setHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    mainForm->N7->trigger();
    EXPECT_EQ(sys.messages.lastText(), u"操作手册不存在！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    QFile f(installSettings().manualPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    f.close();
    sys.messages.clear();
    mainForm->ToolButton2->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
    // One path from two tries: the first, with no file there, ended in the message and never
    // reached the desktop.
    EXPECT_EQ(opened, QStringList{installSettings().manualPath()});
    // The handler refers to the local list opened and must be gone before that is.
    Desktop::setHandler({});
}

TEST_F(MainWindow, ManualThatNoBrowserOpensNamesTheFile)
{
    QFile f(installSettings().manualPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    f.close();
    QStringList tried;
    Desktop::setHandler([&](const QString& p) {
        tried << p;
        // False means that nothing could open the file, which is not the same as a missing one and
        // gets its own message.
        return false;
    });
    mainForm->N7->trigger();
    Desktop::setHandler({});
    EXPECT_EQ(tried, QStringList{installSettings().manualPath()});
    ASSERT_EQ(sys.messages.count(), 1);
    // Names the file in the platform's own notation, so the operator can find and open it by hand.
    EXPECT_EQ(sys.messages.lastText(), u"无法打开操作手册 %1，请用浏览器打开这个文件。"_s.arg(
                                           QDir::toNativeSeparators(installSettings().manualPath())));
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
}

TEST_F(MainWindow, LeavingAsksOnceAndCancelKeepsEverything)
{
    // The menu, the toolbar and the menu bar's own word-only item.
    for (QAction* a : {mainForm->N8, mainForm->ToolButton10, mainForm->menuBar()->actions().constLast()}) {
        // The answer is laid down beforehand, as the question is asked and answered within the
        // trigger.
        sys.messages.answer(QMessageBox::Cancel);
        sys.messages.clear();
        a->trigger();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), u"您确定退出本系统吗？"_s);
        EXPECT_EQ(sys.messages.last().buttons, MsgButtons::OkCancel);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
        EXPECT_TRUE(mainForm->isVisible());
        EXPECT_TRUE(kelvraDMForm->mainADOC.isOpen());
    }
    sys.messages.answer(QMessageBox::Cancel);
    // close() returns false when the window's close event was refused, so Cancel also holds
    // against the window's own close button.
    EXPECT_FALSE(mainForm->close());
    EXPECT_TRUE(kelvraDMForm->mainADOC.isOpen());

    sys.messages.clear();
    sys.messages.answer(QMessageBox::Ok);
    EXPECT_TRUE(mainForm->close());
    // A second question on the way out would show here as a count of 2.
    EXPECT_EQ(sys.messages.count(), 1);
    EXPECT_FALSE(kelvraDMForm->mainADOC.isOpen());
    // Leaving ends the system and does not go back to the login window.
    EXPECT_FALSE(LoginForm->isVisible());
}

TEST_F(MainWindow, ExitFromTheMenuClosesTheConnection)
{
    sys.messages.answer(QMessageBox::Ok);
    // Takes the way through the menu instead of close(): again one question, and the same end.
    mainForm->N8->trigger();
    EXPECT_EQ(sys.messages.count(), 1);
    EXPECT_FALSE(kelvraDMForm->mainADOC.isOpen());
    EXPECT_FALSE(mainForm->isVisible());
}

TEST_F(MainWindow, EachOutlookItemRunsItsMenuTwin)
{
    // An operator without any rights: each gated item ends in its refusal, and the function named
    // there tells which handler ran without a screen having to open.
    sys.addOperator(u"王老师"_s, u"pw"_s);
    loginAs(u"王老师"_s, u"pw"_s);
    using M = TmainForm;
    struct Case {
        void (M::*item)();
        QString refusal; // the gate's message for the twin's function
    };
    const Case cases[] = {
        {&M::fcOutlookBar1OutlookList1Items0Click, u"对不起，您无权进行学员基本信息操作！"_s},
        {&M::fcOutlookBar1OutlookList1Items1Click, u"对不起，您无权进行学员交费管理操作！"_s},
        {&M::fcOutlookBar1OutlookList1Items2Click, u"对不起，您无权进行学员事件提醒操作！"_s},
        {&M::fcOutlookBar1OutlookList1Items3Click, u"对不起，您无权进行学员请假管理操作！"_s},
        {&M::fcOutlookBar1OutlookList2Items0Click, u"对不起，您无权进行学员交费统计操作！"_s},
        {&M::fcOutlookBar1OutlookList2Items1Click, u"对不起，您无权进行学员情况统计操作！"_s},
        {&M::fcOutlookBar1OutlookList2Items2Click, u"对不起，您无权进行学员课程统计操作！"_s},
        {&M::fcOutlookBar1OutlookList2Items3Click, u"对不起，您无权进行学员上课统计操作！"_s},
        {&M::fcOutlookBar1OutlookList3Items0Click, u"对不起，您无权进行课程设置操作！"_s},
        {&M::fcOutlookBar1OutlookList3Items1Click, u"对不起，您无权进行其它设置操作！"_s},
        {&M::fcOutlookBar1OutlookList4Items0Click, u"对不起，您无权进行操作权限设置！"_s},
        {&M::fcOutlookBar1OutlookList4Items1Click, u"对不起，您无权进行数据备份操作！"_s},
        {&M::fcOutlookBar1OutlookList4Items2Click, u"对不起，您无权进行数据恢复操作！"_s},
        {&M::fcOutlookBar1OutlookList4Items3Click, u"对不起，您无权进行数据压缩操作！"_s},
        {&M::fcOutlookBar1OutlookList4Items4Click, u"对不起，您无权进行数据清理操作！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        sys.messages.clear();
        (mainForm->*c.item)();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), c.refusal);
    }
    // The two items of the last group ask for no right, so they open their dialogs even for this
    // operator and need a step each.
    harness::ModalScript modal;
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, bqxxForm);
        return 1;
    });
    mainForm->fcOutlookBar1OutlookList5Items0Click();
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, xtjsForm);
        return 1;
    });
    mainForm->fcOutlookBar1OutlookList5Items1Click();
    EXPECT_EQ(modal.shown(), 2);

    // A mouse click on the bar's item lands on the same handler.
    sys.messages.clear();
    // The list must be on the page in front, or the click would go to a hidden widget.
    mainForm->fcOutlookBar1->setCurrentIndex(2);
    QListWidget* list = mainForm->outlookLists[2];
    // visualItemRect() is measured in the viewport, which is also the widget that takes the mouse
    // events, so the click is sent there and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行课程设置操作！"_s);
}

TEST_F(MainWindow, DoubleClickBelowTheRowsOfAPanelGridRunsItsHandler)
{
    sys.addOperator(u"王老师"_s, u"pw"_s);
    loginAs(u"王老师"_s, u"pw"_s);
    struct Case {
        DBGrid* grid;
        int tab;
        QString refusal;
    };
    const Case cases[] = {
        {mainForm->DBGrid1, 0, u"对不起，您无权进行上课登记操作！"_s},
        {mainForm->DBGrid4, 2, u"对不起，您无权进行修改提醒操作！"_s},
        {mainForm->DBGrid5, 3, u"对不起，您无权进行修改请假操作！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        // A grid on a tab that is not in front is not visible and could not be clicked.
        mainForm->PageControl1->setCurrentIndex(c.tab);
        ASSERT_TRUE(c.grid->isVisible());
        // With no rows the double click meets no cell, where a Qt view's own cell signals stay
        // silent; the handler has to run all the same.
        ASSERT_EQ(c.grid->model()->rowCount(), 0);
        sys.messages.clear();
        QTest::mouseDClick(c.grid->viewport(), Qt::LeftButton, {}, c.grid->viewport()->rect().center());
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), c.refusal);
    }
}
