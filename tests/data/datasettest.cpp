/*
 * Checks that what a Dataset shows agrees with what the database file holds, and that an attached
 * grid hears of changes through its signals. Values go in through append or edit and setValue,
 * reach the file on post, or on applyUpdates for a dataset that batches, and are often read back
 * with a separate scalar query. Statement counts show whether an open read anything, and
 * failNthStatement breaks a chosen statement to test recovery. The last tests set a paged dataset
 * beside an unpaged one over the same query.
 */
#include "data/engine.h"
#include "data/dataset.h"
#include "data/kelvradm.h"
#include "widgets/dbgrid.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QSet>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using harness::TempDatabase;

namespace {
// The fee is in cents, so 3750 is stored as 37.50; an invalid start is bound as Null.
void addCourse(Database& db, const QString& no, const QString& name, qint64 fee, const QVariant& start)
{
    db.exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[有效次数],[学费],[课时],[课程状态],[选中课程]) "
            "values (:a,:b,:c,10,:d,20,'正常',0)"_s,
            {{u"a"_s, no}, {u"b"_s, name}, {u"c"_s, start}, {u"d"_s, QVariant::fromValue(Money::fromCents(fee))}});
}
} // namespace

TEST(Dataset, ReadsKindsNavigatesAndReadsNullAsZero)
{
    TempDatabase t;
    // K02 goes in before K01, so the order K01, K02 seen below can come only from the query's
    // order by.
    addCourse(t.db, u"K02"_s, u"钢琴"_s, 150000, QDate(2005, 1, 1));
    addCourse(t.db, u"K01"_s, u"书法"_s, 3750, QVariant());
    Dataset ds(t.db, u"ds"_s, u"select * from [课程设置] order by [课程编号]"_s);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(u"学费"_s)), FieldKind::Money);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(u"开课时间"_s)), FieldKind::DateTime);
    // The column was filled with a plain 0 and still has to be Bool, so the stored value alone
    // cannot decide the kind.
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(u"选中课程"_s)), FieldKind::Bool);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(u"有效次数"_s)), FieldKind::Integer);

    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.asString(u"课程编号"_s);
    EXPECT_EQ(seen.join(u','), u"K01,K02"_s);
    ds.first();
    EXPECT_EQ(ds.asMoney(u"学费"_s), Money::fromCents(3750));
    EXPECT_TRUE(ds.isNull(u"开课时间"_s));
    // asInt turns Null into 0, so only isNull tells an absent value from a real zero.
    EXPECT_EQ(ds.asInt(u"开课时间"_s), 0);
    EXPECT_FALSE(ds.asBool(u"选中课程"_s));
    ds.next();
    EXPECT_EQ(ds.asDateTime(u"开课时间"_s), QDateTime(QDate(2005, 1, 1), QTime(0, 0)));
    // An unknown field name is an error, not a Null, so a misspelt name cannot pass for an empty
    // field.
    EXPECT_THROW(ds.value(u"没有"_s), DbError);
}

// Dates are made QDateTime only when asked for; whoever asks, through value,
// valueAt, a filter or an edit, gets what the file holds: a date and time, a
// date alone at midnight, Null for a text that is no date or for Null.
TEST(Dataset, DatesReadOnDemandAreTheDatesTheFileHolds)
{
    TempDatabase t;
    const QVariant stored[] = {u"2026-11-03 09:30:15"_s, u"2026-11-04"_s, u"不是日期"_s, QVariant()};
    // The texts go in as SQL literals through the raw handle, past Database's parameter binding,
    // so the column holds exactly these characters, the one that is no date included.
    for (int i = 0; i < 4; ++i)
        sqlite3_exec(t.db.handle(),
                     QStringLiteral("insert into [临时上课登记] ([序号],[课程名称],[登记时间]) values (%1,'c',%2)")
                         .arg(i + 1)
                         .arg(stored[i].isNull() ? u"null"_s : u"'"_s + stored[i].toString() + u"'"_s)
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    const QVariant expected[] = {QDateTime(QDate(2026, 11, 3), QTime(9, 30, 15)),
                                 QDateTime(QDate(2026, 11, 4), QTime(0, 0)), QVariant(), QVariant()};
    Dataset ds(t.db, u"ds"_s, u"select * from [临时上课登记] order by [序号]"_s);
    ds.open();
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const QVariant v = ds.valueAt(r, 2);
        // The type is compared as well, so that a text handed out unconverted would show.
        EXPECT_EQ(v.metaType(), expected[r].metaType());
        EXPECT_EQ(v, expected[r]);
        EXPECT_EQ(ds.valueAt(r, 2), v); // asked again
    }
    // The first row, on 11-03, lies before the limit, the second equals it at midnight, and the
    // two that read as Null do not match. Only 序号 2 remains.
    ds.setFilter(u"[登记时间] >= '2026-11-04'"_s);
    ds.setFiltered(true);
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.asInt(u"序号"_s), 2);
    ds.setFiltered(false);

    // An edit of another field writes that field only and keeps the date.
    ds.reopen({});
    // The reopen has put the dataset back on its first row, the one with 09:30:15.
    ds.edit();
    EXPECT_EQ(ds.value(u"登记时间"_s), expected[0]);
    ds.setValue(u"课程名称"_s, u"钢琴"_s);
    ds.post();
    EXPECT_EQ(ds.value(u"登记时间"_s), expected[0]);
    EXPECT_EQ(t.db.scalar(u"select [登记时间] from [临时上课登记] where [序号]=1"_s), expected[0]);
    EXPECT_EQ(ds.asString(u"课程名称"_s), u"钢琴"_s);
}

TEST(Dataset, EditAppendDeleteWriteBack)
{
    TempDatabase t;
    Dataset ds(t.db, u"ds"_s, u"select * from [临时上课登记]"_s);
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    for (int i = 1; i <= 3; ++i) {
        ds.append();
        // Fields are set by position here and by name further down; positions follow the column
        // order of select *.
        ds.setValue(0, i);
        ds.setValue(1, QStringLiteral("课程%1").arg(i));
        ds.setValue(2, QDateTime(QDate(2006, 1, i), QTime(9, 0)));
        ds.post();
    }
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select count(*) from [临时上课登记]"_s)), 3);

    ds.first();
    ds.next();
    ds.edit();
    ds.setValue(u"课程名称"_s, u"改过"_s);
    ds.post();
    EXPECT_EQ(Values::asString(t.db.scalar(u"select [课程名称] from [临时上课登记] where [序号]=2"_s)), u"改过"_s);

    // Row 2 goes and row 3 moves up into its place, so the current row is now the one with 序号 3.
    ds.deleteCurrent();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.asInt(u"序号"_s), 3);
    // The first pass deletes the last row, 3, so the current row has to step back to 1 for the
    // next pass to find something to delete.
    while (!ds.isEmpty())
        ds.deleteCurrent();
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select count(*) from [临时上课登记]"_s)), 0);

    // An aggregate cannot be written back.
    Dataset agg(t.db, u"agg"_s, u"select count(*) from [临时上课登记]"_s);
    agg.open();
    EXPECT_FALSE(agg.isEditable());
    EXPECT_THROW(agg.append(), DbError);
}

TEST(Dataset, AFailedPostLeavesNoEditPending)
{
    TempDatabase t;
    Dataset ds(t.db, u"ds"_s, u"select * from [临时上课登记]"_s);
    ds.open();
    ds.append();
    ds.setValue(0, 1);
    ds.setValue(1, u"旧"_s);
    ds.post();
    struct Case {
        const char* what;
        std::function<void()> begin;
        // Both cases expect 1: the edited row stays, and the row that could not be appended
        // disappears from the list.
        int rows; // shown afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"an edit", [&] { ds.first(); ds.edit(); ds.setValue(u"课程名称"_s, u"新"_s); }, 1},
        {"an append", [&] { ds.append(); ds.setValue(0, 2); ds.setValue(1, u"新"_s); }, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.begin();
        // Arms a failure for the next statement, which is the write that post sends.
        t.db.failNthStatement(1);
        EXPECT_THROW(ds.post(), DbError);
        // The row reads what the file holds, and no value waits to be posted.
        ASSERT_EQ(ds.recordCount(), c.rows);
        ds.first();
        EXPECT_EQ(ds.asString(u"课程名称"_s), u"旧"_s);
        // With no edit open setValue throws, which shows that the failed post also ended the edit.
        EXPECT_THROW(ds.setValue(u"课程名称"_s, u"新"_s), DbError);
        ds.post();
        // group_concat joins the names of all rows, so a second row written by the empty post
        // would give "旧,新" instead of "旧".
        EXPECT_EQ(Values::asString(t.db.scalar(u"select group_concat([课程名称]) from [临时上课登记]"_s)), u"旧"_s);
    }
    // The next edit starts from the file's row and goes through.
    ds.edit();
    ds.setValue(u"课程名称"_s, u"新"_s);
    ds.post();
    EXPECT_EQ(ds.asString(u"课程名称"_s), u"新"_s);
    EXPECT_EQ(Values::asString(t.db.scalar(u"select [课程名称] from [临时上课登记]"_s)), u"新"_s);
}

TEST(Dataset, AliasedColumnsWriteToTheirOrigin)
{
    TempDatabase t;
    t.db.exec(u"insert into [学员课程] ([学员编号],[课程编号],[有效次数]) values ('1','K1',5)"_s);
    // 次数 exists only in this query. The update has to name 有效次数, the column behind it, or the
    // statement would fail.
    Dataset ds(t.db, u"ds"_s,
               u"select [课程编号],[有效次数] as [次数],[编号] from [学员课程] where [学员编号]=:xybh order by [课程编号]"_s);
    ds.reopen({{u"xybh"_s, u"1"_s}});
    ASSERT_EQ(ds.recordCount(), 1);
    ds.edit();
    ds.setValue(u"次数"_s, 4);
    ds.post();
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select [有效次数] from [学员课程]"_s)), 4);
    EXPECT_EQ(ds.asInt(u"次数"_s), 4);
}

TEST(Dataset, SentinelGivesColumnsAndNoRows)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    // All the queries get the same set of parameters, whether they name them or not, so a query
    // that uses a new parameter name must have it added here.
    for (Dataset* d : dm.components()) {
        if (d->sql().isEmpty())
            continue;
        for (const QString& p : {u"xybh"_s, u"czry"_s, u"gnmc"_s, u"kcbh"_s, u"kcmc"_s, u"tjxm"_s})
            d->setParam(p, sentinelStudent());
        d->setParam(u"time1"_s, QDate(2000, 1, 1));
        d->setParam(u"time2"_s, QDate(2000, 1, 1));
        d->setParam(u"cs"_s, 3);
        d->setParam(u"today"_s, QDate(2000, 1, 1));
        d->setParam(u"after"_s, QDate(2000, 1, 8));
        // Opening proves that the SQL of each query fits the tables of the test database; the
        // field count proves that columns come back even without rows.
        EXPECT_NO_THROW(d->open()) << d->name().toStdString();
        EXPECT_GT(d->fieldCount(), 0) << d->name().toStdString();
    }
    dm.ADOQ_xykcW.close();
    dm.ADOQ_xykcW.reopen({{u"xybh"_s, sentinelStudent()}});
    EXPECT_EQ(dm.ADOQ_xykcW.recordCount(), 0);
    QStringList names;
    for (int i = 0; i < dm.ADOQ_xykcW.fieldCount(); ++i)
        names << dm.ADOQ_xykcW.fieldName(i);
    // Pins the names and their order, since callers may address these columns by position.
    EXPECT_EQ(names.join(u','), u"课程编号,课程名称,课时,开课时间,结束时间,次数,备注,编号"_s);
    // This counts the components without SQL too, which the loop above skips. Adding or removing a
    // dataset on the form means changing this number.
    EXPECT_EQ(dm.components().size(), 51);
}

TEST(Dataset, FilterNarrowsAndSignalsTheGrid)
{
    TempDatabase t;
    // The student numbers come from hashes, so the row order is arbitrary and the checks below
    // look only at counts.
    for (const QString& n : {u"张三"_s, u"李四"_s, u"张小明"_s, u"O'Brien"_s})
        t.db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values (:a,:b,'正常')"_s,
                  {{u"a"_s, QString::number(qHash(n) % 10000)}, {u"b"_s, n}});
    Dataset ds(t.db, u"ds"_s, u"select [学员编号],[学员姓名] from [学员基本信息] order by [学员编号]"_s);
    ds.open();
    QSignalSpy reset(&ds, &TableSource::sourceReset);
    ds.setFilter(u"[学员姓名] like '*张*'"_s);
    EXPECT_EQ(ds.recordCount(), 4); // not yet on
    ds.setFiltered(true);
    // 张三 and 张小明 contain 张; 李四 and O'Brien do not.
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_GE(reset.count(), 1);
    // A doubled quote inside the pattern stands for one, so this finds O'Brien. The new text takes
    // effect at once because the filter is already on.
    ds.setFilter(u"[学员姓名] like '*O''B*'"_s);
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST(Dataset, FilterInTheEngineGivesTheClientRowsInOrder)
{
    TempDatabase t;
    const QString ins = u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[实收金额],[备注]) "
                        "values (:a,:b,:c,:d,:d,:e)"_s;
    // Students run from 000000 to 000006, every third name holds a quote, every fifth remark is
    // Null, and the amounts go from -200.00 to 528.06, negative up to i = 16. No two rows share a
    // date: i % 12 and i % 27 repeat together only after 108 rows, so the order has no ties.
    for (int i = 0; i < 60; ++i)
        t.db.exec(ins, {{u"a"_s, QString(u"%1"_s).arg(i % 7, 6, 10, QChar(u'0'))},
                        {u"b"_s, i % 3 ? QString(u"张%1"_s).arg(i) : QString(u"O'李%1"_s).arg(i)},
                        {u"c"_s, QDateTime(QDate(2026, 1 + i % 12, 1 + i % 27), QTime(i % 24, 0))},
                        {u"d"_s, QVariant::fromValue(Money::fromCents(i * 1234 - 20000))},
                        {u"e"_s, i % 5 ? QVariant(QString(u"备注%1"_s).arg(i)) : QVariant()}});
    // The filters below use 交费时间 and 实付金额, names that exist only as aliases here, so the engine
    // filter must work with them as the client filter does.
    const QString sql = u"select [交费日期] as [交费时间],[学员编号],[学员姓名],[实收金额] as [实付金额],[备注] "
                        "from [学员交费记录] order by [交费日期] DESC"_s;
    // Between them the filters cover equality, a pattern with a quote, Null remarks, negative
    // amounts, date ranges, and brackets with and/or.
    const QString filters[] = {
        u"[学员编号]='000003'"_s,
        u"[学员姓名] like '*O''李*' or [实付金额]<0"_s,
        u"[交费时间]>='2026-03-01' and [交费时间]<='2026-06-30 23:59:59'"_s,
        u"([备注] like '备注1*' and [实付金额]>=100.5) or [学员编号]<>'000001'"_s,
        u"[实付金额]>=100.5 and [实付金额]<=400"_s,
    };
    for (const QString& f : filters) {
        SCOPED_TRACE(f.toStdString());
        Dataset client(t.db, u"client"_s, sql), engine(t.db, u"engine"_s, sql);
        engine.setFilterInEngine(true);
        for (Dataset* d : {&client, &engine}) {
            d->setFilter(f);
            d->setFiltered(true);
            d->open();
        }
        // Without this, a filter that matched nothing on either side would pass as agreement.
        ASSERT_GT(client.recordCount(), 0);
        ASSERT_EQ(engine.recordCount(), client.recordCount());
        for (int r = 0; r < client.recordCount(); ++r)
            for (int c = 0; c < client.fieldCount(); ++c)
                ASSERT_EQ(engine.valueAt(r, c), client.valueAt(r, c)) << "row " << r;
    }
    // Changing the filter of an open dataset reloads from the engine; rows stay editable.
    Dataset ds(t.db, u"ds"_s, u"select * from [学员交费记录] order by [交费日期]"_s);
    ds.setFilterInEngine(true);
    ds.open();
    ds.setFilter(u"[学员编号]='000002'"_s);
    ds.setFiltered(true);
    // The filter was set and switched on after the open, so a matching count shows that both took
    // effect on an open dataset.
    EXPECT_EQ(ds.recordCount(),
              Values::asInt(t.db.scalar(u"select count(*) from [学员交费记录] where [学员编号]='000002'"_s)));
    ds.first();
    ds.edit();
    ds.setValue(u"备注"_s, u"改"_s);
    ds.post();
    // Exactly one row may carry the new remark; a write that reached the other rows of student
    // 000002 would count more.
    EXPECT_EQ(Values::asInt(t.db.scalar(u"select count(*) from [学员交费记录] where [备注]='改'"_s)), 1);
    // The condition lacks its right side. A text that cannot be parsed is refused before it
    // replaces the filter in force.
    EXPECT_THROW(ds.setFilter(u"[学员编号]="_s), filter::FilterError);
    EXPECT_EQ(ds.filterText(), u"[学员编号]='000002'"_s);
}

// A screen closing on a narrow search must not read the whole table on the
// way out (switching the filter off first did), and must open next time on
// every row.
TEST(Dataset, ClosingFilteredReadsNothingAndReopensOnEveryRow)
{
    TempDatabase t;
    // i % 3 spreads the 30 rows evenly over students 0, 1 and 2, so the filter on '1' shows 10.
    for (int i = 0; i < 30; ++i)
        t.db.exec(u"insert into [学员交费记录] ([学员编号],[交费日期]) values (:a,:c)"_s,
                  {{u"a"_s, QString::number(i % 3)}, {u"c"_s, QDateTime(QDate(2026, 1, 1 + i % 27), QTime(9, 0))}});
    for (const bool inEngine : {false, true}) {
        SCOPED_TRACE(inEngine ? "filter in the engine" : "filter on the client");
        Dataset ds(t.db, u"ds"_s, u"select * from [学员交费记录] order by [交费日期]"_s);
        ds.setFilterInEngine(inEngine);
        ds.setFilter(u"[学员编号]='1'"_s);
        ds.setFiltered(true);
        ds.open();
        ASSERT_EQ(ds.recordCount(), 10);
        // The spy and the statement count both start after the open, so they measure closeFiltered
        // alone.
        QSignalSpy reset(&ds, &TableSource::sourceReset);
        const qint64 before = t.db.statementsRun();
        ds.closeFiltered();
        EXPECT_EQ(t.db.statementsRun() - before, 0);
        EXPECT_EQ(reset.count(), 1); // the close alone: no pass over every row first
        EXPECT_FALSE(ds.isOpen());
        EXPECT_FALSE(ds.filtered());
        // closeFiltered has switched the filter off as well, so a plain open now shows all 30
        // rows.
        ds.open();
        EXPECT_EQ(ds.recordCount(), 30);
    }
}

TEST(Dataset, BatchedUpdatesTellTheGridOnce)
{
    TempDatabase t;
    Dataset ds(t.db, u"ds"_s, u"select * from [临时上课登记]"_s);
    ds.open();
    QSignalSpy reset(&ds, &TableSource::sourceReset);
    QSignalSpy changed(&ds, &TableSource::rowChanged);
    // Until endUpdate the writes still happen, but the grid is not told of them.
    ds.beginUpdate();
    for (int i = 1; i <= 50; ++i) {
        ds.append();
        ds.setValue(0, i);
        ds.post();
    }
    ds.first();
    ds.edit();
    ds.setValue(1, u"x"_s);
    ds.post();
    EXPECT_EQ(reset.count(), 0);
    ds.endUpdate();
    EXPECT_EQ(reset.count(), 1);
    // The edit sends no row signal of its own afterwards; the single reset covers it.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ds.recordCount(), 50);
}

// A per-student reopen tells its grid once, with the rows there; the grid
// keeps its titles and widths. A reopen that fails leaves the grid showing the
// closed dataset.
TEST(Dataset, ReopenResetsTheGridOnce)
{
    TempDatabase t;
    for (const auto& [no, name] : {std::pair{u"K01"_s, u"钢琴"_s}, {u"K02"_s, u"书法"_s}, {u"K03"_s, u"舞蹈"_s}})
        t.db.exec(u"insert into [学员课程] ([学员编号],[课程编号],[课程名称]) values (:x,:a,:b)"_s,
                  {{u"x"_s, no == u"K03"_s ? u"000002"_s : u"000001"_s}, {u"a"_s, no}, {u"b"_s, name}});
    Dataset ds(t.db, u"ds"_s,
               u"select [课程编号],[课程名称],[编号] from [学员课程] where [学员编号]=:xybh order by [课程编号]"_s);
    DBGrid grid;
    grid.setSource(&ds);
    // A width of 0 hides the column, here 编号, which the query fetches but the user does not see.
    grid.layoutColumns({55, 90, 0});
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    struct Case {
        QString number;
        int rows;
    };
    // The steps go from two rows to one, to none and back to two, so the current row has to leave
    // the list at -1 and return to 0.
    for (const Case& c : {Case{u"000001"_s, 2}, Case{u"000002"_s, 1}, Case{sentinelStudent(), 0}, Case{u"000001"_s, 2}}) {
        SCOPED_TRACE(c.number.toStdString());
        resets.clear();
        ds.reopen({{u"xybh"_s, c.number}});
        // A reopen is a close and an open, yet the model may reset once only; a reset for each
        // would make this 2.
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(grid.model()->rowCount(), c.rows);
        EXPECT_EQ(grid.model()->columnCount(), 3);
        EXPECT_EQ(grid.columnWidth(0), DBGrid::shownWidth(55));
        EXPECT_EQ(grid.columnWidth(1), DBGrid::shownWidth(90));
        EXPECT_TRUE(grid.isColumnHidden(2));
        EXPECT_EQ(grid.currentIndex().row(), c.rows > 0 ? 0 : -1);
    }
    resets.clear();
    ds.clearParams();
    EXPECT_THROW(ds.reopen({}), DbError); // :xybh has no value
    // The close has already happened when the open fails, so its reset must still reach the grid.
    // Otherwise the grid would go on showing rows that the dataset no longer has.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(ds.isOpen());
    EXPECT_EQ(grid.model()->columnCount(), 0);
}

// A list that keeps its rows through a close takes them back, reading
// nothing, only while no write has reached the table it reads: through this
// connection, another one, a rollback, the dataset itself or a vacuum.
TEST(Dataset, KeptRowsComeBackOnlyWhileTheirTableIsUnchanged)
{
    TempDatabase t;
    Database& db = t.db;
    const auto addStudent = [](Database& on, const QString& no, const QString& status = u"正常"_s) {
        on.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values (:a,'学员',:s)"_s,
                {{u"a"_s, no}, {u"s"_s, status}});
    };
    for (const QString& no : {u"000001"_s, u"000002"_s, u"000003"_s})
        addStudent(db, no);
    Dataset ds(db, u"ds"_s,
               u"select [学员编号],[学员姓名],[入学时间] from [学员基本信息] where [学员状态]='正常' order by [学员编号]"_s);
    // The open and close that follow leave kept rows behind, so the first step already has
    // something to take back.
    ds.setKeepsRows(true);
    ds.open();
    ds.close();

    struct Step {
        const char* what;
        std::function<void()> act;
        // Whether the next open has to run its query again.
        bool reads;
        int rows;
    };
    // The steps run in order on one database and each builds on the last: 3 students, 4 after
    // 000004 is added, 3 once that one has graduated, 4 after 000005. A step put in between must
    // carry its count through the later ones.
    const Step steps[] = {
        {"nothing", [] {}, false, 3},
        {"another table", [&] { db.exec(u"insert into [学员课程] ([学员编号]) values ('000001')"_s); }, false, 3},
        {"a work table emptied", [&] { db.exec(u"delete from [临时上课登记]"_s); }, false, 3},
        {"a transaction writing another table",
         [&] {
             db.transaction([&] {
                 db.exec(u"insert into [学员课程] ([学员编号]) values ('000002')"_s);
                 db.transaction([&] { db.exec(u"delete from [临时上课登记]"_s); }); // a savepoint
             });
         },
         false, 3},
        {"a student added", [&] { addStudent(db, u"000004"_s); }, true, 4},
        {"a status changed",
         [&] { db.exec(u"update [学员基本信息] set [学员状态]='毕业' where [学员编号]='000004'"_s); }, true, 3},
        {"a write rolled back",
         [&] {
             // The write undone here was to another table, yet a new read is expected: after a
             // rollback the kept rows are dropped whatever was written.
             EXPECT_THROW(db.transaction([&] {
                 db.exec(u"insert into [学员课程] ([学员编号]) values ('000002')"_s);
                 throw DbError(u"stop"_s);
             }),
                          DbError);
         },
         true, 3},
        {"another connection",
         [&] {
             // The write goes through a second Database on the same file, so no statement on this
             // connection gives it away.
             Database other;
             other.open(t.path, QString::fromLatin1(harness::kTestKey));
             addStudent(other, u"000005"_s);
         },
         true, 4},
        {"the dataset's own edit",
         [&] {
             // Renames the first student; the last line of the test looks for this name again in
             // rows that were kept.
             ds.open();
             ds.edit();
             ds.setValue(u"学员姓名"_s, u"张三"_s);
             ds.post();
             ds.close();
         },
         true, 4},
        {"a vacuum", [&] { db.exec(u"vacuum"_s); }, true, 4},
        {"the connection reopened",
         [&] {
             db.close();
             db.open(t.path, QString::fromLatin1(harness::kTestKey));
         },
         true, 4},
        {"nothing again", [] {}, false, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Taken after act, so that only the open is counted: 1 when it reads, 0 when the kept rows
        // come back.
        const qint64 before = db.statementsRun();
        ds.open();
        EXPECT_EQ(db.statementsRun() - before, s.reads ? 1 : 0);
        EXPECT_EQ(ds.recordCount(), s.rows);
        // Asks the file itself, so kept rows that had gone stale would show as a different count.
        EXPECT_EQ(Values::asInt(db.scalar(u"select count(*) from [学员基本信息] where [学员状态]='正常'"_s)), s.rows);
        ds.close();
    }
    ds.open();
    EXPECT_EQ(ds.asString(u"学员姓名"_s), u"张三"_s);
}

namespace {
// Counts in the file, past any dataset. The table name is put into the text because SQL parameters
// can stand only for values.
qint64 rows(Database& db, const QString& table)
{
    return Values::asInt(db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)));
}
} // namespace

TEST(Dataset, EmptyingReachesOnlyAWholeWorkTable)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    Database& db = dm.mainADOC;
    // Runs before each case, because a case that empties its table would leave nothing for a later
    // one. Deleting first makes it repeatable: 4 rows in the two per-student tables, 3, 2 and 1 in
    // the others.
    auto fill = [&] {
        for (const QString& sql :
             {u"delete from [学员课程]"_s, u"delete from [临时上课登记]"_s, u"delete from [临时批量登记]"_s,
              u"delete from [学员统计]"_s, u"delete from [课程设置]"_s})
            db.exec(sql);
        for (const QString& xybh : {u"1001"_s, u"1001"_s, u"1002"_s, u"1003"_s}) {
            db.exec(u"insert into [学员课程] ([学员编号],[课程编号]) values (:x,'K1')"_s, {{u"x"_s, xybh}});
            db.exec(u"insert into [临时批量登记] ([学员编号],[课程编号]) values (:x,'K1')"_s, {{u"x"_s, xybh}});
        }
        for (int i = 1; i <= 3; ++i)
            db.exec(u"insert into [临时上课登记] ([序号],[课程名称]) values (:n,'钢琴')"_s, {{u"n"_s, i}});
        db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values ('男',3),('女',4)"_s);
        db.exec(u"insert into [课程设置] ([课程编号]) values ('K1')"_s);
    };
    struct Case {
        QString what;
        Dataset* ds;
        QString filter;
        QString table;
        bool empties;
    };
    // A dataset may be emptied only if it shows the whole of a work table. An order by does no
    // harm, while a where, a filter that is on, or a master table each lead to a refusal.
    const Case cases[] = {
        {u"a work table"_s, &dm.ADODS_tmpskdj, {}, u"临时上课登记"_s, true},
        {u"a work table in order"_s, &dm.ADODS_xytj, {}, u"学员统计"_s, true},
        {u"a per-student query"_s, &dm.ADOQ_xykcxx, {}, u"学员课程"_s, false},
        {u"part of a work table"_s, &dm.ADOQ_tmppldjxx, {}, u"临时批量登记"_s, false},
        {u"a filtered work table"_s, &dm.ADODS_tmppldj, u"[学员编号]='1001'"_s, u"临时批量登记"_s, false},
        {u"a master table"_s, &dm.ADODS_kcsz, {}, u"课程设置"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        const qint64 before = rows(db, c.table);
        // Closes what an earlier case left open and drops its filter before the table is read
        // anew.
        c.ds->closeFiltered();
        c.ds->setParam(u"xybh"_s, u"1001"_s);
        if (!c.filter.isEmpty()) {
            c.ds->setFilter(c.filter);
            c.ds->setFiltered(true);
        }
        c.ds->open();
        // In the filtered case this is 2 of the 4 rows. A refusal must keep both the 2 shown and
        // the 4 in the file.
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
                // The error names the dataset, so that whoever reads it can find the call that
                // went wrong.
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
    Dataset scratch(db, u"scratch"_s, u"select * from [临时上课登记]"_s);
    Dataset history(db, u"history"_s,
                    u"select [课程名称],[登记时间] from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC"_s);
    DBGrid grid;
    grid.setSource(&scratch);
    // This one row marks the state before the transaction; each failed refill has to bring it
    // back.
    db.exec(u"insert into [临时上课登记] ([序号],[课程名称]) values (1,'旧')"_s);
    for (int i = 0; i < 3; ++i)
        db.exec(u"insert into [学员上课登记] ([学员编号],[登记时间],[课程名称]) values ('1001', :t, '钢琴')"_s,
                {{u"t"_s, QDateTime(QDate(2026, 3, 1 + i), QTime(9, 0))}});
    scratch.open();

    // The refill the panel does: empty the work table, copy the history in.
    auto refill = [&] {
        // The refill changes the file and the dataset's rows together, which is what makes the
        // rollback hard: by the end scratch holds three new rows in memory that the file will not
        // keep.
        scratch.emptyWorkTable();
        history.reopen({{u"xybh"_s, u"1001"_s}});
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
        QString how;
        std::function<void()> run;
    };
    // clang-format off
    const Case cases[] = {
        {u"the handler throws"_s, [&] { EXPECT_ANY_THROW(db.transaction([&] { refill(); throw DbError(u"停"_s); })); }},
        {u"a statement fails"_s, [&] {
             // The error comes from the database this time and not from the handler.
             db.failNthStatement(6);
             EXPECT_THROW(db.transaction(refill), DbError);
         }},
        {u"a nested part fails"_s, [&] {
             // The outer transaction catches the error and commits, so only the inner part is
             // undone. Datasets must be reloaded at that point too, not just when the outermost
             // transaction fails.
             db.transaction([&] {
                 try {
                     db.transaction([&] { refill(); throw DbError(u"停"_s); });
                 } catch (const DbError&) {
                 }
             });
         }},
        {u"the commit is refused"_s, [&] {
             Database reader;
             reader.open(t.path, QString::fromLatin1(harness::kTestKey));
             Statement* s = reader.prepare(u"select * from [操作权限集合表]"_s);
             StatementScope scope(s);
             ASSERT_TRUE(s->step());   // holds a shared lock
             // The reader is this thread: nothing ends it while the commit waits.
             db.setBusyTimeout(50);
             // The refill itself succeeds here, as a shared lock does not stop writes inside the
             // transaction. Only COMMIT needs the file to itself, so the refusal comes after the
             // work is done.
             try {
                 db.transaction(refill);
                 ADD_FAILURE() << "committed";
             } catch (const DbError& e) {
                 EXPECT_EQ(e.statement(), u"COMMIT"_s);
                 EXPECT_EQ(e.text(), u"数据库文件正被其它程序使用，请稍后再试。"_s);
                 EXPECT_TRUE(e.details().contains(u"database is locked"_s)) << e.details().toStdString();
             }
             // The later checks run on the same connection and should wait as long as usual.
             db.setBusyTimeout(Database::kBusyTimeoutMs);
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.run();
        db.failNthStatement(0);
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(rows(db, u"临时上课登记"_s), 1);
        // The grid is checked apart from the dataset: one that was not told of the reload would
        // still show the refilled rows.
        ASSERT_EQ(scratch.recordCount(), 1);
        scratch.first();
        EXPECT_EQ(scratch.asString(u"课程名称"_s), u"旧"_s);
        EXPECT_EQ(grid.model()->rowCount(), 1);
        EXPECT_EQ(grid.model()->index(0, 1).data().toString(), u"旧"_s);
    }
    // And the next transaction goes through.
    db.transaction(refill);
    // The three history rows have replaced 旧, so the failures before left no transaction open and
    // no lock behind.
    EXPECT_EQ(rows(db, u"临时上课登记"_s), 3);
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

TEST(Dataset, BatchUpdatesWaitForOneWrite)
{
    TempDatabase t;
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    Database& db = dm.mainADOC;
    Dataset& czqx = dm.ADOQ_czqx;
    // The rest of the test makes sense only if post holds changes back, so it stops here
    // otherwise.
    ASSERT_TRUE(czqx.batchUpdates());
    // Gives the rights in the file as one string of 0 and 1, a digit per row in the order written.
    // "1011" means the first, third and fourth functions are allowed.
    auto stored = [&](const QString& who) {
        const QString sql = u"select group_concat([操作权限],'') from (select [操作权限] from [工作人员操作权限] "
                            "where [操作人员]=:czry order by rowid)"_s;
        return Values::asString(db.scalar(sql, {{u"czry"_s, who}}));
    };
    // The same string taken from the dataset's rows, so file and memory can be compared digit by
    // digit.
    auto shown = [&] {
        QString s;
        for (int r = 0; r < czqx.recordCount(); ++r)
            s += czqx.valueAt(r, 3).toBool() ? u'1' : u'0';
        return s;
    };
    // Flips one right as a click in the grid would. The post only queues the change, so the file
    // keeps its old value until applyUpdates.
    auto toggle = [&](int row) {
        czqx.setCurrentRow(row);
        czqx.edit();
        czqx.setValue(u"操作权限"_s, !czqx.asBool(u"操作权限"_s));
        czqx.post();
    };
    struct Case {
        QString what;
        std::function<void()> act;
        QString file;   // 张老师's rights after act
        // Differs from file only where a change is still waiting, as in the case of the failed
        // write.
        QString memory; // what the grid's dataset shows
    };
    // clang-format off
    const Case cases[] = {
        {u"three edits written at once"_s, [&] {
             toggle(0); toggle(2); toggle(3);
             EXPECT_EQ(stored(u"张老师"_s), u"0000"_s);
             EXPECT_EQ(czqx.pendingUpdates(), 3);
             const qint64 before = db.statementsRun();
             czqx.applyUpdates();
             EXPECT_EQ(db.statementsRun() - before, 5);   // BEGIN, three updates, COMMIT
         }, u"1011"_s, u"1011"_s},
        {u"three written, one discarded"_s, [&] {
             // Rows 0 to 2 are written before row 3 is touched, so cancelling may undo row 3
             // alone: 1110 in the file and in memory.
             toggle(0); toggle(1); toggle(2);
             czqx.applyUpdates();
             toggle(3);
             czqx.cancelUpdates();
         }, u"1110"_s, u"1110"_s},
        {u"the same row twice is one change"_s, [&] { toggle(1); toggle(1); toggle(1); czqx.applyUpdates(); }, u"0100"_s, u"0100"_s},
        {u"switching operator discards"_s, [&] {
             toggle(0); toggle(1);
             // Reopening for another operator drops the two waiting changes. They must neither be
             // written to 李老师 nor turn up again on the way back.
             czqx.reopen({{u"czry"_s, QStringLiteral("李老师")}});
             czqx.reopen({{u"czry"_s, QStringLiteral("张老师")}});
         }, u"0000"_s, u"0000"_s},
        {u"a failed write keeps every change pending"_s, [&] {
             toggle(0); toggle(1); toggle(2);
             // The failure comes after the write has begun, so the changes already sent have to be
             // rolled back. The file stays at 0000 while all three remain queued for another try.
             db.failNthStatement(3);
             EXPECT_THROW(czqx.applyUpdates(), DbError);
             EXPECT_EQ(stored(u"张老师"_s), u"0000"_s);
             EXPECT_EQ(shown(), u"1110"_s);
             EXPECT_EQ(czqx.pendingUpdates(), 3);
         }, u"0000"_s, u"1110"_s},
        {u"deleting and appending wait too"_s, [&] {
             // The fourth row goes and a new one with the right set comes last, so the result is
             // 0001. The file still reads 0000 before applyUpdates, so the delete has waited as
             // well.
             czqx.setCurrentRow(3);
             czqx.deleteCurrent();
             czqx.append();
             czqx.setValue(u"操作人员"_s, QStringLiteral("张老师"));
             czqx.setValue(u"系统功能名称"_s, QStringLiteral("新功能"));
             czqx.setValue(u"操作权限"_s, true);
             czqx.post();
             EXPECT_EQ(stored(u"张老师"_s), u"0000"_s);
             czqx.applyUpdates();
         }, u"0001"_s, u"0001"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(u"delete from [工作人员操作权限]"_s);
        for (const QString& who : {u"张老师"_s, u"李老师"_s})
            for (const QString& f :
                 {u"功能1"_s, u"功能2"_s, u"功能3"_s, u"功能4"_s}) // rows in the order they were written
                db.exec(u"insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) values (:a,'x',:b,0)"_s,
                        {{u"a"_s, who}, {u"b"_s, f}});
        czqx.reopen({{u"czry"_s, QStringLiteral("张老师")}});
        c.act();
        EXPECT_EQ(stored(u"张老师"_s), c.file);
        EXPECT_EQ(shown(), c.memory);
        // The other operator's rows lie in the same table, so an update that matched too much
        // would show here.
        EXPECT_EQ(stored(u"李老师"_s), u"0000"_s);
        // The failed case leaves three changes queued; they must not reach the next one.
        czqx.cancelUpdates();
    }
}

namespace {
// A few thousand check-ins, many of them in the same minute, so the order
// has ties that a page must break as the whole read does.
void addCheckins(Database& db, int n)
{
    db.transaction([&] {
        // 7919 and 400 have no common factor, so the times run through all 400 minutes in
        // scattered order before one repeats. With 3000 rows each minute gets 7 or 8, so ties are
        // sure and insertion order is not time order.
        for (int i = 0; i < n; ++i)
            db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                    "values (:a,:b,:c,:d,:e)"_s,
                    {{u"a"_s, QString(u"%1"_s).arg(i % 97, 6, 10, QChar(u'0'))},
                     {u"b"_s, QString(u"张%1"_s).arg(i % 13)},
                     {u"c"_s, QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(60 * ((i * 7919) % 400))},
                     {u"d"_s, QString(u"K%1"_s).arg(i % 5)},
                     {u"e"_s, i % 11 ? QVariant(QString(u"课%1"_s).arg(i % 5)) : QVariant()}});
    });
}

// Every visible row, read by position as a grid or a report reads it.
QList<QVariantList> rowsOf(const TableSource& s)
{
    // Goes through valueAt and leaves the current row alone, so the comparison does not disturb
    // where a dataset stands.
    QList<QVariantList> rows;
    for (int r = 0; r < s.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < s.fieldCount(); ++c)
            row.append(s.valueAt(r, c));
        rows.append(row);
    }
    return rows;
}

// Sorts by time alone and names nothing to break ties, so paged and whole reads agree only if the
// dataset settles equal times the same way in both.
const QString kCheckinList = u"select * from [学员上课登记] order by [登记时间] DESC"_s;
} // namespace

// A paged list shows what reading it whole shows, through filters (held
// client-side or handed to the engine), writes in and past the pages read,
// and a reopen, while holding only a few pages.
TEST(PagedDataset, ShowsTheRowsOfTheWholeRead)
{
    TempDatabase t;
    addCheckins(t.db, 3000);
    struct Case {
        const char* name;
        QString filter;
        bool inEngine;
    };
    const Case cases[] = {
        {"no filter", {}, false},
        {"client filter", u"[学员编号]<'000040' and [课程名称] like '课*'"_s, false},
        {"engine filter", u"[登记时间]>='2026-01-01 10:00:00' or [学员姓名]='张3'"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dataset paged(t.db, u"paged"_s, kCheckinList), whole(t.db, u"whole"_s, kCheckinList);
        // Seven rows a page against up to eight in one minute puts page borders in the middle of
        // ties.
        paged.setPageSize(7);
        for (Dataset* d : {&paged, &whole}) {
            d->setFilterInEngine(c.inEngine);
            d->setFilter(c.filter);
            d->setFiltered(!c.filter.isEmpty());
            d->open();
        }
        ASSERT_TRUE(paged.isPaged());
        // More than 100 rows means more than 14 pages, so the comparison cannot pass on the first
        // page alone.
        ASSERT_GT(whole.recordCount(), 100);
        EXPECT_EQ(paged.recordCount(), whole.recordCount());
        EXPECT_LE(paged.heldRows(), 7); // opened on its first page only
        EXPECT_EQ(rowsOf(paged), rowsOf(whole));
        // Every row has been read by now, yet at most 512 may still be held; without a filter the
        // list has 3000.
        EXPECT_LE(paged.heldRows(), 8 * 64);

        // Writes in a page read and in one not read yet.
        const int id = paged.fieldIndex(u"编号"_s);
        const int last = paged.recordCount() - 1;
        // Reopening drops the pages held, so the row near the end is written while its page is
        // unread.
        paged.close();
        paged.open();
        for (int row : {3, last - 2}) {
            paged.setCurrentRow(row);
            paged.edit();
            paged.setValue(u"课程名称"_s, u"改%1"_s.arg(row));
            paged.post();
            // The edited row keeps its place even where "改3" no longer fits the client filter on
            // 课*; filter and order are applied again at the next open.
            EXPECT_EQ(paged.valueAt(row, paged.fieldIndex(u"课程名称"_s)), QVariant(u"改%1"_s.arg(row)));
        }
        for (int row : {5, last - 10}) {
            // Taken from the whole list before the delete. Both lists lose the same row each time,
            // so their positions still match in the second round.
            const QVariant next = whole.valueAt(row + 1, id);
            paged.setCurrentRow(row);
            paged.deleteCurrent();
            EXPECT_EQ(paged.valueAt(row, id), next);
            whole.setCurrentRow(row);
            whole.deleteCurrent(); // the row is gone already: only the list loses it
        }
        // The values are chosen to pass each case's filter: 000001 is below 000040, 课新 fits 课*,
        // and 张3 satisfies the engine filter although 09:00 is before its 10:00 limit.
        paged.append();
        paged.setValue(u"学员编号"_s, u"000001"_s);
        paged.setValue(u"学员姓名"_s, u"张3"_s);
        paged.setValue(u"登记时间"_s, QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        paged.setValue(u"课程名称"_s, u"课新"_s);
        paged.post();
        // A new row stands last until the list is read again, even though its time belongs
        // elsewhere in the descending order.
        EXPECT_EQ(paged.currentRow(), paged.recordCount() - 1);
        EXPECT_EQ(paged.asString(u"课程名称"_s), u"课新"_s);
        EXPECT_EQ(paged.recordCount(), whole.recordCount() + 1);

        // After a fresh open both must agree on where the new row sorts and on which edited rows
        // the filter now drops.
        for (Dataset* d : {&paged, &whole}) {
            d->close();
            d->open();
        }
        EXPECT_EQ(paged.recordCount(), whole.recordCount());
        EXPECT_EQ(rowsOf(paged), rowsOf(whole));
        // Undo for the next case.
        t.db.exec(u"delete from [学员上课登记] where [课程名称]='课新'"_s);
    }
}

// A walk after a grid has read a few pages here and there sees every row
// once, in order, and holds only a few pages however long the list is.
TEST(PagedDataset, AWalkSeesEveryRowOnce)
{
    TempDatabase t;
    addCheckins(t.db, 2500);
    Dataset paged(t.db, u"paged"_s, kCheckinList), whole(t.db, u"whole"_s, kCheckinList);
    paged.setPageSize(9);
    paged.open();
    whole.open();
    const int id = paged.fieldIndex(u"编号"_s);
    // These reads leave pages from different parts of the list in memory, and the walk must
    // neither skip nor repeat rows because of them.
    for (int row : {0, 40, 1201, 2499})
        paged.valueAt(row, id);
    paged.setCurrentRow(700);

    QList<qint64> walked, expected;
    int most = 0;
    for (paged.first(); !paged.eof(); paged.next()) {
        walked.append(paged.asInt(u"编号"_s));
        // Records the peak during the walk, since a count taken at the end would miss pages held
        // in between.
        most = qMax(most, paged.heldRows());
    }
    for (whole.first(); !whole.eof(); whole.next())
        expected.append(whole.asInt(u"编号"_s));
    EXPECT_EQ(walked, expected);
    // A set drops repeats, so its size is 2500 only if no row came twice.
    EXPECT_EQ(QSet<qint64>(walked.begin(), walked.end()).size(), 2500);
    EXPECT_LE(most, 8 * 64);

    // Backwards too, and a row deleted by someone else since the rowids
    // were read shows empty rather than failing.
    QList<qint64> back;
    // Prepending turns the backward walk into forward order, so it can be compared with the same
    // list.
    for (paged.last(); !paged.bof(); paged.prior())
        back.prepend(paged.asInt(u"编号"_s));
    EXPECT_EQ(back, expected);
    // The reopen fixes the list of rows before the delete below, while the page with row 1000 is
    // still unread.
    paged.close();
    paged.open();
    t.db.exec(u"delete from [学员上课登记] where [编号]=:n"_s, {{u"n"_s, expected[1000]}});
    paged.setCurrentRow(1000);
    EXPECT_TRUE(paged.isNull(u"学员编号"_s));
    // The missing row keeps its position, so the rows after it do not shift.
    EXPECT_EQ(paged.valueAt(1001, id), QVariant(expected[1001]));
}

// A read that fails in a page past the first: a walk hears of it, a grid
// painting gets an empty cell; a rollback reads the rows again.
TEST(PagedDataset, AFailedPageReadThrowsToAWalkAndARollbackReloads)
{
    TempDatabase t;
    addCheckins(t.db, 300);
    Dataset paged(t.db, u"paged"_s, kCheckinList);
    paged.setPageSize(10);
    paged.open();
    // Moving to the row does not read its page yet; the failure is armed afterwards and strikes at
    // the first value asked for.
    paged.setCurrentRow(150);
    t.db.failNthStatement(1);
    EXPECT_THROW(paged.asString(u"学员编号"_s), DbError);
    t.db.failNthStatement(1);
    EXPECT_FALSE(paged.valueAt(200, 1).isValid());
    // The same cell succeeds on the second try, so a failed page is not remembered as an empty
    // one.
    EXPECT_TRUE(paged.valueAt(200, 1).isValid());

    // A type of its own, unrelated to DbError, shows that a transaction rolls back for any
    // exception and passes it on.
    struct Undo {};
    try {
        t.db.transaction([&] {
            t.db.exec(u"update [学员上课登记] set [学员姓名]='改'"_s);
            paged.setCurrentRow(250);
            // This puts a page with the uncommitted name in memory, just what the rollback has to
            // throw away.
            EXPECT_EQ(paged.asString(u"学员姓名"_s), u"改"_s);
            throw Undo{};
        });
    } catch (const Undo&) {
    }
    EXPECT_EQ(paged.recordCount(), 300);
    // Row 250 was read inside the transaction; rows 0 and 299 stand for the first and last pages.
    for (int row : {0, 250, 299})
        EXPECT_NE(paged.valueAt(row, paged.fieldIndex(u"学员姓名"_s)), QVariant(u"改"_s));
}
