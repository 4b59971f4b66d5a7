/*
 * Checks how a Chinese name becomes pinyin initials and spelled-out syllables, and how a typed
 * text finds students by these or by phone number. The first tests call the conversion alone,
 * without a database. The fixture tests write students to a temporary database, store their pinyin
 * in [学员拼音] and search with Pinyin::matchingNumbers. Student row and pinyin are written in
 * separate steps, so a change to the row is followed by the matching Pinyin call before the next
 * search. The last test gets the pinyin from a schema upgrade instead.
 */
#include "rules/students/pinyin.h"
#include "rules/admin/preferences.h"
#include "rules/admin/upgrade.h"
#include "core/clock.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/tempdb.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Pinyin::Reading;

namespace {

TEST(Pinyin, ReadingsOfNames)
{
    struct Case {
        QString name;
        // Initials first, then the syllables with a space between them. The list is empty when the
        // name holds nothing to read.
        QList<Reading> readings;
    };
    // clang-format off
    const Case cases[] = {
        {u"王小明"_s, {{u"wxm"_s, u"wang xiao ming"_s}}},
        {u" 李娜 "_s, {{u"ln"_s, u"li na"_s}}},
        {u"吕绿"_s, {{u"ll"_s, u"lv lv"_s}}},                 // ü as the keyboard types it
        {u"张Tom"_s, {{u"zt"_s, u"zhang tom"_s}}},            // a Latin word stays one word
        {u"买买提·艾力"_s, {{u"mmtal"_s, u"mai mai ti ai li"_s}}},
        {u"王2"_s, {{u"w2"_s, u"wang 2"_s}}},
        // family names read otherwise: both readings, the name reading second
        {u"单小明"_s, {{u"dxm"_s, u"dan xiao ming"_s}, {u"sxm"_s, u"shan xiao ming"_s}}},
        {u"曾伟"_s, {{u"cw"_s, u"ceng wei"_s}, {u"zw"_s, u"zeng wei"_s}}},
        {u"解放"_s, {{u"jf"_s, u"jie fang"_s}, {u"xf"_s, u"xie fang"_s}}},
        // only as the first character
        {u"王单"_s, {{u"wd"_s, u"wang dan"_s}}},
        {u""_s, {}}, {u"·"_s, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Pinyin::readings(c.name), c.readings);
    }
}

TEST(Pinyin, EveryFamilyNameReadOtherwiseHasItsNameReading)
{
    const QList<QPair<QString, QString>> family = {
        {u"单"_s, u"shan"_s}, {u"曾"_s, u"zeng"_s}, {u"解"_s, u"xie"_s},   {u"查"_s, u"zha"_s}, {u"区"_s, u"ou"_s},
        {u"仇"_s, u"qiu"_s},  {u"朴"_s, u"piao"_s}, {u"盖"_s, u"ge"_s},    {u"乐"_s, u"yue"_s}, {u"覃"_s, u"qin"_s},
        {u"缪"_s, u"miao"_s}, {u"翟"_s, u"zhai"_s}, {u"种"_s, u"chong"_s},
    };
    for (const auto& [c, reading] : family) {
        SCOPED_TRACE(c.toStdString());
        QStringList firsts;
        // The character has to come first to be read as a family name, so 明 is put behind it: 单明
        // gives dan ming and shan ming, whose first syllables are dan and shan.
        for (const Reading& r : Pinyin::readings(c + u"明"_s))
            firsts.append(r.full.section(u' ', 0, 0));
        EXPECT_TRUE(firsts.contains(reading)) << firsts.join(u',').toStdString();
        // removeDuplicates returns how many entries it dropped; 0 means no first syllable is
        // listed twice.
        EXPECT_EQ(firsts.removeDuplicates(), 0);
    }
}

class PinyinSearch : public ::testing::Test {
protected:
    harness::TempDatabase t;
    // Refers into t, which has to be declared before it, as members are initialized in the order
    // of declaration.
    Database& db = t.db;

    // Pinyin::save gets only the number and name, so the phones reach the search through the
    // student row.
    void add(const QString& number, const QString& name, const QString& mobile = {}, const QString& fixed = {})
    {
        school::addStudent(db, {number, name});
        db.exec(u"update [学员基本信息] set [移动电话]=:m,[固定电话]=:f where [学员编号]=:n"_s,
                {{u"m"_s, mobile}, {u"f"_s, fixed}, {u"n"_s, number}});
        Pinyin::save(db, number, name);
    }
    void SetUp() override
    {
        // 王小明 and 汪晓梅 share the initials wxm and the beginning wangxiaom; 单小明 has two readings, so
        // these five students make six pinyin rows.
        add(u"0001"_s, u"王小明"_s, u"13812345678"_s, u"0571-88886666"_s);
        add(u"0002"_s, u"汪晓梅"_s, u"13900001111"_s);
        add(u"0003"_s, u"单小明"_s, {}, u"010 6677 8899"_s);
        add(u"0004"_s, u"李明"_s);
        add(u"0005"_s, u"吕方"_s);
    }
};

TEST_F(PinyinSearch, InitialsFullPinyinAndPhonesFindTheirStudents)
{
    struct Case {
        QString typed;
        QStringList numbers;
    };
    // clang-format off
    const Case cases[] = {
        {u"wxm"_s, {u"0001"_s, u"0002"_s}}, {u"WXM"_s, {u"0001"_s, u"0002"_s}},
        {u"xm"_s, {u"0001"_s, u"0002"_s, u"0003"_s}},        // initials contain it
        {u"wangxiaoming"_s, {u"0001"_s}}, {u"WangXiaoMing"_s, {u"0001"_s}}, {u"wang xiao ming"_s, {u"0001"_s}},
        {u"wangx"_s, {u"0001"_s, u"0002"_s}}, {u"wangxiaom"_s, {u"0001"_s, u"0002"_s}},
        {u"xiaoming"_s, {u"0001"_s, u"0003"_s}},             // from a syllable
        {u"ming"_s, {u"0001"_s, u"0003"_s, u"0004"_s}},
        {u"iaoming"_s, {}},                                  // not from inside a syllable
        {u"shanxiaoming"_s, {u"0003"_s}}, {u"sxm"_s, {u"0003"_s}}, {u"danxiao"_s, {u"0003"_s}},
        {u"lvfang"_s, {u"0005"_s}},
        {u"zhang"_s, {}},
        // phones: four digits or more, anywhere in either number, dashes and spaces left out
        {u"1234"_s, {u"0001"_s}}, {u"5678"_s, {u"0001"_s}}, {u"88886666"_s, {u"0001"_s}},
        {u"05718888"_s, {u"0001"_s}}, {u"0000"_s, {u"0002"_s}}, {u"1111"_s, {u"0002"_s}},
        {u"66778899"_s, {u"0003"_s}}, {u"138"_s, {}}, {u"99999"_s, {}},
        {u"0001"_s, {}}, {u"0002"_s, {}},                    // digits a student number holds stay a number
        // anything else is left to the number and name
        {u"王"_s, {}}, {u"wx1"_s, {}}, {u"0571-8888"_s, {}}, {u""_s, {}}, {u"*"_s, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Numbers are expected in ascending order and without repeats: xm fits both dxm and sxm of
        // 0003, yet lists it once. Typing 0001 finds nothing although the mobile 13900001111 of
        // 0002 contains it, because it is also a student number.
        EXPECT_EQ(Pinyin::matchingNumbers(db, c.typed), c.numbers);
    }
}

TEST_F(PinyinSearch, TheSettingSwitchesItOff)
{
    Preferences::save(db, {{Pinyin::kSearchSetting, 0}});
    for (const QString& typed : {u"wxm"_s, u"wangxiaoming"_s, u"1234"_s}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_TRUE(Pinyin::matchingNumbers(db, typed).isEmpty());
    }
    Preferences::save(db, {{Pinyin::kSearchSetting, 1}});
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"wxm"_s), QStringList({u"0001"_s, u"0002"_s}));
}

TEST_F(PinyinSearch, AChangedStudentIsFoundAsSavedNotAsFirstRead)
{
    // This search comes before the changes, so that pinyin kept in memory from it would show up as
    // a stale answer further down.
    ASSERT_EQ(Pinyin::matchingNumbers(db, u"lm"_s), QStringList{u"0004"_s});
    // Renamed, renumbered, a new one and a deleted one: the next search sees each.
    db.exec(u"update [学员基本信息] set [学员姓名]='张明' where [学员编号]='0004'"_s);
    Pinyin::save(db, u"0004"_s, u"张明"_s);
    add(u"0006"_s, u"刘梅"_s, u"18600004444"_s);
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"lm"_s), QStringList{u"0006"_s});
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"zm"_s), QStringList{u"0004"_s});
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"4444"_s), QStringList{u"0006"_s});
    db.exec(u"update [学员基本信息] set [学员编号]='0106' where [学员编号]='0006'"_s);
    // The student row already has its new number here; the pinyin is moved over from the old one.
    Pinyin::renumber(db, u"0006"_s, u"0106"_s);
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"liumei"_s), QStringList{u"0106"_s});
    db.exec(u"delete from [学员基本信息] where [学员编号]='0106'"_s);
    Pinyin::remove(db, u"0106"_s);
    EXPECT_TRUE(Pinyin::matchingNumbers(db, u"liumei"_s).isEmpty());
    // Counts the table itself, since a search could come back empty while rows are left behind
    // under either number.
    EXPECT_EQ(school::count(db, u"select count(*) from [学员拼音] where [学员编号] in ('0006','0106')"_s), 0);
}

TEST_F(PinyinSearch, FillingAllWritesEveryReadingOnceAndAllOrNothing)
{
    const auto rows = [&] {
        QStringList out;
        // Sorted by number and initials, so that lists taken at different times can be compared
        // whole; 0003 gives dxm before sxm.
        Dataset q(db, u"q"_s, u"select [学员编号],[拼音首字母],[拼音全拼] from [学员拼音] order by 1,2"_s);
        q.open();
        for (q.first(); !q.eof(); q.next())
            out.append(q.asString(u"学员编号"_s) + u'/' + q.asString(u"拼音首字母"_s) + u'/' + q.asString(u"拼音全拼"_s));
        return out;
    };
    const QStringList saved = rows();
    EXPECT_EQ(saved.size(), 6); // 单小明 twice
    // 0001 keeps its pinyin, so filling meets a student who has it beside others who do not, and
    // must not write 0001 twice.
    db.exec(u"delete from [学员拼音] where [学员编号]<>'0001'"_s);
    harness::failEachStatement(db, [&] { Pinyin::fillAll(db); });
    // Holds only if a complete fill followed the failed ones and no row was doubled on the way.
    EXPECT_EQ(rows(), saved);
    Pinyin::fillAll(db);
    EXPECT_EQ(rows(), saved);
}

TEST(PinyinUpgrade, AnOlderFileGainsThePinyinOfEveryStudent)
{
    harness::TempDatabase t;
    Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(9, 0, 0)));
    school::addStudent(t.db, {u"0001"_s, u"王小明"_s});
    school::addStudent(t.db, {u"0002"_s, u"曾伟"_s});
    // The side tables are dropped after the students are added, so the pinyin found below must
    // have been written by SchemaUpgrade::run.
    for (const Schema::Table& table : Schema::sideTables())
        t.db.exec(u"drop table [%1]"_s.arg(QString::fromUtf8(table.name)));
    ASSERT_TRUE(SchemaUpgrade::run(t.db, QString::fromLatin1(harness::kTestKey)));
    Clock::setFixed({});
    EXPECT_EQ(Pinyin::matchingNumbers(t.db, u"wxm"_s), QStringList{u"0001"_s});
    // 曾伟 is found by the name reading zeng and, below, by the initials of the ordinary reading
    // ceng: the upgrade stores both.
    EXPECT_EQ(Pinyin::matchingNumbers(t.db, u"zengwei"_s), QStringList{u"0002"_s});
    EXPECT_EQ(Pinyin::matchingNumbers(t.db, u"cw"_s), QStringList{u"0002"_s});
}

} // namespace
