// What every statement of the program relies on, on each engine: the file
// and the server give the same values, rows and failures.
#include "data/database.h"
#include "data/dataset.h"
#include "data/engine.h"
#include "data/schema.h"
#include "support/tempdb.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using harness::EngineKind;
using harness::TempDatabase;

namespace {

// Expected moments go through the program's own parser, so a case can state them as a short
// literal. The text must be ASCII, since fromLatin1 would garble anything else.
QDateTime at(const char* text) { return Values::parseDateTime(QString::fromLatin1(text)); }

// A table name cannot be a bound parameter, so it is spliced in between brackets. Pass plain table
// names from the tests, nothing that needs quoting.
qint64 count(Database& db, const QString& table)
{
    return Values::asInt(db.scalar(u"select count(*) from [%1]"_s.arg(table)));
}

// The placeholders are matched by name: Params holds the same names without the colon, so the two
// lists must be changed together.
const QString kAddCourse = u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[学费],[有效次数],[选中课程],[其它说明]) "
                           "values (:bh, :mc, :kssj, :xf, :cs, :xz, :sm)"_s;

// start and fee are QVariants so that a caller decides which type reaches the engine: text, QDate,
// QDateTime, double, Money or a whole number. The course name is derived from the number, so "A03"
// is stored as "课程A03", which the like case further down relies on. A test that needs Null in a
// column passes QVariant() itself.
void addCourse(Database& db, const QString& no, const QVariant& start, const QVariant& fee, bool picked,
               const QVariant& note = QString(), qint64 times = 10)
{
    db.exec(kAddCourse, {{u"bh"_s, no},
                         {u"mc"_s, u"课程"_s + no},
                         {u"kssj"_s, start},
                         {u"xf"_s, fee},
                         {u"cs"_s, times},
                         {u"xz"_s, picked},
                         {u"sm"_s, note}});
}

// Fixture run once for each engine kind. gtest builds a new fixture object per test, so every test
// starts with a database of its own and may count rows without regard to the others.
class Engines : public testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override
    {
        KELV_NEED_ENGINE(GetParam());
        t = std::make_unique<TempDatabase>(GetParam());
    }
    Database& db() { return t->db; }
    // Held by pointer because the database is created in SetUp, after the engine check, and not
    // together with the fixture. db() dereferences it, so it must not be called earlier.
    std::unique_ptr<TempDatabase> t;
};

// The generator's result becomes part of the test name, so gtest needs it to be unique per kind
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, Engines, testing::ValuesIn(harness::engines()),
                         [](const auto& info) { return harness::engineName(info.param); });

} // namespace

// Writes the same columns from differently typed values and reads them back by two paths, a bare
// scalar() and a Dataset. Both must give the same moment, cents and flag.
TEST_P(Engines, ValuesGoInAsGivenAndComeBackAsTheirKind)
{
    // start and fee are what goes in; the want fields are what must come out, with money in cents.
    struct Case {
        const char* what;
        QVariant start, fee;
        bool picked;
        QDateTime wantStart;
        qint64 wantCents;
    };
    // The type of the fee decides its unit. The double 12.5 and the text "99.99" are yuan and
    // become 1250 and 9999 cents, while the whole number 300 is already cents and stays 300. A
    // date without a time comes back as midnight.
    const std::vector<Case> cases = {
        {"date text without padding, yuan as a float", u"2026-3-5"_s, 12.5, true, at("2026-03-05 00:00:00"), 1250},
        {"date and minutes, yuan as text", u"2026-03-05 08:30"_s, u"99.99"_s, false, at("2026-03-05 08:30:00"), 9999},
        {"QDateTime, Money", at("2025-12-31 23:59:59"), QVariant::fromValue(Money::fromCents(-5)), true,
         at("2025-12-31 23:59:59"), -5},
        {"QDate, a whole number is cents", QDate(2026, 1, 2), qint64(300), false, at("2026-01-02 00:00:00"), 300},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The rows of earlier cases stay in the table, so the index serves as a key that keeps the
        // cases apart.
        const QString no = QString::number(i);
        addCourse(db(), no, c.start, c.fee, c.picked);
        const Params key{{u"bh"_s, no}};
        EXPECT_EQ(db().scalar(u"select [开课时间] from [课程设置] where [课程编号]=:bh"_s, key).toDateTime(),
                  c.wantStart);
        EXPECT_EQ(Values::asMoney(db().scalar(u"select [学费] from [课程设置] where [课程编号]=:bh"_s, key)).cents(),
                  c.wantCents);
        EXPECT_EQ(db().scalar(u"select [选中课程] from [课程设置] where [课程编号]=:bh"_s, key), QVariant(c.picked));

        Dataset ds(db(), u"ds"_s,
                   u"select [开课时间],[学费],[选中课程],[有效次数] from [课程设置] where [课程编号]=:bh"_s);
        ds.setParam(u"bh"_s, no);
        ds.open();
        ASSERT_EQ(ds.recordCount(), 1);
        // Kinds are asked for by position in the select list, the values below by field name, so
        // reordering the select breaks these four lines first.
        EXPECT_EQ(ds.fieldKind(0), FieldKind::DateTime);
        EXPECT_EQ(ds.fieldKind(1), FieldKind::Money);
        EXPECT_EQ(ds.fieldKind(2), FieldKind::Bool);
        EXPECT_EQ(ds.fieldKind(3), FieldKind::Integer);
        EXPECT_EQ(ds.asDateTime(u"开课时间"_s), c.wantStart);
        EXPECT_EQ(ds.asMoney(u"学费"_s).cents(), c.wantCents);
        EXPECT_EQ(ds.asBool(u"选中课程"_s), c.picked);
        // 10 is the default of addCourse's times parameter.
        EXPECT_EQ(ds.asInt(u"有效次数"_s), 10);
    }
}

// Runs conditions in SQLite's dialect, such as glob, ifnull, rowid and substr on a date, and
// expects the same rows from both engines.
TEST_P(Engines, StatementsWrittenForTheFileSelectTheSameRows)
{
    // In cents the three fees are 10000, 25050 and 50, which gives the sum of 35100 checked below.
    // The second row has a Null note for the ifnull case.
    addCourse(db(), u"101"_s, u"2026-03-01"_s, 100.0, true, u"甲"_s);
    addCourse(db(), u"102"_s, u"2026-03-05 08:30:00"_s, 250.5, false, QVariant());
    addCourse(db(), u"A03"_s, u"2026-04-01"_s, 0.5, true, u"乙"_s);
    // Quoted and bare numbers differ for money: > '100' means 100 yuan and leaves out course 101,
    // which costs exactly that, while >= 10000 is cents and takes it in. Dates must compare as
    // dates: as plain text '2026-03-05' sorts before '2026-3-2', and course 102 would be lost from
    // the first case.
    struct Case {
        QString where;
        QStringList want; // 课程编号 in rowid order
    };
    // clang-format off
    const std::vector<Case> cases = {
        {u"[开课时间] >= '2026-3-2'"_s,                        {u"102"_s, u"A03"_s}},
        {u"[开课时间] between '2026-03-01' and '2026-03-31 23:59:59'"_s, {u"101"_s, u"102"_s}},
        {u"substr([开课时间],1,10) = '2026-03-05'"_s,           {u"102"_s}},
        {u"substr([开课时间],6,2) || '月' = '04月'"_s,           {u"A03"_s}},
        {u"[开课时间] > '2026-03-05' || ' 00:00:00'"_s,          {u"102"_s, u"A03"_s}},
        {u"[学费] > '100'"_s,                                  {u"102"_s}},
        {u"[学费] >= 10000"_s,                                 {u"101"_s, u"102"_s}},
        {u"[学费] in ('0.5', '250.50')"_s,                      {u"102"_s, u"A03"_s}},
        {u"[选中课程]=1"_s,                                    {u"101"_s, u"A03"_s}},
        {u"[选中课程]<>0 and [有效次数]=10"_s,                   {u"101"_s, u"A03"_s}},
        {u"ifnull([其它说明],'无')='无'"_s,                       {u"102"_s}},
        {u"[课程编号] glob '[0-9]*'"_s,                         {u"101"_s, u"102"_s}},
        {u"[课程编号] not glob '*[^0-9]*'"_s,                    {u"101"_s, u"102"_s}},
        {u"[课程名称] like '课程a%'"_s,                          {u"A03"_s}},
        {u"rowid > (select min(rowid) from [课程设置])"_s,       {u"102"_s, u"A03"_s}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        // The condition is filled in by a single arg() call, so a percent sign inside it, as in
        // like '课程a%', is left alone. Ordering by rowid gives the order of insertion, which the
        // want lists are written in.
        Dataset ds(db(), u"ds"_s, u"select [课程编号] from [课程设置] where %1 order by rowid"_s.arg(c.where));
        try {
            ds.open();
        } catch (const DbError& e) {
            // A statement the engine refuses is recorded with its details and the loop goes on, so
            // one bad case does not hide the rest.
            ADD_FAILURE() << e.details().toStdString();
            continue;
        }
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next())
            got.append(ds.asString(u"课程编号"_s));
        EXPECT_EQ(got, c.want);
    }
    // Sums of money are money, the latest of dates a date, counts numbers.
    EXPECT_EQ(Values::asMoney(db().scalar(u"select sum([学费]) from [课程设置]"_s)).cents(), 35100);
    EXPECT_EQ(db().scalar(u"select max([开课时间]) from [课程设置]"_s).toDateTime(), at("2026-04-01 00:00:00"));
    // Here the flag stands alone as the condition, whereas the cases above compare it with 1 and
    // 0. Both forms have to work.
    EXPECT_EQ(Values::asInt(db().scalar(u"select count(*) from [课程设置] where [选中课程]"_s)), 2);
    EXPECT_EQ(db().scalar(u"select [课程编号] from [课程设置] order by [课程编号] desc limit 1"_s).toString(), u"A03"_s);
    // group_concat promises no order of its own, so the inner select sets it. Without a second
    // argument the separator is a comma; the next check passes one.
    EXPECT_EQ(db().scalar(u"select group_concat([课程编号]) from (select [课程编号] from [课程设置] order by rowid)"_s)
                  .toString(),
              u"101,102,A03"_s);
    EXPECT_EQ(db().scalar(u"select group_concat([课程编号],'、') from (select [课程编号] from [课程设置] order by rowid)"_s)
                  .toString(),
              u"101、102、A03"_s);
}

// An inner transaction that fails takes back its own row and leaves the outer one usable; an outer
// one that fails takes back everything since it began.
TEST_P(Engines, NestedTransactionsUndoOnlyTheirOwnPart)
{
    const QString add = u"insert into [学员学习情况] ([学员编号],[学习情况]) values (:x, '')"_s;
    db().transaction([&] {
        db().exec(add, {{u"x"_s, u"outer"_s}});
        // The error is caught inside the outer lambda. If it escaped, the outer transaction would
        // be rolled back too and "outer" would be lost.
        EXPECT_THROW(db().transaction([&] {
            db().exec(add, {{u"x"_s, u"inner"_s}});
            // Fails because the table does not exist, after a row was already written, so there is
            // something to undo.
            db().exec(u"insert into [no such table] values (1)"_s);
        }),
                     DbError);
        // PostgreSQL refuses further statements after an error until a rollback, so this insert
        // also shows that the inner part was properly wound back.
        db().exec(add, {{u"x"_s, u"after"_s}});
    });
    EXPECT_EQ(count(db(), u"学员学习情况"_s), 2);
    EXPECT_EQ(Values::asInt(db().scalar(u"select count(*) from [学员学习情况] where [学员编号]='inner'"_s)), 0);

    // Declared outside the lambda so that it outlives the rollback and can be asked again
    // afterwards.
    Dataset seen(db(), u"seen"_s, u"select * from [学员学习情况]"_s);
    EXPECT_THROW(db().transaction([&] {
        db().exec(add, {{u"x"_s, u"gone"_s}});
        seen.open();
        // The two rows kept from before plus "gone", which is visible inside its own transaction.
        EXPECT_EQ(seen.recordCount(), 3);
        throw DbError(u"stop"_s);
    }),
                 DbError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(count(db(), u"学员学习情况"_s), 2);
    // The dataset read inside shows what the database holds after the rollback.
    EXPECT_EQ(seen.recordCount(), 2);
}

// Counts the statements of a piece of work, then repeats the work with a failure at the first,
// second and so on. After each failure the table must hold just the one course with its old fee.
TEST_P(Engines, AFaultAtEachStatementLeavesNothingWritten)
{
    addCourse(db(), u"1"_s, u"2026-01-01"_s, 1.0, false);
    // Mixes inserts, an update, a nested transaction and a delete. When it succeeds, courses 1 and
    // 3 remain.
    const auto work = [&] {
        db().transaction([&] {
            addCourse(db(), u"2"_s, u"2026-01-02"_s, 2.0, false);
            // Changes the row that was there before, so that a leftover of this update would show
            // as a fee other than 100 cents.
            db().exec(u"update [课程设置] set [学费]=[学费]+100 where [课程编号]='1'"_s);
            db().transaction([&] { addCourse(db(), u"3"_s, u"2026-01-03"_s, 3.0, true); });
            db().exec(u"delete from [课程设置] where [课程编号]='2'"_s);
        });
    };
    const qint64 before = db().statementsRun();
    {
        // Measured on a copy of the work that is undone.
        EXPECT_THROW(db().transaction([&] {
            // Runs inside a transaction that always throws, so the count is taken without keeping
            // any of the rows.
            work();
            throw DbError(u"measure"_s);
        }),
                     DbError);
    }
    const int statements = int(db().statementsRun() - before) - 1; // less the measuring BEGIN
    // The four data statements with a begin and a commit already make six. A lower count would
    // mean that the loop below tries too few places.
    ASSERT_GE(statements, 6);
    for (int n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        // n counts from this call on, so no other statement may run between here and work().
        db().failNthStatement(n);
        try {
            work();
            // Reached when the n-th statement never came, for instance because the measured count
            // was too high.
            ADD_FAILURE() << "no failure";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
        // The failure must be used up by now, otherwise it would strike the queries below.
        EXPECT_FALSE(db().failurePending());
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(count(db(), u"课程设置"_s), 1);
        EXPECT_EQ(Values::asMoney(db().scalar(u"select [学费] from [课程设置]"_s)).cents(), 100);
    }
    // With no failure set, the same work goes through on the same connection, which shows that the
    // faults left nothing behind.
    work();
    EXPECT_EQ(count(db(), u"课程设置"_s), 2);
}

// Appends, edits and deletes through a Dataset on two tables, then checks what was really stored.
TEST_P(Engines, EditedRowsAreWrittenBackByTheirKey)
{
    // A table with a key of its own and one without.
    for (const QString& table : {u"课程设置"_s, u"学员交费记录"_s}) {
        SCOPED_TRACE(table.toStdString());
        const QString field = table == u"课程设置"_s ? u"课程名称"_s : u"学员姓名"_s;
        Dataset ds(db(), u"ds"_s, u"select * from [%1] order by rowid"_s.arg(table));
        ds.open();
        ASSERT_TRUE(ds.isEditable());
        // The server's stand-in for rowid is no field.
        EXPECT_EQ(ds.fieldCount(), db().tableColumns(table).size() - (db().isServer() && table != u"课程设置"_s));
        // Three rows give each step its own target: the first stays untouched, the second is
        // renamed, the third is deleted. A change written to the wrong row would therefore show.
        for (const char* name : {"甲", "乙", "丙"}) {
            ds.append();
            ds.setValue(field, QString::fromUtf8(name));
            ds.post();
        }
        // After the appends the cursor is moved explicitly, so the edit lands on the second row,
        // 乙.
        ds.first();
        ds.next();
        ds.edit();
        ds.setValue(field, u"乙改"_s);
        ds.post();
        ds.last();
        ds.deleteCurrent();
        // A second dataset reads the table anew, so the check does not rest on what ds keeps in
        // memory.
        Dataset again(db(), u"again"_s, u"select [%1] from [%2] order by rowid"_s.arg(field, table));
        again.open();
        QStringList got;
        for (again.first(); !again.eof(); again.next())
            got.append(again.asString(field));
        EXPECT_EQ(got, (QStringList{u"甲"_s, u"乙改"_s}));
    }
}

// With batch updates on, posted edits, appends and deletes are collected and reach the table with
// applyUpdates().
TEST_P(Engines, BatchUpdatesAreWrittenInOneGo)
{
    for (int i = 1; i <= 3; ++i)
        addCourse(db(), QString::number(i), u"2026-01-01"_s, 1.0 * i, false);
    Dataset ds(db(), u"ds"_s, u"select [课程编号],[学费],[选中课程] from [课程设置] order by rowid"_s);
    // Set before open(), so that the dataset is in batch mode from its first row.
    ds.setBatchUpdates(true);
    ds.open();
    ds.first();
    ds.edit();
    ds.setValue(u"选中课程"_s, true);
    ds.post();
    ds.next();
    ds.deleteCurrent();
    ds.append();
    ds.setValue(u"课程编号"_s, u"4"_s);
    ds.setValue(u"学费"_s, u"4.5"_s);
    ds.post();
    EXPECT_EQ(count(db(), u"课程设置"_s), 3);
    ds.applyUpdates();
    EXPECT_EQ(Values::asInt(db().scalar(u"select count(*) from [课程设置] where [选中课程]=1"_s)), 1);
    // The deleted course took its 200 cents with it, and the text "4.5" was read as yuan, so 100,
    // 300 and 450 are left.
    EXPECT_EQ(Values::asMoney(db().scalar(u"select sum([学费]) from [课程设置]"_s)).cents(), 100 + 300 + 450);
    // Reopening drops the rows held in memory and reads courses 1, 3 and 4 from the table.
    ds.close();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_P(Engines, WorkTablesEmptyAndPagedListsShowTheWholeRead)
{
    // One transaction for the 250 inserts, so they share a single commit. The names are padded to
    // three digits, from 项目000 to 项目249.
    db().transaction([&] {
        for (int i = 0; i < 250; ++i)
            db().exec(u"insert into [学员统计] ([统计项目],[学员人数]) values (:x, :n)"_s,
                      {{u"x"_s, u"项目%1"_s.arg(i, 3, 10, QLatin1Char('0'))}, {u"n"_s, i}});
    });
    Dataset paged(db(), u"paged"_s, u"select * from [学员统计] order by [学员人数] desc"_s);
    // 250 rows at 50 to a page make five pages, so the list cannot be held in the first one.
    paged.setPageSize(50);
    paged.open();
    ASSERT_TRUE(paged.isPaged());
    EXPECT_EQ(paged.fieldCount(), 2);
    EXPECT_EQ(paged.recordCount(), 250);
    // In descending order row r holds the number 249 - r: row 0 has 249, row 120 has 129, and the
    // last row is 项目000. Jumping from the end back to the middle shows that pages can be asked for
    // out of order.
    EXPECT_EQ(paged.valueAt(0, 1).toLongLong(), 249);
    EXPECT_EQ(paged.valueAt(249, 0).toString(), u"项目000"_s);
    EXPECT_EQ(paged.valueAt(120, 1).toLongLong(), 129);
    // Of the numbers 0 to 9 just 项目005 ends in 5. The filter has to look at the whole list, since
    // that row is near the end of it.
    paged.setFilter(u"[学员人数] < 10 and [统计项目] like '*5'"_s);
    paged.setFiltered(true);
    EXPECT_EQ(paged.recordCount(), 1);

    Dataset whole(db(), u"whole"_s, u"select * from [学员统计]"_s);
    whole.open();
    whole.emptyWorkTable();
    EXPECT_EQ(count(db(), u"学员统计"_s), 0);
    // Refused because of the condition in the statement: emptying would also remove rows this
    // dataset does not show. The table is already empty here, so the refusal does not depend on
    // the rows found.
    Dataset part(db(), u"part"_s, u"select * from [学员统计] where [学员人数] > 3"_s);
    part.open();
    EXPECT_THROW(part.emptyWorkTable(), DbError);
}

// Runs the same filters first on the client, then in the engine, and expects the same courses in
// the same order.
TEST_P(Engines, FiltersSelectTheSameRowsOnTheClientAndInTheEngine)
{
    // The rows are picked to trip a careless translation: leading zeros, a percent sign and an
    // underscore as plain characters, letters in both cases, a negative fee, a Null note and a
    // Null date.
    addCourse(db(), u"0012"_s, u"2005-12-31 08:00:00"_s, u"1500"_s, false, u"Tom"_s, 10);
    addCourse(db(), u"0013"_s, u"2005-12-31"_s, u"37.5"_s, true, u"tommy"_s, 21);
    addCourse(db(), u"A1"_s, u"2006-01-01"_s, u"-0.05"_s, true, QVariant(), -3);
    addCourse(db(), u"100%"_s, QVariant(), u"0"_s, false, u"a_c"_s, 0);
    // Null never matches, not even under not: "not [其它说明] like 'tom*'" leaves out A1, whose note
    // is Null, and gives just "100%". Money is matched as it is displayed, so 37.5 fits '*.50'.
    struct Case {
        const char* filter;
        QStringList want;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"[课程编号]='0012'",                              {u"0012"_s}},
        {"[课程编号]=0012",                                {u"0012"_s}},
        {"[课程编号] like '00*'",                          {u"0012"_s, u"0013"_s}},
        {"[课程编号] like '100%'",                         {u"100%"_s}},
        {"[其它说明] like 'tom'",                          {u"0012"_s}},
        {"[其它说明] like 'TOM*'",                         {u"0012"_s, u"0013"_s}},
        {"[其它说明] like 'a_c'",                          {u"100%"_s}},
        {"not [其它说明] like 'tom*'",                      {u"100%"_s}},
        {"[有效次数] >= 10",                               {u"0012"_s, u"0013"_s}},
        {"[有效次数] like '-*'",                           {u"A1"_s}},
        {"[学费] >= 37.5",                                 {u"0012"_s, u"0013"_s}},
        {"[学费] like '*.50'",                             {u"0013"_s}},
        {"[学费] like '-0.05'",                            {u"A1"_s}},
        {"[开课时间] < '2006-01-01'",                       {u"0012"_s, u"0013"_s}},
        {"[开课时间] like '2005-12-31'",                    {u"0013"_s}},
        {"[开课时间] like '* 08:*'",                        {u"0012"_s}},
        {"[选中课程]=true",                                {u"0013"_s, u"A1"_s}},
        {"[选中课程] like '是'",                            {u"0013"_s, u"A1"_s}},
        {"[选中课程]=false or [有效次数]<0",                 {u"0012"_s, u"A1"_s, u"100%"_s}},
        {"([课程编号]>'0012' and [学费]<100) or [课程编号]='A1'", {u"0013"_s, u"A1"_s, u"100%"_s}},
        {"[课程编号]>'A'",                                 {u"A1"_s}},
    };
    // clang-format on
    Dataset ds(db(), u"ds"_s,
               u"select [课程编号],[其它说明],[有效次数],[学费],[开课时间],[选中课程] from [课程设置] order by rowid"_s);
    // Opened once; the cases then change the filter on the open dataset, which also checks that a
    // new filter fully replaces the last one.
    ds.open();
    ds.setFiltered(true);
    for (const bool inEngine : {false, true}) {
        ds.setFilterInEngine(inEngine);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.filter) + (inEngine ? " (in the engine)" : " (on the client)"));
            try {
                ds.setFilter(QString::fromUtf8(c.filter));
            } catch (const DbError& e) {
                ADD_FAILURE() << e.details().toStdString();
                continue;
            }
            QStringList got;
            for (ds.first(); !ds.eof(); ds.next())
                got.append(ds.asString(u"课程编号"_s));
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST_P(Engines, SaysWhichEngineAndDatabase)
{
    if (GetParam() == EngineKind::File) {
        EXPECT_FALSE(db().isServer());
        EXPECT_EQ(db().describe(), u"数据文件 "_s + t->path);
    } else {
        EXPECT_TRUE(db().isServer());
        // Only the start is compared, since what follows it may differ from one server to another.
        EXPECT_TRUE(db().describe().startsWith(u"PostgreSQL 15 · kelv@"_s)) << db().describe().toStdString();
    }
    // A new database holds what a new file holds.
    EXPECT_EQ(count(db(), u"操作权限集合表"_s), 30);
    EXPECT_EQ(count(db(), u"其它设置"_s), 1);
    EXPECT_EQ(count(db(), u"用户信息"_s), 1);
    // scalar() gives a single value, which here must be the built-in superuser's name.
    EXPECT_EQ(db().scalar(u"select [操作人员] from [操作人员]"_s).toString(), Schema::superuserName());
    EXPECT_EQ(db().scalar(u"select [自动编号] from [其它设置]"_s), QVariant(true));
    EXPECT_NO_THROW(Schema::verify(db()));
}
