#include "admin/userinfo.h"
#include "app/changemm.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "data/passwords.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using harness::SystemFixture;

class Login : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override { ASSERT_TRUE(sys.start()); }
    QString storedPassword(const QString& who)
    {
        return Values::asString(sys.db().scalar("select [操作密码] from [操作人员] where [操作人员]=:czry", {{"czry", who}}));
    }
};

TEST_F(Login, WindowListsOperatorsAndShowsTheHint)
{
    EXPECT_EQ(LoginForm->windowTitle(), "欢迎使用朔岚培训学校管理系统");
    EXPECT_TRUE(LoginForm->isVisible());
    EXPECT_FALSE(mainForm->isVisible());
    EXPECT_EQ(LoginForm->ComboBox1->itemText(0), "超级用户");
    EXPECT_EQ(LoginForm->OperatorName, "超级用户");
    EXPECT_EQ(LoginForm->Label3->text(), "系统超级用户初始密码为\"0472\"，请更改此密码。");
    EXPECT_EQ(LoginForm->Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(Login, WrongPasswordAndTrailingBlankAreRefused)
{
    for (const char* typed : {"0473", "0472 ", " 0472", ""}) {
        sys.messages.clear();
        sys.login("超级用户", QString::fromUtf8(typed));
        ASSERT_EQ(sys.messages.count(), 1) << typed;
        EXPECT_EQ(sys.messages.lastText(), "您输入的密码不对，不能登陆！");
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.last().caption, "提示信息");
        EXPECT_TRUE(LoginForm->Edit1->text().isEmpty());
        EXPECT_FALSE(mainForm->isVisible());
    }
}

TEST_F(Login, UnknownOperatorIsRefused)
{
    sys.addOperator("王老师", "abc");
    LoginForm->fillOperators();
    sys.db().exec("delete from [操作人员] where [操作人员]='王老师'");
    LoginForm->ComboBox1->setCurrentIndex(LoginForm->ComboBox1->findText("王老师"));
    LoginForm->ComboBox1Select();
    LoginForm->Edit1->setText("abc");
    LoginForm->BitBtn1->click();
    EXPECT_EQ(sys.messages.lastText(), "查无此人！");
    EXPECT_EQ(LoginForm->ComboBox1->currentIndex(), -1);
    EXPECT_FALSE(mainForm->isVisible());
}

TEST_F(Login, SuccessFillsCaptionAndStatusBar)
{
    sys.db().exec("update [用户信息] set [用户名称]='朔岚艺术培训中心'");
    sys.login();
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_TRUE(mainForm->isVisible());
    EXPECT_FALSE(LoginForm->isVisible());
    EXPECT_EQ(splashForm, nullptr);
    EXPECT_EQ(mainForm->windowTitle(), "朔岚培训学校管理系统2.5版     用户名称：朔岚艺术培训中心");
    EXPECT_EQ(mainForm->statusPanel(1), " 操作人员：超级用户");
    EXPECT_EQ(mainForm->statusPanel(2), " 本软件使用单位：朔岚艺术培训中心");
    EXPECT_EQ(userinfoForm->SchoolName, "朔岚艺术培训中心");
}

TEST_F(Login, EnterInThePasswordBoxLogsIn)
{
    LoginForm->Edit1->setText("0472");
    QTest::keyClick(LoginForm->Edit1, Qt::Key_Return);
    EXPECT_TRUE(mainForm->isVisible());
}

TEST_F(Login, ReloginSwitchesOperatorOnly)
{
    sys.addOperator("王老师", "abc");
    sys.login();
    mainForm->Edit1->setText("keep");
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, reloginForm);
        EXPECT_EQ(d->windowTitle(), "重新登陆");
        EXPECT_EQ(reloginForm->ComboBox1->currentIndex(), 0);
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText("王老师"));
        reloginForm->Edit1->setText("abd");
        reloginForm->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), "您输入的密码不对，不能登陆！");
        EXPECT_TRUE(reloginForm->Edit1->text().isEmpty());
        reloginForm->Edit1->setText("abc");
        reloginForm->BitBtn1->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(LoginForm->OperatorName, "王老师");
    EXPECT_EQ(mainForm->statusPanel(1), " 操作人员：王老师");
    EXPECT_EQ(mainForm->Edit1->text(), "keep");

    // Cancel keeps the operator.
    modal.then([&](QDialog* d) {
        reloginForm->ComboBox1->setCurrentIndex(0);
        reloginForm->BitBtn2->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    EXPECT_EQ(LoginForm->OperatorName, "王老师");
}

TEST_F(Login, ChangePasswordStoresTheTrimmedNewOneHashed)
{
    sys.login();
    harness::ModalScript modal;
    auto attempt = [&](const QString& oldPw, const QString& newPw) {
        modal.then([=](QDialog* d) {
            EXPECT_EQ(changemmForm->OperatorName, "超级用户");
            EXPECT_TRUE(changemmForm->Edit1->text().isEmpty());
            changemmForm->Edit1->setText(oldPw);
            changemmForm->Edit2->setText(newPw);
            changemmForm->BitBtn1->click();
            if (d->isVisible() && d->result() == 0)
                changemmForm->BitBtn2->click();
            return d->result();
        });
        mainForm->ToolButton6->trigger();
    };
    const QString before = storedPassword("超级用户");
    attempt("0472", "   ");
    EXPECT_EQ(sys.messages.lastText(), "操作密码不能为空！");
    attempt("0472 ", "new");
    EXPECT_EQ(sys.messages.lastText(), "您输入的原密码不正确，无法更改！");
    EXPECT_EQ(storedPassword("超级用户"), before);

    sys.messages.clear();
    attempt("0472", " s3cret ");
    EXPECT_EQ(sys.messages.count(), 0);
    const QString after = storedPassword("超级用户");
    EXPECT_FALSE(after.contains("s3cret"));
    EXPECT_TRUE(Passwords::verify(after, "s3cret"));
    EXPECT_FALSE(Passwords::verify(after, " s3cret "));
}
