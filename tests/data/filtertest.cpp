/*
 * Checks the filter language by evaluating each filter twice: on the client through
 * Filter::matches, and in SQL through Filter::toSql on an in-memory SQLite table. Most tests hand
 * a list of filter, row and expected result to checkCases, which stores the row alone and asks
 * both sides. Two further tests compare many rows at once, one against SQL and one between the two
 * ways of calling matches. The rest look at refused texts, error messages and the generated SQL.
 * The column list, the rows and the table share one column order.
 */
#include "data/filter.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using filter::Column;
using filter::Filter;
using filter::FilterError;

namespace {

// In C++20 a u8 literal consists of char8_t and does not convert to const char*, hence this small
// wrapper.
QString s8(const char8_t* text) { return QString::fromUtf8(text); }

// Positions in a Row. The order must agree with columns(), with the created table and with
// baseRow(). ColCount must stay last, since it is the number of values that insert() binds.
enum Col { No, Name, Remarks, Count, Fee, Paid, Picked, ColCount };

// The columns a filter may name, with the kind that decides how a literal is read and compared.
// Built once and shared by the tests.
const QList<Column>& columns()
{
    static const QList<Column> cols = {
        {s8(u8"学员编号"), FieldKind::Text},
        {s8(u8"学员姓名"), FieldKind::Text},
        {QStringLiteral("Remarks"), FieldKind::LongText},
        {s8(u8"次数"), FieldKind::Integer},
        {s8(u8"学费"), FieldKind::Money},
        {s8(u8"交费日期"), FieldKind::DateTime},
        {s8(u8"选中课程"), FieldKind::Bool},
    };
    return cols;
}

using Row = std::vector<QVariant>;

QVariant text(const char8_t* t) { return s8(t); }
QVariant integer(qint64 n) { return QVariant::fromValue<qint64>(n); }
// The literal has to be a valid amount: the result of parse() is dereferenced without a check.
QVariant money(const char* t) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(t))); }
QVariant moment(const char* t) { return Values::parseDateTime(QString::fromLatin1(t)); }
QVariant yes(bool b) { return b; }
// An empty QVariant, standing for a database Null. It is not the same as text(u8""), which is a
// value and equals ''.
const QVariant null;

// The row that cases start from. Several cases use it unchanged and rely on its values, such as
// the number 0012 with its zeros and the count of 10.
Row baseRow()
{
    return {text(u8"0012"), text(u8"张三"), text(u8""), integer(10), money("1500"), moment("2005-12-31 08:00:00"),
            yes(false)};
}

// Returns baseRow() with some columns replaced, so a case names just what matters to it. If a
// column is given twice, the later value stays.
Row with(std::initializer_list<std::pair<Col, QVariant>> changes)
{
    Row r = baseRow();
    for (const auto& [col, value] : changes)
        r[col] = value;
    return r;
}

// Uses the form of matches() that fetches a column's value through a callback. at() throws if the
// filter asks for a column outside the row.
bool clientMatches(const Filter& f, const Row& row)
{
    return f.matches([&row](int i) { return row.at(i); });
}

// The rows stored the way the system stores them, queried with toSql().
class StoredTable {
public:
    // MONEY, DATETIME and BOOLEAN are no SQLite types of their own and get numeric affinity. Whole
    // numbers stay integers, and a date text stays text because it does not look like a number.
    StoredTable()
    {
        EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        exec("create table t ([学员编号] TEXT, [学员姓名] TEXT, [Remarks] TEXT, [次数] INTEGER, "
             "[学费] MONEY, [交费日期] DATETIME, [选中课程] BOOLEAN)");
    }
    // sqlite3_close refuses to close while a statement is still open, so the methods below
    // finalize the ones they prepare.
    ~StoredTable() { sqlite3_close(m_db); }
    // The object owns the connection; a copy would close it a second time.
    StoredTable(const StoredTable&) = delete;
    StoredTable& operator=(const StoredTable&) = delete;

    // Once the table is empty SQLite hands out rowids from 1 again.
    void clear() { exec("delete from t"); }

    // Stores one row in the system's own form: money as cents, a moment as text, a flag as 1 or 0.
    // A fee of 1500 yuan is bound as 150000.
    void insert(const Row& row)
    {
        sqlite3_stmt* st = prepare("insert into t values (?, ?, ?, ?, ?, ?, ?)");
        // SQLite numbers its parameters from 1, the row its columns from 0.
        for (int i = 0; i < ColCount; ++i) {
            const QVariant& v = row[i];
            if (v.isNull()) {
                sqlite3_bind_null(st, i + 1);
                continue;
            }
            // The column's kind decides, not the type in the QVariant, so a number put into a text
            // column is stored as text.
            switch (columns()[i].kind) {
            case FieldKind::Text:
            case FieldKind::LongText: bindText(st, i + 1, v.toString()); break;
            case FieldKind::Integer: sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
            case FieldKind::Money: sqlite3_bind_int64(st, i + 1, v.value<Money>().cents()); break;
            case FieldKind::DateTime:
                // In Qt 6 a QVariant that holds an invalid QDateTime is not isNull(), so it gets
                // past the check above and has to be turned into NULL here.
                if (v.toDateTime().isValid())
                    bindText(st, i + 1, Values::toStoredDateTime(v.toDateTime()));
                else
                    sqlite3_bind_null(st, i + 1);
                break;
            case FieldKind::Bool: sqlite3_bind_int64(st, i + 1, v.toBool() ? 1 : 0); break;
            }
        }
        // An insert returns no rows, so a successful step reports SQLITE_DONE at once.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
    }

    // rowids (1-based insertion order) of the rows the filter selects in SQL
    std::vector<int> select(const Filter& f)
    {
        // toSql() may give no value. The expectation records that, and the early return keeps the
        // code below from using an empty optional.
        const auto sql = f.toSql();
        EXPECT_TRUE(sql.has_value());
        if (!sql)
            return {};
        // A filter without conditions has an empty where text, which would leave broken SQL after
        // "where". The constant 1 is true for each row.
        const QString where = sql->where.isEmpty() ? QStringLiteral("1") : sql->where;
        sqlite3_stmt* st = prepare((u"select rowid from t where "_s + where + u" order by rowid"_s).toUtf8());
        if (!st)
            return {};
        // The values belong to the question marks in order of appearance. Their type picks the
        // bind call; a type not listed here fails the test instead of being silently left as NULL.
        for (int i = 0; i < sql->binds.size(); ++i) {
            const QVariant& b = sql->binds[i];
            if (b.metaType() == QMetaType::fromType<QString>())
                bindText(st, i + 1, b.toString());
            else if (b.metaType() == QMetaType::fromType<qint64>())
                sqlite3_bind_int64(st, i + 1, b.toLongLong());
            else if (b.metaType() == QMetaType::fromType<Money>())
                sqlite3_bind_int64(st, i + 1, b.value<Money>().cents());
            else
                ADD_FAILURE() << "bound value of type " << b.typeName();
        }
        std::vector<int> ids;
        int rc;
        // rc outlives the loop so that an error in the middle can be told from the normal end.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(st, 0));
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(m_db) << "\n" << where.toStdString();
        sqlite3_finalize(st);
        return ids;
    }

private:
    // SQLite allocates the error text and the caller must release it with sqlite3_free, which
    // accepts null when there was no error.
    void exec(const char* sql)
    {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
    }
    // The caller must finalize the result. If the SQL is wrong, the failure is recorded and the
    // result is null, which select() checks for.
    sqlite3_stmt* prepare(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db) << "\n"
                                                                                          << sql.constData();
        return st;
    }
    static void bindText(sqlite3_stmt* st, int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the buffer dies
        // when this function returns.
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    // Owned by this object. The database lives in memory and vanishes when the connection is
    // closed.
    sqlite3* m_db = nullptr;
};

// One check: whether the filter selects this single row.
struct MatchCase {
    const char8_t* filter;
    Row row;
    bool expected;
};

// Each case is checked on the client and, with the row stored alone, in SQL.
void checkCases(const std::vector<MatchCase>& cases)
{
    // One table serves all the cases; it is cleared before each insert so that it holds just the
    // row in question.
    StoredTable table;
    for (const auto& c : cases) {
        const QString text = s8(c.filter);
        SCOPED_TRACE(text.toStdString());
        Filter f;
        try {
            f = Filter::parse(text, columns());
        } catch (const FilterError& e) {
            // A filter that should parse but does not is reported, and the remaining cases still
            // run.
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(clientMatches(f, c.row), c.expected);
        table.clear();
        table.insert(c.row);
        // The table holds one row, so a result of size 1 means that it matched and an empty one
        // that it did not.
        EXPECT_EQ(table.select(f).size() == 1, c.expected) << "in SQL: " << f.toSql()->where.toStdString();
    }
}

} // namespace

// A doubled quote inside quotes stands for one quote, and brackets, keywords and parentheses there
// are ordinary characters. The literal '[学员姓名]=''x'' or ' is thus the text [学员姓名]='x' or with a
// blank at its end, and no condition at all.
TEST(Filter, QuotedTextIsJustText)
{
    checkCases({
        {u8"[学员姓名]='it''s'", with({{Name, text(u8"it's")}}), true},
        {u8"[学员姓名]='it''s'", with({{Name, text(u8"its")}}), false},
        {u8"[学员姓名]=''''", with({{Name, text(u8"'")}}), true},
        {u8"[学员姓名]=''", with({{Name, text(u8"")}}), true},
        {u8"[学员姓名] like '*''*'", with({{Name, text(u8"O'Brien")}}), true},
        {u8"[Remarks]='a and b or (c)'", with({{Remarks, text(u8"a and b or (c)")}}), true},
        {u8"[Remarks]='[学员姓名]=''x'' or '", with({{Remarks, text(u8"[学员姓名]='x' or ")}}), true},
        {u8"[Remarks]=' or 1=1 or '", with({{Remarks, text(u8"")}}), false},
        {u8"[Remarks] like '*(*)*'", with({{Remarks, text(u8"见(备注)")}}), true},
        {u8"[Remarks] like '*(*)*'", with({{Remarks, text(u8"见备注")}}), false},
        // a number against a text column is the text as written
        {u8"[学员编号]=0012", baseRow(), true},
        {u8"[学员编号]=12", baseRow(), false},
        // keywords, column names: any case; whitespace optional
        {u8"[学员姓名]='x' OR [remarks]=''", baseRow(), true},
        {u8"[次数]>=10And[学员姓名]='张三'", baseRow(), true},
        {u8"  ( [次数] = 10 )  ", baseRow(), true},
    });
}

// A star may stand for nothing or for any run of characters, but the pieces between stars must fit
// one after another without overlap. 'ab*ba' refuses "aba", since both pieces would need the same
// b. '*aab*b' refuses "aaab", where no b is left after aab, and takes "aaabb". '张*丰' has to look
// past the first 丰 to match "张三丰丰".
TEST(Filter, LikeStarsAndLiteralCharacters)
{
    // Kinds other than text are first turned into the text a grid shows: 37 yuan is "37.00" and
    // does not fit '*.50', and a moment at midnight shows the date alone, so '2005-12-31' fits it
    // but not the same day at 08:00.
    checkCases({
        {u8"[学员姓名] like '*张*'", with({{Name, text(u8"小张三")}}), true},
        {u8"[学员姓名] like '*张*'", with({{Name, text(u8"张")}}), true},
        {u8"[学员姓名] like '*张*'", with({{Name, text(u8"李四")}}), false},
        {u8"[学员姓名] like '张*'", with({{Name, text(u8"小张")}}), false},
        {u8"[学员姓名] like '*张'", with({{Name, text(u8"小张")}}), true},
        {u8"[学员姓名] like '*张'", with({{Name, text(u8"张三")}}), false},
        {u8"[学员姓名] like '张*丰'", with({{Name, text(u8"张丰")}}), true},
        {u8"[学员姓名] like '张*丰'", with({{Name, text(u8"张三丰丰")}}), true},
        {u8"[学员姓名] like '张*丰'", with({{Name, text(u8"张三丰x")}}), false},
        {u8"[学员姓名] like 'ab*ba'", with({{Name, text(u8"aba")}}), false},
        {u8"[学员姓名] like 'ab*ba'", with({{Name, text(u8"abba")}}), true},
        {u8"[学员姓名] like 'a*b*c'", with({{Name, text(u8"aXbYc")}}), true},
        {u8"[学员姓名] like 'a*b*c'", with({{Name, text(u8"acb")}}), false},
        {u8"[学员姓名] like '*ab*ab*'", with({{Name, text(u8"xaby")}}), false},
        {u8"[学员姓名] like '*ab*ab*'", with({{Name, text(u8"zabxabz")}}), true},
        {u8"[学员姓名] like '*aab*b'", with({{Name, text(u8"aaab")}}), false},
        {u8"[学员姓名] like '*aab*b'", with({{Name, text(u8"aaabb")}}), true},
        {u8"[学员姓名] like '**'", with({{Name, text(u8"")}}), true},
        // without a star the whole value must match; ASCII letters ignore case
        {u8"[学员姓名] like 'Tom'", with({{Name, text(u8"tOM")}}), true},
        {u8"[学员姓名] like 'Tom'", with({{Name, text(u8"Tommy")}}), false},
        {u8"[学员姓名] like 'ä'", with({{Name, text(u8"Ä")}}), false},
        {u8"[学员姓名] like 'ａ'", with({{Name, text(u8"Ａ")}}), false},
        {u8"[学员姓名]='tom'", with({{Name, text(u8"Tom")}}), false},
        // only '*' is special
        {u8"[学员姓名] like '100%'", with({{Name, text(u8"100%")}}), true},
        {u8"[学员姓名] like '100%'", with({{Name, text(u8"1000")}}), false},
        {u8"[学员姓名] like 'a_c'", with({{Name, text(u8"abc")}}), false},
        {u8"[学员姓名] like 'a_c'", with({{Name, text(u8"A_C")}}), true},
        {u8"[学员姓名] like 'a?c'", with({{Name, text(u8"abc")}}), false},
        {u8"[学员姓名] like '[x]'", with({{Name, text(u8"x")}}), false},
        {u8"[学员姓名] like '[x]*'", with({{Name, text(u8"[x]y")}}), true},
        {u8"[学员姓名] like 'a\\*'", with({{Name, text(u8"a\\c")}}), true},
        {u8"[学员姓名] like 'a\\*'", with({{Name, text(u8"ac")}}), false},
        // other kinds match the text a grid shows
        {u8"[次数] like '1*'", with({{Count, integer(10)}}), true},
        {u8"[次数] like '1*'", with({{Count, integer(21)}}), false},
        {u8"[次数] like '-*'", with({{Count, integer(-3)}}), true},
        {u8"[学费] like '*.50'", with({{Fee, money("37.5")}}), true},
        {u8"[学费] like '*.50'", with({{Fee, money("37")}}), false},
        {u8"[学费] like '-0.05'", with({{Fee, money("-0.05")}}), true},
        {u8"[交费日期] like '2005-12-31'", with({{Paid, moment("2005-12-31")}}), true},
        {u8"[交费日期] like '2005-12-31'", with({{Paid, moment("2005-12-31 08:00:00")}}), false},
        {u8"[交费日期] like '* 08:*'", with({{Paid, moment("2005-12-31 08:00:00")}}), true},
        {u8"[选中课程] like '是'", with({{Picked, yes(true)}}), true},
        {u8"[选中课程] like '是'", with({{Picked, yes(false)}}), false},
    });
}

// not binds tightest, then and, then or; parentheses override this.
TEST(Filter, AndBindsTighterThanOr)
{
    // For this row name 'A' and count 10 hold, name 'B' and count 1 do not. The first case reads
    // as A or (B and 1) and is true; with the parentheses of the second it is (A or B) and 1,
    // which is false.
    const Row a10 = with({{Name, text(u8"A")}, {Count, integer(10)}});
    checkCases({
        {u8"[学员姓名]='A' or [学员姓名]='B' and [次数]=1", a10, true},
        {u8"([学员姓名]='A' or [学员姓名]='B') and [次数]=1", a10, false},
        {u8"[学员姓名]='B' and [次数]=1 or [学员姓名]='A'", a10, true},
        {u8"[学员姓名]='B' and ([次数]=1 or [学员姓名]='A')", a10, false},
        {u8"(([学员姓名]='A') and (([次数]=10)))", a10, true},
        {u8"not [学员姓名]='B' and [次数]=10", a10, true},
        {u8"not ([学员姓名]='A' and [次数]=1)", a10, true},
        {u8"NOT NOT [次数]=10", a10, true},
    });
}

// SQLite compares UTF-8 text byte by byte, which is the order of code points, so the client has to
// follow that order. Comparing UTF-16 units would go wrong for U+20000: its first unit is 0xD840,
// less than 0xFF5A, although the character comes later. Capital letters sort before small ones, so
// "B" is less than 'b'.
TEST(Filter, TextOrdersByCodePoint)
{
    checkCases({
        {u8"[学员姓名]<'b'", with({{Name, text(u8"B")}}), true},
        {u8"[学员姓名]<'b'", with({{Name, text(u8"ab")}}), true},
        {u8"[学员姓名]<'b'", with({{Name, text(u8"ba")}}), false},
        {u8"[学员姓名]<'ab'", with({{Name, text(u8"a")}}), true},
        {u8"[学员姓名]>='张'", with({{Name, text(u8"张三")}}), true},
        // U+20000 sorts after U+FF5A although its UTF-16 units are smaller
        {u8"[学员姓名]>'ｚ'", with({{Name, text(u8"𠀀")}}), true},
        {u8"[学员姓名]<'𠀀'", with({{Name, text(u8"ｚ")}}), true},
        {u8"[学员姓名]<='ｚ'", with({{Name, text(u8"a𠀀")}}), true},
        {u8"[学员姓名]<='a｀'", with({{Name, text(u8"a𠀀")}}), false},
    });
}

// A literal without a time means midnight of that day. A payment at 08:00 on 2005-12-31 is
// therefore later than '2005-12-31', and a range that is to include the whole last day has to end
// at 23:59:59.
TEST(Filter, DatesCompareAsMoments)
{
    checkCases({
        {u8"[交费日期]='2005-12-31'", with({{Paid, moment("2005-12-31 00:00:00")}}), true},
        {u8"[交费日期]='2005-12-31'", with({{Paid, moment("2005-12-31 08:00:00")}}), false},
        {u8"[交费日期]<='2005-12-31'", with({{Paid, moment("2005-12-31 08:00:00")}}), false},
        {u8"[交费日期]>'2005-12-31'", with({{Paid, moment("2005-12-31 08:00:00")}}), true},
        {u8"[交费日期]<'2005-12-31 08:00:00'", with({{Paid, moment("2005-12-31")}}), true},
        {u8"[交费日期]<'2005-06-01 10:00:00'", with({{Paid, moment("2005-06-01 09:59:59")}}), true},
        {u8"[交费日期]<'2005-06-01 10:00:00'", with({{Paid, moment("2005-06-01 10:00:01")}}), false},
        {u8"[交费日期]='2005-06-01 10:00:00'", with({{Paid, moment("2005-06-01T10:00:00")}}), true},
        {u8"[交费日期]>='2005-01-01' and [交费日期]<='2005-12-31 23:59:59'",
         with({{Paid, moment("2005-12-31 23:59:59")}}), true},
        {u8"[交费日期]>='2005-01-01' and [交费日期]<='2005-12-31 23:59:59'", with({{Paid, moment("2006-01-01")}}), false},
        {u8"[交费日期]>='2005-01-01' and [交费日期]<='2005-12-31 23:59:59'",
         with({{Paid, moment("2004-12-31 23:59:59")}}), false},
        // years compare before months and days
        {u8"[交费日期]<'2010-01-01'", with({{Paid, moment("2009-12-31 23:59:59")}}), true},
    });
}

// Money is compared in whole cents, so 0.1 + 0.2 from floating point becomes 30 cents and equals
// 0.3. A bare number here is yuan: 99.99 is not >= 100. Numbers may also be quoted. Yes/no columns
// take true and false in any case, quoted or not, and also -1 and '0'.
TEST(Filter, NumbersMoneyAndYesNo)
{
    checkCases({
        {u8"[学费]=0.3", with({{Fee, QVariant::fromValue(Money::fromDouble(0.1 + 0.2))}}), true},
        {u8"[学费]='1500'", with({{Fee, money("1500.00")}}), true},
        {u8"[学费]='1,500.00'", with({{Fee, money("1500")}}), true},
        {u8"[学费]>=100", with({{Fee, money("99.99")}}), false},
        {u8"[学费]>=100", with({{Fee, money("100")}}), true},
        {u8"[学费]<0.01", with({{Fee, money("0")}}), true},
        {u8"[学费]<0.01", with({{Fee, money("0.01")}}), false},
        {u8"[学费]=-0.5", with({{Fee, money("-0.50")}}), true},
        {u8"[次数]='10'", with({{Count, integer(10)}}), true},
        {u8"[次数]>9", with({{Count, integer(10)}}), true},
        {u8"[次数]<-3", with({{Count, integer(-4)}}), true},
        {u8"[次数]<>10", with({{Count, integer(10)}}), false},
        {u8"[选中课程]=true", with({{Picked, yes(true)}}), true},
        {u8"[选中课程]=true", with({{Picked, yes(false)}}), false},
        {u8"[选中课程]=-1", with({{Picked, yes(true)}}), true},
        {u8"[选中课程]='0'", with({{Picked, yes(false)}}), true},
        {u8"[选中课程]<>FALSE", with({{Picked, yes(true)}}), true},
        {u8"[选中课程]='True'", with({{Picked, yes(true)}}), true},
    });
}

// A comparison with Null is neither true nor false, and not leaves it undecided, so the row is not
// selected either way. The other side of an and or an or can still settle it: "[学员姓名]='x' or
// [次数]=10" is true through the count, and not ('x' and 1) is true because count 1 is false. With
// or in its place nothing is settled and the row stays out. An invalid QDateTime counts as Null.
TEST(Filter, NullNeverMatches)
{
    checkCases({
        {u8"[学员姓名]='张三'", with({{Name, null}}), false},
        {u8"[学员姓名]<>'张三'", with({{Name, null}}), false},
        {u8"[学员姓名] like '*'", with({{Name, null}}), false},
        {u8"not [学员姓名]='张三'", with({{Name, null}}), false},
        {u8"not [学员姓名] like 'x'", with({{Name, null}}), false},
        {u8"[学员姓名]='x' or [次数]=10", with({{Name, null}}), true},
        {u8"not ([学员姓名]='x' and [次数]=1)", with({{Name, null}}), true},
        {u8"not ([学员姓名]='x' or [次数]=1)", with({{Name, null}}), false},
        {u8"[次数]=0", with({{Count, null}}), false},
        {u8"[次数] like '*'", with({{Count, null}}), false},
        {u8"[学费]>=0", with({{Fee, null}}), false},
        {u8"not [学费] like '*'", with({{Fee, null}}), false},
        {u8"[交费日期]<'2100-01-01'", with({{Paid, null}}), false},
        {u8"[交费日期]<'2100-01-01'", with({{Paid, QDateTime()}}), false},
        {u8"not [交费日期] like '*'", with({{Paid, null}}), false},
        {u8"[选中课程]=false", with({{Picked, null}}), false},
        {u8"[选中课程] like '*'", with({{Picked, null}}), false},
        {u8"not [选中课程] like 'x'", with({{Picked, null}}), false},
    });
}

TEST(Filter, EmptyFilterMatchesEverything)
{
    // A default-constructed filter has no conditions and takes even rows with Nulls. An empty text
    // does not lead to one, since parse() refuses it.
    const Filter f;
    EXPECT_TRUE(f.isEmpty());
    EXPECT_TRUE(clientMatches(f, with({{Name, null}})));
    ASSERT_TRUE(f.toSql().has_value());
    // The empty where text is a case that users of toSql() have to handle themselves, as
    // StoredTable::select does.
    EXPECT_TRUE(f.toSql()->where.isEmpty());
    EXPECT_FALSE(Filter::parse(QStringLiteral("[次数]=1"), columns()).isEmpty());
}

// Each text must be refused with a FilterError. The groups cover broken syntax, literals that do
// not fit the column's kind, and lists. A money literal may have no more than two decimals, so
// 1.234 is refused. Lists are refused on the money, integer and yes/no columns, even when well
// formed.
TEST(Filter, MalformedTextsAndMisfitLiteralsAreRefused)
{
    // clang-format off
    const char8_t* bad[] = {
        u8"", u8"   ",
        u8"[学员姓名]='abc", u8"[学员姓名]='it''s", u8"[学员姓名='abc'", u8"[学员姓名]",
        u8"[学员姓名]=", u8"[学员姓名] like", u8"='x'", u8"'x'='x'", u8"[]='x'",
        u8"[学员姓名]='a' and", u8"and [学员姓名]='a'", u8"[学员姓名]='a' or or [学员姓名]='b'",
        u8"([学员姓名]='a'", u8"[学员姓名]='a')", u8"()", u8"not", u8"[学员姓名]='a' not",
        u8"[学员姓名]='a' [次数]=1", u8"[学员姓名]='a' 'b'", u8"[学员姓名]='a' xor [次数]=1",
        u8"[学员姓名]=='a'", u8"[学员姓名]!='a'", u8"[学员姓名]=\"a\"", u8"[学员姓名]=a",
        u8"[学员姓名] like 张", u8"[学员姓名] like 12", u8"[学员姓名] like '*' '*'",
        u8"[学员姓名] = 'a' and and", u8"[学员姓名]（= 'a'", u8"[学员姓名]='a'；",
        u8"[无此字段]='a'", u8"[学员姓名 ]='a'",
        // literals that do not fit the column
        u8"[学员姓名]=true", u8"[次数]=1.5", u8"[次数]='abc'", u8"[次数]=true", u8"[次数]=12.",
        u8"[次数]=1.2.3", u8"[学费]='abc'", u8"[学费]=1.234", u8"[学费]=false",
        u8"[交费日期]='2005-13-01'", u8"[交费日期]=20051231", u8"[交费日期]='yesterday'",
        u8"[交费日期]='2005-12-31 25:00:00'", u8"[选中课程]='yes'", u8"[选中课程]=2",
        // lists
        u8"[学员姓名] in ()", u8"[学员姓名] in ('a',)", u8"[学员姓名] in 'a'", u8"[学员姓名] in ('a' 'b')",
        u8"[学员姓名] in ('a'", u8"[学员姓名] in (,'a')", u8"[学费] in ('1')", u8"[次数] in (1)", u8"[选中课程] in (true)",
    };
    // clang-format on
    for (const char8_t* text : bad) {
        // Just FilterError is caught, so an exception of some other type would end the test as a
        // failure.
        const QString t = s8(text);
        try {
            Filter::parse(t, columns());
            ADD_FAILURE() << "accepted: " << t.toStdString();
        } catch (const FilterError& e) {
            // Every message has to begin with the same Chinese words, whatever the reason for the
            // refusal.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(s8(u8"过滤条件有误："))) << e.what();
        }
    }

    // Deep nesting is refused, not a stack overflow.
    const QString deep = QString(5000, QLatin1Char('(')) + QStringLiteral("[次数]=1") + QString(5000, QLatin1Char(')'));
    EXPECT_THROW(Filter::parse(deep, columns()), FilterError);
    // A chain of not nests without any parentheses, so a limit that counted just those would miss
    // it.
    QString nots;
    for (int i = 0; i < 5000; ++i)
        nots += QStringLiteral("not ");
    EXPECT_THROW(Filter::parse(nots + QStringLiteral("[次数]=1"), columns()), FilterError);
}

TEST(Filter, MisfitMessageNamesColumnAndLiteral)
{
    try {
        // The first condition is fine, so the message must name the second column and not simply
        // the first. The literal 12.345 has one decimal too many for money.
        Filter::parse(s8(u8"[次数]=1 and [学费]>='12.345'"), columns());
        FAIL() << "accepted";
    } catch (const FilterError& e) {
        const QString msg = QString::fromUtf8(e.what());
        EXPECT_TRUE(msg.contains(s8(u8"[学费]"))) << e.what();
        // The literal is quoted back as it was typed, with its quotes.
        EXPECT_TRUE(msg.contains(QStringLiteral("'12.345'"))) << e.what();
    }
}

// The generated text may contain column names, operators and question marks, while what the
// operator typed travels as bound values. A quote or a comment sign in it therefore stays part of
// a value.
TEST(Filter, OperatorTextOnlyReachesSqlAsBoundValues)
{
    const Filter f = Filter::parse(s8(u8"[学员姓名]='x''); drop table t; --' or [学员姓名] like '*%_\\*'"), columns());
    const auto sql = f.toSql();
    ASSERT_TRUE(sql.has_value());
    EXPECT_EQ(sql->where, s8(u8"([学员姓名] = ? OR [学员姓名] LIKE ? ESCAPE '\\')"));
    ASSERT_EQ(sql->binds.size(), 2);
    EXPECT_EQ(sql->binds[0].toString(), QStringLiteral("x'); drop table t; --"));
    // In C++ the pattern is written with doubled backslashes; the filter itself reads *%_\*. The
    // outer stars become the SQL wildcard %, and the percent sign, the underscore and the
    // backslash between them get a backslash in front so that LIKE takes them literally.
    EXPECT_EQ(sql->binds[1].toString(), QStringLiteral("%\\%\\_\\\\%"));
}

// Many rows at once, many filters: the engine selects what the client selects.
TEST(Filter, SqlSelectsTheRowsTheClientMatches)
{
    // The rows cover both cases of letters, characters that are special in LIKE, signs and zeros,
    // the edges of the year 2005, and Nulls in single columns as well as in a whole row.
    const std::vector<Row> rows = {
        baseRow(),
        with({{Name, text(u8"小张")},
              {Count, integer(-3)},
              {Fee, money("-0.50")},
              {Paid, moment("2005-12-31")},
              {Picked, yes(true)}}),
        with({{Name, text(u8"Tom")}, {Count, integer(0)}, {Fee, money("0")}, {Paid, moment("2005-01-01")}}),
        with({{Name, text(u8"TOM")},
              {Count, integer(100)},
              {Fee, money("37.5")},
              {Paid, moment("2004-12-31 23:59:59")},
              {Picked, yes(true)}}),
        with({{Name, text(u8"ä")}, {Remarks, text(u8"a and b or (c)")}, {Fee, money("0.05")}}),
        with({{Name, text(u8"Ä")}, {Remarks, text(u8"[学员姓名]='x'")}, {Fee, money("-1500")}}),
        with({{Name, text(u8"100%")}, {Remarks, text(u8"*")}, {Paid, moment("2006-01-01")}}),
        with({{Name, text(u8"a_c")}, {Remarks, text(u8"it's")}, {Paid, moment("2005-06-01 10:00:00")}}),
        with({{Name, text(u8"a\\c")}, {Paid, moment("2005-06-01 09:59:59")}}),
        with({{Name, text(u8"ｚ")}, {Count, integer(21)}}),
        with({{Name, text(u8"𠀀")}, {Count, integer(1)}}),
        with({{Name, text(u8"")}, {Remarks, text(u8"")}}),
        {null, null, null, null, null, null, null},
        with({{Name, null}, {Count, null}, {Paid, null}}),
        with({{Fee, null}, {Picked, null}}),
    };
    // Rows go in by index into an empty table, so the row at index i gets rowid i + 1.
    StoredTable table;
    for (const Row& r : rows)
        table.insert(r);

    // clang-format off
    const char8_t* filters[] = {
        u8"[学员编号] like '*张*' or [学员姓名] like '*张*'",
        u8"[学员姓名] like 'tom'", u8"[学员姓名] like 'ä'", u8"[学员姓名] like '*%*'",
        u8"[学员姓名] like 'a_c'", u8"[学员姓名] like '*\\*'", u8"[学员姓名] like '*'",
        u8"[学员姓名]>'ｚ'", u8"[学员姓名]<'𠀀'", u8"[学员姓名]>='T'", u8"[学员姓名]<'a'",
        u8"[学员姓名]<>'Tom'", u8"not [学员姓名]='Tom'", u8"[学员姓名]=''",
        u8"[Remarks] like '*(*'", u8"[Remarks]='*'", u8"[Remarks] like '*''*'",
        u8"[次数]>=0", u8"[次数]<>10", u8"[次数] like '*1*'", u8"not [次数] like '1*'",
        u8"[学费]>=0 and [学费]<100", u8"[学费]=-0.5", u8"[学费] like '-*'", u8"[学费] like '0.0*'",
        u8"[交费日期]>='2005-01-01' and [交费日期]<='2005-12-31 23:59:59'",
        u8"[交费日期]<='2005-12-31'", u8"[交费日期]='2005-06-01 10:00:00'", u8"[交费日期] like '2005-*'",
        u8"[交费日期] like '*:*'", u8"not [交费日期] like '*-01'",
        u8"[选中课程]=true", u8"[选中课程]<>true", u8"not [选中课程]=false", u8"[选中课程] like '否'",
        u8"not [选中课程] like '*'", u8"not [选中课程] like 'x'",
        u8"([学员姓名] like 't*' and [次数]>0) or [选中课程]=true",
        u8"not ([学员姓名]='Tom' or [次数]>=10) and [学费]<>0",
        u8"[学员姓名] in ('Tom','ä','')", u8"[学员姓名] in ('tom')", u8"not [学员姓名] in ('Tom', 'a_c')",
        u8"[Remarks] in ('it''s', '*', 'a and b or (c)')", u8"[学员姓名] in ('𠀀') or [学员编号] in ('0001')",
    };
    // clang-format on
    for (const char8_t* text : filters) {
        const QString t = s8(text);
        SCOPED_TRACE(t.toStdString());
        const Filter f = Filter::parse(t, columns());
        // Collected as index plus one, in ascending order, so that the list can be compared
        // directly with the ordered rowids from SQL.
        std::vector<int> client;
        for (size_t i = 0; i < rows.size(); ++i)
            if (clientMatches(f, rows[i]))
                client.push_back(int(i) + 1);
        EXPECT_EQ(table.select(f), client) << f.toSql()->where.toStdString();
    }
}

// A search box's filter ("one of these text columns contains the text") is
// matched by searching the strings of a row held side by side; it selects
// exactly the rows the general evaluation selects, letters in either case,
// Null columns, values that are not text and a typed "*" included.
TEST(Filter, SearchBoxMatchesTheRowsTheGeneralEvaluationMatches)
{
    // What a user might type: parts of numbers, single characters, blanks, a quote, letters in
    // both cases, accented letters that must not be folded, and the signs *, % and _.
    const QStringList typed = {u"12"_s, u"王"_s, u"0015"_s, u"欣"_s, u"9"_s, u"李娜"_s, u"o'n"_s, u"O'N"_s,
                               u"ab"_s, u"aB"_s, u"张"_s,   u"Z"_s,  u"*"_s, u"a*b"_s,  u"*1"_s,  u"%"_s,
                               u"_"_s,  u"é"_s,  u"É"_s,    u" "_s,  u"'"_s, u"00"_s,   u"三 "_s, u"ß"_s};
    // clang-format off
    const std::vector<Row> rows = {
        baseRow(),
        with({{No, text(u8"0015")}, {Name, text(u8"王欣")}}),
        with({{No, text(u8"1209")}, {Name, text(u8"O'Neil张")}}),
        with({{No, text(u8"AB12")}, {Name, text(u8"李娜")}, {Remarks, text(u8"ab")}}),
        with({{No, text(u8"ab-9")}, {Name, text(u8"Éva")}}),
        with({{No, null}, {Name, text(u8"无编号")}}),
        with({{No, text(u8"0000")}, {Name, null}}),
        with({{No, null}, {Name, null}}),
        with({{No, text(u8"")}, {Name, text(u8"张 三 ")}}),
        with({{No, integer(1200)}, {Name, text(u8"100%_")}}),
        with({{No, text(u8"a1b2")}, {Name, text(u8"strasse ß")}}),
    };
    // clang-format on
    const auto like = [](const QString& column, const QString& t) {
        // Quotes are doubled to survive in a literal, so o'n becomes '*o''n*'. A typed star is
        // left as it is and works as a wildcard: a*b gives '*a*b*', which matches "a1b2".
        QString quoted = t;
        quoted.replace(u"'"_s, u"''"_s);
        return u"["_s + column + u"] like '*"_s + quoted + u"*'"_s;
    };
    const QString no = columns()[No].name, name = columns()[Name].name, remarks = columns()[Remarks].name;
    for (const QString& t : typed) {
        // Searches over two, one and three columns.
        const QStringList texts = {like(no, t) + u" or "_s + like(name, t), like(name, t),
                                   like(no, t) + u" or "_s + like(name, t) + u" or "_s + like(remarks, t)};
        for (const QString& f : texts) {
            SCOPED_TRACE(f.toStdString());
            const Filter parsed = Filter::parse(f, columns());
            // data() hands over the row's values as one contiguous block, while clientMatches
            // fetches them through a callback. The second result serves as the expectation, so
            // this test checks that both agree; what is right in itself is covered by the tests
            // above.
            for (size_t r = 0; r < rows.size(); ++r)
                EXPECT_EQ(parsed.matches(rows[r].data()), clientMatches(parsed, rows[r])) << "row " << r;
        }
    }
}
