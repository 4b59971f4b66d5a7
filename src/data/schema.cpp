/*
 * Keeps the database layout as static lists and turns it into SQL in the file's dialect, choosing
 * column types by whether the Database is a server. For a new database, create() runs the table
 * lists, the index lists and the first rows in one transaction. For an existing one, verify()
 * compares the open database with tables() and throws at the first gap, while missingSideTables()
 * with createSideTable(), and addMissingIndexes(), find and fill what may be added later. A change
 * to one of the lists therefore reaches both new databases and the checks made on old ones.
 */
#include "schema.h"

#include "data/passwords.h"

namespace Schema {

namespace {
// These strings do two jobs. For a file they are written into the create statement as they stand;
// for a server serverType() recognises them by content and puts another type in their place. Each
// must stay different from the others, and a new one needs its own branch there or it becomes a
// text column.
constexpr const char* ID = "INTEGER PRIMARY KEY AUTOINCREMENT";
constexpr const char* T = "TEXT";
constexpr const char* I = "INTEGER";
constexpr const char* M = "MONEY";
constexpr const char* D = "DATETIME";
constexpr const char* B = "BOOLEAN";

// Indexes on the columns rows are looked up, filtered and ordered by. Files
// made before one was added gain it at start (addMissingIndexes).
const char* const kIndexes[] = {
    "create index if not exists [ix_学员基本信息_编号] on [学员基本信息]([学员编号])",
    "create index if not exists [ix_学员基本信息_状态] on [学员基本信息]([学员状态],[学员编号])",
    "create index if not exists [ix_学员基本信息_入学时间] on [学员基本信息]([入学时间])",
    "create index if not exists [ix_学员课程_学员] on [学员课程]([学员编号],[课程编号])",
    "create index if not exists [ix_学员课程_课程] on [学员课程]([课程编号])",
    "create index if not exists [ix_学员课程_课程名称] on [学员课程]([课程名称])",
    "create index if not exists [ix_学员课程_报名时间] on [学员课程]([报名时间])",
    "create index if not exists [ix_学员交费记录_学员] on [学员交费记录]([学员编号],[交费日期])",
    "create index if not exists [ix_学员交费记录_日期] on [学员交费记录]([交费日期])",
    "create index if not exists [ix_学员上课登记_学员] on [学员上课登记]([学员编号],[登记时间])",
    "create index if not exists [ix_学员上课登记_时间] on [学员上课登记]([登记时间])",
    // The chart by course counts each name's check-ins of a period here.
    "create index if not exists [ix_学员上课登记_课程] on [学员上课登记]([课程名称],[登记时间])",
    "create index if not exists [ix_学员请假_学员] on [学员请假]([学员编号],[请假日期])",
    "create index if not exists [ix_学员请假_日期] on [学员请假]([请假日期])",
    "create index if not exists [ix_事件提醒_学员] on [事件提醒]([学员编号])",
    "create index if not exists [ix_学员学习情况_学员] on [学员学习情况]([学员编号])",
    "create index if not exists [ix_课程设置_课程] on [课程设置]([课程编号])",
    "create index if not exists [ix_操作人员] on [操作人员]([操作人员])",
    "create index if not exists [ix_工作人员操作权限] on [工作人员操作权限]([操作人员],[系统功能名称])",
    "create index if not exists [ix_学员上课汇总_学员] on [学员上课汇总]([学员编号])",
    "create index if not exists [ix_临时批量登记_学员] on [临时批量登记]([学员编号])",
};
} // namespace

// verify() demands every table and column listed here, so a column added to this list makes it
// refuse each database created before the change. The list order is also the order of creation and
// of checking. Columns are created in the order given, which matters to an insert without a column
// list, because its values go by position.
const QList<Table>& tables()
{
    // clang-format off
    static const QList<Table> all = {
        // master tables
        {"学员基本信息", {{"学员编号", T}, {"学员姓名", T}, {"入学时间", D}, {"移动电话", T}, {"固定电话", T},
                         {"学员生日", D}, {"学员性别", T}, {"学员状态", T}, {"报名途径", T}, {"证件类型", T},
                         {"证件号码", T}, {"联系地址", T}, {"备注信息", T}, {"学员照片", T}}},
        {"学员课程", {{"编号", ID}, {"学员编号", T}, {"学员姓名", T}, {"课程编号", T}, {"课程名称", T},
                     {"报名时间", D}, {"学费", M}, {"课时", I}, {"开课时间", D}, {"结束时间", D},
                     {"有效次数", I}, {"备注", T}}},
        {"学员交费记录", {{"学员编号", T}, {"学员姓名", T}, {"交费日期", D}, {"应付金额", M}, {"优惠金额", M},
                         {"实收金额", M}, {"欠费金额", M}, {"操作员", T}, {"备注", T}}},
        {"学员上课登记", {{"编号", ID}, {"学员编号", T}, {"学员姓名", T}, {"登记时间", D}, {"课程编号", T},
                         {"课程名称", T}}},
        {"学员请假", {{"编号", ID}, {"学员编号", T}, {"学员姓名", T}, {"联系电话", T}, {"证件号码", T},
                     {"请假日期", D}, {"开始日期", D}, {"结束日期", D}, {"操作员", T}, {"备注", T}}},
        {"事件提醒", {{"编号", ID}, {"学员编号", T}, {"学员姓名", T}, {"联系电话", T}, {"提醒类型", T},
                     {"提醒时间", T}, {"提醒内容", T}}},
        {"学员学习情况", {{"学员编号", T}, {"学习情况", T}}},
        {"课程设置", {{"编号", ID}, {"课程编号", T}, {"课程名称", T}, {"开课时间", D}, {"结束时间", D},
                     {"有效次数", I}, {"学费", M}, {"课时", I}, {"课程状态", T}, {"其它说明", T},
                     {"选中课程", B}}},
        {"意向学员", {{"编号", ID}, {"学员姓名", T}, {"联系电话", T}, {"联系地址", T}, {"增加日期", D},
                     {"备注信息", T}}},
        // administration tables
        {"操作人员", {{"操作人员", T}, {"操作密码", T}}},
        {"操作权限集合表", {{"系统功能类别", T}, {"系统功能名称", T}}},
        {"工作人员操作权限", {{"操作人员", T}, {"系统功能类别", T}, {"系统功能名称", T}, {"操作权限", B}}},
        {"其它设置", {{"启动提醒", B}, {"生日提醒", I}, {"自动编号", B}, {"编号位数", I}, {"保存课程", B}}},
        {"用户信息", {{"用户名称", T}, {"联系地址", T}, {"联系电话", T}, {"邮政编码", T}, {"Email", T}}},
        // work tables
        {"选择课程", {{"选择课程", B}, {"课程编号", T}, {"课程名称", T}, {"开课时间", D}, {"结束时间", D},
                     {"学费", M}, {"次数", I}, {"课时", I}, {"其它说明", T}}},
        {"退报课程", {{"选择课程", B}, {"课程编号", T}, {"课程名称", T}, {"开课时间", D}, {"结束时间", D},
                     {"学费", M}, {"次数", I}, {"课时", I}, {"备注", T}, {"编号", I}}},
        {"临时交费课程", {{"课程名称", T}, {"开课时间", D}, {"结束时间", D}, {"次数", I}, {"课时", I},
                         {"金额", M}}},
        {"临时交费名单", {{"是否交费", B}, {"学员编号", T}, {"学员姓名", T}, {"入学时间", D}, {"备注信息", T}}},
        {"临时批量登记", {{"是否登记", B}, {"学员编号", T}, {"学员姓名", T}, {"课程编号", T}, {"课程名称", T},
                         {"开课时间", D}, {"结束时间", D}, {"学费", M}, {"有效次数", I}, {"备注信息", T},
                         {"编号", I}}},
        {"临时上课登记", {{"序号", I}, {"课程名称", T}, {"登记时间", D}}},
        {"临时门禁登记", {{"序号", I}, {"课程名称", T}, {"登记时间", D}}},
        {"临时事件提醒", {{"学员编号", T}, {"学员姓名", T}, {"联系电话", T}, {"提醒类型", T}, {"提醒时间", T},
                         {"提醒内容", T}}},
        {"生日提醒", {{"学员编号", T}, {"学员姓名", T}, {"联系电话", T}, {"入学时间", D}, {"学员生日", D}}},
        {"学员欠费记录", {{"学员编号", T}, {"学员姓名", T}, {"移动电话", T}, {"固定电话", T}, {"应付金额", M},
                         {"实付金额", M}, {"优惠金额", M}, {"欠款金额", M}}},
        {"学员统计", {{"统计项目", T}, {"学员人数", I}}},
        {"学员上课汇总", {{"学员编号", T}, {"学员姓名", T}, {"上课次数", I}}},
        {"学员最近上课", {{"学员编号", T}, {"学员姓名", T}, {"最后一次上课", D}, {"移动电话", T},
                         {"固定电话", T}, {"联系地址", T}}},
    };
    // clang-format on
    return all;
}

// verify() does not look at these, so a table can be added here without older files being refused:
// missingSideTables() reports it and createSideTable() makes it. A column added to an existing
// entry is different, since only whole tables are compared and a table already present is left as
// it is.
const QList<Table>& sideTables()
{
    // clang-format off
    static const QList<Table> all = {
        // key/value settings of what the program does beyond the settings row
        {"系统设置", {{"设置项", T}, {"设置值", T}}},
        // the audit trail: rows are only ever added
        {"操作日志", {{"编号", ID}, {"操作时间", D}, {"操作员", T}, {"操作类型", T}, {"学员编号", T}, {"内容", T}}},
        // the pinyin of each student's name, one row per reading, for the search boxes
        {"学员拼音", {{"学员编号", T}, {"拼音首字母", T}, {"拼音全拼", T}}},
        // receipts: the number each payment's receipt carries, and its lines,
        // so that a reprint shows what the first print showed
        {"收据", {{"编号", ID}, {"收据号", T}, {"学员编号", T}, {"学员姓名", T}, {"交费日期", D},
                 {"交费方式", T}, {"应付金额", M}, {"实收金额", M}, {"收据摘要", T}, {"操作员", T}}},
        {"收据明细", {{"编号", ID}, {"收据", I}, {"学员编号", T}, {"课程名称", T}, {"开课时间", D},
                     {"结束时间", D}, {"次数", I}, {"课时", I}, {"金额", M}}},
        // the last receipt number given in each year
        {"收据序号", {{"年份", I}, {"序号", I}}},
    };
    // clang-format on
    return all;
}

namespace {
// Indexes of the side tables, made with their table.
// clang-format off
const QList<QPair<const char*, const char*>> kSideIndexes = {
    {"系统设置", "create unique index if not exists [ix_系统设置_设置项] on [系统设置]([设置项])"},
    {"操作日志", "create index if not exists [ix_操作日志_时间] on [操作日志]([操作时间])"},
    {"操作日志", "create index if not exists [ix_操作日志_学员] on [操作日志]([学员编号],[操作时间])"},
    {"学员拼音", "create index if not exists [ix_学员拼音_学员] on [学员拼音]([学员编号])"},
    {"收据", "create unique index if not exists [ix_收据_收据号] on [收据]([收据号])"},
    {"收据", "create index if not exists [ix_收据_交费] on [收据]([学员编号],[交费日期])"},
    {"收据明细", "create index if not exists [ix_收据明细_收据] on [收据明细]([收据])"},
    {"收据序号", "create unique index if not exists [ix_收据序号_年份] on [收据序号]([年份])"},
};
// clang-format on

QStringList existingTables(Database& db) { return db.tableNames(); }

// A column's type on a server: money as cents, dates as timestamps, texts
// compared byte by byte as the file compares them.
QString serverType(const char* type)
{
    // qstrcmp compares the characters, not the addresses, so a column type matches whichever copy
    // of the constant it points to. The identity brings its own primary key clause, which
    // createText() has to take into account.
    if (qstrcmp(type, ID) == 0)
        return QStringLiteral("integer generated always as identity primary key");
    // Whole cents in a 64-bit integer keep sums exact. SqlAnalysis relies on this unit when it
    // turns a quoted amount such as '12.50' into 1250.
    if (qstrcmp(type, M) == 0)
        return QStringLiteral("bigint");
    if (qstrcmp(type, D) == 0)
        return QStringLiteral("timestamp(0)");
    // A server boolean does not take the numbers 0 and 1 the way the file does, so SqlAnalysis
    // rewrites numbers that meet such a column to false and true.
    if (qstrcmp(type, B) == 0)
        return QStringLiteral("boolean");
    if (qstrcmp(type, I) == 0)
        return QStringLiteral("integer");
    // Whatever matched none of the constants above ends up here, T included. The quoted "C" passes
    // through the server rewriting unchanged, because only names in brackets or backticks are
    // quoted anew there.
    return QStringLiteral("text collate \"C\"");
}

// Builds the statement without running it. Names go in brackets, which the server rewriting later
// turns into double quotes. As an example, 学员学习情况 has two text columns and no identity, so a file
// gets two columns and a server three, the last being kelv_rowid.
QString createText(Database& db, const Table& t)
{
    const bool server = db.isServer();
    QStringList cols;
    // Remembers whether a column already is the identity. A table can have one primary key only,
    // so adding kelv_rowid beside an identity column would make the create statement fail.
    bool keyed = false;
    for (const Column& c : t.columns) {
        keyed = keyed || qstrcmp(c.type, ID) == 0;
        // Both values are given to a single arg() call, so a percent sign inside the first could
        // not be taken for a placeholder of the second.
        cols.append(QStringLiteral("[%1] %2").arg(QString::fromUtf8(c.name),
                                                  server ? serverType(c.type) : QString::fromUtf8(c.type)));
    }
    // What rowid is on the file: paged lists and write-back go by it.
    if (server && !keyed)
        cols.append(QStringLiteral("kelv_rowid integer generated always as identity primary key"));
    return QStringLiteral("create table [%1] (%2)").arg(QString::fromUtf8(t.name), cols.join(QStringLiteral(", ")));
}
} // namespace

// Only reads. The names come back in the order of sideTables(), spelled as they are there, which
// is the spelling createSideTable() compares with.
QStringList missingSideTables(Database& db)
{
    const QStringList have = existingTables(db);
    QStringList missing;
    for (const Table& t : sideTables()) {
        const QString name = QString::fromUtf8(t.name);
        // Table names are matched without regard to case, as the database itself treats them in a
        // file, so a table spelled in other case is not created a second time.
        if (!have.contains(name, Qt::CaseInsensitive))
            missing.append(name);
    }
    return missing;
}

// The table is made first because its indexes refer to it. The create statement has no "if not
// exists", so a call for a table that is already there fails; pass names that missingSideTables()
// returned. A name that is not in sideTables() runs no statement at all.
void createSideTable(Database& db, const QString& name)
{
    for (const Table& t : sideTables())
        if (QString::fromUtf8(t.name) == name)
            db.exec(createText(db, t));
    // A side table can have several indexes, or none, so the whole list is walked instead of
    // stopping at the first match.
    for (const auto& ix : kSideIndexes)
        if (QString::fromUtf8(ix.first) == name)
            db.exec(QString::fromUtf8(ix.second));
}

// The list is built at the first call and shared afterwards. create() writes one row of 操作权限集合表
// for each pair, so a name added here reaches new databases through create() but is not added to
// existing ones by the functions in this namespace.
const QList<QPair<QString, QString>>& functions()
{
    static const QList<QPair<QString, QString>> all = [] {
        // clang-format off
        const QList<QPair<const char*, QList<const char*>>> groups = {
            {"学员管理", {"学员基本信息", "学员交费管理", "学员事件提醒", "学员请假管理"}},
            {"统计报表", {"学员交费统计", "学员情况统计", "学员课程统计", "学员上课统计"}},
            {"基本设置", {"课程设置", "其它设置"}},
            {"系统维护", {"操作权限", "数据备份", "数据恢复", "数据压缩", "数据清理"}},
            {"前台业务", {"意向学员", "门禁管理", "批量上课登记"}},
            {"学员操作", {"添加学员", "修改学员", "增加课程", "上课登记", "学员交费", "学员退费", "增加提醒",
                          "修改提醒", "删除提醒", "增加请假", "修改请假", "删除请假"}},
        };
        // clang-format on
        QList<QPair<QString, QString>> list;
        // Flattens the groups while keeping their order: the first pair is 学员管理 with 学员基本信息, and
        // the category is repeated for each of its functions.
        for (const auto& g : groups)
            for (const char* f : g.second)
                list.append({QString::fromUtf8(g.first), QString::fromUtf8(f)});
        return list;
    }();
    return all;
}

QString superuserName() { return QStringLiteral("超级用户"); }

// The comparison is exact, so the name must come without brackets or a schema in front. The list
// repeats by hand the work tables of tables(); a work table added there has to be added here too,
// or it is treated as an ordinary one.
bool isWorkTable(const QString& table)
{
    static const QStringList work = {
        QStringLiteral("选择课程"),     QStringLiteral("退报课程"),     QStringLiteral("临时交费课程"),
        QStringLiteral("临时交费名单"), QStringLiteral("临时批量登记"), QStringLiteral("临时上课登记"),
        QStringLiteral("临时门禁登记"), QStringLiteral("临时事件提醒"), QStringLiteral("生日提醒"),
        QStringLiteral("学员欠费记录"), QStringLiteral("学员统计"),     QStringLiteral("学员上课汇总"),
        QStringLiteral("学员最近上课"),
    };
    return work.contains(table);
}

// Meant for an empty database, since the create statements fail on a table that exists. Everything
// runs inside one transaction so that a failure part way does not leave a database that verify()
// would reject.
void create(Database& db, const QString& initialPassword)
{
    db.transaction([&] {
        for (const Table& t : tables())
            db.exec(createText(db, t));
        // The indexes come after the whole table loop, because each statement names a table that
        // must exist by then.
        for (const char* ix : kIndexes)
            db.exec(QString::fromUtf8(ix));
        for (const Table& t : sideTables())
            createSideTable(db, QString::fromUtf8(t.name));
        // The numbers are in the file's form. On a server SqlAnalysis pairs them with the columns
        // by position: the 1, 1 and 0 that meet the boolean columns become true, true and false,
        // while 3 and 6 meet integer columns and stay.
        db.exec(QStringLiteral("insert into [其它设置] ([启动提醒],[生日提醒],[自动编号],[编号位数],[保存课程]) "
                               "values (1, 3, 1, 6, 0)"));
        db.exec(QStringLiteral("insert into [用户信息] ([用户名称],[联系地址],[联系电话],[邮政编码],[Email]) "
                               "values (:mc, '', '', '', '')"),
                {{QStringLiteral("mc"), QStringLiteral("朔岚培训学校")}});
        // The stored value is what Passwords::hash() returns, so the initial password itself is
        // not written to the table. The name is taken from superuserName(), which keeps this row
        // and code asking for that name in agreement.
        db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values (:czry, :mm)"),
                {{QStringLiteral("czry"), superuserName()}, {QStringLiteral("mm"), Passwords::hash(initialPassword)}});
        for (const auto& f : functions())
            db.exec(QStringLiteral("insert into [操作权限集合表] ([系统功能类别],[系统功能名称]) values (:lb, :gnmc)"),
                    {{QStringLiteral("lb"), f.first}, {QStringLiteral("gnmc"), f.second}});
    });
}

// Looks only at kIndexes; the indexes of side tables are made together with their table. An index
// is known by its name alone, so changing the columns of an entry under the same name has no
// effect on a database that already has it.
void addMissingIndexes(Database& db)
{
    const QStringList have = db.indexNames();
    QStringList missing;
    for (const char* ix : kIndexes) {
        const QString sql = QString::fromUtf8(ix);
        // Cuts the index name out of the statement, so every entry must have its name as the first
        // thing in brackets. For [ix_操作人员] the opening bracket is at position 27, from is 28, the
        // closing bracket is at 35, and mid(28, 7) gives the name.
        const qsizetype from = sql.indexOf(QLatin1Char('[')) + 1;
        if (!have.contains(sql.mid(from, sql.indexOf(QLatin1Char(']'), from) - from), Qt::CaseInsensitive))
            missing.append(sql);
    }
    // A file that has them all is not written to.
    if (missing.isEmpty())
        return;
    // The statements are collected beforehand, so the transaction opens only when there is
    // something to create.
    db.transaction([&] {
        for (const QString& sql : std::as_const(missing))
            db.exec(sql);
    });
}

// Reads the layout and changes nothing. Tables and columns beyond those in tables() are ignored,
// and so are column types, side tables and indexes. The first gap found ends the check, so the
// message names one missing item even when several are missing.
void verify(Database& db)
{
    const QString where = db.isServer() ? db.describe() : db.path();
    // table_info answers for a view too: only real tables hold the data.
    const QStringList real = existingTables(db);
    for (const Table& t : tables()) {
        const QString name = QString::fromUtf8(t.name);
        if (!real.contains(name, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("数据库文件 %1 不是本系统的数据库：缺少数据表 %2。").arg(where, name));
        // Only the names are kept. They are compared exactly below, unlike the table name above,
        // so a column spelled in other case counts as missing.
        QStringList have;
        for (const auto& c : db.tableColumns(name))
            have.append(c.name);
        // A table that is listed but yields no columns cannot be checked further and is reported
        // in the same words as an absent one.
        if (have.isEmpty())
            throw DbError(QStringLiteral("数据库文件 %1 不是本系统的数据库：缺少数据表 %2。").arg(where, name));
        for (const Column& c : t.columns)
            if (!have.contains(QString::fromUtf8(c.name)))
                throw DbError(QStringLiteral("数据库文件 %1 不是本系统的数据库：数据表 %2 缺少字段 %3。")
                                  .arg(where, name, QString::fromUtf8(c.name)));
    }
}

} // namespace Schema
