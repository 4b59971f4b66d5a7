#include "data/database.h"
#include "data/dataset.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using harness::TempDatabase;


TEST(Database, FileIsEncryptedAndNeedsTheKey)
{
    TempDatabase t;
    t.db.close();
    QFile f(t.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
    f.close();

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

    other.open(t.path, QString::fromLatin1(harness::kTestKey));
    EXPECT_EQ(Values::asInt(other.scalar(QStringLiteral("select count(*) from [操作权限集合表]"))), 30);
}

TEST(Database, DamagedOrForeignFilesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelv.qxd"));
    const QList<QByteArray> contents = {QByteArray("this is not a database at all").repeated(200),
                                        QByteArray(4096, '\0')};
    for (const QByteArray& content : contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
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
    EXPECT_THROW(db.open(path, QString::fromLatin1(harness::kTestKey)), DbError);
    EXPECT_THROW(db.open(dir.filePath(QStringLiteral("missing.qxd")), QStringLiteral("k")), DbError);
}

TEST(Database, BindsValuesByNameAndKind)
{
    TempDatabase t;
    const QDateTime when(QDate(2005, 12, 31), QTime(8, 30, 0));
    t.db.exec(QStringLiteral("insert into [学员交费记录] ([学员编号],[交费日期],[应付金额],[备注]) values (:xybh,:rq,:je,:bz)"),
              {{"xybh", "1001"}, {"rq", when}, {"je", QVariant::fromValue(Money::fromCents(150050))}, {"bz", "a'b"}});
    t.db.exec(QStringLiteral("insert into [学员交费记录] ([学员编号],[交费日期],[应付金额]) values (:xybh,:rq,:je)"),
              {{"xybh", "1001"}, {"rq", QDate(2005, 12, 30)}, {"je", QVariant::fromValue(Money::fromCents(-50))}});
    // A date-only value means midnight, and compares as a date in SQL.
    EXPECT_EQ(Values::asString(t.db.scalar(QStringLiteral("select min([交费日期]) from [学员交费记录]"))),
              "2005-12-30 00:00:00");
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员交费记录] where [交费日期]>=:d"),
                                        {{"d", QDate(2005, 12, 31)}})),
              1);
    EXPECT_EQ(Values::asMoney(t.db.scalar(QStringLiteral("select sum([应付金额]) from [学员交费记录]"))),
              Money::fromCents(150000));
    // An aggregate over no rows is Null, read as 0.
    EXPECT_EQ(Values::asMoney(t.db.scalar(QStringLiteral("select sum([应付金额]) from [学员交费记录] where [学员编号]='x'"))),
              Money());
    EXPECT_THROW(t.db.exec(QStringLiteral("delete from [学员交费记录] where [学员编号]=:xybh")), DbError);
    EXPECT_THROW(t.db.exec(QStringLiteral("select * from [没有这个表]")), DbError);
}

TEST(Database, TransactionIsAllOrNothing)
{
    TempDatabase t;
    const QString ins = QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values (:xybh,'x')");
    EXPECT_THROW(t.db.transaction([&] {
        t.db.exec(ins, {{"xybh", "1"}});
        t.db.exec(ins, {{"xybh", "2"}});
        t.db.exec(QStringLiteral("insert into [没有这个表] values (1)"));
    }),
                 DbError);
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员学习情况]"))), 0);
    t.db.transaction([&] {
        t.db.exec(ins, {{"xybh", "1"}});
        t.db.transaction([&] { t.db.exec(ins, {{"xybh", "2"}}); });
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
        const bool single = name == "其它设置" || name == "用户信息" || name == "操作人员";
        const qint64 expected = name == "操作权限集合表" ? 30 : single ? 1 : 0;
        EXPECT_EQ(rows, expected) << name.toStdString();
    }
    QStringList functions;
    for (const auto& f : Schema::functions())
        functions.append(f.second);
    EXPECT_EQ(functions.join(','),
              "学员基本信息,学员交费管理,学员事件提醒,学员请假管理,学员交费统计,学员情况统计,学员课程统计,"
              "学员上课统计,课程设置,其它设置,操作权限,数据备份,数据恢复,数据压缩,数据清理,意向学员,门禁管理,"
              "批量上课登记,添加学员,修改学员,增加课程,上课登记,学员交费,学员退费,增加提醒,修改提醒,删除提醒,"
              "增加请假,修改请假,删除请假");

    const QString stored = Values::asString(
        t.db.scalar(QStringLiteral("select [操作密码] from [操作人员] where [操作人员]='超级用户'")));
    EXPECT_NE(stored, "0472");
    EXPECT_FALSE(stored.contains("0472"));
    EXPECT_TRUE(Passwords::verify(stored, "0472"));
    EXPECT_FALSE(Passwords::verify(stored, "0472 "));
    EXPECT_FALSE(Passwords::verify("0472", "0472"));

    // Columns in table order, as whole-table grids rely on it.
    t.db.close();
    Database again;
    again.open(t.path, QString::fromLatin1(harness::kTestKey));
    EXPECT_EQ(Values::asString(again.scalar(QStringLiteral("select [用户名称] from [用户信息]"))), "朔岚培训学校");
}

TEST(Schema, VerifyRefusesAFileOfAnotherShape)
{
    QTemporaryDir dir;
    Database db;
    db.create(dir.filePath("x.qxd"), "k");
    db.exec("create table [学员基本信息] ([学员编号] TEXT)");
    EXPECT_THROW(Schema::verify(db), DbError);
}

namespace {
qint64 count(Database& db, const QString& sql, const Params& p = {})
{
    return Values::asInt(db.scalar(sql, p));
}
} // namespace

TEST(Database, DateTextsCompareAndStoreAsDates)
{
    TempDatabase t;
    // Rows around one day: the evening before, midnight, noon, the last second, the next midnight.
    for (const char* when : {"2026-11-30 23:59:59", "2026-12-01 00:00:00", "2026-12-01 12:00:00",
                             "2026-12-01 23:59:59", "2026-12-02 00:00:00"})
        t.db.exec("insert into [学员交费记录] ([学员编号],[交费日期]) values ('1', :d)",
                  {{"d", QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd hh:mm:ss")}});

    struct Case {
        const char* op;
        const char* value;
        int rows;
    };
    const Case cases[] = {
        {"=", "2026-12-01", 1},           {"<", "2026-12-01", 1},
        {"<=", "2026-12-01", 2},          {">=", "2026-12-01", 4},
        {"=", "2026-12-01 00:00:00", 1},  {"<=", "2026-12-01 00:00:00", 2},
        {"=", "2026-12-01 23:59:59", 1},  {"<", "2026-12-01 23:59:59", 3},
        {"<=", "2026-12-01 23:59:59", 4}, {">=", "2026-12-01 23:59:59", 2},
        {"=", "2026-12-1", 1},            {">=", "2026/12/01 12:00", 3},
    };
    // The same comparison written the ways statements write it.
    const char* forms[] = {
        "select count(*) from [学员交费记录] where [交费日期]%1:d",
        "select count(*) from [学员交费记录] where [学员交费记录].[交费日期] %1 :d and [学员编号]='1'",
        "select count(*) from [学员交费记录] t where t.[交费日期]%1:d",
        "select count(*) from [学员交费记录] where [交费日期]%1'%2'",
        "select count(*) from [学员交费记录] as t where [t].[交费日期] %1 '%2' order by 1",
        "select count(*) from (select [交费日期] as [交费时间] from [学员交费记录]) where [交费时间]%1:d",
    };
    for (const Case& c : cases) {
        for (const char* form : forms) {
            const QString sql = QString::fromUtf8(form)
                                    .replace("%1", QString::fromLatin1(c.op))
                                    .replace("%2", QString::fromLatin1(c.value));
            SCOPED_TRACE(sql.toStdString());
            EXPECT_EQ(count(t.db, sql, {{"d", QString::fromLatin1(c.value)}}), c.rows);
        }
    }

    // A parameter on the left, between, in (...)
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where :d <= [交费日期]", {{"d", "2026-12-01"}}), 4);
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [交费日期] between :a and :b",
                    {{"a", "2026-12-01"}, {"b", "2026-12-01 23:59:59"}}),
              3);
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [交费日期] not between '2026-12-01' and '2026-12-02'"), 1);
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [交费日期] in ('2026-12-01', :d)", {{"d", "2026-12-02"}}), 2);
    // The data module's payment-records query with the date texts screens pass.
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [交费日期]>=:time1 and [交费日期]<=:time2",
                    {{"time1", "2026-12-01"}, {"time2", "2026-12-01 23:59:59"}}),
              3);

    // Written into date/time columns: stored in the one form, however given.
    t.db.exec("insert into [学员请假] ([学员编号],[请假日期],[开始日期],[结束日期],[备注]) values ('9', :q, '2026-12-03', :e, :bz)",
              {{"q", "2026-12-01"}, {"e", "2026-12-05 23:59:59"}, {"bz", "2026-12-01"}});
    t.db.exec("update [学员请假] set [开始日期]=:s where [学员编号]='9'", {{"s", "2026-12-4"}});
    EXPECT_EQ(Values::asString(t.db.scalar("select [请假日期]||'|'||[开始日期]||'|'||[结束日期] from [学员请假]")),
              "2026-12-01 00:00:00|2026-12-04 00:00:00|2026-12-05 23:59:59");
    // An insert from a select, and one without a column list.
    t.db.exec("insert into [学员最近上课] ([学员编号],[最后一次上课]) select [学员编号], '2026-12-06' from [学员请假]");
    t.db.exec("insert into [学员最近上课] values ('8', '', :d, '', '', '')", {{"d", "2026-12-07"}});
    EXPECT_EQ(Values::asString(t.db.scalar("select group_concat([最后一次上课]) from [学员最近上课]")),
              "2026-12-06 00:00:00,2026-12-07 00:00:00");
    // Text columns keep what was typed, dates or not.
    t.db.exec("insert into [学员统计] ([统计项目],[学员人数]) values (:xm, 3)", {{"xm", "2026-12-01"}});
    t.db.exec("insert into [学员统计] ([统计项目],[学员人数]) values ('2026-12-02', 4)");
    EXPECT_EQ(Values::asString(t.db.scalar("select group_concat([统计项目]) from [学员统计]")), "2026-12-01,2026-12-02");
    EXPECT_EQ(Values::asString(t.db.scalar("select [备注] from [学员请假]")), "2026-12-01");
    EXPECT_EQ(count(t.db, "select [学员人数] from [学员统计] where [统计项目]=:tjxm", {{"tjxm", "2026-12-01"}}), 3);
    // A text that is no date goes as it is (and matches nothing).
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [交费日期]=:d", {{"d", "十二月"}}), 0);
}

TEST(Database, MoneyIsExactCentsOnEveryPath)
{
    TempDatabase t;
    const QString ins = "insert into [学员交费记录] ([学员编号],[应付金额],[实收金额]) values (:xybh,:je,:je)";
    struct Case {
        const char* name;
        QVariant amount;
        qint64 cents;
    };
    const Case cases[] = {
        {"double", 12.5, 1250},
        {"text", QString("12.5"), 1250},
        {"text with cents", QString("12.50"), 1250},
        {"Money", QVariant::fromValue(Money::fromCents(1250)), 1250},
        {"double sum", 0.1 + 0.2, 30},
        {"double off a cent", 19.999999, 2000},
        {"negative double", -37.5, -3750},
        {"a whole number is cents", 1250, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.db.exec("delete from [学员交费记录]");
        t.db.exec(ins, {{"xybh", "a"}, {"je", c.amount}});
        t.db.exec(ins, {{"xybh", "b"}, {"je", QVariant::fromValue(Money::fromCents(c.cents))}});
        // Stored as integer cents, read back as Money.
        EXPECT_EQ(Values::asString(t.db.scalar("select group_concat(typeof([应付金额])) from [学员交费记录]")),
                  "integer,integer");
        const QVariant back = t.db.scalar("select [应付金额] from [学员交费记录] where [学员编号]='a'");
        EXPECT_EQ(back.metaType(), QMetaType::fromType<Money>());
        EXPECT_EQ(Values::asMoney(back), Money::fromCents(c.cents));
        // Compared as cents, however given.
        EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [应付金额]=:je", {{"je", c.amount}}), 2);
        // A sum is exact cents and reads as money.
        const QVariant sum = t.db.scalar("select sum([应付金额]) from [学员交费记录]");
        EXPECT_EQ(sum.metaType(), QMetaType::fromType<Money>());
        EXPECT_EQ(Values::asMoney(sum), Money::fromCents(2 * c.cents));
    }

    // Sums and differences of money columns, amounts written in the text, set col=expr.
    t.db.exec("delete from [学员交费记录]");
    t.db.exec(ins, {{"xybh", "a"}, {"je", 12.5}});
    t.db.exec(ins, {{"xybh", "a"}, {"je", QString("12.50")}});
    t.db.exec("insert into [学员交费记录] ([学员编号],[应付金额],[实收金额]) values ('a', '0.1', -1250)");
    EXPECT_EQ(Values::asMoney(t.db.scalar("select sum([应付金额]) from [学员交费记录]")), Money::fromCents(2510));
    EXPECT_EQ(Values::asMoney(t.db.scalar("select sum([应付金额])-sum([实收金额]) from [学员交费记录] where [学员编号]=:x",
                                          {{"x", "a"}})),
              Money::fromCents(1260));
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [应付金额]>='12.5'"), 2);
    EXPECT_EQ(count(t.db, "select count(*) from [学员交费记录] where [应付金额]>=1250"), 2);
    t.db.exec("update [学员交费记录] set [欠费金额]=[应付金额]-:yh where [实收金额]<0", {{"yh", 0.05}});
    EXPECT_EQ(Values::asMoney(t.db.scalar("select [欠费金额] from [学员交费记录] where [实收金额]<0")), Money::fromCents(5));
    // Arithmetic that leaves a fraction of a cent still reads as whole cents.
    EXPECT_EQ(Values::asMoney(t.db.scalar("select max([应付金额]*0.333) from [学员交费记录]")), Money::fromCents(416));

    // A dataset: the sum column is money; a money field set from a double or text stores cents.
    Dataset sums(t.db, "sums", "select sum([应付金额]) as [合计], count(*) as [笔数] from [学员交费记录]");
    sums.open();
    EXPECT_EQ(sums.fieldKind(0), FieldKind::Money);
    EXPECT_EQ(sums.fieldKind(1), FieldKind::Integer);
    EXPECT_EQ(sums.asMoney("合计"), Money::fromCents(2510));
    Dataset rows(t.db, "rows", "select * from [学员交费记录] where [学员编号]='a'");
    rows.open();
    rows.first();
    rows.edit();
    rows.setValue("优惠金额", 2.675);
    rows.setValue("欠费金额", QString("-3.5"));
    rows.post();
    EXPECT_EQ(Values::asString(t.db.scalar("select [优惠金额]||'/'||[欠费金额] from [学员交费记录] where rowid=1")),
              "268/-350");
}

TEST(Database, TransactionsEndCleanlyAndNestedOnesJoin)
{
    TempDatabase t;
    Database& db = t.db;
    const QString ins = "insert into [学员学习情况] ([学员编号],[学习情况]) values (:x,'')";
    auto stored = [&] {
        return Values::asString(
            db.scalar("select group_concat([学员编号]) from (select [学员编号] from [学员学习情况] order by rowid)"));
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* after;
    };
    const Case cases[] = {
        {"a nested part that fails is undone alone", [&] {
             db.transaction([&] {
                 db.exec(ins, {{"x", "outer"}});
                 EXPECT_THROW(db.transaction([&] {
                     db.exec(ins, {{"x", "inner"}});
                     throw DbError("停");
                 }),
                              DbError);
                 EXPECT_TRUE(db.inTransaction());
             });
         }, "outer"},
        {"a nested part is undone with the outer one", [&] {
             EXPECT_THROW(db.transaction([&] {
                 db.transaction([&] { db.exec(ins, {{"x", "inner"}}); });
                 db.exec("insert into [没有这个表] values (1)");
             }),
                          DbError);
         }, ""},
        {"a nested part is committed with the outer one, not before", [&] {
             Database other;
             other.open(t.path, QString::fromLatin1(harness::kTestKey));
             db.transaction([&] {
                 db.transaction([&] { db.exec(ins, {{"x", "inner"}}); });
                 EXPECT_EQ(Values::asInt(other.scalar("select count(*) from [学员学习情况]")), 0);
             });
             EXPECT_EQ(Values::asInt(other.scalar("select count(*) from [学员学习情况]")), 1);
         }, "inner"},
        {"a refused commit rolls back and the next one starts cleanly", [&] {
             Database reader;
             reader.open(t.path, QString::fromLatin1(harness::kTestKey));
             sqlite3_stmt* s = reader.prepare("select * from [操作权限集合表]");
             {
                 StatementScope scope(s);
                 ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);   // a shared lock until reset
                 try {
                     db.transaction([&] { db.exec(ins, {{"x", "refused"}}); });
                     ADD_FAILURE() << "committed under a reader's lock";
                 } catch (const DbError& e) {
                     EXPECT_EQ(e.statement(), "COMMIT");
                     EXPECT_TRUE(e.text().contains("database is locked")) << e.text().toStdString();
                 }
                 EXPECT_FALSE(db.inTransaction());
             }
             db.transaction([&] { db.exec(ins, {{"x", "next"}}); });
             db.exec(ins, {{"x", "alone"}});
             // Nothing is left open to be lost when the file is closed.
             db.close();
             db.open(t.path, QString::fromLatin1(harness::kTestKey));
         }, "next,alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("delete from [学员学习情况]");
        c.act();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(stored(), c.after);
    }
}

TEST(Database, FailingEachStatementInTurn)
{
    TempDatabase t;
    Database& db = t.db;
    const QString ins = "insert into [学员课程] ([学员编号],[课程编号]) values (:x,:k)";
    auto write = [&](Database& d) {
        d.exec(ins, {{"x", "1001"}, {"k", "K1"}});
        d.exec(ins, {{"x", "1001"}, {"k", "K2"}});
        d.exec("update [课程设置] set [有效次数]=[有效次数]-1");
    };
    // The counter and the injected failure.
    const qint64 start = db.statementsRun();
    write(db);
    EXPECT_EQ(db.statementsRun() - start, 3);
    db.failNthStatement(2);
    EXPECT_TRUE(db.failurePending());
    try {
        write(db);
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), SQLITE_IOERR);
        EXPECT_EQ(e.text(), "数据库操作失败：disk I/O error");
        EXPECT_EQ(e.statement(), ins);
    }
    EXPECT_FALSE(db.failurePending());
    EXPECT_EQ(Values::asInt(db.scalar("select count(*) from [学员课程]")), 3);

    // One transaction: every failure leaves the file as it was; the last run does the work.
    int checks = 0;
    EXPECT_EQ(harness::failEachStatement(db, [&] { db.transaction([&] { write(db); }); }, [&] { ++checks; }), 5);
    EXPECT_EQ(checks, 5);   // BEGIN, three statements, COMMIT
    EXPECT_EQ(Values::asInt(db.scalar("select count(*) from [学员课程]")), 5);
    // Statement by statement: the helper names what was left half done.
    EXPECT_NONFATAL_FAILURE(harness::failEachStatement(db, [&] {
        db.exec(ins, {{"x", "1002"}, {"k", "K1"}});
        db.exec(ins, {{"x", "1002"}, {"k", "K2"}});
    }),
                            "statement 2 of the write failed and left changes in: sqlite_sequence 学员课程");
}

TEST(Database, EngineErrorsReadInWords)
{
    QTemporaryDir dir;
    TempDatabase t;
    for (int i = 0; i < 400; ++i)
        t.db.exec("insert into [学员基本信息] ([学员编号],[学员姓名],[备注信息]) values (:a,'某人',:b)",
                  {{"a", QString::number(i)}, {"b", QString(200, QChar(u'备'))}});
    t.db.close();
    QFile src(t.path);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray whole = src.readAll();
    src.close();

    const QString truncated = dir.filePath("truncated.qxd");
    const QString damaged = dir.filePath("damaged.qxd");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(truncated, whole.left(1500));
    QByteArray broken = whole;
    for (int i = 0; i < 1024; ++i)   // a page deep inside the file
        broken[int(whole.size() / 2) + i] = char(i * 7);
    write(damaged, broken);

    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList says;
        QString statement;
    };
    Database db;
    const QString key = QString::fromLatin1(harness::kTestKey);
    const Case cases[] = {
        {"a truncated file at start", [&] { db.open(truncated, key); }, {truncated, "备份"}, {}},
        {"a damaged page during work", [&] {
             db.open(damaged, key);
             db.scalar("select count(*) from [学员基本信息] where [备注信息] like '%x%'");
         }, {damaged, "备份"}, "select count(*) from [学员基本信息] where [备注信息] like '%x%'"},
        {"a statement the engine refuses", [&] {
             db.open(t.path, key);
             db.exec("delete from [没有这个表] where [学员编号]=:x", {{"x", 1}});
         }, {"no such table: 没有这个表"}, "delete from [没有这个表] where [学员编号]=:x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            for (const QString& s : c.says)
                EXPECT_TRUE(e.text().contains(s)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QRegularExpression("：\\d+$"))) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("select") || e.text().contains("delete")) << e.text().toStdString();
            EXPECT_EQ(e.statement(), c.statement);
        }
        db.close();
    }
}
