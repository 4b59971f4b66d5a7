/*
 * Checks finding students by pinyin and phone digits in the main window's picker and in the roster
 * search. The fixture seeds students by plain SQL and then builds their pinyin; typedInPicker()
 * types a text and returns the numbers listed, and setSearchOnSettingsScreen() flips the setting
 * through its own screen. The last test goes through Registration instead, to show that saving a
 * student keeps the pinyin in step without a refill.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "rules/students/pinyin.h"
#include "rules/students/registration.h"
#include "screens/admin/qtsz.h"
#include "screens/fees/xyjfs.h"
#include "screens/students/studentpicker.h"
#include "screens/students/xyjbxx.h"
#include "support/harness.h"
#include "support/readers.h"
#include "support/school.h"
#include "support/system.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::column;
using harness::SystemFixture;

namespace {

// The names are picked to collide: 王小明 and 汪晓梅 share wangxiaom and the initials wxm, and 单 has the
// two readings shan and dan. 王晓 is 已毕业, so the picker must leave him out while the roster can show
// him.
class PinyinPicker : public ::testing::Test {
protected:
    SystemFixture sys;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        // clang-format off
        const struct { const char* no; const char* name; const char* mobile; const char* status; } rows[] = {
            {"000001", "王小明", "13812345678", "正常"}, {"000002", "汪晓梅", "13900001111", "正常"},
            {"000003", "单丽", "", "正常"},              {"000004", "王晓", "18655556666", "已毕业"},
        };
        // clang-format on
        for (const auto& r : rows)
            sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[学员状态]) values (:n,:m,:p,:s)"_s,
                          {{u"n"_s, QString::fromUtf8(r.no)},
                           {u"m"_s, QString::fromUtf8(r.name)},
                           {u"p"_s, QString::fromUtf8(r.mobile)},
                           {u"s"_s, QString::fromUtf8(r.status)}});
        // The rows above were inserted directly and not through Registration, so their pinyin is
        // built here, before any search.
        Pinyin::fillAll(sys.db());
    }

    // What the panel's picker lists for each keystroke of the text.
    QStringList typedInPicker(const QString& text)
    {
        mainForm->Edit4->clear();
        // Key by key where QTest can type it; Chinese through the input method.
        bool latin = true;
        // A single character from 0x80 up sends the whole text through the input method, not just
        // that character.
        for (const QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(mainForm->Edit4, text);
        else
            SystemFixture::type(mainForm->Edit4, text);
        return column(mainForm->DBGrid7, 0);
    }

    // Switches the setting on the settings screen and saves it.
    void setSearchOnSettingsScreen(bool on)
    {
        harness::ModalScript modal;
        // Queued before the menu action, which opens the settings dialog and returns once it is
        // closed.
        modal.then([&](QDialog* d) {
            auto* box = qtszForm->findChild<QCheckBox*>(Pinyin::kSearchSetting);
            EXPECT_NE(box, nullptr);
            if (box) {
                // The helper must be asked for a real change; calling it with the value already in
                // force fails here.
                EXPECT_TRUE(box->isChecked() != on);
                box->setChecked(on);
            }
            qtszForm->BitBtn1->click();
            return d->result();
        });
        mainForm->N18->trigger();
    }
};

TEST_F(PinyinPicker, ThePickerNarrowsOnPinyinAndPhonesKeyByKey)
{
    mainForm->SpeedButton1->click();
    ASSERT_TRUE(mainForm->Panel12->isVisible());
    // Each extra letter can decide: wangxiaom lists both 000001 and 000002, a further e leaves 汪晓梅
    // and a further i leaves 王小明. Both shanli and dl find 单丽, one by each reading. 5678 is the
    // tail of 13812345678, so phone digits need not match from the start, and WXM shows that case
    // is ignored.
    struct Case {
        QString typed;
        QStringList shown; // active students only
    };
    // clang-format off
    const Case cases[] = {
        {u"w"_s, {u"000001"_s, u"000002"_s}}, {u"wx"_s, {u"000001"_s, u"000002"_s}},
        {u"wangxiaom"_s, {u"000001"_s, u"000002"_s}}, {u"wangxiaome"_s, {u"000002"_s}}, {u"wangxiaomi"_s, {u"000001"_s}},
        {u"WXM"_s, {u"000001"_s, u"000002"_s}}, {u"shanli"_s, {u"000003"_s}}, {u"dl"_s, {u"000003"_s}},
        {u"5678"_s, {u"000001"_s}}, {u"5555"_s, {}},   // 王晓 has graduated
        {u"000003"_s, {u"000003"_s}}, {u"zz"_s, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(typedInPicker(c.typed), c.shown);
    }
    // Enter picks the one left.
    typedInPicker(u"shanli"_s);
    // Return takes the student when the list is down to one, and the number appears in Label13.
    QTest::keyClick(mainForm->Edit4, Qt::Key_Return);
    EXPECT_EQ(mainForm->Label13->text(), u"000003"_s);
}

TEST_F(PinyinPicker, TheRosterSearchAndTheSettingSwitchingItOff)
{
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        TxyjbxxForm* f = xyjbxxForm;
        f->CheckBox1->setChecked(true);
        // setChecked() sends no mouse event, so the handler that a real click would reach is
        // called by hand.
        f->CheckBox1MouseUp();
        // With graduates included, 000004 joins the wx matches and is the only hit for 5555, a
        // search that lists nobody in the picker.
        for (const auto& [typed, shown] : {std::pair{u"wx"_s, QStringList{u"000001"_s, u"000002"_s, u"000004"_s}},
                                           std::pair{u"5555"_s, QStringList{u"000004"_s}},
                                           std::pair{u"王"_s, QStringList{u"000001"_s, u"000004"_s}}}) {
            SCOPED_TRACE(typed.toStdString());
            f->Edit1->setText(typed);
            f->BitBtn1->click();
            EXPECT_EQ(column(f->DBGrid1, 0), shown);
        }
        f->SpeedButton7->click();
        return d->result();
    });
    mainForm->N9->trigger();

    setSearchOnSettingsScreen(false);
    mainForm->SpeedButton1->click();
    // Switching the setting off stops both pinyin and phone matching, while a search on the name's
    // own characters still works. 王 gives only 000001, because 汪 is another character and 000004
    // has graduated.
    EXPECT_EQ(typedInPicker(u"wxm"_s), QStringList());
    EXPECT_EQ(typedInPicker(u"5678"_s), QStringList());
    EXPECT_EQ(typedInPicker(u"王"_s), QStringList{u"000001"_s});
    mainForm->BitBtn18->click();

    setSearchOnSettingsScreen(true);
    mainForm->SpeedButton1->click();
    // The matches return without another fillAll(), so switching the setting off and on does not
    // lose the stored pinyin.
    EXPECT_EQ(typedInPicker(u"wxm"_s), QStringList({u"000001"_s, u"000002"_s}));
}

// A student registered or renamed is found as the file holds them at the
// next keystroke.
TEST_F(PinyinPicker, EverySaveOfAStudentKeepsItsPinyin)
{
    Registration::Student s;
    s.number = u"000010"_s;
    s.name = u"曾伟"_s;
    s.enrolled = QDate(2026, 1, 5);
    s.status = u"正常"_s;
    Registration::insert(sys.db(), s);
    mainForm->SpeedButton1->click();
    // 曾 can be read zeng or ceng, so the full zengwei and the initials cw must both find the new
    // student.
    EXPECT_EQ(typedInPicker(u"zengwei"_s), QStringList{u"000010"_s});
    EXPECT_EQ(typedInPicker(u"cw"_s), QStringList{u"000010"_s});
    s.name = u"李伟"_s;
    // The number stays the same and only the name changes, so the old readings have to be replaced
    // and not merely added to.
    Registration::update(s);
    EXPECT_EQ(typedInPicker(u"zengwei"_s), QStringList());
    EXPECT_EQ(typedInPicker(u"liwei"_s), QStringList{u"000010"_s});
    mainForm->BitBtn18->click();
    // One row remains for 李伟; leftovers from either reading of 曾伟 would raise the count.
    EXPECT_EQ(school::count(sys.db(), u"select count(*) from [学员拼音] where [学员编号]='000010'"_s), 1);
}

} // namespace
