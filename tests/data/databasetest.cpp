#include "data/database.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
              {{u"xybh"_s, u"1001"_s}, {u"rq"_s, when}, {u"je"_s, QVariant::fromValue(Money::fromCents(150050))}, {u"bz"_s, u"a'b"_s}});
    t.db.exec(QStringLiteral("insert into [学员交费记录] ([学员编号],[交费日期],[应付金额]) values (:xybh,:rq,:je)"),
              {{u"xybh"_s, u"1001"_s}, {u"rq"_s, QDate(2005, 12, 30)}, {u"je"_s, QVariant::fromValue(Money::fromCents(-50))}});
    // A date-only value means midnight, and compares as a date in SQL.
    EXPECT_EQ(Values::asString(t.db.scalar(QStringLiteral("select min([交费日期]) from [学员交费记录]"))),
              u"2005-12-30 00:00:00"_s);
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员交费记录] where [交费日期]>=:d"),
                                        {{u"d"_s, QDate(2005, 12, 31)}})),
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
        t.db.exec(ins, {{u"xybh"_s, u"1"_s}});
        t.db.exec(ins, {{u"xybh"_s, u"2"_s}});
        t.db.exec(QStringLiteral("insert into [没有这个表] values (1)"));
    }),
                 DbError);
    EXPECT_EQ(Values::asInt(t.db.scalar(QStringLiteral("select count(*) from [学员学习情况]"))), 0);
    t.db.transaction([&] {
        t.db.exec(ins, {{u"xybh"_s, u"1"_s}});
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
        const qint64 expected = name == u"操作权限集合表"_s ? 30 : single ? 1 : 0;
        EXPECT_EQ(rows, expected) << name.toStdString();
    }
    QStringList functions;
    for (const auto& f : Schema::functions())
        functions.append(f.second);
    EXPECT_EQ(functions.join(u','),
              u"学员基本信息,学员交费管理,学员事件提醒,学员请假管理,学员交费统计,学员情况统计,学员课程统计,"
              "学员上课统计,课程设置,其它设置,操作权限,数据备份,数据恢复,数据压缩,数据清理,意向学员,门禁管理,"
              "批量上课登记,添加学员,修改学员,增加课程,上课登记,学员交费,学员退费,增加提醒,修改提醒,删除提醒,"
              "增加请假,修改请假,删除请假"_s);

    const QString stored = Values::asString(
        t.db.scalar(QStringLiteral("select [操作密码] from [操作人员] where [操作人员]='超级用户'")));
    EXPECT_NE(stored, u"0472"_s);
    EXPECT_FALSE(stored.contains(u"0472"_s));
    EXPECT_TRUE(Passwords::verify(stored, u"0472"_s));
    EXPECT_FALSE(Passwords::verify(stored, u"0472 "_s));
    EXPECT_FALSE(Passwords::verify(u"0472"_s, u"0472"_s));

    // Columns in table order, as whole-table grids rely on it.
    t.db.close();
    Database again;
    again.open(t.path, QString::fromLatin1(harness::kTestKey));
    EXPECT_EQ(Values::asString(again.scalar(QStringLiteral("select [用户名称] from [用户信息]"))), u"朔岚培训学校"_s);
}

TEST(Schema, VerifyRefusesAFileOfAnotherShape)
{
    QTemporaryDir dir;
    Database db;
    db.create(dir.filePath(u"x.qxd"_s), u"k"_s);
    db.exec(u"create table [学员基本信息] ([学员编号] TEXT)"_s);
    EXPECT_THROW(Schema::verify(db), DbError);
}
