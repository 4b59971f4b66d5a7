/*
 * Walks through the login window and the relogin and password dialogs as an operator would, and
 * checks what is shown, what is stored and which messages come up. Every test starts a
 * SystemFixture of its own, which puts up the login window; sys.login() then leads on to the main
 * window. Dialogs opened from there run inside the toolbar action's trigger(), so a ModalScript
 * step is queued before the trigger and the outcome is checked after it. The last test also
 * restarts the system on a damaged file.
 */
#include "screens/admin/userinfo.h"
#include "app/changemm.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "app/startup.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "data/passwords.h"
#include "core/clock.h"
#include "screens/reminders/mrtx.h"
#include "rules/admin/operators.h"
#include "screens/admin/databackup.h"
#include "support/system.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using harness::SystemFixture;

// Each test gets a started system with nobody logged in yet. A failed ASSERT in SetUp() keeps the
// test body from running, so the bodies may use the global forms without checking them.
class Login : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override { ASSERT_TRUE(sys.start()); }
    // Reads the column as it stands, a hash. Compare two readings to see that nothing was stored,
    // or pass one to Passwords::verify() to see which password fits.
    QString storedPassword(const QString& who)
    {
        return Values::asString(
            sys.db().scalar(u"select [操作密码] from [操作人员] where [操作人员]=:czry"_s, {{u"czry"_s, who}}));
    }
};

TEST_F(Login, WindowListsOperatorsAndShowsTheHint)
{
    EXPECT_EQ(LoginForm->windowTitle(), u"欢迎使用朔岚培训学校管理系统"_s);
    EXPECT_TRUE(LoginForm->isVisible());
    EXPECT_FALSE(mainForm->isVisible());
    EXPECT_EQ(LoginForm->ComboBox1->itemText(0), u"超级用户"_s);
    EXPECT_EQ(LoginForm->OperatorName, u"超级用户"_s);
    EXPECT_EQ(LoginForm->Label3->text(), u"系统超级用户初始密码为\"0472\"，请更改此密码。"_s);
    EXPECT_EQ(LoginForm->Edit1->echoMode(), QLineEdit::Password);
}

// The hint shows only while the superuser's password is still the initial
// one, and the hash is checked after the window is up, not before.
TEST_F(Login, TheHintShowsWhileTheInitialPasswordIsInUse)
{
    EXPECT_FALSE(LoginForm->Label3->isVisibleTo(LoginForm));
    SystemFixture::waitForFirstPaint();
    EXPECT_TRUE(LoginForm->Label3->isVisibleTo(LoginForm));

    Operators::setPassword(u"超级用户"_s, u"新密码"_s);
    LoginForm->showPasswordHint();
    EXPECT_FALSE(LoginForm->Label3->isVisibleTo(LoginForm));
    // Another operator's password is not the superuser's.
    sys.addOperator(u"王老师"_s, u"0472"_s);
    LoginForm->showPasswordHint();
    EXPECT_FALSE(LoginForm->Label3->isVisibleTo(LoginForm));
    Operators::setPassword(u"超级用户"_s, u"0472"_s);
    LoginForm->showPasswordHint();
    EXPECT_TRUE(LoginForm->Label3->isVisibleTo(LoginForm));
}

// A school whose install setting names another initial password.
TEST(LoginHint, FollowsTheInstalledInitialPassword)
{
    SystemFixture sys;
    sys.settings.initialPassword = u"9981"_s;
    ASSERT_TRUE(sys.start());
    SystemFixture::waitForFirstPaint();
    EXPECT_TRUE(LoginForm->Label3->isVisibleTo(LoginForm));
    EXPECT_EQ(LoginForm->Label3->text(), u"系统超级用户初始密码为\"9981\"，请更改此密码。"_s);
    // With 9981 as the initial password, 0472 is a changed one, so the hint has to go.
    Operators::setPassword(u"超级用户"_s, u"0472"_s);
    LoginForm->showPasswordHint();
    EXPECT_FALSE(LoginForm->Label3->isVisibleTo(LoginForm));
}

namespace {
// What the operator sees, in order: each window's first paint and the moment
// the password hint comes up.
class SeenInOrder : public QObject {
public:
    QStringList seen;

    // Installed on the application, it gets the events of all objects. A window repaints often, so
    // its paint is noted the first time only, but a show of the hint is noted each time. The null
    // checks cover events from before the forms exist, and returning false lets the event go on to
    // its receiver.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            for (QWidget* w : {static_cast<QWidget*>(LoginForm), static_cast<QWidget*>(mainForm)})
                if (w && o == w && !seen.contains(w->objectName() + u" painted"_s))
                    seen << w->objectName() + u" painted"_s;
        if (e->type() == QEvent::Show && LoginForm && o == LoginForm->Label3)
            seen << u"hint"_s;
        return false;
    }
};
} // namespace

// The password hint's hash check and the daily reminder each take a moment:
// their window is on the screen first, then they run, with the same lists.
TEST(AfterTheFirstPaint, TheHintAndTheDailyReminderWaitForTheirWindow)
{
    // The day before the birthday of the one student inserted below, 06-11, so the reminder's list
    // has a row to show.
    Clock::setFixed(QDateTime(QDate(2025, 6, 10), QTime(8, 0)));
    // Declared before sys and so run after sys is gone; it also runs when an ASSERT leaves the
    // test early, so no fixed time is left for the tests that follow.
    const auto release = qScopeGuard([] { Clock::setFixed({}); });
    SeenInOrder order;
    // Goes in before start(), or the login window's first paint could be missed.
    qApp->installEventFilter(&order);
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    EXPECT_EQ(order.seen, QStringList{}) << "the hint was checked before the window was painted";
    SystemFixture::waitForFirstPaint();
    EXPECT_EQ(order.seen, (QStringList{u"LoginForm painted"_s, u"hint"_s}));

    sys.db().exec(
        u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[入学时间],[学员生日],[学员状态]) "
        "values ('0001','某','139','010','2020-09-01','2000-06-11','正常')"_s);
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, mrtxForm);
        order.seen << u"reminder of %1"_s.arg(mrtxForm->DBGrid1->model()->rowCount());
        return int(QDialog::Accepted);
    });
    LoginForm->Edit1->setText(u"0472"_s);
    LoginForm->BitBtn1->click();
    EXPECT_TRUE(mainForm->isVisible());
    // The click has returned with the main window up, but the reminder's step has not run: it
    // waits for the main window's paint, which waitForFirstPaint() below lets through.
    EXPECT_EQ(modal.shown(), 0);
    EXPECT_FALSE(kelvraDMForm->ADODS_srtx.isOpen()) << "the lists were filled before the main window was painted";
    SystemFixture::waitForFirstPaint();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(order.seen, (QStringList{u"LoginForm painted"_s, u"hint"_s, u"mainForm painted"_s, u"reminder of 1"_s}));
    qApp->removeEventFilter(&order);
}

TEST_F(Login, WrongPasswordAndTrailingBlankAreRefused)
{
    // One digit off, a blank after, a blank before and nothing at all: the login compares the text
    // as typed and trims none of it.
    for (const QString& typed : {u"0473"_s, u"0472 "_s, u" 0472"_s, u""_s}) {
        SCOPED_TRACE(typed.toStdString());
        sys.messages.clear();
        sys.login(u"超级用户"_s, typed);
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), u"您输入的密码不对，不能登陆！"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.last().caption, u"提示信息"_s);
        EXPECT_TRUE(LoginForm->Edit1->text().isEmpty());
        EXPECT_FALSE(mainForm->isVisible());
    }
}

TEST_F(Login, UnknownOperatorIsRefused)
{
    sys.addOperator(u"王老师"_s, u"abc"_s);
    // The list is filled while the operator is in the table and the row is deleted afterwards, so
    // the window offers a name that is no longer there.
    LoginForm->fillOperators();
    sys.db().exec(u"delete from [操作人员] where [操作人员]='王老师'"_s);
    LoginForm->ComboBox1->setCurrentIndex(LoginForm->ComboBox1->findText(u"王老师"_s));
    LoginForm->ComboBox1Select();
    LoginForm->Edit1->setText(u"abc"_s);
    LoginForm->BitBtn1->click();
    EXPECT_EQ(sys.messages.lastText(), u"查无此人！"_s);
    EXPECT_EQ(LoginForm->ComboBox1->currentIndex(), -1);
    EXPECT_FALSE(mainForm->isVisible());
}

TEST_F(Login, SuccessFillsCaptionAndStatusBar)
{
    sys.db().exec(u"update [用户信息] set [用户名称]='朔岚艺术培训中心'"_s);
    sys.login();
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_TRUE(mainForm->isVisible());
    EXPECT_FALSE(LoginForm->isVisible());
    EXPECT_EQ(splashForm, nullptr);
    EXPECT_EQ(mainForm->windowTitle(), u"朔岚培训学校管理系统2.5版     用户名称：朔岚艺术培训中心"_s);
    EXPECT_EQ(mainForm->statusPanel(1), u" 操作人员：超级用户"_s);
    EXPECT_EQ(mainForm->statusPanel(2), u" 本软件使用单位：朔岚艺术培训中心"_s);
    EXPECT_EQ(userinfoForm->SchoolName, u"朔岚艺术培训中心"_s);
}

TEST_F(Login, EnterInThePasswordBoxLogsIn)
{
    LoginForm->Edit1->setText(u"0472"_s);
    // One Enter is enough here; in the relogin dialog it only moves the focus on to the button.
    QTest::keyClick(LoginForm->Edit1, Qt::Key_Return);
    EXPECT_TRUE(mainForm->isVisible());
}

TEST_F(Login, ReloginSwitchesOperatorOnly)
{
    sys.addOperator(u"王老师"_s, u"abc"_s);
    sys.login();
    // A mark in the main window: the relogin has to change the operator and leave this text as it
    // was.
    mainForm->Edit1->setText(u"keep"_s);
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, reloginForm);
        EXPECT_EQ(d->windowTitle(), u"重新登陆"_s);
        EXPECT_EQ(reloginForm->ComboBox1->currentIndex(), 0);
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(u"王老师"_s));
        reloginForm->Edit1->setText(u"abd"_s);
        reloginForm->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"您输入的密码不对，不能登陆！"_s);
        EXPECT_TRUE(reloginForm->Edit1->text().isEmpty());
        reloginForm->Edit1->setText(u"abc"_s);
        reloginForm->BitBtn1->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(LoginForm->OperatorName, u"王老师"_s);
    EXPECT_EQ(mainForm->statusPanel(1), u" 操作人员：王老师"_s);
    EXPECT_EQ(mainForm->Edit1->text(), u"keep"_s);

    // Cancel keeps the operator.
    modal.then([&](QDialog* d) {
        // Picks another name than the current 王老师 first; otherwise a Cancel that switched the
        // operator after all would go unnoticed.
        reloginForm->ComboBox1->setCurrentIndex(0);
        reloginForm->BitBtn2->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    EXPECT_EQ(LoginForm->OperatorName, u"王老师"_s);
}

TEST_F(Login, ChangePasswordStoresTheTrimmedNewOneHashed)
{
    sys.login();
    harness::ModalScript modal;
    auto attempt = [&](const QString& oldPw, const QString& newPw, const QString& confirmed) {
        modal.then([=](QDialog* d) {
            EXPECT_EQ(changemmForm->OperatorName, u"超级用户"_s);
            EXPECT_TRUE(changemmForm->Edit1->text().isEmpty());
            EXPECT_TRUE(changemmForm->Edit3->text().isEmpty());
            changemmForm->Edit1->setText(oldPw);
            changemmForm->Edit2->setText(newPw);
            changemmForm->Edit3->setText(confirmed);
            changemmForm->BitBtn1->click();
            // A refused attempt leaves the dialog up with the result 0, and the second button has
            // to close it; after a successful one there is nothing left to close.
            if (d->isVisible() && d->result() == 0)
                changemmForm->BitBtn2->click();
            return d->result();
        });
        mainForm->ToolButton6->trigger();
    };
    const QString before = storedPassword(u"超级用户"_s);
    attempt(u"0472"_s, u"   "_s, u"   "_s);
    EXPECT_EQ(sys.messages.lastText(), u"操作密码不能为空！"_s);
    // The old password is not trimmed: 0472 with a blank behind it is wrong, although the same
    // blank in the new one would be dropped.
    attempt(u"0472 "_s, u"new"_s, u"new"_s);
    EXPECT_EQ(sys.messages.lastText(), u"您输入的原密码不正确，无法更改！"_s);
    EXPECT_EQ(storedPassword(u"超级用户"_s), before);
    // A slip in either box of the new password: typed again, nothing stored.
    for (const QString& confirmed : {u"s3cre"_s, u"S3cret"_s, QString()}) {
        SCOPED_TRACE(confirmed.toStdString());
        modal.then([&](QDialog* d) {
            changemmForm->Edit1->setText(u"0472"_s);
            changemmForm->Edit2->setText(u"s3cret"_s);
            changemmForm->Edit3->setText(confirmed);
            changemmForm->BitBtn1->click();
            EXPECT_EQ(sys.messages.lastText(), u"两次输入的新密码不一致！"_s);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(d->result(), 0);
            // Only the repeated entry is typed again: it is emptied and gets the focus, while the
            // new password in Edit2 stays.
            EXPECT_EQ(changemmForm->focusWidget(), changemmForm->Edit3);
            EXPECT_TRUE(changemmForm->Edit3->text().isEmpty());
            EXPECT_EQ(changemmForm->Edit2->text(), u"s3cret"_s);
            changemmForm->BitBtn2->click();
            return d->result();
        });
        mainForm->ToolButton6->trigger();
        EXPECT_EQ(storedPassword(u"超级用户"_s), before);
    }

    sys.messages.clear();
    // Both boxes carry the same blanks and so agree. They are trimmed before hashing, which the
    // two verify() calls below show: s3cret fits the stored value and the text with blanks does
    // not.
    attempt(u"0472"_s, u" s3cret "_s, u" s3cret "_s);
    EXPECT_EQ(sys.messages.count(), 0);
    const QString after = storedPassword(u"超级用户"_s);
    EXPECT_FALSE(after.contains(u"s3cret"_s));
    EXPECT_TRUE(Passwords::verify(after, u"s3cret"_s));
    EXPECT_FALSE(Passwords::verify(after, u" s3cret "_s));
}

TEST_F(Login, PasswordBoxesShowAStarPerCharacter)
{
    for (QLineEdit* box :
         {LoginForm->Edit1, reloginForm->Edit1, changemmForm->Edit1, changemmForm->Edit2, changemmForm->Edit3}) {
        SCOPED_TRACE(box->window()->objectName().toStdString() + "." + box->objectName().toStdString());
        ASSERT_TRUE(harness::showActive(box->window()));
        box->setText(u"0472 "_s);
        // Four digits and a blank give five stars, so a stray blank at the end can be seen even in
        // a hidden password.
        EXPECT_EQ(box->displayText(), u"*****"_s);
        box->clear();
        if (box->window() != LoginForm)
            box->window()->hide();
    }
}

// Enter in a box moves to the next control; Enter on the focused button
// presses it.
TEST_F(Login, ReloginAndChangePasswordFromTheKeyboard)
{
    sys.addOperator(u"王老师"_s, u"abc"_s);
    sys.login();
    // Sends the key to whatever has the focus, so each call also depends on where the one before
    // it led. Without an active window focusWidget() is null, hence the showActive() at the top of
    // each step.
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_TRUE(harness::showActive(d));
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(u"王老师"_s));
        reloginForm->ComboBox1->setFocus();
        enter();
        EXPECT_EQ(QApplication::focusWidget(), reloginForm->Edit1);
        QTest::keyClicks(reloginForm->Edit1, u"abc"_s);
        enter();
        EXPECT_EQ(QApplication::focusWidget(), reloginForm->BitBtn1);
        EXPECT_EQ(LoginForm->OperatorName, u"超级用户"_s) << "not logged in before 登陆 is pressed";
        enter();
        d->hide();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    EXPECT_EQ(reloginForm->result(), QDialog::Accepted);
    EXPECT_EQ(LoginForm->OperatorName, u"王老师"_s);

    modal.then([&](QDialog* d) {
        EXPECT_TRUE(harness::showActive(d));
        EXPECT_EQ(QApplication::focusWidget(), changemmForm->Edit1);
        QTest::keyClicks(changemmForm->Edit1, u"abc"_s);
        enter();
        EXPECT_EQ(QApplication::focusWidget(), changemmForm->Edit2);
        QTest::keyClicks(changemmForm->Edit2, u"xyz"_s);
        enter();
        EXPECT_EQ(QApplication::focusWidget(), changemmForm->Edit3);
        QTest::keyClicks(changemmForm->Edit3, u"xyz"_s);
        enter();
        EXPECT_EQ(QApplication::focusWidget(), changemmForm->BitBtn1);
        // The focus has reached the button but it is not pressed yet, so the old password still
        // fits; the next Enter stores the new one.
        EXPECT_TRUE(Passwords::verify(storedPassword(u"王老师"_s), u"abc"_s));
        enter();
        d->hide();
        return d->result();
    });
    mainForm->ToolButton6->trigger();
    EXPECT_EQ(changemmForm->result(), QDialog::Accepted);
    EXPECT_TRUE(Passwords::verify(storedPassword(u"王老师"_s), u"xyz"_s));
    EXPECT_EQ(sys.messages.count(), 0);
}

namespace {
// Pixels of the button's outer band (3 px deep) that differ clearly between
// two pictures of it, against the band's size.
double ringChange(const QImage& focused, const QImage& plain)
{
    int band = 0;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            // Distance to the nearest side. In a button of 80 x 25 the pixel (5, 1) gives min(5,
            // 1) = 1 and min(74, 23) = 23, so edge is 1 and the pixel counts; whatever lies 3 px
            // or more inside is left out.
            const int edge = qMin(qMin(x, y), qMin(focused.width() - 1 - x, focused.height() - 1 - y));
            if (edge >= 3)
                continue;
            ++band;
            const QColor a = focused.pixelColor(x, y);
            // Read at the same place as in focused, so the two pictures have to be of the same
            // size.
            const QColor b = plain.pixelColor(x, y);
            // The three channels are added up: a grey of 200 against 170 makes 3 x 30 = 90 and
            // still counts as equal, 200 against 169 makes 93 and counts as changed.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 90)
                ++changed;
        }
    return band ? double(changed) / band : 0;
}
} // namespace

// After Enter moves onto a button the operator sees where the focus is: a
// ring around it, gone when the focus moves on.
TEST_F(Login, TheFocusedButtonHasAVisibleRing)
{
    sys.login();
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_TRUE(harness::showActive(d));
        QTest::keyClicks(changemmForm->Edit1, u"abc"_s);
        // Enter goes to a box only if the focus is there when its turn comes, so the loop follows
        // the focus through the three boxes and should end on the button.
        for (QLineEdit* e : {changemmForm->Edit1, changemmForm->Edit2, changemmForm->Edit3})
            if (QApplication::focusWidget() == e)
                QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), changemmForm->BitBtn1);
        const QImage focused = changemmForm->BitBtn1->grab().toImage();
        changemmForm->BitBtn2->setFocus(Qt::TabFocusReason);
        const QImage plain = changemmForm->BitBtn1->grab().toImage();
        EXPECT_GT(ringChange(focused, plain), 0.5);
        EXPECT_GT(ringChange(changemmForm->BitBtn2->grab().toImage(), plain), 0.5) << "the other button has it now";
        d->hide();
        return int(QDialog::Rejected);
    });
    mainForm->ToolButton6->trigger();
}

// A dialog opens centred over the main window each time, wherever it was
// left the last time.
TEST_F(Login, ADialogOpensCentredOverTheMainWindowEveryTime)
{
    sys.login();
    mainForm->showNormal();
    // Margins of 60 and 20 at the sides and 40 and 10 above and below move the centre by (60 - 20)
    // / 2 = 20 px to the right and (40 - 10) / 2 = 15 px down, well beyond the 2 px allowed at the
    // end, so a dialog centred on the screen would fail.
    mainForm->setGeometry(mainForm->screen()->availableGeometry().adjusted(60, 40, -20, -10));
    QCoreApplication::processEvents();
    harness::ModalScript modal;
    QList<QPoint> centres;
    // Both steps are queued ahead and each trigger below uses up one. The first leaves the dialog
    // at the screen's corner, so the second shows whether it is centred anew.
    for (int i = 0; i < 2; ++i)
        modal.then([&](QDialog* d) {
            EXPECT_TRUE(harness::showActive(d));
            centres << d->frameGeometry().center();
            d->move(0, 0); // the operator drags it aside
            d->hide();
            return int(QDialog::Rejected);
        });
    mainForm->ToolButton6->trigger();
    mainForm->ToolButton6->trigger();
    ASSERT_EQ(centres.size(), 2);
    const QPoint over = mainForm->frameGeometry().center();
    ASSERT_NE(over, mainForm->screen()->availableGeometry().center()) << "the main window off the screen's middle";
    for (const QPoint& c : centres) {
        // Before its first show a window's frame is not known yet.
        EXPECT_LE(qAbs(c.x() - over.x()), 2);
        EXPECT_LE(qAbs(c.y() - over.y()), 2);
    }
}

// After login the whole file is checked in the background. Damage deep in the
// file, where the start and the login do not read, is told at once, with the
// file and the backup to restore from; a sound file gets no message.
TEST(FileCheckAtLogin, DamageIsToldWithTheFileAndTheLatestBackup)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    // Makes the file long, so that there is a place far from its start to damage; one transaction
    // spares a commit for each of the 3000 inserts.
    sys.db().transaction([&] {
        for (int i = 0; i < 3000; ++i)
            sys.db().exec(
                u"insert into [学员上课登记] ([学员编号],[课程名称],[登记时间]) values (:no, :kc, '2026-01-05 09:00:00')"_s,
                {{u"no"_s, QString::number(100000 + i)}, {u"kc"_s, u"钢琴提高班（周六上午）"_s.repeated(4)}});
    });
    QDir().mkpath(defaultBackupFolder());
    const QString backup = QDir(defaultBackupFolder()).filePath(u"kelv.qxb"_s);
    Maintenance::backup(sys.db(), backup, sys.settings.key);

    sys.login();
    // The check has to be over and its result handed on through the event loop before the count
    // means anything; without the two calls a late message would be missed.
    kelvraDMForm->fileCheck.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(sys.messages.count(), 0) << sys.messages.lastText().toStdString();
    Startup::shutdown();

    const QString path = sys.settings.databasePath();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Three quarters in: a file of 400000 bytes is overwritten from 300000 to 300063. The
        // beginning stays whole, so start() and the login still have to succeed.
        f.seek(f.size() * 3 / 4);
        f.write(QByteArray(64, 'x'));
    }
    ASSERT_TRUE(Startup::start(sys.settings));
    sys.login();
    const auto told = [&] {
        for (const Message& m : sys.messages.messages())
            if (m.text.contains(path) && m.text.contains(QDir::toNativeSeparators(backup)))
                return m.icon == MsgIcon::Error;
        return false;
    };
    // The check runs in the background, so the message comes at no fixed time: wait up to 20 s in
    // steps of 20 ms. qWait() runs the event loop, which a plain sleep would not.
    for (QDeadlineTimer limit(20000); !told() && !limit.hasExpired();)
        QTest::qWait(20);
    EXPECT_TRUE(told()) << sys.messages.lastText().toStdString();
}
