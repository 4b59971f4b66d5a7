/*
 * Runs the system's SQL on a PostgreSQL server through libpq and reports failures as DbError with
 * the codes the SQLite side uses. Opening a connection checks the settings and the password file
 * first, then fixes the session's encoding and date format. prepare() turns analysed SQL into a
 * named statement on the server and wraps it in a PgStatement, whose first step() executes it and
 * whose later steps walk the rows already in memory. Failures there and in run() go to
 * PgEngine::fail(), which frees the result, notes a lost connection and throws. A PgStatement
 * keeps a reference to its engine, so it must not be stepped after the engine is gone.
 */
#include "pgengine.h"

#include "data/database.h"

#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Type oids of the kinds this system stores.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kTimestamp = 1114;
constexpr Oid kNumeric = 1700;

// A bigint column is an amount in cents, the smaller integers are plain numbers. Numeric and
// floating types are not listed and so count as Text, like any other type.
FieldKind kindOfType(Oid type)
{
    switch (type) {
    case kInt8: return FieldKind::Money;
    case kInt2:
    case kInt4: return FieldKind::Integer;
    case kBool: return FieldKind::Bool;
    case kTimestamp: return FieldKind::DateTime;
    default: return FieldKind::Text;
    }
}

// libpq ends its messages with a newline, hence the trim. A null pointer gives an empty string, so
// a missing error field can be passed straight in.
QString serverText(const char* s) { return QString::fromUtf8(s ? s : "").trimmed(); }

// Judges by the first character alone: "t" and "1" are true, "f", "0" and an empty text are false.
bool trueText(const char* v) { return v[0] == 't' || (v[0] != 'f' && v[0] != '0' && v[0] != '\0'); }

// The options of a connection string, by keyword (those that are set).
QHash<QString, QString> options(const QString& conninfo)
{
    char* error = nullptr;
    // Parsing reads only the string itself and fills in no defaults, which is why the callers look
    // up the PG* environment variables on their own.
    PQconninfoOption* opts = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!opts) {
        // The message is copied before libpq's buffer is freed.
        const QString e = serverText(error);
        PQfreemem(error);
        throw DbError(QStringLiteral("数据库服务器的连接设置写得不对：%1").arg(e), EngineCode::kRefused, {}, e);
    }
    QHash<QString, QString> out;
    // The array ends at an entry with a null keyword. An option written without a value is
    // skipped, so "host=" counts as not set and PGHOST applies.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && *o->val)
            out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(opts);
    return out;
}

// One prepared statement with its bindings and the result of its current run. Parameters are
// numbered from 1 and columns from 0, and values travel as text both ways. reset() drops the
// result but keeps the bindings, so the next step() executes again with the same values. Cells may
// be read only after a step() that returned true.
class PgStatement final : public Statement {
public:
    PgStatement(PgEngine& engine, const QString& sql, QByteArray name, const SqlAnalysis::Result& analysed,
                PGresult* description)
        : m_engine(engine),
          m_sql(sql),
          m_name(std::move(name)),
          m_params(analysed.positional),
          m_returnsKey(analysed.returnsKey),
          m_identity(analysed.identity),
          m_values(m_params.size()),
          m_null(m_params.size(), true)
    {
        const int n = PQnfields(description);
        for (int i = 0; i < n; ++i) {
            Column c;
            c.name = QString::fromUtf8(PQfname(description, i));
            c.type = PQftype(description, i);
            const Oid table = PQftable(description, i);
            const int col = PQftablecol(description, i);
            // Only a column taken straight from a table has both a table oid and a positive
            // number. An expression such as count(*) has neither, so its table and origin stay
            // empty.
            if (table != InvalidOid && col > 0) {
                c.table = engine.relationName(table);
                c.origin = engine.attributeName(table, col);
            }
            m_columns.append(c);
        }
        // The description was handed over by prepare() and is freed here, once the columns are
        // copied.
        PQclear(description);
    }
    // Statements go with their connection only: nothing to deallocate.
    ~PgStatement() override { PQclear(m_result); }

    int parameterCount() const override { return int(m_params.size()); }
    QString parameterName(int i) const override { return m_params.value(i - 1); }
    // Marking is enough: step() sends a null pointer for a marked parameter, whatever text is left
    // in m_values.
    void clearBindings() override { std::fill(m_null.begin(), m_null.end(), true); }
    void bindNull(int i) override { m_null[i - 1] = true; }
    void bindInt(int i, qint64 v) override { set(i, QByteArray::number(v)); }
    // Seventeen significant digits are what a double needs to come back from text unchanged.
    void bindDouble(int i, double v) override { set(i, QByteArray::number(v, 'g', 17)); }
    void bindText(int i, const QString& v) override { set(i, v.toUtf8()); }

    bool step() override
    {
        // A result already held means the statement has run, so a binding changed between steps
        // takes effect only after reset().
        if (!m_result) {
            std::vector<const char*> values(m_values.size());
            for (size_t i = 0; i < m_values.size(); ++i)
                values[i] = m_null[i] ? nullptr : m_values[i].constData();
            PGresult* res = PQexecPrepared(m_engine.connection(), m_name.constData(), int(values.size()), values.data(),
                                           nullptr, nullptr, 0);
            const ExecStatusType status = PQresultStatus(res);
            // fail() frees the result and throws before m_result is set, so a failed statement
            // holds no result and a later step() executes it afresh.
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
                m_engine.fail(res, m_sql);
            m_result = res;
            m_rows = PQntuples(res);
            // The count arrives as text, empty for commands that have none, which atoi turns into
            // 0.
            m_changes = atoi(PQcmdTuples(res));
            m_row = -1;
            // The key is read from the first column of the last row: an insert that returns 7, 8
            // and 9 records 9.
            if (m_returnsKey && m_rows > 0)
                m_engine.setLastInsertId(QByteArray(PQgetvalue(res, m_rows - 1, 0)).toLongLong());
            // When the analysis names a table and its column, the sequence behind them is moved on
            // after each run, at the cost of one more query.
            if (m_identity.size() == 2)
                m_engine.continueIdentity(m_identity[0], m_identity[1]);
        }
        // m_row starts at -1, so two rows give true at 0 and 1 and false at 2. A command without
        // rows gives false at once.
        return ++m_row < m_rows;
    }
    void reset() override
    {
        // PQclear accepts null, so resetting a statement that has not run does no harm.
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        m_rows = 0;
    }
    int changes() const override { return m_changes; }
    QString sql() const override { return m_sql; }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int i) const override { return m_columns.value(i).name; }
    QString columnTable(int i) const override { return m_columns.value(i).table; }
    QString columnOrigin(int i) const override { return m_columns.value(i).origin; }
    std::optional<FieldKind> declaredKind(int i) const override
    {
        // An empty table name marks an expression, which no table declares a kind for.
        if (m_columns.value(i).table.isEmpty())
            return std::nullopt;
        return kindOfType(m_columns[i].type);
    }
    FieldKind valueKind(int i) const override
    {
        switch (m_columns.value(i).type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kBool: return FieldKind::Integer;
        // PostgreSQL returns the sum of a bigint column as numeric, so the value decides: "1200"
        // is an Integer, "12.50" is Text. The answer belongs to the current row and may differ on
        // the next one.
        case kNumeric: return wholeNumber(i) ? FieldKind::Integer : FieldKind::Text;
        default: return FieldKind::Text;
        }
    }

    bool isNull(int i) const override { return PQgetisnull(m_result, m_row, i); }
    qint64 integer(int i) const override
    {
        const char* v = PQgetvalue(m_result, m_row, i);
        // A boolean arrives as "t" or "f", which toLongLong() would read as 0 both times.
        if (m_columns[i].type == kBool)
            return trueText(v) ? 1 : 0;
        return QByteArray(v).toLongLong();
    }
    QByteArray bytes(int i) const override
    {
        return QByteArray(PQgetvalue(m_result, m_row, i), PQgetlength(m_result, m_row, i));
    }

    QVariant cell(int i, FieldKind kind) const override
    {
        // A date that is not null is handed over as the server's own bytes, without the parsing
        // that value() does.
        if (kind == FieldKind::DateTime && !PQgetisnull(m_result, m_row, i))
            return QVariant(bytes(i));
        return value(i, kind);
    }

    QVariant value(int i, FieldKind kind) const override
    {
        // SQL null becomes an invalid QVariant whatever kind was asked for. PQgetvalue alone would
        // give an empty text.
        if (PQgetisnull(m_result, m_row, i))
            return {};
        const char* v = PQgetvalue(m_result, m_row, i);
        const Oid type = m_columns[i].type;
        const bool fraction = type == kNumeric || type == kFloat4 || type == kFloat8;
        switch (kind) {
        case FieldKind::Money:
            // A fractional amount is still in cents and is rounded to a whole one: an average of
            // 1234.5 becomes 1235.
            if (fraction)
                return QVariant::fromValue(Money::fromCents(std::llround(QByteArray(v).toDouble())));
            // Text is parsed as a written amount, not as a count of cents. What cannot be parsed
            // becomes a default Money.
            if (type == kText)
                return QVariant::fromValue(Money::parse(QString::fromUtf8(v)).value_or(Money()));
            return QVariant::fromValue(Money::fromCents(QByteArray(v).toLongLong()));
        case FieldKind::DateTime: {
            // Nineteen characters hold the date and the time to the second: "2024-05-01
            // 13:45:30.123456" loses its fraction before parsing. An unreadable date comes out
            // like a null.
            const QDateTime dt = Values::parseDateTime(QString::fromUtf8(v).left(19));
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case FieldKind::Bool: return QVariant(trueText(v));
        case FieldKind::Integer:
            if (type == kBool)
                return QVariant(qint64(trueText(v) ? 1 : 0));
            // Going through double cuts the fraction off, so 7.9 gives 7, unlike the rounding used
            // for Money.
            if (fraction)
                return QVariant(qint64(QByteArray(v).toDouble()));
            return QVariant(QByteArray(v).toLongLong());
        // For the remaining kinds the column's own type decides, so a number stays a number
        // instead of turning into a string.
        default:
            switch (type) {
            case kInt2:
            case kInt4:
            case kInt8: return QVariant(QByteArray(v).toLongLong());
            case kBool: return QVariant(qint64(trueText(v) ? 1 : 0));
            case kNumeric:
                if (wholeNumber(i))
                    return QVariant(QByteArray(v).toLongLong());
                return QVariant(QByteArray(v).toDouble());
            case kFloat4:
            case kFloat8: return QVariant(QByteArray(v).toDouble());
            default: return QVariant(QString::fromUtf8(v, PQgetlength(m_result, m_row, i)));
            }
        }
    }

private:
    struct Column {
        QString name, table, origin;
        Oid type = 0;
    };
    // Takes the 1-based parameter number and keeps the text here, since step() passes libpq
    // pointers into m_values.
    void set(int i, QByteArray v)
    {
        m_values[i - 1] = std::move(v);
        m_null[i - 1] = false;
    }
    // The row is checked first because valueKind() may be asked before the first step or after the
    // last. Only a decimal point counts, so "5.00" is not whole.
    bool wholeNumber(int i) const
    {
        return m_result && m_row >= 0 && m_row < m_rows && !PQgetisnull(m_result, m_row, i)
               && !QByteArray(PQgetvalue(m_result, m_row, i)).contains('.');
    }

    PgEngine& m_engine;
    QString m_sql;
    QByteArray m_name;
    QStringList m_params;
    bool m_returnsKey;
    QStringList m_identity;
    // Sized from m_params in the constructor's initialiser list, so this and m_null must stay
    // declared after it.
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    QList<Column> m_columns;
    // Owned by the statement: freed in reset() and in the destructor, null while nothing has been
    // executed.
    PGresult* m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
    // Not cleared by reset(), so changes() still gives the count of the last run afterwards.
    int m_changes = 0;
};

} // namespace

// Returns the settings to connect with, or throws if they hold a password. A network host without
// a chosen sslmode gets verify-full: "host=db1 dbname=shop" is extended, "host=/run/postgresql
// dbname=shop" comes back as it was.
QString PgEngine::effectiveConninfo(const QString& conninfo)
{
    const QHash<QString, QString> o = options(conninfo);
    // Looking at the parsed options also finds a password inside a connection URI, which a search
    // for "password=" would miss.
    if (o.contains(QStringLiteral("password")))
        throw DbError(QStringLiteral("数据库服务器的密码不能写在连接设置里：请把它放在环境变量 PGPASSWORD 中，"
                                     "或者放在只有本帐户能读的密码文件（~/.pgpass）里。"),
                      EngineCode::kRefused);
    // A host name or address is the network; a folder (or none) a Unix socket.
    const QString host = o.value(QStringLiteral("host"), qEnvironmentVariable("PGHOST"));
    const QString address = o.value(QStringLiteral("hostaddr"), qEnvironmentVariable("PGHOSTADDR"));
    // One network entry in a comma-separated host list is enough. Names starting with "/" or "@"
    // are Unix sockets.
    bool network = !address.isEmpty();
    for (const QString& h : host.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!h.startsWith(QLatin1Char('/')) && !h.startsWith(QLatin1Char('@')))
            network = true;
    // libpq's own default would accept an unencrypted connection. An sslmode given in the settings
    // or in PGSSLMODE is left to stand.
    if (network && !o.contains(QStringLiteral("sslmode")) && qEnvironmentVariableIsEmpty("PGSSLMODE"))
        return conninfo + QStringLiteral(" sslmode=verify-full");
    return conninfo;
}

// libpq ignores a password file that other accounts can read, and the login may then fail for want
// of a password. Checking beforehand tells the operator the reason.
void PgEngine::checkPasswordFile(const QString& conninfo)
{
    // With PGPASSWORD set, libpq does not consult the file, so its permissions do not matter.
    if (!qEnvironmentVariableIsEmpty("PGPASSWORD"))
        return;
    QString file = options(conninfo).value(QStringLiteral("passfile"), qEnvironmentVariable("PGPASSFILE"));
    if (file.isEmpty())
        file = QDir::home().filePath(QStringLiteral(".pgpass"));
    struct stat st {};
    // A missing file is no error here, as the server may not ask for a password at all.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Any right for group or others refuses the file: mode 0640 throws, 0600 passes.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw DbError(QStringLiteral("密码文件 %1 其它帐户也能读取，为了密码的安全没有使用它。"
                                     "请把它的权限改为只有本帐户可以读写（chmod 600 %1）后再试。")
                          .arg(file),
                      EngineCode::kRefused);
}

PgEngine::PgEngine(const QString& conninfo)
{
    const QString effective = effectiveConninfo(conninfo);
    checkPasswordFile(conninfo);
    m_conn = PQconnectdb(effective.toUtf8().constData());
    // The destructor does not run when a constructor throws, so the connection is closed here,
    // after its message has been copied out.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString e = serverText(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(Database::operatorWords(EngineCode::kRefused, e), EngineCode::kRefused, {}, e);
    }
    // The server's notices (a table that already exists, ...) are no one's business.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    // Dates read back as the file holds them; texts in UTF-8.
    PQclear(run(QStringLiteral("set client_encoding to 'UTF8'; set DateStyle to 'ISO, YMD'; "
                               "set standard_conforming_strings to on")));
}

PgEngine::~PgEngine()
{
    if (m_conn)
        PQfinish(m_conn);
}

QString PgEngine::location() const
{
    const QString host = serverText(PQhost(m_conn));
    return QStringLiteral("%1@%2").arg(serverText(PQdb(m_conn)), host.isEmpty() ? QStringLiteral("localhost") : host);
}

QString PgEngine::describe() const
{
    // The server packs its version into one number: 160002 / 10000 gives 16.
    const int version = PQserverVersion(m_conn);
    return QStringLiteral("PostgreSQL %1 · %2").arg(version / 10000).arg(location());
}

// Takes ownership of the result, which may be null, and always ends by throwing. The SQLSTATE
// picks the code callers act on, and the server's own text travels along in the DbError.
void PgEngine::fail(PGresult* res, const QString& statement)
{
    const QString state = serverText(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr);
    QString text = serverText(res ? PQresultErrorMessage(res) : nullptr);
    // Without a result there is no message in it, so the connection's last one is used.
    if (text.isEmpty())
        text = serverText(PQerrorMessage(m_conn));
    PQclear(res);
    int code = SQLITE_ERROR;
    QString words;
    // The server names every error it sends; one without a name is libpq's
    // own, which it gives when the connection is gone.
    if (PQstatus(m_conn) != CONNECTION_OK || state.isEmpty() || state.startsWith(QLatin1String("08"))
        || state.startsWith(QLatin1String("57P"))) {
        // prepare() and runQuietly() look at this flag and leave the server alone once it is set.
        m_lost = true;
        code = EngineCode::kLostConnection;
    } else if (state == QLatin1String("40001") || state == QLatin1String("40P01")) {
        // A serialization failure or a deadlock: the server gave up this transaction in favour of
        // another, and retryable() recognises it by this code.
        code = EngineCode::kConflict;
    } else if (state.startsWith(QLatin1String("23"))) {
        code = SQLITE_CONSTRAINT;
        // The words come from a fixed phrase, so they do not depend on the wording or language of
        // the server's message.
        words = Database::operatorWords(code, QStringLiteral("constraint failed"));
    } else if (state == QLatin1String("53100")) {
        code = SQLITE_FULL;
    } else if (state == QLatin1String("53200")) {
        code = SQLITE_NOMEM;
    } else if (state == QLatin1String("42501")) {
        code = SQLITE_PERM;
    } else if (state.startsWith(QLatin1String("54"))) {
        code = SQLITE_TOOBIG;
    } else if (state == QLatin1String("55P03")) {
        code = SQLITE_BUSY;
    }
    if (words.isEmpty())
        words = Database::operatorWords(code, text, code == SQLITE_PERM ? location() : QString());
    throw DbError(words, code, statement, text);
}

bool PgEngine::retryable(const DbError& e) const { return e.code() == EngineCode::kConflict; }

// The caller must PQclear the result. Without parameters PQexec is used, which accepts several
// statements separated by semicolons, as the session setup and makeWorkTablesPrivate() need.
// PQexecParams takes only one.
PGresult* PgEngine::run(const QString& sql, const QStringList& params)
{
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    for (const QString& p : params)
        bytes.push_back(p.toUtf8());
    // The pointers are taken once the vector is complete, and bytes must live until the call
    // returns.
    for (const QByteArray& b : bytes)
        values.push_back(b.constData());
    PGresult* res = params.isEmpty() ? PQexec(m_conn, sql.toUtf8().constData())
                                     : PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail(res, sql);
    return res;
}

// Gives the first column of each row. A null comes out as an empty string, and no rows as an empty
// list, on which callers use value(0).
QStringList PgEngine::column(const QString& sql, const QStringList& params)
{
    PGresult* res = run(sql, params);
    QStringList out;
    for (int r = 0; r < PQntuples(res); ++r)
        out.append(QString::fromUtf8(PQgetvalue(res, r, 0)));
    PQclear(res);
    return out;
}

// The result is dropped whatever its status, so a failing statement goes unreported and nothing is
// thrown.
void PgEngine::runQuietly(const QString& sql)
{
    if (m_conn && !m_lost)
        PQclear(PQexec(m_conn, sql.toUtf8().constData()));
}

// A transaction the server has aborted counts too, since it stays open until it is rolled back.
bool PgEngine::inTransaction() const
{
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgEngine::dropConnection()
{
    // As a cable pulled: the socket goes, libpq notices at the next statement.
    if (m_conn)
        ::shutdown(PQsocket(m_conn), SHUT_RDWR);
}

// Asks the server once per oid and remembers the answer, an empty name for an unknown oid
// included.
QString PgEngine::relationName(unsigned oid)
{
    auto it = m_relations.constFind(oid);
    if (it == m_relations.constEnd()) {
        const QStringList name = column(QStringLiteral("select relname from pg_class where oid=$1"),
                                        {QString::number(oid)});
        it = m_relations.insert(oid, name.value(0));
    }
    return it.value();
}

QString PgEngine::attributeName(unsigned oid, int col)
{
    // Column numbers fit in 16 bits, so the pairs cannot collide: oid 16385 with column 3 gives
    // 16385 * 65536 + 3 = 1073807363.
    const quint64 key = (quint64(oid) << 16) | quint64(col);
    auto it = m_attributes.constFind(key);
    if (it == m_attributes.constEnd()) {
        const QStringList name = column(QStringLiteral("select attname from pg_attribute where attrelid=$1 and attnum=$2"),
                                        {QString::number(oid), QString::number(col)});
        it = m_attributes.insert(key, name.value(0));
    }
    return it.value();
}

// quote_ident keeps capitals in the name from being folded to lower case. to_regclass gives null
// for an unknown table, so the list comes back empty instead of an error. Dropped columns stay in
// pg_attribute and have to be filtered out.
QList<SqlAnalysis::TableColumn> PgEngine::tableColumns(const QString& table)
{
    // The table the name finds for this connection: a work table's own first.
    PGresult* res = run(QStringLiteral("select a.attname, a.atttypid, a.attidentity <> '' "
                                       "from pg_attribute a where a.attrelid = to_regclass(quote_ident($1)) "
                                       "and a.attnum > 0 and not a.attisdropped order by a.attnum"),
                        {table});
    QList<SqlAnalysis::TableColumn> cols;
    for (int r = 0; r < PQntuples(res); ++r)
        cols.append({QString::fromUtf8(PQgetvalue(res, r, 0)), kindOfType(Oid(atoll(PQgetvalue(res, r, 1)))),
                     PQgetvalue(res, r, 2)[0] == 't'});
    PQclear(res);
    return cols;
}

// Temporary tables live in a schema of their own, so the private copies from
// makeWorkTablesPrivate() are not listed.
QStringList PgEngine::tableNames()
{
    return column(QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"));
}

QStringList PgEngine::indexNames()
{
    return column(QStringLiteral("select indexname from pg_indexes where schemaname = current_schema()"));
}

// Sets the sequence so that the next generated key follows the highest one present: 41 gives 42,
// an empty table gives 1. The false makes that very number the next one handed out.
// pg_get_serial_sequence reads its first argument as an identifier, hence quoted, and its second
// literally, hence not.
void PgEngine::continueIdentity(const QString& table, const QString& column)
{
    // Names cannot be sent as parameters in a from clause, so they are quoted into the text, with
    // inner quotes doubled.
    const auto quote = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    PQclear(run(QStringLiteral("select setval(pg_get_serial_sequence($1, $2), coalesce((select max(%2) from %1), 0) + 1, "
                               "false)")
                    .arg(quote(table), quote(column)),
                {quote(table), column}));
}

// Gives this connection empty temporary copies, with defaults and indexes but no rows. PostgreSQL
// finds a temporary table before one of the same name in the schema, so unchanged SQL then works
// on the copy. A second call for the same table on one connection fails, as the copy exists.
void PgEngine::makeWorkTablesPrivate(const QStringList& tables)
{
    const QString schema = column(QStringLiteral("select quote_ident(current_schema())")).value(0);
    QString sql;
    for (QString t : tables) {
        t.replace(QLatin1Char('"'), QLatin1String("\"\""));
        sql += QStringLiteral("create temporary table \"%1\" (like %2.\"%1\" including all);").arg(t, schema);
    }
    if (!sql.isEmpty())
        PQclear(run(sql));
    // Names looked up before the copies existed are forgotten.
    m_relations.clear();
}

std::unique_ptr<Statement> PgEngine::prepare(const QString& sql, const SqlAnalysis::Result& analysed,
                                             StatementAccess& access)
{
    Q_UNUSED(access); // the server does not say what a statement reads: nothing is kept
    if (m_lost)
        throw DbError(Database::operatorWords(EngineCode::kLostConnection, {}), EngineCode::kLostConnection, sql);
    // Names are not reused, because a prepared statement keeps its name on the server until the
    // connection ends.
    const QByteArray name = "kelv_s" + QByteArray::number(++m_nextName);
    const QByteArray text = analysed.sql.toUtf8();
    PGresult* res = PQprepare(m_conn, name.constData(), text.constData(), int(analysed.positional.size()), nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
        // A parameter nothing around it gives a type (select :x) is text.
        const QString state = serverText(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        if (state != QLatin1String("42P18"))
            fail(res, sql);
        PQclear(res);
        // The second attempt declares all parameters as text. If that is refused as well, the
        // error goes to the caller.
        const std::vector<Oid> types(analysed.positional.size(), kText);
        res = PQprepare(m_conn, name.constData(), text.constData(), int(types.size()), types.data());
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            fail(res, sql);
    }
    PQclear(res);
    // Asks for the result columns without running the statement. The PgStatement takes the
    // description over and frees it.
    PGresult* description = PQdescribePrepared(m_conn, name.constData());
    if (PQresultStatus(description) != PGRES_COMMAND_OK)
        fail(description, sql);
    return std::make_unique<PgStatement>(*this, sql, name, analysed, description);
}
