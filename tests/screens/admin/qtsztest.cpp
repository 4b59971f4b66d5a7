/*
 * Drives the settings, school information and input method screens through the running main
 * window, and checks the input method search directly against made-up configuration folders. The
 * fixture starts a system and logs in. A screen test queues a callback in the modal script first
 * and triggers the menu or toolbar entry after that, because the callback has to be waiting when
 * the dialog opens. The callback works the widgets and ends the dialog; the lines after the
 * trigger then read what reached the database, the ini file or the main window. The forms are
 * shared global objects, so a value left in a widget can still be seen at the next opening.
 */
#include "rules/admin/inputmethods.h"
#include "rules/admin/preferences.h"
#include "screens/admin/qtsz.h"
#include "screens/admin/srf.h"
#include "screens/admin/userinfo.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class Settings : public ::testing::Test {
protected:
    // Declared before the script, so it is destroyed after it: members go in reverse order.
    SystemFixture sys;
    harness::ModalScript modal;

    void SetUp() override
    {
        // A fatal failure here skips the login and the test body, so no test runs against a system
        // that did not start.
        ASSERT_TRUE(sys.start());
        sys.login();
    }
    Database& db() { return sys.db(); }
    // Reads the columns one by one in a fixed order that the tests index into: 1 is 生日提醒 and 3 is
    // 编号位数. A new column belongs at the end, or those indexes shift.
    QVariantList settingsRow()
    {
        QVariantList row;
        for (const char* c : {"启动提醒", "生日提醒", "自动编号", "编号位数", "保存课程"})
            row << db().scalar(u"select [%1] from [其它设置]"_s.arg(QString::fromUtf8(c)));
        return row;
    }
    // Opens 其它设置, runs `work` on the open screen, then leaves by 退出 if it is still open.
    void onSettingsScreen(const std::function<void()>& work)
    {
        // Captures by reference, which holds because the trigger below runs the callback before
        // this function returns.
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, qtszForm);
            // Shown explicitly so that the isVisible() test below can tell whether the work
            // already closed the screen.
            d->show();
            work();
            // A successful save has closed the screen with Accepted. Clicking 退出 then would
            // disturb the result that the test has checked.
            if (d->isVisible())
                qtszForm->BitBtn2->click();
            return d->result();
        });
        mainForm->N18->trigger();
    }
};

// Starts from 0, 5, 0, 0, 1 and expects 1, 0, 1, 0, 1: both boxes get ticked, the 5 is cleared to
// an empty text and stored as 0, and the last column is left alone.
TEST_F(Settings, TheScreenShowsTheRowAndSavesEmptyBoxesAsZero)
{
    db().exec(u"update [其它设置] set [启动提醒]=0,[生日提醒]=5,[自动编号]=0,[编号位数]=0,[保存课程]=1"_s);
    onSettingsScreen([&] {
        EXPECT_FALSE(qtszForm->CheckBox1->isChecked());
        EXPECT_EQ(qtszForm->Edit1->text(), u"5"_s);
        EXPECT_FALSE(qtszForm->CheckBox2->isChecked());
        EXPECT_EQ(qtszForm->Edit2->text(), u"0"_s);
        EXPECT_FALSE(qtszForm->Edit2->isEnabled());

        QTest::mouseClick(qtszForm->CheckBox1, Qt::LeftButton);
        qtszForm->Edit1->clear();
        QTest::mouseClick(qtszForm->CheckBox2, Qt::LeftButton);
        EXPECT_TRUE(qtszForm->Edit2->isEnabled());
        qtszForm->Edit2->clear();
        sys.messages.clear();
        qtszForm->BitBtn1->click();
        // A failing ASSERT returns from this lambda only. The helper then still leaves the screen,
        // so the dialog does not stay open.
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), u"设置保存成功！"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
        EXPECT_FALSE(qtszForm->isVisible());
        EXPECT_EQ(qtszForm->result(), QDialog::Accepted);
    });
    // 保存课程 belongs to the front desk and stays as it was.
    EXPECT_EQ(settingsRow(), (QVariantList{true, qint64(0), true, qint64(0), true}));
}

TEST_F(Settings, OnlyTheMouseOnTheNumberingBoxChangesTheDigitBox)
{
    db().exec(u"update [其它设置] set [自动编号]=1,[编号位数]=6"_s);
    onSettingsScreen([&] {
        EXPECT_TRUE(qtszForm->Edit2->isEnabled());
        // The keyboard ticks and unticks without touching the digit box.
        qtszForm->CheckBox2->setFocus();
        // Space toggles a focused check box without any mouse event, which is how the test
        // separates the two ways of ticking.
        QTest::keyClick(qtszForm->CheckBox2, Qt::Key_Space);
        EXPECT_FALSE(qtszForm->CheckBox2->isChecked());
        EXPECT_TRUE(qtszForm->Edit2->isEnabled());
        EXPECT_EQ(qtszForm->Edit2->text(), u"6"_s);
        // Brings the box back to ticked, so that the mouse click that follows is an untick.
        QTest::keyClick(qtszForm->CheckBox2, Qt::Key_Space);
        EXPECT_TRUE(qtszForm->CheckBox2->isChecked());

        // The mouse unticking sets 0 and disables; ticking again enables and leaves 0.
        QTest::mouseClick(qtszForm->CheckBox2, Qt::LeftButton);
        EXPECT_FALSE(qtszForm->CheckBox2->isChecked());
        EXPECT_EQ(qtszForm->Edit2->text(), u"0"_s);
        EXPECT_FALSE(qtszForm->Edit2->isEnabled());
        QTest::mouseClick(qtszForm->CheckBox2, Qt::LeftButton);
        EXPECT_TRUE(qtszForm->Edit2->isEnabled());
        EXPECT_EQ(qtszForm->Edit2->text(), u"0"_s);

        // Digits only.
        qtszForm->Edit2->clear();
        // Typed key by key so that the box can filter its input: the letter, the minus sign and
        // the space are dropped, and 1a-2 3 leaves 123.
        QTest::keyClicks(qtszForm->Edit2, u"1a-2 3"_s);
        EXPECT_EQ(qtszForm->Edit2->text(), u"123"_s);
    });
    // 退出 saved nothing.
    EXPECT_EQ(settingsRow().at(3), QVariant(qint64(6)));
}

// Tries 2147483648, one more than the largest 32-bit signed integer, in each of the two number
// boxes, then the largest value itself.
TEST_F(Settings, ANumberBeyondTheIntegerRangeIsRefusedAndNothingIsSaved)
{
    const QVariantList before = settingsRow();
    // Pointers to members, so one body serves both boxes while the form is looked up afresh at
    // each use.
    for (QLineEdit* TqtszForm::*box : {&TqtszForm::Edit1, &TqtszForm::Edit2}) {
        onSettingsScreen([&] {
            // A valid change made beside the bad number. If the save wrote field by field, this
            // tick would show up in the row compared below.
            QTest::mouseClick(qtszForm->CheckBox1, Qt::LeftButton);
            (qtszForm->*box)->setText(u"2147483648"_s);
            sys.messages.clear();
            qtszForm->BitBtn1->click();
            ASSERT_EQ(sys.messages.count(), 1);
            EXPECT_TRUE(sys.messages.lastText().contains(u"2147483647"_s)) << sys.messages.lastText().toStdString();
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            // The refused save leaves the screen open with the cursor in the offending box; the
            // helper then closes it by 退出.
            EXPECT_TRUE(qtszForm->isVisible());
            EXPECT_EQ(qtszForm->focusWidget(), qtszForm->*box);
        });
        EXPECT_EQ(settingsRow(), before);
    }
    // The largest integer itself is fine.
    onSettingsScreen([&] {
        qtszForm->Edit1->setText(u"2147483647"_s);
        qtszForm->BitBtn1->click();
    });
    EXPECT_EQ(settingsRow().at(1), QVariant(qint64(2147483647)));
}

// The names are stored with stray blanks on purpose: loading shows them as they are, and closing
// the screen, by Esc or by the close box, trims and saves them.
TEST_F(Settings, SchoolInformationIsSavedOnCloseAndShownAtOnce)
{
    db().exec(
        u"update [用户信息] set [用户名称]=' 朔岚学校 ',[联系地址]='北京路1号 ',[联系电话]='',[邮政编码]='100000',[Email]='a@b.cn'"_s);
    // Open to every operator: one without any right.
    sys.addOperator(u"前台"_s, u"pw"_s);
    // Answers the relogin dialog, so the rest of the test runs as an operator who was given no
    // rights.
    modal.then([](QDialog* d) {
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(u"前台"_s));
        reloginForm->Edit1->setText(u"pw"_s);
        reloginForm->BitBtn1->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();

    // Closing without typing rewrites the row trimmed.
    modal.then([](QDialog* d) {
        EXPECT_EQ(d, userinfoForm);
        EXPECT_EQ(userinfoForm->Edit1->text(), u" 朔岚学校 "_s);
        EXPECT_EQ(userinfoForm->Edit5->text(), u"a@b.cn"_s);
        d->reject(); // Esc
        return d->result();
    });
    mainForm->ToolButton7->trigger();
    EXPECT_EQ(sys.messages.count(), 0);
    // Joining the columns with a bar makes a blank left at the end of the first or the start of
    // the second visible in one comparison.
    EXPECT_EQ(Values::asString(db().scalar(u"select [用户名称] || '|' || [联系地址] from [用户信息]"_s)),
              u"朔岚学校|北京路1号"_s);

    modal.then([](QDialog* d) {
        userinfoForm->Edit1->clear();
        SystemFixture::type(userinfoForm->Edit1, u"  朔岚艺术培训中心 "_s);
        // QDialog turns a close event into reject() only while it is visible, so the dialog has to
        // be shown first.
        d->show();
        d->close(); // the close box
        return d->result();
    });
    mainForm->ToolButton7->trigger();
    EXPECT_EQ(Values::asString(db().scalar(u"select [用户名称] from [用户信息]"_s)), u"朔岚艺术培训中心"_s);
    // Saving rewrites the one row and does not add a second.
    EXPECT_EQ(Values::asInt(db().scalar(u"select count(*) from [用户信息]"_s)), 1);
    EXPECT_EQ(userinfoForm->SchoolName, u"朔岚艺术培训中心"_s);
    EXPECT_EQ(mainForm->windowTitle(), u"朔岚培训学校管理系统2.5版     用户名称：朔岚艺术培训中心"_s);
    EXPECT_EQ(mainForm->statusPanel(2), u" 本软件使用单位：朔岚艺术培训中心"_s);
}

// Opens the screen three times: cancelled, confirmed with the last item, and confirmed with no
// item. Cancelling comes first because it has to prove that the ini file is not even created.
TEST_F(Settings, TheInputMethodIsStoredForTheNextStart)
{
    ASSERT_GT(srfForm->ComboBox1->count(), 0);
    EXPECT_EQ(srfForm->ComboBox1->currentIndex(), -1);
    QStringList items;
    for (int i = 0; i < srfForm->ComboBox1->count(); ++i)
        items << srfForm->ComboBox1->itemText(i);
    EXPECT_EQ(items, InputMethods::offered());
    const QString pick = srfForm->ComboBox1->itemText(srfForm->ComboBox1->count() - 1);
    // Opens a new QSettings on the file for each call, so the answer comes from the stored
    // settings and not from the form.
    auto stored = [&] {
        const QSettings ini(sys.settings.iniPath, QSettings::IniFormat);
        return ini.value(u"kelvo/Input"_s);
    };

    // 取消 writes nothing.
    modal.then([](QDialog* d) {
        srfForm->ComboBox1->setCurrentIndex(0);
        srfForm->BitBtn2->click();
        return d->result();
    });
    mainForm->N6->trigger();
    EXPECT_FALSE(QFile::exists(sys.settings.iniPath));

    modal.then([&](QDialog* d) {
        srfForm->ComboBox1->setCurrentIndex(srfForm->ComboBox1->count() - 1);
        srfForm->BitBtn1->click();
        return d->result();
    });
    mainForm->N6->trigger();
    EXPECT_EQ(stored(), QVariant(pick));
    QFile f(sys.settings.iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The group in the key kelvo/Input becomes a section header in the ini format; the raw bytes
    // confirm its spelling.
    EXPECT_TRUE(f.readAll().contains("[kelvo]"));

    // Confirming with nothing chosen stores the empty text.
    modal.then([](QDialog* d) {
        srfForm->ComboBox1->setCurrentIndex(-1);
        srfForm->BitBtn1->click();
        return d->result();
    });
    mainForm->N6->trigger();
    EXPECT_EQ(stored(), QVariant(QString()));
    EXPECT_EQ(sys.messages.count(), 0);
}

// Five of the seven described engines are Chinese, and 拼音 occurs in both folders, so four names
// remain. The list is compared in order.
TEST(InputMethods, TheChineseOnesFcitxAndIbusDescribe)
{
    QTemporaryDir a, b;
    // Creates the parent folders first, since QFile does not. The lambda has to return void
    // because ASSERT_TRUE leaves by a plain return.
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(a.filePath(u"fcitx5/inputmethod/pinyin.conf"_s),
          "[InputMethod]\nName=Pinyin\nName[zh_CN]=拼音\nIcon=fcitx-pinyin\nLangCode=zh_CN\n");
    write(a.filePath(u"fcitx5/inputmethod/mozc.conf"_s), "[InputMethod]\nName=Mozc\nLangCode=ja\n");
    write(b.filePath(u"fcitx5/inputmethod/wbx.conf"_s),
          "[InputMethod]\nName=Wubi\nName[zh_CN]=五笔字型\nLangCode=zh_CN\n");
    // The same shown name as in the first folder; it may appear only once in the result.
    write(b.filePath(u"fcitx5/inputmethod/pinyin.conf"_s), "[InputMethod]\nName[zh_CN]=拼音\nLangCode=zh_CN\n");
    // One component with two engines, each judged by its own language. The zh_TW engine counts as
    // Chinese as well, and the longname is what gets listed.
    write(b.filePath(u"ibus/component/libpinyin.xml"_s),
          "<?xml version=\"1.0\"?><component><name>org.freedesktop.IBus.Libpinyin</name><engines>"
          "<engine><name>libpinyin</name><language>zh_CN</language><longname>Intelligent Pinyin</longname></engine>"
          "<engine><name>libbopomofo</name><language>zh_TW</language><longname>Bopomofo</longname></engine>"
          "</engines></component>");
    write(b.filePath(u"ibus/component/simple.xml"_s),
          "<component><engines><engine><name>xkb:us::eng</name><language>en</language>"
          "<longname>English (US)</longname></engine></engines></component>");
    // For the fcitx files the zh_CN name wins over the plain one: 五笔字型 is listed, not Wubi.
    EXPECT_EQ(InputMethods::described({a.path(), b.path()}),
              (QStringList{u"Bopomofo"_s, u"Intelligent Pinyin"_s, u"五笔字型"_s, u"拼音"_s}));
    EXPECT_TRUE(InputMethods::described({QDir(a.path()).filePath(u"nothing"_s)}).isEmpty());
    EXPECT_FALSE(InputMethods::common().isEmpty());
}

} // namespace

namespace {

// The program's own settings sit under the row's boxes and are saved with them,
// all or nothing.
TEST_F(Settings, TheDoubleSwipeIntervalIsShownUnderTheBoxesAndSavedWithThem)
{
    Preferences::save(db(), {{Preferences::kDoubleSwipeSeconds, 30}});
    onSettingsScreen([&] {
        // The spin box is found by its object name, which is the preference's key, not through a
        // member of the form.
        auto* box = qtszForm->findChild<QSpinBox*>(Preferences::kDoubleSwipeSeconds);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->value(), 30);
        box->setFocus();
        // Selected so that the typed 0 replaces 30 instead of being added to its digits.
        box->selectAll();
        QTest::keyClicks(box, u"0"_s);
        // The click may run more than once here, and a save that succeeds closes the screen, hence
        // the show() before it.
        harness::failEachStatement(db(), [&] {
            if (!qtszForm->isVisible())
                qtszForm->show();
            qtszForm->BitBtn1->click();
        });
    });
    EXPECT_EQ(Preferences::value(db(), Preferences::kDoubleSwipeSeconds), 0);
    onSettingsScreen([&] { EXPECT_EQ(qtszForm->findChild<QSpinBox*>(Preferences::kDoubleSwipeSeconds)->value(), 0); });
}

} // namespace
