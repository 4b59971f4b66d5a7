#include "data/dataset.h"
#include "data/kelvradm.h"
#include "platform/dbgrid.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

using harness::TempDatabase;

namespace {
void addCourse(Database& db, const char* no, const char* name, qint64 fee, const QVariant& start)
{
    db.exec(QStringLiteral("insert into [课程设置] ([课程编号],[课程名称],[开课时间],[有效次数],[学费],[课时],[课程状态],[选中课程]) "
                           "values (:a,:b,:c,10,:d,20,'正常',0)"),
            {{"a", no}, {"b", name}, {"c", start}, {"d", QVariant::fromValue(Money::fromCents(fee))}});
}
} // namespace

TEST(Dataset, ReadsKindsNavigatesAndReadsNullAsZero)
{
    TempDatabase t;
    addCourse(t.db, "K02", "钢琴", 150000, QDate(2005, 1, 1));
    addCourse(t.db, "K01", "书法", 3750, QVariant());
    Dataset ds(t.db, "ds", "select * from [课程设置] order by [课程编号]");
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex("学费")), FieldKind::Money);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex("开课时间")), FieldKind::DateTime);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex("选中课程")), FieldKind::Bool);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex("有效次数")), FieldKind::Integer);

    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.asString("课程编号");
    EXPECT_EQ(seen.join(','), "K01,K02");
    ds.first();
    EXPECT_EQ(ds.asMoney("学费"), Money::fromCents(3750));
    EXPECT_TRUE(ds.isNull("开课时间"));
    EXPECT_EQ(ds.asInt("开课时间"), 0);
    EXPECT_FALSE(ds.asBool("选中课程"));
    ds.next();
    EXPECT_EQ(ds.asDateTime("开课时间"), QDateTime(QDate(2005, 1, 1), QTime(0, 0)));
    EXPECT_THROW(ds.value("没有"), DbError);
}

TEST(Dataset, EditAppendDeleteWriteBack)
{
    TempDatabase t;
    Dataset ds(t.db, "ds", "select * from [临时上课登记]");
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    for (int i = 1; i <= 3; ++i) {
        ds.append();
        ds.setValue(0, i);
        ds.setValue(1, QStringLiteral("课程%1").arg(i));
        ds.setValue(2, QDateTime(QDate(2006, 1, i), QTime(9, 0)));
        ds.post();
    }
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(Values::asInt(t.db.scalar("select count(*) from [临时上课登记]")), 3);

    ds.first();
    ds.next();
    ds.edit();
    ds.setValue("课程名称", "改过");
    ds.post();
    EXPECT_EQ(Values::asString(t.db.scalar("select [课程名称] from [临时上课登记] where [序号]=2")), "改过");

    ds.deleteCurrent();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.asInt("序号"), 3);
    while (!ds.isEmpty())
        ds.deleteCurrent();
    EXPECT_EQ(Values::asInt(t.db.scalar("select count(*) from [临时上课登记]")), 0);

    // An aggregate cannot be written back.
    Dataset agg(t.db, "agg", "select count(*) from [临时上课登记]");
    agg.open();
    EXPECT_FALSE(agg.isEditable());
    EXPECT_THROW(agg.append(), DbError);
}

TEST(Dataset, AliasedColumnsWriteToTheirOrigin)
{
    TempDatabase t;
    t.db.exec("insert into [学员课程] ([学员编号],[课程编号],[有效次数]) values ('1','K1',5)");
    Dataset ds(t.db, "ds",
               "select [课程编号],[有效次数] as [次数],[编号] from [学员课程] where [学员编号]=:xybh order by [课程编号]");
    ds.reopen({{"xybh", "1"}});
    ASSERT_EQ(ds.recordCount(), 1);
    ds.edit();
    ds.setValue("次数", 4);
    ds.post();
    EXPECT_EQ(Values::asInt(t.db.scalar("select [有效次数] from [学员课程]")), 4);
    EXPECT_EQ(ds.asInt("次数"), 4);
}

TEST(Dataset, SentinelGivesColumnsAndNoRows)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    for (Dataset* d : dm.components()) {
        if (d->sql().isEmpty())
            continue;
        for (const char* p : {"xybh", "czry", "gnmc", "kcbh", "kcmc", "tjxm"})
            d->setParam(p, sentinelStudent());
        d->setParam("time1", QDate(2000, 1, 1));
        d->setParam("time2", QDate(2000, 1, 1));
        EXPECT_NO_THROW(d->open()) << d->name().toStdString();
        EXPECT_GT(d->fieldCount(), 0) << d->name().toStdString();
    }
    dm.ADOQ_xykcW.close();
    dm.ADOQ_xykcW.reopen({{"xybh", sentinelStudent()}});
    EXPECT_EQ(dm.ADOQ_xykcW.recordCount(), 0);
    QStringList names;
    for (int i = 0; i < dm.ADOQ_xykcW.fieldCount(); ++i)
        names << dm.ADOQ_xykcW.fieldName(i);
    EXPECT_EQ(names.join(','), "课程编号,课程名称,课时,开课时间,结束时间,次数,备注,编号");
    EXPECT_EQ(dm.components().size(), 50);
}

TEST(Dataset, FilterNarrowsAndSignalsTheGrid)
{
    TempDatabase t;
    for (const char* n : {"张三", "李四", "张小明", "O'Brien"})
        t.db.exec("insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values (:a,:b,'正常')",
                  {{"a", QString::number(qHash(QString::fromUtf8(n)) % 10000)}, {"b", QString::fromUtf8(n)}});
    Dataset ds(t.db, "ds", "select [学员编号],[学员姓名] from [学员基本信息] order by [学员编号]");
    ds.open();
    QSignalSpy reset(&ds, &TableSource::sourceReset);
    ds.setFilter("[学员姓名] like '*张*'");
    EXPECT_EQ(ds.recordCount(), 4);   // not yet on
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_GE(reset.count(), 1);
    ds.setFilter("[学员姓名] like '*O''B*'");
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST(Dataset, FilterInTheEngineGivesTheClientRowsInOrder)
{
    TempDatabase t;
    const QString ins = "insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[实收金额],[备注]) "
                        "values (:a,:b,:c,:d,:d,:e)";
    for (int i = 0; i < 60; ++i)
        t.db.exec(ins, {{"a", QString("%1").arg(i % 7, 6, 10, QChar('0'))},
                        {"b", i % 3 ? QString("张%1").arg(i) : QString("O'李%1").arg(i)},
                        {"c", QDateTime(QDate(2026, 1 + i % 12, 1 + i % 27), QTime(i % 24, 0))},
                        {"d", QVariant::fromValue(Money::fromCents(i * 1234 - 20000))},
                        {"e", i % 5 ? QVariant(QString("备注%1").arg(i)) : QVariant()}});
    const QString sql = "select [交费日期] as [交费时间],[学员编号],[学员姓名],[实收金额] as [实付金额],[备注] "
                        "from [学员交费记录] order by [交费日期] DESC";
    const char* filters[] = {
        "[学员编号]='000003'",
        "[学员姓名] like '*O''李*' or [实付金额]<0",
        "[交费时间]>='2026-03-01' and [交费时间]<='2026-06-30 23:59:59'",
        "([备注] like '备注1*' and [实付金额]>=100.5) or [学员编号]<>'000001'",
        "[实付金额]>=100.5 and [实付金额]<=400",
    };
    for (const char* f : filters) {
        Dataset client(t.db, "client", sql), engine(t.db, "engine", sql);
        engine.setFilterInEngine(true);
        for (Dataset* d : {&client, &engine}) {
            d->setFilter(QString::fromUtf8(f));
            d->setFiltered(true);
            d->open();
        }
        ASSERT_GT(client.recordCount(), 0) << f;
        ASSERT_EQ(engine.recordCount(), client.recordCount()) << f;
        for (int r = 0; r < client.recordCount(); ++r)
            for (int c = 0; c < client.fieldCount(); ++c)
                ASSERT_EQ(engine.valueAt(r, c), client.valueAt(r, c)) << f << " row " << r;
    }
    // Changing the filter of an open dataset reloads from the engine; rows stay editable.
    Dataset ds(t.db, "ds", "select * from [学员交费记录] order by [交费日期]");
    ds.setFilterInEngine(true);
    ds.open();
    ds.setFilter("[学员编号]='000002'");
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), Values::asInt(t.db.scalar("select count(*) from [学员交费记录] where [学员编号]='000002'")));
    ds.first();
    ds.edit();
    ds.setValue("备注", "改");
    ds.post();
    EXPECT_EQ(Values::asInt(t.db.scalar("select count(*) from [学员交费记录] where [备注]='改'")), 1);
    EXPECT_THROW(ds.setFilter("[学员编号]="), filter::FilterError);
    EXPECT_EQ(ds.filterText(), "[学员编号]='000002'");
}

TEST(Dataset, BatchedUpdatesTellTheGridOnce)
{
    TempDatabase t;
    Dataset ds(t.db, "ds", "select * from [临时上课登记]");
    ds.open();
    QSignalSpy reset(&ds, &TableSource::sourceReset);
    QSignalSpy changed(&ds, &TableSource::rowChanged);
    ds.beginUpdate();
    for (int i = 1; i <= 50; ++i) {
        ds.append();
        ds.setValue(0, i);
        ds.post();
    }
    ds.first();
    ds.edit();
    ds.setValue(1, "x");
    ds.post();
    EXPECT_EQ(reset.count(), 0);
    ds.endUpdate();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ds.recordCount(), 50);
}

namespace {
qint64 rows(Database& db, const char* table)
{
    return Values::asInt(db.scalar(QStringLiteral("select count(*) from [%1]").arg(QString::fromUtf8(table))));
}
} // namespace

TEST(Dataset, EmptyingReachesOnlyAWholeWorkTable)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    Database& db = dm.mainADOC;
    auto fill = [&] {
        for (const char* sql : {"delete from [学员课程]", "delete from [临时上课登记]", "delete from [临时批量登记]",
                                "delete from [学员统计]", "delete from [课程设置]"})
            db.exec(QString::fromUtf8(sql));
        for (const char* xybh : {"1001", "1001", "1002", "1003"}) {
            db.exec("insert into [学员课程] ([学员编号],[课程编号]) values (:x,'K1')", {{"x", xybh}});
            db.exec("insert into [临时批量登记] ([学员编号],[课程编号]) values (:x,'K1')", {{"x", xybh}});
        }
        for (int i = 1; i <= 3; ++i)
            db.exec("insert into [临时上课登记] ([序号],[课程名称]) values (:n,'钢琴')", {{"n", i}});
        db.exec("insert into [学员统计] ([统计项目],[学员人数]) values ('男',3),('女',4)");
        db.exec("insert into [课程设置] ([课程编号]) values ('K1')");
    };
    struct Case {
        const char* what;
        Dataset* ds;
        const char* filter;
        const char* table;
        bool empties;
    };
    const Case cases[] = {
        {"a work table", &dm.ADODS_tmpskdj, nullptr, "临时上课登记", true},
        {"a work table in order", &dm.ADODS_xytj, nullptr, "学员统计", true},
        {"a per-student query", &dm.ADOQ_xykcxx, nullptr, "学员课程", false},
        {"part of a work table", &dm.ADOQ_tmppldjxx, nullptr, "临时批量登记", false},
        {"a filtered work table", &dm.ADODS_tmppldj, "[学员编号]='1001'", "临时批量登记", false},
        {"a master table", &dm.ADODS_kcsz, nullptr, "课程设置", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        const qint64 before = rows(db, c.table);
        c.ds->setFiltered(false);
        c.ds->close();
        c.ds->setParam("xybh", "1001");
        if (c.filter) {
            c.ds->setFilter(QString::fromUtf8(c.filter));
            c.ds->setFiltered(true);
        }
        c.ds->open();
        const int shown = c.ds->recordCount();
        if (c.empties) {
            c.ds->emptyWorkTable();
            EXPECT_EQ(rows(db, c.table), 0);
            EXPECT_EQ(c.ds->recordCount(), 0);
        } else {
            try {
                c.ds->emptyWorkTable();
                ADD_FAILURE() << "emptied";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(c.ds->name()));
            }
            EXPECT_EQ(rows(db, c.table), before);
            EXPECT_EQ(c.ds->recordCount(), shown);
        }
        c.ds->setFiltered(false);
    }
}

TEST(Dataset, AfterARollbackDatasetsAndGridsShowTheFile)
{
    TempDatabase t;
    Database& db = t.db;
    Dataset scratch(db, "scratch", "select * from [临时上课登记]");
    Dataset history(db, "history", "select [课程名称],[登记时间] from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC");
    DBGrid grid;
    grid.setSource(&scratch);
    db.exec("insert into [临时上课登记] ([序号],[课程名称]) values (1,'旧')");
    for (int i = 0; i < 3; ++i)
        db.exec("insert into [学员上课登记] ([学员编号],[登记时间],[课程名称]) values ('1001', :t, '钢琴')",
                {{"t", QDateTime(QDate(2026, 3, 1 + i), QTime(9, 0))}});
    scratch.open();

    // The refill the panel does: empty the work table, copy the history in.
    auto refill = [&] {
        scratch.emptyWorkTable();
        history.reopen({{"xybh", "1001"}});
        int n = 0;
        for (history.first(); !history.eof(); history.next()) {
            scratch.append();
            scratch.setValue(0, ++n);
            scratch.setValue(1, history.value(0));
            scratch.setValue(2, history.value(1));
            scratch.post();
        }
    };
    struct Case {
        const char* how;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the handler throws", [&] { EXPECT_ANY_THROW(db.transaction([&] { refill(); throw DbError("停"); })); }},
        {"a statement fails", [&] {
             db.failNthStatement(6);
             EXPECT_THROW(db.transaction(refill), DbError);
         }},
        {"a nested part fails", [&] {
             db.transaction([&] {
                 try {
                     db.transaction([&] { refill(); throw DbError("停"); });
                 } catch (const DbError&) {
                 }
             });
         }},
        {"the commit is refused", [&] {
             Database reader;
             reader.open(t.path, QString::fromLatin1(harness::kTestKey));
             sqlite3_stmt* s = reader.prepare("select * from [操作权限集合表]");
             StatementScope scope(s);
             ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);   // holds a shared lock
             try {
                 db.transaction(refill);
                 ADD_FAILURE() << "committed";
             } catch (const DbError& e) {
                 EXPECT_EQ(e.statement(), "COMMIT");
                 EXPECT_TRUE(e.text().contains("database is locked")) << e.text().toStdString();
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.run();
        db.failNthStatement(0);
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(rows(db, "临时上课登记"), 1);
        ASSERT_EQ(scratch.recordCount(), 1);
        scratch.first();
        EXPECT_EQ(scratch.asString("课程名称"), "旧");
        EXPECT_EQ(grid.model()->rowCount(), 1);
        EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "旧");
    }
    // And the next transaction goes through.
    db.transaction(refill);
    EXPECT_EQ(rows(db, "临时上课登记"), 3);
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

TEST(Dataset, BatchUpdatesWaitForOneWrite)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    Database& db = dm.mainADOC;
    Dataset& czqx = dm.ADOQ_czqx;
    ASSERT_TRUE(czqx.batchUpdates());
    auto stored = [&](const char* who) {
        const QString sql = "select group_concat([操作权限],'') from (select [操作权限] from [工作人员操作权限] "
                            "where [操作人员]=:czry order by rowid)";
        return Values::asString(db.scalar(sql, {{"czry", QString::fromUtf8(who)}}));
    };
    auto shown = [&] {
        QString s;
        for (int r = 0; r < czqx.recordCount(); ++r)
            s += czqx.valueAt(r, 3).toBool() ? '1' : '0';
        return s;
    };
    auto toggle = [&](int row) {
        czqx.setCurrentRow(row);
        czqx.edit();
        czqx.setValue("操作权限", !czqx.asBool("操作权限"));
        czqx.post();
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* file;    // 张老师's rights after act
        const char* memory;  // what the grid's dataset shows
    };
    const Case cases[] = {
        {"three edits written at once", [&] {
             toggle(0); toggle(2); toggle(3);
             EXPECT_EQ(stored("张老师"), "0000");
             EXPECT_EQ(czqx.pendingUpdates(), 3);
             const qint64 before = db.statementsRun();
             czqx.applyUpdates();
             EXPECT_EQ(db.statementsRun() - before, 5);   // BEGIN, three updates, COMMIT
         }, "1011", "1011"},
        {"three written, one discarded", [&] {
             toggle(0); toggle(1); toggle(2);
             czqx.applyUpdates();
             toggle(3);
             czqx.cancelUpdates();
         }, "1110", "1110"},
        {"the same row twice is one change", [&] { toggle(1); toggle(1); toggle(1); czqx.applyUpdates(); }, "0100", "0100"},
        {"switching operator discards", [&] {
             toggle(0); toggle(1);
             czqx.reopen({{"czry", QStringLiteral("李老师")}});
             czqx.reopen({{"czry", QStringLiteral("张老师")}});
         }, "0000", "0000"},
        {"a failed write keeps every change pending", [&] {
             toggle(0); toggle(1); toggle(2);
             db.failNthStatement(3);
             EXPECT_THROW(czqx.applyUpdates(), DbError);
             EXPECT_EQ(stored("张老师"), "0000");
             EXPECT_EQ(shown(), "1110");
             EXPECT_EQ(czqx.pendingUpdates(), 3);
         }, "0000", "1110"},
        {"deleting and appending wait too", [&] {
             czqx.setCurrentRow(3);
             czqx.deleteCurrent();
             czqx.append();
             czqx.setValue("操作人员", QStringLiteral("张老师"));
             czqx.setValue("系统功能名称", QStringLiteral("新功能"));
             czqx.setValue("操作权限", true);
             czqx.post();
             EXPECT_EQ(stored("张老师"), "0000");
             czqx.applyUpdates();
         }, "0001", "0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("delete from [工作人员操作权限]");
        for (const char* who : {"张老师", "李老师"})
            for (const char* f : {"功能1", "功能2", "功能3", "功能4"})   // rows in the order they were written
                db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) values (:a,'x',:b,0)",
                        {{"a", QString::fromUtf8(who)}, {"b", QString::fromUtf8(f)}});
        czqx.reopen({{"czry", QStringLiteral("张老师")}});
        c.act();
        EXPECT_EQ(stored("张老师"), c.file);
        EXPECT_EQ(shown(), c.memory);
        EXPECT_EQ(stored("李老师"), "0000");
        czqx.cancelUpdates();
    }
}
