/*
 * Exercises the encrypted SQLite layer against real temporary files: opening and refusing files,
 * binding and converting values, transactions, injected failures and the wording of errors. Tests
 * that need data start from a fresh TempDatabase, whose file carries the schema and initial rows
 * and opens with harness::kTestKey. Dates and money are followed from the caller's form into
 * storage and back, because statements may give them as typed values, parameters or literals.
 * Where a test touches the file itself or reopens it, the connection is closed first so that the
 * bytes on disk are complete.
 */
#include "data/engine.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Qt::StringLiterals;

using harness::TempDatabase;

TEST(Database, FileIsEncryptedAndNeedsTheKey)
{
    TempDatabase t;
    t.db.close();
    QFile f(t.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with this readable header, so its absence shows that the first
    // page is encrypted too.
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
    f.close();

    // Taken while no connection is open, so the same digest after the failed attempt shows that a
    // wrong key writes nothing to the file.
    const QByteArray before = harness::fileDigest(t.path);
    Database other;
    try {
        other.open(t.path, QStringLiteral("wrong"));
        FAIL() << "a wrong key opened the file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(t.path));
    }
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(harness::fileDigest(t.path), before);

    // The same object is used again on purpose: a failed open has to leave it closed and able to
    // open with the right key. Reading the 30 permission rows proves that the content decrypts,
    // not just that open returned.
    other.open(t.path, QString::fromLatin1(harness::kTestKey));
    EXPECT_EQ(Values::asInt(other.scalar(QStringLiteral("select count(*) from [操作权限集合表]"))), 30);
}

TEST(Database, DamagedOrForeignFilesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelv.qxd"));
    // Two foreign contents: 29 characters repeated 200 times, which makes 5800 bytes of text, and
    // 4096 zero bytes.
    const QList<QByteArray> contents = {QByteArray("this is not a database at all").repeated(200),
                                        QByteArray(4096, '\0')};
    for (const QByteArray& content : contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing flushes the bytes, so open meets the full content and the later readAll compares
        // against what was really on disk.
        f.close();
        Database db;
        EXPECT_THROW(db.open(path, QStringLiteral("k")), DbError);
        QFile r(path);
        r.open(QIODevice::ReadOnly);
        EXPECT_EQ(r.readAll(), content);
    }

    // A truncated copy of a real file
    TempDatabase t;
    t.db.close();
    QFile src(t.path);
    src.open(QIODevice::ReadOnly);
    const QByteArray half = src.readAll().left(1500);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(half);
    f.close();
    Database db;
    // The right key is used here, so the refusal comes from the missing bytes and not from the
    // key.
    EXPECT_THROW(db.open(path, QString::fromLatin1(harness::kTestKey)), DbError);
    // open does not make a new file: a path with nothing behind it throws. A new file comes from
    // create, as in the test of Schema::verify further down.
    EXPECT_THROW(db.open(dir.filePath(QStringLiteral("missing.qxd")), QStringLiteral("k")), DbError);
}

TEST(Database, BindsValuesByNameAndKind)
{
    TempDatabase t;
    const QDateTime when(QDate(2005, 12, 31), QTime(8, 30, 0));
    // Parameter names are given without the colon. The apostrophe in the note would end a literal
    // if it were pasted into the SQL; as a bound value it is plain text. 150050 cents is 1500.50.
    t.db.exec(QStringLiteral(
                  "insert into [学员交费记录] ([学员编号],[交费日期],[应付金额],[备注]) values (:xybh,:rq,:je,:bz)"),
              {{u"xybh"_s, u"1001"_s},
               {u"rq"_s, when},
               {u"je"_s, QVariant::fromValue(Money::fromCents(150050))},
               {u"bz"_s, u"a'b"_s}});
    // The second payment is negative, so the sum below is 150050 - 50 = 150000 cents, and its date
    // has no time part.
    t.db.exec(QStringLiteral("insert into [学员交费记录] ([学员编号],[交费日期],[应付金额]) values (:xybh,:rq,:je)"),
              {{u"xybh"_s, u"1001"_s},
               {u"rq"_s, QDate(2005, 12, 30)},
               {u"je"_s, QVariant::fromValue(Money::fromCents(-50))}});
    // A date-only value means midnight, and compares as a date in SQL.
    EXPECT_EQ(Values::asString(t.db.scalar(QStringLiteral("select min([交费日期]) from [学员交费记录]"))),
              u"2005-12-30 00:00:00"_s);
    // The bound date stands for 2005-12-31 00:00:00. The payment of that day at 08:30 is not
    // before it, the one of the 30th is, which leaves one row.
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员交费记录] where [交费日期]>=:d"),
                                        {{u"d"_s, QDate(2005, 12, 31)}})),
              1);
    EXPECT_EQ(Values::asMoney(t.db.scalar(QStringLiteral("select sum([应付金额]) from [学员交费记录]"))),
              Money::fromCents(150000));
    // An aggregate over no rows is Null, read as 0.
    EXPECT_EQ(Values::asMoney(
                  t.db.scalar(QStringLiteral("select sum([应付金额]) from [学员交费记录] where [学员编号]='x'"))),
              Money());
    // SQLite itself would take an unbound parameter as Null and quietly delete nothing. The
    // wrapper has to throw instead, so that a forgotten value is noticed.
    EXPECT_THROW(t.db.exec(QStringLiteral("delete from [学员交费记录] where [学员编号]=:xybh")), DbError);
    EXPECT_THROW(t.db.exec(QStringLiteral("select * from [没有这个表]")), DbError);
}

// A filter's WHERE fragment reaches the engine with named values; a ? inside
// a quoted literal (an escaped quote included) is text, not a value.
TEST(Database, PlaceholdersOutsideQuotesBecomeNamedParameters)
{
    TempDatabase t;
    t.db.exec(
        u"insert into [学员基本信息] ([学员编号],[学员姓名]) values ('1001','谁?'),('1002','O''?'),('1003','张三')"_s);
    // Starts with a value already in it, because nameParameters adds to the caller's parameters
    // and must keep what is there.
    Params params{{u"xybh"_s, u"1003"_s}};
    // New names are the prefix and a counter from 0, given out in the order of the question marks:
    // the first unquoted one becomes :f0 with 1002, the second :f1 with 1001. The marks in '谁?'
    // and 'O''?' stay, and the doubled quote must not be taken for the end of the literal.
    const QString where = Database::nameParameters(
        u"([学员姓名]='谁?' or [学员姓名]='O''?' or [学员编号]=?) and [学员编号]<>?"_s, {u"1002"_s, u"1001"_s}, u"f"_s,
        params);
    EXPECT_EQ(where, u"([学员姓名]='谁?' or [学员姓名]='O''?' or [学员编号]=:f0) and [学员编号]<>:f1"_s);
    EXPECT_EQ(params, (Params{{u"xybh"_s, u"1003"_s}, {u"f0"_s, u"1002"_s}, {u"f1"_s, u"1001"_s}}));
    // The bracket matches 1001 and 1002, the last condition drops 1001, so one row is left. params
    // still holds xybh, which this statement does not mention, so an extra value has to be
    // accepted.
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select count(*) from [学员基本信息] where "_s + where, params)), 1);
}
TEST(Database, TransactionIsAllOrNothing)
{
    TempDatabase t;
    const QString ins = QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values (:xybh,'x')");
    // Both inserts succeed before the third statement fails. The exception must reach the caller,
    // and the count of 0 after it shows that the two good rows were rolled back.
    EXPECT_THROW(t.db.transaction([&] {
        t.db.exec(ins, {{u"xybh"_s, u"1"_s}});
        t.db.exec(ins, {{u"xybh"_s, u"2"_s}});
        t.db.exec(QStringLiteral("insert into [没有这个表] values (1)"));
    }),
                 DbError);
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员学习情况]"))), 0);
    t.db.transaction([&] {
        t.db.exec(ins, {{u"xybh"_s, u"1"_s}});
        // A transaction inside another joins it rather than starting a second BEGIN, which SQLite
        // would refuse.
        t.db.transaction([&] { t.db.exec(ins, {{u"xybh"_s, u"2"_s}}); });
    });
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员学习情况]"))), 2);
    EXPECT_FALSE(t.db.inTransaction());
}

TEST(Schema, NewFileHoldsTheTablesAndInitialRows)
{
    TempDatabase t;
    EXPECT_EQ(Schema::tables().size(), 27);
    EXPECT_NO_THROW(Schema::verify(t.db));
    for (const auto& table : Schema::tables()) {
        const QString name = QString::fromUtf8(table.name);
        const qint64 rows = Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [%1]").arg(name)));
        const bool single = name == u"其它设置"_s || name == u"用户信息"_s || name == u"操作人员"_s;
        // The permission table starts with 30 rows, one for each function name listed below; three
        // tables start with a single row and the remaining ones are empty. A new table with
        // initial rows has to be added to this choice.
        const qint64 expected = name == u"操作权限集合表"_s ? 30 : single ? 1 : 0;
        EXPECT_EQ(rows, expected) << name.toStdString();
    }
    QStringList functions;
    for (const auto& f : Schema::functions())
        functions.append(f.second);
    // Joined into one text so that the order is checked as well as the names: moving an entry
    // fails just like dropping one.
    EXPECT_EQ(functions.join(u','),
              u"学员基本信息,学员交费管理,学员事件提醒,学员请假管理,学员交费统计,学员情况统计,学员课程统计,"
              "学员上课统计,课程设置,其它设置,操作权限,数据备份,数据恢复,数据压缩,数据清理,意向学员,门禁管理,"
              "批量上课登记,添加学员,修改学员,增加课程,上课登记,学员交费,学员退费,增加提醒,修改提醒,删除提醒,"
              "增加请假,修改请假,删除请假"_s);

    const QString stored = Values::asString(
        t.db.scalar(QStringLiteral("select [操作密码] from [操作人员] where [操作人员]='超级用户'")));
    // The stored form must neither equal nor contain the password. verify compares exactly, so a
    // trailing space is refused, and a stored value that is itself plain text does not match even
    // when the same text is typed.
    EXPECT_NE(stored, u"0472"_s);
    EXPECT_FALSE(stored.contains(u"0472"_s));
    EXPECT_TRUE(Passwords::verify(stored, u"0472"_s));
    EXPECT_FALSE(Passwords::verify(stored, u"0472 "_s));
    EXPECT_FALSE(Passwords::verify(u"0472"_s, u"0472"_s));

    // Columns in table order, as whole-table grids rely on it.
    t.db.close();
    // A second connection after the close reads from the file, which shows that the initial rows
    // were committed and not just visible to the connection that made them.
    Database again;
    again.open(t.path, QString::fromLatin1(harness::kTestKey));
    EXPECT_EQ(Values::asString(again.scalar(QStringLiteral("select [用户名称] from [用户信息]"))), u"朔岚培训学校"_s);
}

TEST(Schema, VerifyRefusesAFileOfAnotherShape)
{
    QTemporaryDir dir;
    Database db;
    db.create(dir.filePath(u"x.qxd"_s), u"k"_s);
    // create gives a file without the schema, so this table can be added under a name the schema
    // uses but with a single column. verify must throw rather than accept a file because a
    // familiar table name is in it.
    db.exec(u"create table [学员基本信息] ([学员编号] TEXT)"_s);
    EXPECT_THROW(Schema::verify(db), DbError);
}

namespace {
// Reads the first value of a query as an integer. Despite its name it also serves for a stored
// number, as with [学员人数] below.
qint64 count(Database& db, const QString& sql, const Params& p = {}) { return Values::asInt(db.scalar(sql, p)); }
} // namespace

TEST(Database, DateTextsCompareAndStoreAsDates)
{
    TempDatabase t;
    // Rows around one day: the evening before, midnight, noon, the last second, the next midnight.
    for (const QString& when : {u"2026-11-30 23:59:59"_s, u"2026-12-01 00:00:00"_s, u"2026-12-01 12:00:00"_s,
                                u"2026-12-01 23:59:59"_s, u"2026-12-02 00:00:00"_s})
        t.db.exec(u"insert into [学员交费记录] ([学员编号],[交费日期]) values ('1', :d)"_s,
                  {{u"d"_s, QDateTime::fromString(when, u"yyyy-MM-dd hh:mm:ss"_s)}});

    // rows is how many of the five payments satisfy the comparison. A date alone means its
    // midnight, not the whole day: "=" 2026-12-01 finds 1 row, "<" finds the evening before, "<="
    // finds 2 and ">=" finds 4. From 2026/12/01 12:00 on there are noon, the last second and the
    // next midnight, so 3.
    struct Case {
        QString op;
        QString value;
        int rows;
    };
    // clang-format off
    const Case cases[] = {
        {u"="_s, u"2026-12-01"_s, 1},           {u"<"_s, u"2026-12-01"_s, 1},
        {u"<="_s, u"2026-12-01"_s, 2},          {u">="_s, u"2026-12-01"_s, 4},
        {u"="_s, u"2026-12-01 00:00:00"_s, 1},  {u"<="_s, u"2026-12-01 00:00:00"_s, 2},
        {u"="_s, u"2026-12-01 23:59:59"_s, 1},  {u"<"_s, u"2026-12-01 23:59:59"_s, 3},
        {u"<="_s, u"2026-12-01 23:59:59"_s, 4}, {u">="_s, u"2026-12-01 23:59:59"_s, 2},
        {u"="_s, u"2026-12-1"_s, 1},            {u">="_s, u"2026/12/01 12:00"_s, 3},
    };
    // clang-format on
    // The same comparison written the ways statements write it.
    const QString forms[] = {
        u"select count(*) from [学员交费记录] where [交费日期]%1:d"_s,
        u"select count(*) from [学员交费记录] where [学员交费记录].[交费日期] %1 :d and [学员编号]='1'"_s,
        u"select count(*) from [学员交费记录] t where t.[交费日期]%1:d"_s,
        u"select count(*) from [学员交费记录] where [交费日期]%1'%2'"_s,
        u"select count(*) from [学员交费记录] as t where [t].[交费日期] %1 '%2' order by 1"_s,
        u"select count(*) from (select [交费日期] as [交费时间] from [学员交费记录]) where [交费时间]%1:d"_s,
    };
    // Stored dates are texts with a time, so a plain text comparison would go wrong: '2026-12-01'
    // is shorter than '2026-12-01 00:00:00' and sorts before it, giving 0 rows for "=" and 1 for
    // "<=". The forms reach the date column bare, through its table, through an alias and under a
    // new name from a subselect, and the value has to be converted in each.
    for (const Case& c : cases) {
        for (const QString& form : forms) {
            // Some forms take the value as :d and some as a literal in place of %2. replace leaves
            // a form without %2 alone, and d is passed in both cases although the literal forms do
            // not use it.
            const QString sql = QString(form).replace(u"%1"_s, c.op).replace(u"%2"_s, c.value);
            SCOPED_TRACE(sql.toStdString());
            EXPECT_EQ(count(t.db, sql, {{u"d"_s, c.value}}), c.rows);
        }
    }

    // A parameter on the left, between, in (...)
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where :d <= [交费日期]"_s, {{u"d"_s, u"2026-12-01"_s}}),
              4);
    // Both ends are included: midnight, noon and 23:59:59 make 3.
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [交费日期] between :a and :b"_s,
                    {{u"a"_s, u"2026-12-01"_s}, {u"b"_s, u"2026-12-01 23:59:59"_s}}),
              3);
    // The next midnight equals the upper end and so lies inside, leaving just the evening before.
    // Compared as plain text, '2026-12-02 00:00:00' would sort after '2026-12-02' and the count
    // would be 2.
    EXPECT_EQ(count(t.db,
                    u"select count(*) from [学员交费记录] where [交费日期] not between '2026-12-01' and '2026-12-02'"_s),
              1);
    // A literal and a parameter in one list must both be converted; each matches the midnight of
    // its day.
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [交费日期] in ('2026-12-01', :d)"_s,
                    {{u"d"_s, u"2026-12-02"_s}}),
              2);
    // The data module's payment-records query with the date texts screens pass.
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [交费日期]>=:time1 and [交费日期]<=:time2"_s,
                    {{u"time1"_s, u"2026-12-01"_s}, {u"time2"_s, u"2026-12-01 23:59:59"_s}}),
              3);

    // Written into date/time columns: stored in the one form, however given.
    t.db.exec(u"insert into [学员请假] ([学员编号],[请假日期],[开始日期],[结束日期],[备注]) values ('9', :q, '2026-12-03', :e, :bz)"_s,
              {{u"q"_s, u"2026-12-01"_s}, {u"e"_s, u"2026-12-05 23:59:59"_s}, {u"bz"_s, u"2026-12-01"_s}});
    // An update converts like an insert: the single-digit day becomes 2026-12-04 00:00:00 and
    // replaces the start date that the insert wrote as a literal.
    t.db.exec(u"update [学员请假] set [开始日期]=:s where [学员编号]='9'"_s, {{u"s"_s, u"2026-12-4"_s}});
    EXPECT_EQ(Values::asString(t.db.scalar(u"select [请假日期]||'|'||[开始日期]||'|'||[结束日期] from [学员请假]"_s)),
              u"2026-12-01 00:00:00|2026-12-04 00:00:00|2026-12-05 23:59:59"_s);
    // An insert from a select, and one without a column list.
    t.db.exec(u"insert into [学员最近上课] ([学员编号],[最后一次上课]) select [学员编号], '2026-12-06' from [学员请假]"_s);
    // Without a column list, the position alone tells which column a value is for. Here :d is
    // third, the place of [最后一次上课], and must be converted as a date.
    t.db.exec(u"insert into [学员最近上课] values ('8', '', :d, '', '', '')"_s, {{u"d"_s, u"2026-12-07"_s}});
    EXPECT_EQ(Values::asString(t.db.scalar(u"select group_concat([最后一次上课]) from [学员最近上课]"_s)),
              u"2026-12-06 00:00:00,2026-12-07 00:00:00"_s);
    // Text columns keep what was typed, dates or not.
    t.db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values (:xm, 3)"_s, {{u"xm"_s, u"2026-12-01"_s}});
    // The same rule for a literal: what counts is the column it goes into, not that the text looks
    // like a date.
    t.db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values ('2026-12-02', 4)"_s);
    EXPECT_EQ(Values::asString(t.db.scalar(u"select group_concat([统计项目]) from [学员统计]"_s)),
              u"2026-12-01,2026-12-02"_s);
    // This note was bound in the same insert as the leave dates and with the same text as one of
    // them, yet it keeps its short form because its column holds text.
    EXPECT_EQ(Values::asString(t.db.scalar(u"select [备注] from [学员请假]"_s)), u"2026-12-01"_s);
    // Comparisons follow the column too. If the value were widened to a date with a time, it would
    // no longer equal the text stored here.
    EXPECT_EQ(count(t.db, u"select [学员人数] from [学员统计] where [统计项目]=:tjxm"_s, {{u"tjxm"_s, u"2026-12-01"_s}}),
              3);
    // A text that is no date goes as it is (and matches nothing).
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [交费日期]=:d"_s, {{u"d"_s, u"十二月"_s}}), 0);
}

TEST(Database, MoneyIsExactCentsOnEveryPath)
{
    TempDatabase t;
    // One parameter fills both amount columns, so a single named value has to be bound at each
    // place it appears.
    const QString ins = u"insert into [学员交费记录] ([学员编号],[应付金额],[实收金额]) values (:xybh,:je,:je)"_s;
    struct Case {
        QString name;
        QVariant amount;
        qint64 cents;
    };
    // The kind of a value decides its unit: a double or a text is an amount, so 12.5 means 1250
    // cents, while an integer is already cents, so 1250 stays 1250. Doubles are rounded to the
    // nearest cent, not cut off: 19.999999 gives 2000, and 0.1 + 0.2 gives 30.
    const Case cases[] = {
        {u"double"_s, 12.5, 1250},
        {u"text"_s, QString(u"12.5"_s), 1250},
        {u"text with cents"_s, QString(u"12.50"_s), 1250},
        {u"Money"_s, QVariant::fromValue(Money::fromCents(1250)), 1250},
        {u"double sum"_s, 0.1 + 0.2, 30},
        {u"double off a cent"_s, 19.999999, 2000},
        {u"negative double"_s, -37.5, -3750},
        {u"a whole number is cents"_s, 1250, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.db.exec(u"delete from [学员交费记录]"_s);
        t.db.exec(ins, {{u"xybh"_s, u"a"_s}, {u"je"_s, c.amount}});
        // The second row takes the expected amount as Money, so the comparison and the sum below
        // cover a row written in the case's form beside one written exactly.
        t.db.exec(ins, {{u"xybh"_s, u"b"_s}, {u"je"_s, QVariant::fromValue(Money::fromCents(c.cents))}});
        // Stored as integer cents, read back as Money.
        EXPECT_EQ(Values::asString(t.db.scalar(u"select group_concat(typeof([应付金额])) from [学员交费记录]"_s)),
                  u"integer,integer"_s);
        const QVariant back = t.db.scalar(u"select [应付金额] from [学员交费记录] where [学员编号]='a'"_s);
        // The engine stores a plain integer, so the Money type has to come from knowing the
        // column. Losing it would show 1250 where 12.50 is meant.
        EXPECT_EQ(back.metaType(), QMetaType::fromType<Money>());
        EXPECT_EQ(Values::asMoney(back), Money::fromCents(c.cents));
        // Compared as cents, however given.
        EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [应付金额]=:je"_s, {{u"je"_s, c.amount}}), 2);
        // A sum is exact cents and reads as money.
        const QVariant sum = t.db.scalar(u"select sum([应付金额]) from [学员交费记录]"_s);
        EXPECT_EQ(sum.metaType(), QMetaType::fromType<Money>());
        EXPECT_EQ(Values::asMoney(sum), Money::fromCents(2 * c.cents));
    }

    // Sums and differences of money columns, amounts written in the text, set col=expr.
    t.db.exec(u"delete from [学员交费记录]"_s);
    t.db.exec(ins, {{u"xybh"_s, u"a"_s}, {u"je"_s, 12.5}});
    t.db.exec(ins, {{u"xybh"_s, u"a"_s}, {u"je"_s, QString(u"12.50"_s)}});
    // Literals follow the same units: '0.1' in quotes is 10 cents and the bare -1250 is cents
    // already. The due amounts are now 1250 + 1250 + 10 = 2510, the received ones 1250 + 1250 -
    // 1250 = 1250, and their difference is 1260.
    t.db.exec(u"insert into [学员交费记录] ([学员编号],[应付金额],[实收金额]) values ('a', '0.1', -1250)"_s);
    EXPECT_EQ(Values::asMoney(t.db.scalar(u"select sum([应付金额]) from [学员交费记录]"_s)), Money::fromCents(2510));
    EXPECT_EQ(Values::asMoney(
                  t.db.scalar(u"select sum([应付金额])-sum([实收金额]) from [学员交费记录] where [学员编号]=:x"_s,
                              {{u"x"_s, u"a"_s}})),
              Money::fromCents(1260));
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [应付金额]>='12.5'"_s), 2);
    // The bare 1250 is cents and the quoted '12.5' above is an amount, so both conditions mean the
    // same limit and find the same two rows.
    EXPECT_EQ(count(t.db, u"select count(*) from [学员交费记录] where [应付金额]>=1250"_s), 2);
    // Only the third row has a negative received amount. Its 10 cents less 0.05, converted to 5
    // cents because it is combined with a money column, leave 5.
    t.db.exec(u"update [学员交费记录] set [欠费金额]=[应付金额]-:yh where [实收金额]<0"_s, {{u"yh"_s, 0.05}});
    EXPECT_EQ(Values::asMoney(t.db.scalar(u"select [欠费金额] from [学员交费记录] where [实收金额]<0"_s)),
              Money::fromCents(5));
    // Arithmetic that leaves a fraction of a cent still reads as whole cents.
    EXPECT_EQ(Values::asMoney(t.db.scalar(u"select max([应付金额]*0.333) from [学员交费记录]"_s)), Money::fromCents(416));

    // A dataset: the sum column is money; a money field set from a double or text stores cents.
    Dataset sums(t.db, u"sums"_s, u"select sum([应付金额]) as [合计], count(*) as [笔数] from [学员交费记录]"_s);
    // The kind of a result column follows from its expression: a sum over a money column is Money
    // under whatever name it is given, while count(*) is a plain Integer and must not be read as
    // cents.
    sums.open();
    EXPECT_EQ(sums.fieldKind(0), FieldKind::Money);
    EXPECT_EQ(sums.fieldKind(1), FieldKind::Integer);
    EXPECT_EQ(sums.asMoney(u"合计"_s), Money::fromCents(2510));
    Dataset rows(t.db, u"rows"_s, u"select * from [学员交费记录] where [学员编号]='a'"_s);
    rows.open();
    rows.first();
    rows.edit();
    // 2.675 falls between two cents and is expected as 268. The text -3.5 becomes -350. Both are
    // read back joined with '/' so that the stored integers show and no conversion to Money hides
    // them.
    rows.setValue(u"优惠金额"_s, 2.675);
    rows.setValue(u"欠费金额"_s, QString(u"-3.5"_s));
    rows.post();
    EXPECT_EQ(Values::asString(t.db.scalar(u"select [优惠金额]||'/'||[欠费金额] from [学员交费记录] where rowid=1"_s)),
              u"268/-350"_s);
}

TEST(Database, TransactionsEndCleanlyAndNestedOnesJoin)
{
    TempDatabase t;
    Database& db = t.db;
    const QString ins = u"insert into [学员学习情况] ([学员编号],[学习情况]) values (:x,'')"_s;
    // The inner select fixes the order by rowid, which group_concat alone does not promise. With
    // no rows the result is Null and reads as an empty text, which is what the case that undoes
    // everything expects.
    auto stored = [&] {
        return Values::asString(
            db.scalar(u"select group_concat([学员编号]) from (select [学员编号] from [学员学习情况] order by rowid)"_s));
    };
    // act runs its own checks while the transactions are under way; after is the list that
    // stored() must give once it has returned.
    struct Case {
        QString what;
        std::function<void()> act;
        QString after;
    };
    // clang-format off
    const Case cases[] = {
        {u"a nested part that fails is undone alone"_s, [&] {
             db.transaction([&] {
                 db.exec(ins, {{u"x"_s, u"outer"_s}});
                 // The inner failure is caught inside the outer block. If it escaped, the outer
                 // transaction would be rolled back as well, and the row "outer" would be lost.
                 EXPECT_THROW(db.transaction([&] {
                     db.exec(ins, {{u"x"_s, u"inner"_s}});
                     throw DbError(u"停"_s);
                 }),
                              DbError);
                 EXPECT_TRUE(db.inTransaction());
             });
         }, u"outer"_s},
        {u"a nested part is undone with the outer one"_s, [&] {
             EXPECT_THROW(db.transaction([&] {
                 // The nested block ends without an error, yet its row is not final: the failing
                 // statement after it takes the row away together with the outer transaction.
                 db.transaction([&] { db.exec(ins, {{u"x"_s, u"inner"_s}}); });
                 db.exec(u"insert into [没有这个表] values (1)"_s);
             }),
                          DbError);
         }, u""_s},
        {u"a nested part is committed with the outer one, not before"_s, [&] {
             // Only a second connection can tell committed from pending, since db sees its own
             // uncommitted rows. It reads 0 after the nested block has ended and 1 after the outer
             // one has.
             Database other;
             other.open(t.path, QString::fromLatin1(harness::kTestKey));
             db.transaction([&] {
                 db.transaction([&] { db.exec(ins, {{u"x"_s, u"inner"_s}}); });
                 EXPECT_EQ(Values::asInt(other.scalar(u"select count(*) from [学员学习情况]"_s)), 0);
             });
             EXPECT_EQ(Values::asInt(other.scalar(u"select count(*) from [学员学习情况]"_s)), 1);
         }, u"inner"_s},
        {u"a refused commit rolls back and the next one starts cleanly"_s, [&] {
             Database reader;
             reader.open(t.path, QString::fromLatin1(harness::kTestKey));
             Statement* s = reader.prepare(u"select * from [操作权限集合表]"_s);
             {
                 StatementScope scope(s);
                 ASSERT_TRUE(s->step());   // a shared lock until reset
                 // The reader is this thread: nothing ends it while the commit waits.
                 db.setBusyTimeout(50);
                 // The insert can run beside a reader; it is the commit that needs the file to
                 // itself. The error therefore names COMMIT as its statement, tells the operator
                 // that the file is in use and keeps the engine's own words in details.
                 try {
                     db.transaction([&] { db.exec(ins, {{u"x"_s, u"refused"_s}}); });
                     ADD_FAILURE() << "committed under a reader's lock";
                 } catch (const DbError& e) {
                     EXPECT_EQ(e.statement(), u"COMMIT"_s);
                     EXPECT_EQ(e.text(), u"数据库文件正被其它程序使用，请稍后再试。"_s);
                     EXPECT_TRUE(e.details().contains(u"database is locked"_s)) << e.details().toStdString();
                 }
                 // SQLite keeps a transaction open when its COMMIT is refused as busy. Without a
                 // rollback here, the next BEGIN would fail and later writes would pile up in a
                 // transaction nobody ends.
                 EXPECT_FALSE(db.inTransaction());
             }
             // By now the scope has ended and the reader's lock with it, so the normal timeout can
             // return and the next transaction can commit.
             db.setBusyTimeout(Database::kBusyTimeoutMs);
             db.transaction([&] { db.exec(ins, {{u"x"_s, u"next"_s}}); });
             db.exec(ins, {{u"x"_s, u"alone"_s}});
             // Nothing is left open to be lost when the file is closed.
             db.close();
             // Reopened because the loop goes on to use this connection: stored() then reads from
             // the file what really survived the close.
             db.open(t.path, QString::fromLatin1(harness::kTestKey));
         }, u"next,alone"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, so after lists only the rows of that case.
        db.exec(u"delete from [学员学习情况]"_s);
        c.act();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(stored(), c.after);
    }
}

TEST(Database, FailingEachStatementInTurn)
{
    TempDatabase t;
    Database& db = t.db;
    const QString ins = u"insert into [学员课程] ([学员编号],[课程编号]) values (:x,:k)"_s;
    // Three statements with no transaction of their own, so that the caller decides whether they
    // stand alone or together. The update counts as a statement even though the course table of a
    // new file has no rows to change.
    auto write = [&](Database& d) {
        d.exec(ins, {{u"x"_s, u"1001"_s}, {u"k"_s, u"K1"_s}});
        d.exec(ins, {{u"x"_s, u"1001"_s}, {u"k"_s, u"K2"_s}});
        d.exec(u"update [课程设置] set [有效次数]=[有效次数]-1"_s);
    };
    // The counter and the injected failure.
    const qint64 start = db.statementsRun();
    write(db);
    EXPECT_EQ(db.statementsRun() - start, 3);
    // Counted from this call: the first insert of the next write runs and the second one fails.
    // failurePending stays true until the failure has been delivered.
    db.failNthStatement(2);
    EXPECT_TRUE(db.failurePending());
    try {
        write(db);
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        // The injected failure must look like a real disk error in code, words and details, and
        // carry the statement it struck, so that callers are tested on the path a real one would
        // take.
        EXPECT_EQ(e.code(), SQLITE_IOERR);
        EXPECT_EQ(e.text(), u"读写数据库文件 %1 时磁盘出错，数据没有保存。请检查磁盘后再试。"_s.arg(t.path));
        EXPECT_EQ(e.details(), u"disk I/O error"_s);
        EXPECT_EQ(e.statement(), ins);
    }
    // The failure strikes once. The count that follows runs normally and finds 3 rows: two from
    // the first write and the one insert that had gone through before the failure.
    EXPECT_FALSE(db.failurePending());
    EXPECT_EQ(Values::asInt(db.scalar(u"select count(*) from [学员课程]"_s)), 3);

    // One transaction: every failure leaves the file as it was; the last run does the work.
    int checks = 0;
    // The result is the number of statements that were made to fail in turn, and the last argument
    // is called once for each of them. The five failed runs must leave nothing behind; the final
    // run adds two rows to the three already there, which makes 5.
    EXPECT_EQ(harness::failEachStatement(
                  db, [&] { db.transaction([&] { write(db); }); }, [&] { ++checks; }),
              5);
    EXPECT_EQ(checks, 5); // BEGIN, three statements, COMMIT
    EXPECT_EQ(Values::asInt(db.scalar(u"select count(*) from [学员课程]"_s)), 5);
    // Statement by statement: the helper names what was left half done.
    EXPECT_NONFATAL_FAILURE(harness::failEachStatement(db,
                                                       [&] {
                                                           // No transaction holds these two inserts together,
                                                           // so the first one stays when the second fails. The
                                                           // helper must report that as a test failure naming
                                                           // the changed tables; sqlite_sequence is SQLite's
                                                           // own table of the last automatic numbers.
                                                           db.exec(ins, {{u"x"_s, u"1002"_s}, {u"k"_s, u"K1"_s}});
                                                           db.exec(ins, {{u"x"_s, u"1002"_s}, {u"k"_s, u"K2"_s}});
                                                       }),
                            "statement 2 of the write failed and left changes in: sqlite_sequence 学员课程");
}

TEST(Database, EngineErrorsReadInWords)
{
    QTemporaryDir dir;
    TempDatabase t;
    // Fills the file so that its middle lies well inside stored rows: 400 notes of 200 characters,
    // at three bytes each in UTF-8, come to about 240,000 bytes.
    for (int i = 0; i < 400; ++i)
        t.db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[备注信息]) values (:a,'某人',:b)"_s,
                  {{u"a"_s, QString::number(i)}, {u"b"_s, QString(200, QChar(u'备'))}});
    t.db.close();
    QFile src(t.path);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray whole = src.readAll();
    src.close();

    const QString truncated = dir.filePath(u"truncated.qxd"_s);
    const QString damaged = dir.filePath(u"damaged.qxd"_s);
    // The file closes when the lambda returns, so the bytes are on disk before a case opens it.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(truncated, whole.left(1500));
    // The start of the file stays whole, so open succeeds with the right key and the damage is met
    // only when a query reads that far.
    QByteArray broken = whole;
    for (int i = 0; i < 1024; ++i) // a page deep inside the file
        broken[int(whole.size() / 2) + i] = char(i * 7);
    write(damaged, broken);

    // says lists parts that the operator's text must contain. statement is the SQL the error must
    // carry, empty where open itself fails before any statement of the caller.
    struct Case {
        QString what;
        std::function<void()> act;
        QStringList says;
        QString statement;
    };
    Database db;
    const QString key = QString::fromLatin1(harness::kTestKey);
    // clang-format off
    const Case cases[] = {
        {u"a truncated file at start"_s, [&] { db.open(truncated, key); }, {truncated, u"备份"_s}, {}},
        {u"a damaged page during work"_s, [&] {
             db.open(damaged, key);
             // A pattern with a leading % cannot use an index, so the notes are scanned row by row
             // and the read reaches the damaged part.
             db.scalar(u"select count(*) from [学员基本信息] where [备注信息] like '%x%'"_s);
         }, {damaged, u"备份"_s}, u"select count(*) from [学员基本信息] where [备注信息] like '%x%'"_s},
        {u"a statement the engine refuses"_s, [&] {
             db.open(t.path, key);
             db.exec(u"delete from [没有这个表] where [学员编号]=:x"_s, {{u"x"_s, 1}});
         }, {u"no such table: 没有这个表"_s}, u"delete from [没有这个表] where [学员编号]=:x"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            for (const QString& s : c.says)
                EXPECT_TRUE(e.text().contains(s)) << e.text().toStdString();
            // The text must not end in a full-width colon and a bare number, such as an error code
            // that tells the operator nothing.
            EXPECT_FALSE(e.text().contains(QRegularExpression(u"：\\d+$"_s))) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(u"select"_s) || e.text().contains(u"delete"_s)) << e.text().toStdString();
            EXPECT_EQ(e.statement(), c.statement);
        }
        // Runs after a failed open as well as after a failed statement, and frees the object for
        // the next case, which opens a different file.
        db.close();
    }
}

// Every engine failure an operator can meet reads as what happened and what
// to do; the engine's words are details, the SQL never shows.
TEST(Database, EngineFailuresReadAsWhatToDo)
{
    // Serves only as the name to appear in the words; the test opens no database.
    const QString path = u"/srv/kelv/data/kelv.qxd"_s;
    // Code and engine text together choose the words. An extended code counts by its low byte:
    // SQLITE_BUSY | (2 << 8) is 5 + 512 = 517 and reads like plain SQLITE_BUSY. Under one code the
    // text can decide: a UNIQUE failure gets the general words about a clash, while a trigger's
    // own message under SQLITE_CONSTRAINT is passed on as it is.
    struct Case {
        int code;
        const char* engine;
        QString words;
    };
    // clang-format off
    const Case cases[] = {
        {SQLITE_BUSY, "database is locked", u"数据库文件正被其它程序使用，请稍后再试。"_s},
        {SQLITE_LOCKED, "database table is locked", u"数据库文件正被其它程序使用，请稍后再试。"_s},
        {SQLITE_BUSY | (2 << 8), "database is locked", u"数据库文件正被其它程序使用，请稍后再试。"_s},
        {SQLITE_READONLY, "attempt to write a readonly database",
         u"数据库文件 /srv/kelv/data/kelv.qxd 是只读的，数据没有保存。请让管理员给本系统的帐户写入这个文件和它所在文件夹的权限。"_s},
        {SQLITE_FULL, "database or disk is full", u"磁盘已满，数据没有保存。请清理出磁盘空间后再试。"_s},
        {SQLITE_IOERR, "disk I/O error",
         u"读写数据库文件 /srv/kelv/data/kelv.qxd 时磁盘出错，数据没有保存。请检查磁盘后再试。"_s},
        {SQLITE_CORRUPT, "database disk image is malformed", u"数据库文件 /srv/kelv/data/kelv.qxd 已损坏，请用备份恢复这个文件。"_s},
        {SQLITE_NOTADB, "file is encrypted or is not a database", u"数据库文件 /srv/kelv/data/kelv.qxd 已损坏，请用备份恢复这个文件。"_s},
        {SQLITE_CANTOPEN, "unable to open database file",
         u"无法打开数据库文件 /srv/kelv/data/kelv.qxd，请检查这个文件和它所在的文件夹是否还在、能否读写。"_s},
        {SQLITE_PERM, "access permission denied", u"没有读写数据库文件 /srv/kelv/data/kelv.qxd 的权限，请让管理员给本系统的帐户读写权限。"_s},
        {SQLITE_NOMEM, "out of memory", u"内存不足，请关闭其它程序后再试。"_s},
        {SQLITE_TOOBIG, "string or blob too big", u"输入的内容太长，请缩短后再试。"_s},
        {SQLITE_CONSTRAINT, "UNIQUE constraint failed: 课程设置.课程编号",
         u"要保存的数据与已有的数据冲突（例如编号重复），没有保存。请检查后再试。"_s},
        {SQLITE_CONSTRAINT, "磁盘已满", u"磁盘已满"_s},   // a trigger's raise(abort, ...)
        {SQLITE_ERROR, "LIKE or GLOB pattern too complex", u"查找的内容太长，请输入短一些的查找内容后再试。"_s},
        // A fault of the program's own SQL: nothing the operator can do but report it.
        {SQLITE_ERROR, "no such table: 没有这个表", u"数据库操作失败：no such table: 没有这个表"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(Database::operatorWords(c.code, QString::fromUtf8(c.engine), path), c.words);
    }
    // Without a file to name, the words still read whole.
    EXPECT_EQ(Database::operatorWords(SQLITE_READONLY, {}),
              u"数据库文件是只读的，数据没有保存。请让管理员给本系统的帐户写入这个文件和它所在文件夹的权限。"_s);
}

// A paste of a whole box (32,767 characters) into a search meets the engine's
// limit on like patterns: the operator reads why, without the SQL.
TEST(Database, ASearchTooLongForTheEngineSaysSo)
{
    TempDatabase t;
    // The row is needed for the failure too: like is evaluated per row, so an empty table would
    // give 0 without looking at the pattern.
    t.db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名]) values ('1001','张三')"_s);
    const QString sql = u"select count(*) from [学员基本信息] where [学员姓名] like :p"_s;
    try {
        // In UTF-8 this is 32767 * 3 + 2 = 98303 bytes, above SQLite's default limit of 50000
        // bytes for a like pattern.
        t.db.scalar(sql, {{u"p"_s, u"%"_s + QString(32767, QChar(0x5f20)) + u"%"_s}});
        FAIL() << "the engine took the pattern";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), u"查找的内容太长，请输入短一些的查找内容后再试。"_s);
        EXPECT_TRUE(e.details().contains(u"pattern too complex"_s)) << e.details();
        EXPECT_FALSE(e.text().contains(u"学员姓名"_s));
        EXPECT_EQ(e.statement(), sql);
    }
    // The same statement with a short pattern works right after the failure, so the error must not
    // leave it unusable.
    EXPECT_EQ(Values::asInt(t.db.scalar(sql, {{u"p"_s, u"%张%"_s}})), 1);
}

// Another program's short write waits for its end instead of failing: a
// second connection (another thread, as another program would be) holds the
// write lock for a moment while this one writes.
TEST(Database, AShortLockOfAnotherConnectionIsWaitedFor)
{
    TempDatabase t;
    // Holds this thread back until the other one has the lock. Without it the write below could
    // run first and meet no lock at all.
    std::promise<void> locked;
    std::thread other([&] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(t.path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // The key must be given before the first statement on a connection; otherwise SQLCipher
        // cannot read the encrypted file and BEGIN EXCLUSIVE would not lock it.
        sqlite3_key(raw, harness::kTestKey, int(strlen(harness::kTestKey)));
        sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "insert into [学员学习情况] ([学员编号]) values ('other')", nullptr, nullptr, nullptr);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    });
    locked.get_future().wait();
    QElapsedTimer waited;
    waited.start();
    // The wait relies on the connection's busy timeout being longer than the 300 ms lock. An
    // exception is caught here by the macro, because leaving the test with the thread unjoined
    // would end the whole program.
    EXPECT_NO_THROW(t.db.exec(u"insert into [学员学习情况] ([学员编号]) values ('desk')"_s));
    other.join();
    // Less than the 300 ms of the sleep, since the other thread may already be asleep when the
    // timer starts. It still proves that the write waited for the lock.
    EXPECT_GE(waited.elapsed(), 200);
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select count(*) from [学员学习情况]"_s)), 2);
}
