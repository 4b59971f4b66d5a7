/*
 * Runs a school database's statements straight through the SQLCipher C interface as a baseline for
 * timing. The constructor opens and keys the file, prepares the fixed statements and loads the
 * picker's rows, while the period and free-text statements are prepared on first use and then
 * reused. A call binds its values, steps the statement to its end through drain, run or each, and
 * resets it for the next call. Values are bound without copying, so the members that hold their
 * bytes are shared state and one object serves one call at a time. Errors surface as
 * std::runtime_error.
 */
#include "barefloor.h"

#include "benchschool.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <stdexcept>

namespace {
[[noreturn]] void fail(sqlite3* db, const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}
} // namespace

BareFloor::BareFloor(const QString& path, const QString& key)
{
    const QByteArray p = path.toUtf8();
    // Without SQLITE_OPEN_CREATE a missing file is an error here instead of a new empty database,
    // so the copy must exist first.
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(m_db, "open");
    const QByteArray k = key.toUtf8();
    // The key has to be set before the first statement touches the file, because the pages, schema
    // included, are read through it.
    sqlite3_key(m_db, k.constData(), int(k.size()));
    // The program's page cache.
    if (sqlite3_exec(m_db, "PRAGMA cache_size=-32000", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db, "cache_size");

    // In these statements :xybh is the sole parameter, so it has index 1, which byNumber and
    // history rely on.
    m_student = prepare("select * from [学员基本信息] where [学员编号]=:xybh");
    m_money = prepare(
        "select sum([应付金额]-[优惠金额]),sum([实收金额]),sum([欠费金额]) from [学员交费记录] where [学员编号]=:xybh");
    m_count = prepare("select count([课程编号]) from [学员上课登记] where [学员编号]=:xybh");
    m_courses = prepare("select [课程编号],[课程名称],[课时],[开课时间],[结束时间],[有效次数] as [次数],[备注],[编号] "
                        "from [学员课程] where [学员编号]=:xybh order by [课程编号]");
    m_checkins = prepare(
        "select [课程名称],[登记时间] from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC");
    m_payments = prepare("select [交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注] "
                         "from [学员交费记录] where [学员编号]=:xybh order by [交费日期] DESC");
    m_reminders = prepare("select [编号],[提醒类型],[提醒时间],[提醒内容] from [事件提醒] where [学员编号]=:xybh");
    m_leave = prepare("select [编号],[请假日期],[开始日期],[结束日期],[备注] from [学员请假] "
                      "where [学员编号]=:xybh order by [请假日期] DESC");
    m_study = prepare("select * from [学员学习情况] where [学员编号]=:xybh");

    m_begin = prepare("BEGIN IMMEDIATE");
    m_commit = prepare("COMMIT");
    m_empty = prepare("delete from [临时上课登记]");
    // Rows go in newest first, with rowid DESC settling equal times, and m_number then copies that
    // insertion order into 序号.
    m_fill = prepare("insert into [临时上课登记] ([课程名称],[登记时间]) select [课程名称],[登记时间] "
                     "from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC,rowid DESC");
    m_number = prepare("update [临时上课登记] set [序号]=rowid");
    m_scratch = prepare("select * from [临时上课登记]");

    m_picker = prepare("select [学员编号],[学员姓名],[入学时间],[备注信息] from [学员基本信息] "
                       "where [学员状态]='正常' order by [学员编号]");
    // Number and name are kept in memory for pickerFilter; the reset lets pickerList step the same
    // statement from its start.
    while (sqlite3_step(m_picker) == SQLITE_ROW)
        m_pickerRows.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_picker, 0))),
                                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_picker, 1))));
    sqlite3_reset(m_picker);
}

std::unique_ptr<BareFloor> BareFloor::onCopy(const QString& folder)
{
    const QString path = QDir(BenchSchool::workDir()).filePath(folder + QStringLiteral("/kelv.qxd"));
    BenchSchool::copyTo(path);
    return std::make_unique<BareFloor>(path, BenchSchool::key());
}

BareFloor::~BareFloor()
{
    // sqlite3_close refuses a connection that still has statements, so they are finalized first.
    // m_all also holds those prepared later, since prepare records each one.
    for (sqlite3_stmt* s : m_all)
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

sqlite3_stmt* BareFloor::prepare(const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    m_all.push_back(s);
    return s;
}

// For statements that give no rows: a returned row counts as failure too. The reset comes before
// the check so a failed statement does not stay active, and the error message survives it.
void BareFloor::run(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail(m_db, sqlite3_sql(stmt));
}

// Adds integers by value, floats truncated, and text or blobs by length: a row of 7, 2.9, Null and
// 'abc' adds 7+2+0+3=12 to m_sink. m_first is cleared first, so a select without rows leaves 0,
// and a text such as 'K01' also reads as 0.
int BareFloor::drain(sqlite3_stmt* stmt)
{
    int rows = 0;
    int rc;
    const int n = sqlite3_column_count(stmt);
    m_first = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows == 0 && n > 0)
            m_first = sqlite3_column_int64(stmt, 0);
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: m_sink += sqlite3_column_int64(stmt, i); break;
            case SQLITE_FLOAT: m_sink += qint64(sqlite3_column_double(stmt, i)); break;
            case SQLITE_NULL: break;
            // The text call comes first because it may convert the value to UTF-8, and the byte
            // count must be of that form.
            default: sqlite3_column_text(stmt, i); m_sink += sqlite3_column_bytes(stmt, i);
            }
        }
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail(m_db, sqlite3_sql(stmt));
    return rows;
}

// SQLITE_STATIC makes SQLite keep only the pointer, so the bytes live in m_bound, and the
// statement must be bound again before its next run.
int BareFloor::byNumber(sqlite3_stmt* stmt, const QString& number)
{
    m_bound = number.toUtf8();
    sqlite3_bind_text(stmt, 1, m_bound.constData(), int(m_bound.size()), SQLITE_STATIC);
    return drain(stmt);
}

int BareFloor::student(const QString& number) { return byNumber(m_student, number); }
// A sum without group by gives one row even for a student with no payments, so this returns 1 and
// the sums are Null.
int BareFloor::money(const QString& number) { return byNumber(m_money, number); }
int BareFloor::count(const QString& number) { return byNumber(m_count, number); }
int BareFloor::courses(const QString& number) { return byNumber(m_courses, number); }
int BareFloor::checkins(const QString& number) { return byNumber(m_checkins, number); }
int BareFloor::payments(const QString& number) { return byNumber(m_payments, number); }
int BareFloor::reminders(const QString& number) { return byNumber(m_reminders, number); }
int BareFloor::leave(const QString& number) { return byNumber(m_leave, number); }
int BareFloor::study(const QString& number) { return byNumber(m_study, number); }

// BEGIN IMMEDIATE takes the write lock at the start, so the delete, refill, numbering and read
// form one unit. The table must be emptied before m_fill, or another student's rows would be mixed
// in.
int BareFloor::history(const QString& number)
{
    run(m_begin);
    run(m_empty);
    m_bound = number.toUtf8();
    sqlite3_bind_text(m_fill, 1, m_bound.constData(), int(m_bound.size()), SQLITE_STATIC);
    run(m_fill);
    run(m_number);
    const int rows = drain(m_scratch);
    run(m_commit);
    return rows;
}

int BareFloor::reads(const QString& number)
{
    return student(number) + money(number) + courses(number) + payments(number) + reminders(number) + leave(number)
           + study(number);
}

int BareFloor::lookup(const QString& number)
{
    int rows = student(number) + money(number) + courses(number);
    // A separate statement fixes the rebuild between the two groups of reads; within one sum C++
    // leaves the order of the calls open.
    rows += history(number);
    return rows + payments(number) + reminders(number) + leave(number) + study(number);
}

int BareFloor::pickerList() { return drain(m_picker); }

// An empty text matches every row. '01' has no letters and is compared exactly, while 'a3' also
// finds 'A3'. The rows are those loaded by the constructor.
int BareFloor::pickerFilter(const QString& text) const
{
    // Letters match in either case, as in the program; without one a plain
    // search is the same.
    bool letters = false;
    for (const QChar c : text)
        letters = letters || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const Qt::CaseSensitivity cs = letters ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int n = 0;
    for (const auto& [number, name] : m_pickerRows)
        if (number.contains(text, cs) || name.contains(text, cs))
            ++n;
    return n;
}

// Both ends are included and compare as text: an upper bound of '2025-06-30' would leave out
// '2025-06-30 10:00:00', so give the time as well. Two buffers are needed because both bindings
// are in use at once.
int BareFloor::byPeriod(sqlite3_stmt* stmt, const QString& from, const QString& to)
{
    m_bound = from.toUtf8();
    m_boundTo = to.toUtf8();
    sqlite3_bind_text(stmt, 1, m_bound.constData(), int(m_bound.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, m_boundTo.constData(), int(m_boundTo.size()), SQLITE_STATIC);
    return drain(stmt);
}

int BareFloor::checkinPeriod(const QString& from, const QString& to)
{
    if (!m_checkinPeriod)
        m_checkinPeriod = prepare("select * from [学员上课登记] where [登记时间]>=?1 and [登记时间]<=?2 "
                                  "order by [登记时间] DESC");
    return byPeriod(m_checkinPeriod, from, to);
}

int BareFloor::paymentPeriod(const QString& from, const QString& to)
{
    if (!m_paymentPeriod)
        m_paymentPeriod = prepare("select * from [学员交费记录] where [交费日期]>=?1 and [交费日期]<=?2 "
                                  "order by [交费日期] DESC");
    return byPeriod(m_paymentPeriod, from, to);
}

// The map is keyed by the SQL's content, so equal texts at different addresses share one
// statement. Pass a value for every parameter on each call, as earlier bindings are not cleared.
sqlite3_stmt* BareFloor::prepared(const char* sql, const std::vector<QByteArray>& values)
{
    auto it = m_byText.find(sql);
    if (it == m_byText.end())
        it = m_byText.emplace(sql, prepare(sql)).first;
    sqlite3_stmt* s = it->second;
    m_values = values;
    for (int i = 0; i < int(m_values.size()); ++i) {
        const QByteArray& v = m_values[size_t(i)];
        // A null QByteArray still gives a pointer to an empty string, so without this test it
        // would be bound as '' instead of Null.
        if (v.isNull())
            sqlite3_bind_null(s, i + 1);
        else
            sqlite3_bind_text(s, i + 1, v.constData(), int(v.size()), SQLITE_STATIC);
    }
    return s;
}

int BareFloor::rows(const char* sql, const std::vector<QByteArray>& values) { return drain(prepared(sql, values)); }

int BareFloor::run(const char* sql, const std::vector<QByteArray>& values)
{
    run(prepared(sql, values));
    // SQLite updates this count only for insert, update and delete; after BEGIN or COMMIT it is
    // still that of an earlier statement.
    return sqlite3_changes(m_db);
}

// Unlike drain, it reads numbers as text too, so 1234 adds 4 to m_sink, and it leaves m_first
// alone. fn must not run the same SQL text through this object, since it would move the statement
// being stepped here.
int BareFloor::each(const char* sql, const std::vector<QByteArray>& values, const std::function<void(sqlite3_stmt*)>& fn)
{
    sqlite3_stmt* s = prepared(sql, values);
    int rows = 0;
    int rc;
    const int n = sqlite3_column_count(s);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            sqlite3_column_text(s, i);
            m_sink += sqlite3_column_bytes(s, i);
        }
        fn(s);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail(m_db, sql);
    return rows;
}

// Null comes back as a null QByteArray and '' as an empty one, so the result can be bound again
// unchanged. The bytes are copied and outlive the next step.
QByteArray BareFloor::text(sqlite3_stmt* stmt, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return t ? QByteArray(t, sqlite3_column_bytes(stmt, i)) : QByteArray();
}
