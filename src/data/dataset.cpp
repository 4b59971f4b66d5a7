/*
 * Runs one SQL text and holds its rows for grids and reports, with a cursor, a filter and editing
 * on top. open() takes back kept rows or calls load(), then applyFilter() builds m_view, the shown
 * indexes into m_rows; in paging mode m_keys and m_cache replace both. When the rows come from one
 * table, cell 0 of a row is its rowid and field i sits at i + 1, which the writes depend on.
 * edit() or append() fills m_buffer, setValue() changes it, and post() writes it at once or, in
 * batch mode, queues it for applyUpdates().
 */
#include "dataset.h"

#include "data/engine.h"
#include "data/schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {
// Becomes part of the text of m_rowSql: shapeOf() writes it there, and fetchPage() searches for it
// to turn the one-row statement into one for a page.
const QString kRowidParam = QStringLiteral("kelv_rowid");

// A field's value as read from the row (a date as the text the database
// holds, made a QDateTime when it is first asked for).
inline QVariant readCell(Statement* stmt, int i, FieldKind kind) { return stmt->cell(i, kind); }
} // namespace

Dataset::Dataset(Database& db, const QString& name, const QString& sql, QObject* parent)
    : TableSource(parent),
      m_db(db),
      m_name(name),
      m_sql(sql)
{
    setObjectName(name);
}

// Runs while the members still exist and calls through m_db, so the Database must outlive its
// datasets.
Dataset::~Dataset() { m_db.withdraw(this); }

void Dataset::setSql(const QString& sql)
{
    // Closed before the text changes, because close() stores m_sql with the kept rows and must see
    // the text they were read with.
    close();
    m_sql = sql;
}

void Dataset::requireOpen(const char* what) const
{
    if (!m_open)
        throw DbError(QStringLiteral("%1：数据集没有打开，不能%2。").arg(m_name, QString::fromUtf8(what)));
}

void Dataset::requireCurrent(const char* what) const
{
    requireOpen(what);
    if (viewSize() == 0)
        throw DbError(QStringLiteral("%1：没有当前记录，不能%2。").arg(m_name, QString::fromUtf8(what)));
}

int Dataset::requireField(const QString& name) const
{
    // The first match wins, letter case aside; of two columns with the same name the second can be
    // reached only by its index.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(QStringLiteral("%1：找不到字段 %2。").arg(m_name, name));
}

void Dataset::setPageSize(int rows) { m_pageSize = qMax(0, rows); }

void Dataset::setKeepsRows(bool on)
{
    m_keepsRows = on;
    if (!on)
        m_kept.reset();
}

bool Dataset::takeKeptRows()
{
    // Swapped out at once, so kept rows get one chance: used or refused, they are no longer in
    // m_kept afterwards.
    std::optional<Kept> kept;
    kept.swap(m_kept);
    // The rows answer only the same text with the same parameter values. They were read without an
    // engine filter, so they cannot stand in once the engine is to do the filtering.
    if (!kept || kept->sql != m_sql || kept->params != m_params || m_filterInEngine)
        return false;
    // Without a stamp, or with a different one, nothing shows that the rows still match the
    // database, and open() reads them again.
    const auto now = m_db.readStamp(m_sql);
    if (!now || *now != kept->stamp)
        return false;
    m_rows = std::move(kept->rows);
    m_fields = kept->fields;
    m_table = kept->table;
    m_rowSql = kept->rowSql;
    // Carried over so that the next close() can keep the rows once more.
    m_readStamp = now;
    m_db.enlist(this);
    return true;
}

void Dataset::open()
{
    // New parameters do not reach a dataset that is already open; reopen() closes it first for
    // that reason.
    if (m_open)
        return;
    const bool filterOn = m_filtered && !m_filterText.trimmed().isEmpty();
    try {
        if (!takeKeptRows())
            load();
        // Parsing needs the fields, which are known only after the rows are loaded. When the
        // engine filters, load() has parsed the text itself.
        if (filterOn && !filtersInEngine())
            m_filter = filter::Filter::parse(m_filterText, filterColumns());
    } catch (const filter::FilterError&) {
        // Switched off before the error goes on, so the next open() does not fail on the same
        // text.
        m_filtered = false;
        throw;
    } catch (...) {
        // Still closed: no fields or rows of the failed read.
        m_readStamp.reset();
        m_rows.clear();
        m_keys.clear();
        m_cache.clear();
        m_paging = false;
        m_fields.clear();
        m_table.clear();
        m_rowSql.clear();
        throw;
    }
    // Set before applyFilter(), whose notice makes listeners ask for rows: they must find an open
    // dataset.
    m_open = true;
    m_state = State::Browse;
    applyFilter();
}

void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Batch changes are laid into m_rows itself, so with any of them pending the rows are not
    // those of the database and are not kept. Without a stamp there would be nothing to check them
    // against later.
    if (m_keepsRows && m_readStamp && m_pending.isEmpty() && m_state == State::Browse)
        m_kept = Kept{m_sql, m_params, *m_readStamp, std::move(m_rows), m_fields, m_table, m_rowSql};
    m_readStamp.reset();
    m_rows.clear();
    m_view.clear();
    m_keys.clear();
    m_cache.clear();
    m_paging = false;
    m_fields.clear();
    m_table.clear();
    m_rowSql.clear();
    m_filter = filter::Filter();
    m_state = State::Browse;
    m_pending.clear();
    m_cur = 0;
    m_eof = m_bof = true;
    // Comes last, when the rows and fields are gone, so a listener that reads back at once finds
    // an empty dataset and not a half-cleared one.
    notifyReset();
}

void Dataset::closeFiltered()
{
    // Closed first: on an open dataset setFiltered() would filter or read all the rows again, only
    // for them to be dropped.
    close();
    setFiltered(false);
}

// A reopen tells the grids once, when the rows are there: closing and
// opening each reset the grid, and every reset lays its columns out again.
void Dataset::reopen(const Params& params)
{
    beginUpdate();
    // Also runs when open() throws; otherwise m_quiet would stay raised and later changes would
    // not be signalled.
    const auto done = qScopeGuard([this] { endUpdate(); });
    // Must come before the merge, because close() stores m_params with the kept rows as the values
    // they were read with. Parameters not named in params keep their earlier value.
    close();
    for (auto it = params.begin(); it != params.end(); ++it)
        m_params.insert(it.key(), it.value());
    open();
}

void Dataset::refresh()
{
    requireOpen("刷新");
    reload();
}

void Dataset::openSql(const QString& sql, const Params& params)
{
    beginUpdate();
    const auto done = qScopeGuard([this] { endUpdate(); });
    setSql(sql);
    // Replaces the whole set, where reopen() merges. It follows setSql(), whose close() still
    // needs the old values for the kept rows.
    m_params = params;
    open();
}

int Dataset::execSql(const QString& sql, const Params& params)
{
    // Leaves the dataset closed, with the executed statement as its text from now on.
    setSql(sql);
    m_params = params;
    return exec();
}

int Dataset::exec() { return m_db.exec(m_sql, m_params); }

// Works out the fields and, for rows of one table, two further statements. From "select a,b from
// [T] where a>1" readSql becomes "select [T].rowid,a,b from [T] where a>1" and rowSql "select
// [T].rowid,a,b from [T] where [T].rowid=:kelv_rowid". When the text does not fit, table and
// rowSql stay empty and readSql is the text as given, so the rows carry no rowid.
Dataset::Shape Dataset::shapeOf(Statement* probe) const
{
    Shape shape;
    const int n = probe->columnCount();
    QString table;
    bool oneTable = n > 0;
    for (int i = 0; i < n; ++i) {
        Field f;
        f.name = probe->columnName(i);
        // A server's stand-in for rowid is no field of the rows.
        if (Database::isHiddenColumn(f.name))
            continue;
        // The position in the statement, not in the field list, as skipped columns leave gaps: for
        // a, a hidden column and b, field b has index 1 but column 2.
        f.column = i;
        f.origin = probe->columnOrigin(i);
        const auto kind = m_db.declaredKind(probe, i);
        f.kind = kind.value_or(FieldKind::Text);
        // The size before the append is the index this field is about to get; load() uses it to
        // set the kind from the first row.
        if (!kind)
            shape.undeclared.append(int(shape.fields.size()));
        const QString t = probe->columnTable(i);
        // One column without a table, or from a second table, is enough to rule out writing back:
        // a rowid would no longer stand for the whole row.
        if (t.isEmpty() || (!table.isEmpty() && t != table))
            oneTable = false;
        table = t;
        shape.fields.append(f);
    }

    // Rows of one table can be written back: read their rowid alongside.
    shape.readSql = m_sql;
    if (oneTable) {
        // A text like "select distinct a from [T]" does not match: a rowid added to its list would
        // make every row different and bring the duplicates back.
        static const QRegularExpression head(QStringLiteral("^\\s*select\\s+(?!distinct\\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression from(QStringLiteral("\\bfrom\\s*\\[%1\\]").arg(QRegularExpression::escape(table)),
                                      QRegularExpression::CaseInsensitiveOption);
        const auto h = head.match(m_sql);
        const auto f = from.match(m_sql, h.hasMatch() ? h.capturedEnd() : 0);
        if (h.hasMatch() && f.hasMatch()) {
            const QString list = m_sql.mid(h.capturedEnd(), f.capturedStart() - h.capturedEnd());
            const QString rowid = QStringLiteral("select [%1].rowid,").arg(table);
            shape.table = table;
            shape.readSql = rowid + m_sql.mid(h.capturedEnd());
            shape.rowSql = QStringLiteral("%1%2from [%3] where [%3].rowid=:%4").arg(rowid, list, table, kRowidParam);
        }
    }
    return shape;
}

void Dataset::load()
{
    m_rows.clear();
    m_keys.clear();
    m_cache.clear();
    m_paging = false;
    m_fields.clear();
    m_table.clear();
    m_rowSql.clear();

    // What the statement's columns are depends on its text and the schema
    // only: worked out once, not on every open (the general query switches
    // between a few texts, so it keeps a few).
    Statement* probe = m_db.prepare(m_sql);
    // Taken before reading: a write after it makes the rows out of date.
    m_readStamp.reset();
    if (m_keepsRows && !m_filterInEngine)
        m_readStamp = m_db.readStamp(m_sql);
    auto known = m_shapes.constFind(m_sql);
    if (known == m_shapes.constEnd() || known->version != m_db.shapeVersion()) {
        // Emptying the whole store at 16 texts bounds its size; a dropped shape is simply worked
        // out again.
        if (m_shapes.size() >= 16)
            m_shapes.clear();
        Shape shape = shapeOf(probe);
        shape.version = m_db.shapeVersion();
        known = m_shapes.insert(m_sql, shape);
    }
    const Shape& shape = known.value();
    m_fields = shape.fields;
    const QList<int>& undeclared = shape.undeclared;
    const int n = int(m_fields.size());
    QString readSql = shape.readSql;
    m_table = shape.table;
    m_rowSql = shape.rowSql;
    // Shift between a field's column in m_sql and in readSql, which has the rowid put in front
    // when there is a table.
    const int offset = m_table.isEmpty() ? 0 : 1;
    // Pages are read back by rowid: only rows of one table.
    m_paging = m_pageSize > 0 && offset && !m_batch && !m_keepsRows;

    Params params = m_params;
    m_filteredByEngine = false;
    if (filtersInEngine() && m_filtered && !m_filterText.trimmed().isEmpty()) {
        m_filter = filter::Filter::parse(m_filterText, filterColumns());
        const auto sql = m_filter.toSql();
        // In paging mode no row is matched in memory, so a filter that cannot become SQL has to
        // fail here. Without paging the rows are read unfiltered and applyFilter() matches them.
        if (!sql && m_paging)
            throw DbError(QStringLiteral("%1：筛选条件不能交给数据库。").arg(m_name));
        if (sql && !sql->where.isEmpty()) {
            // The filter's placeholders become named parameters of our own.
            const QString where = Database::nameParameters(sql->where, sql->binds, QStringLiteral("kelv_f"), params);
            // "select *" keeps the column order of the inner statement, so the rowid stays column
            // 0 and the positions in m_fields still hold.
            readSql = QStringLiteral("select * from (%1) where %2").arg(readSql, where);
            m_filteredByEngine = true;
        }
    }

    m_db.enlist(this);
    Statement* stmt = m_db.prepare(readSql);
    StatementScope scope(stmt);
    m_db.bind(stmt, params);
    bool first = true;
    while (stmt->step()) {
        // Decided once, by the first row; an empty result leaves such a field as Text.
        if (first) {
            // Expressions of no known kind (counts) are judged by the value.
            for (int i : std::as_const(undeclared))
                m_fields[i].kind = Database::columnKind(stmt, m_fields[i].column + offset);
            first = false;
        }
        if (m_paging) {
            // The rowids only; the first page whole, as the grid shows it at once.
            const qint64 rowid = stmt->integer(0);
            // Keys are collected for the whole result, in its order. With a page size of 50, rows
            // 1 to 50 are also stored whole, and from the 51st on only the rowid is.
            m_keys.append(rowid);
            if (m_keys.size() > m_pageSize)
                continue;
            QVector<QVariant> row(n + 1);
            row[0] = rowid;
            for (int i = 0; i < n; ++i)
                row[i + 1] = readCell(stmt, m_fields[i].column + 1, m_fields[i].kind);
            m_cache.insert(rowid, std::move(row));
            continue;
        }
        QVector<QVariant> row(n + offset);
        if (offset)
            row[0] = stmt->integer(0);
        for (int i = 0; i < n; ++i)
            row[i + offset] = readCell(stmt, m_fields[i].column + offset, m_fields[i].kind);
        m_rows.append(std::move(row));
    }
}

// Reads a row back after a write, so that it shows what the database stored, defaults included. It
// needs m_rowSql, so it works only for rows of one table, and it uses the field kinds load()
// settled on.
QVector<QVariant> Dataset::readRow(qint64 rowid)
{
    Statement* stmt = m_db.prepare(m_rowSql);
    StatementScope scope(stmt);
    m_db.bind(stmt, {{kRowidParam, rowid}});
    if (!stmt->step())
        throw DbError(QStringLiteral("%1：刚写入的记录读不到了。").arg(m_name), 0, m_rowSql);
    QVector<QVariant> row(m_fields.size() + 1);
    row[0] = rowid;
    for (int i = 0; i < m_fields.size(); ++i)
        row[i + 1] = readCell(stmt, m_fields[i].column + 1, m_fields[i].kind);
    return row;
}

void Dataset::applyFilter()
{
    m_view.clear();
    if (m_paging) {
        // The engine filtered the rowids.
        m_cur = 0;
        m_bof = true;
        m_eof = m_keys.isEmpty();
        notifyReset();
        return;
    }
    // m_view holds row numbers and not copies, so a change of filter in memory rebuilds this list
    // and leaves m_rows as read.
    m_view.reserve(m_rows.size());
    const int offset = m_table.isEmpty() ? 0 : 1;
    // Rows the engine selected by the filter match it: not matched again,
    // unless pending changes lie over them.
    const bool use = m_filtered && !m_filter.isEmpty() && !(m_filteredByEngine && m_pending.isEmpty());
    const int rows = int(m_rows.size());
    if (!use) {
        for (int r = 0; r < rows; ++r)
            m_view.append(r);
    } else {
        // Indexing through a const reference keeps Qt from detaching, and so copying, the shared
        // list. The offset below skips the rowid, so that cell i given to the filter is field i of
        // filterColumns().
        const QVector<QVector<QVariant>>& all = m_rows;
        for (int r = 0; r < rows; ++r)
            if (m_filter.matches(all[r].constData() + offset))
                m_view.append(r);
    }
    m_cur = 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    notifyReset();
}

QList<filter::Column> Dataset::filterColumns() const
{
    QList<filter::Column> cols;
    for (const Field& f : std::as_const(m_fields))
        cols.append({f.name, f.kind});
    return cols;
}

void Dataset::reload()
{
    try {
        load();
    } catch (...) {
        // No view into rows that are gone.
        m_rows.clear();
        m_view.clear();
        m_keys.clear();
        m_cache.clear();
        m_cur = 0;
        m_eof = m_bof = true;
        notifyReset();
        throw;
    }
    // Has to come before applyFilter(): it adds and removes rows, which would upset the numbers in
    // m_view, and the filter is to see the unsaved values. An edit that was under way ends here
    // without being posted.
    overlayPending();
    m_state = State::Browse;
    applyFilter();
}

void Dataset::setFilter(const QString& text)
{
    if (m_open) {
        // Parsed into a local first, so a text that does not parse throws and leaves m_filter and
        // m_filterText as they were. A closed dataset has no fields to parse against: it only
        // stores the text, and open() parses it.
        filter::Filter parsed = text.trimmed().isEmpty() ? filter::Filter()
                                                         : filter::Filter::parse(text, filterColumns());
        m_filter = parsed;
    }
    m_filterText = text;
    if (m_open && m_filtered) {
        if (filtersInEngine())
            reload();
        else
            applyFilter();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (m_open) {
        // open() parses the text only while the filter is on, so a filter set earlier may still be
        // unparsed at this point.
        if (on && m_filter.isEmpty() && !m_filterText.trimmed().isEmpty())
            setFilter(m_filterText);
        if (filtersInEngine())
            reload();
        else
            applyFilter();
    }
}

void Dataset::setFilterInEngine(bool on)
{
    if (on == m_filterInEngine)
        return;
    m_filterInEngine = on;
    if (m_open && !m_paging && m_filtered && !m_filterText.trimmed().isEmpty())
        reload();
}

void Dataset::moveTo(int cur)
{
    // Compared through currentRow(), so a move that ends on the same row sends nothing. While
    // m_quiet is raised, endUpdate() tells the new position instead.
    const int old = currentRow();
    m_cur = cur;
    if (currentRow() != old) {
        if (m_quiet)
            m_resetPending = true;
        else
            emit currentRowChanged(currentRow());
    }
}

void Dataset::first()
{
    m_bof = true;
    m_eof = viewSize() == 0;
    moveTo(0);
}

void Dataset::last()
{
    m_eof = true;
    m_bof = viewSize() == 0;
    moveTo(viewSize() == 0 ? 0 : viewSize() - 1);
}

// Stepping past the end keeps the row and only raises m_eof: with 3 rows, next() at index 2 leaves
// m_cur at 2. A loop that runs until m_eof therefore handles the last row once. prior() mirrors
// this with m_bof.
void Dataset::next()
{
    m_bof = viewSize() == 0;
    if (m_cur + 1 < viewSize()) {
        m_eof = false;
        moveTo(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    m_eof = viewSize() == 0;
    if (m_cur > 0) {
        m_bof = false;
        moveTo(m_cur - 1);
    } else {
        m_bof = true;
    }
}

void Dataset::setCurrentRow(int row)
{
    // A row outside the view is ignored without an error, and the cursor stays where it was.
    if (row < 0 || row >= viewSize())
        return;
    m_eof = m_bof = false;
    moveTo(row);
}

// Dates are parsed on first use. Raw bytes in a DateTime field mean "not parsed yet"; the result
// replaces them in the row, so later reads of the same cell skip the parsing.
const QVariant& Dataset::cellIn(QVector<QVariant>& row, int field) const
{
    QVariant& v = row[field + (m_table.isEmpty() ? 0 : 1)];
    if (v.metaType().id() == QMetaType::QByteArray && m_fields[field].kind == FieldKind::DateTime) {
        // As Database::columnValue reads it: a text that is no date is Null.
        const QDateTime dt = Values::parseDateTime(QString::fromUtf8(v.toByteArray()));
        v = dt.isValid() ? QVariant(dt) : QVariant();
    }
    return v;
}

// The reference is good only until the rows change; in paging mode, fetching another row may clear
// the cache it points into.
QVector<QVariant>& Dataset::rowAt(int viewIndex) const
{
    return m_paging ? pagedRow(viewIndex) : m_rows[m_view[viewIndex]];
}

QVector<QVariant>& Dataset::pagedRow(int viewIndex) const
{
    const qint64 rowid = m_keys[viewIndex];
    auto it = m_cache.find(rowid);
    if (it == m_cache.end()) {
        fetchPage(viewIndex);
        // This second search finds the row: fetchPage() leaves an entry for each key of the page,
        // an empty one where the row is gone.
        it = m_cache.find(rowid);
    }
    return it.value();
}

// The page around a position, the rows not held yet, with one statement.
// A few pages are held: past that the held ones go (a walk of a large list
// keeps only what it is on).
void Dataset::fetchPage(int viewIndex) const
{
    // Pages lie on fixed borders: index 120 with a page size of 50 gives 100 up to, not including,
    // 150, or less when the keys end sooner.
    const int start = viewIndex - viewIndex % m_pageSize;
    const int end = qMin(int(m_keys.size()), start + m_pageSize);
    // A page size of 50 allows 8 * 64 = 512 rows, one of 200 allows 1600. Clearing comes before
    // the wanted list is built, so rows of this page that were just dropped are fetched again.
    if (m_cache.size() + (end - start) > 8 * qMax(m_pageSize, 64))
        m_cache.clear();
    QList<qint64> wanted;
    for (int i = start; i < end; ++i)
        if (!m_cache.contains(m_keys[i]))
            wanted.append(m_keys[i]);
    if (wanted.isEmpty())
        return;
    // Always as many placeholders as a page has, so the statement is
    // prepared once; the spare ones repeat a wanted rowid.
    static const QString one = QStringLiteral("=:") + kRowidParam;
    QStringList holders;
    Params params;
    for (int i = 0; i < m_pageSize; ++i) {
        const QString name = QStringLiteral("kelv_k%1").arg(i);
        holders.append(QLatin1Char(':') + name);
        params.insert(name, wanted.value(i, wanted.first()));
    }
    // Cuts "=:kelv_rowid" off the end of m_rowSql and puts the list there, as in "where [T].rowid
    // in (:kelv_k0,:kelv_k1)". The order in which rows come back does not matter: they are stored
    // by rowid, and m_keys holds the order.
    const QString sql = m_rowSql.left(m_rowSql.lastIndexOf(one))
                        + QStringLiteral(" in (%1)").arg(holders.join(QLatin1Char(',')));
    m_db.enlist(const_cast<Dataset*>(this));
    Statement* stmt = m_db.prepare(sql);
    StatementScope scope(stmt);
    m_db.bind(stmt, params);
    const int n = int(m_fields.size());
    while (stmt->step()) {
        QVector<QVariant> row(n + 1);
        row[0] = stmt->integer(0);
        for (int i = 0; i < n; ++i)
            row[i + 1] = readCell(stmt, m_fields[i].column + 1, m_fields[i].kind);
        m_cache.insert(row[0].toLongLong(), std::move(row));
    }
    // A row deleted since the rowids were read shows as empty.
    for (qint64 rowid : std::as_const(wanted))
        if (!m_cache.contains(rowid)) {
            QVector<QVariant> row(n + 1);
            row[0] = rowid;
            m_cache.insert(rowid, std::move(row));
        }
}

QVariant Dataset::valueAt(int row, int field) const
{
    if (row < 0 || row >= viewSize() || field < 0 || field >= m_fields.size())
        return {};
    if (!m_paging)
        return cellIn(m_rows[m_view[row]], field);
    // A grid painting or a report asks: a failed read shows an empty cell
    // rather than throwing through the event loop.
    try {
        return cellIn(pagedRow(row), field);
    } catch (const DbError&) {
        return {};
    }
}

// While a record is edited or added this reads m_buffer, so the caller sees values not posted yet;
// valueAt() goes on showing the stored row. A wrong field number throws, but having no current row
// just gives an invalid QVariant.
QVariant Dataset::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("%1：没有第%2个字段。").arg(m_name).arg(field + 1));
    if (m_state != State::Browse)
        return m_buffer[field];
    if (currentRow() < 0)
        return {};
    return cellIn(rowAt(currentRow()), field);
}

QVariant Dataset::value(const QString& field) const { return value(requireField(field)); }

bool Dataset::isNull(const QString& field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

void Dataset::edit()
{
    requireCurrent("修改");
    if (!isEditable())
        throw DbError(QStringLiteral("%1：这个数据集不能修改。").arg(m_name));
    QVector<QVariant>& row = rowAt(m_cur);
    // Turns raw date texts into QDateTime before the copy, since value() hands out m_buffer
    // without passing through cellIn().
    for (int i = 0; i < m_fields.size(); ++i)
        cellIn(row, i);
    // Leaves out the rowid in cell 0, so m_buffer and m_changed are indexed by field number
    // without a shift.
    m_buffer = row.mid(1);
    m_changed = QVector<bool>(m_fields.size(), false);
    m_state = State::Edit;
}

void Dataset::append()
{
    requireOpen("增加记录");
    if (!isEditable())
        throw DbError(QStringLiteral("%1：这个数据集不能增加记录。").arg(m_name));
    // The cursor does not move until the record is posted. Fields that are not set stay unmarked
    // and are left out of the insert, so the table's own defaults apply to them.
    m_buffer = QVector<QVariant>(m_fields.size());
    m_changed = QVector<bool>(m_fields.size(), false);
    m_state = State::Insert;
}

void Dataset::setValue(int field, const QVariant& v)
{
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("%1：不在编辑状态。").arg(m_name));
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("%1：没有第%2个字段。").arg(m_name).arg(field + 1));
    // A null input skips the conversion but still marks the field as changed, so clearing a field
    // is written like any other change.
    QVariant stored;
    if (v.isValid() && !v.isNull()) {
        switch (m_fields[field].kind) {
        case FieldKind::Money: stored = QVariant::fromValue(Values::asMoney(v)); break;
        case FieldKind::DateTime: {
            // A text that is no date throws before m_buffer is touched, so the earlier value and
            // its mark stay.
            const QDateTime dt = Values::asDateTime(v);
            if (!dt.isValid())
                throw DbError(QStringLiteral("%1：“%2”不是有效的日期。").arg(m_fields[field].name, Values::asString(v)));
            stored = dt;
            break;
        }
        case FieldKind::Bool: stored = Values::asBool(v); break;
        case FieldKind::Integer: stored = Values::asInt(v); break;
        default: stored = Values::asString(v);
        }
    }
    m_buffer[field] = stored;
    m_changed[field] = true;
}

void Dataset::setValue(const QString& field, const QVariant& v) { setValue(requireField(field), v); }

// postEdit() calls this before it writes or queues, so a changed field without a column behind it
// stops the post in batch mode too, not only when the batch is saved.
void Dataset::checkWritable() const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_changed[i] && m_fields[i].origin.isEmpty())
            throw DbError(QStringLiteral("%1：字段 %2 不能写入。").arg(m_name, m_fields[i].name));
}

void Dataset::writeUpdate(qint64 rowid, const QVector<QVariant>& values, const QVector<bool>& changed)
{
    Params params;
    QStringList sets;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!changed[i])
            continue;
        // Written by origin, so "a as x" goes to [a]. Placeholders take the field number, which
        // keeps column names out of them: changed fields 0 and 2 give "set [A]=:v0,[C]=:v2".
        sets.append(QStringLiteral("[%1]=:v%2").arg(m_fields[i].origin).arg(i));
        params.insert(QStringLiteral("v%1").arg(i), values[i]);
    }
    if (sets.isEmpty())
        return;
    params.insert(kRowidParam, rowid);
    m_db.enlist(this);
    m_db.exec(QStringLiteral("update [%1] set %2 where rowid=:%3").arg(m_table, sets.join(QLatin1Char(',')), kRowidParam),
              params);
}

qint64 Dataset::writeInsert(const QVector<QVariant>& values, const QVector<bool>& changed)
{
    Params params;
    QStringList cols, holders;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!changed[i])
            continue;
        cols.append(QStringLiteral("[%1]").arg(m_fields[i].origin));
        holders.append(QStringLiteral(":v%1").arg(i));
        params.insert(QStringLiteral("v%1").arg(i), values[i]);
    }
    // With no field set the column list would be empty, which is no valid insert; "default values"
    // still makes the row.
    const QString sql = cols.isEmpty() ? QStringLiteral("insert into [%1] default values").arg(m_table)
                                       : QStringLiteral("insert into [%1] (%2) values (%3)")
                                             .arg(m_table, cols.join(QLatin1Char(',')), holders.join(QLatin1Char(',')));
    m_db.enlist(this);
    m_db.exec(sql, params);
    // Has to be asked straight after this insert, as another one would change the answer.
    return m_db.lastInsertId();
}

void Dataset::writeDelete(qint64 rowid)
{
    m_db.enlist(this);
    m_db.exec(QStringLiteral("delete from [%1] where rowid=:%2").arg(m_table, kRowidParam), {{kRowidParam, rowid}});
}

void Dataset::post()
{
    if (m_state == State::Browse)
        return;
    // A refused write leaves no edit behind: the row shows what the file
    // holds, not the value that was not written.
    try {
        postEdit();
    } catch (...) {
        cancel();
        throw;
    }
}

void Dataset::postEdit()
{
    checkWritable();
    if (m_batch) {
        postPending();
        return;
    }
    if (m_state == State::Edit) {
        const qint64 rowid = rowAt(m_cur)[0].toLongLong();
        // Posting an edit in which nothing was set writes nothing and only ends the edit.
        if (m_changed.contains(true)) {
            writeUpdate(rowid, m_buffer, m_changed);
            QVector<QVariant> fresh = readRow(rowid);
            if (m_paging)
                m_cache.insert(rowid, std::move(fresh));
            else
                m_rows[m_view[m_cur]] = std::move(fresh);
        }
        m_state = State::Browse;
        if (m_quiet)
            m_resetPending = true;
        else
            emit rowChanged(m_cur);
        return;
    }
    const qint64 rowid = writeInsert(m_buffer, m_changed);
    if (m_paging) {
        // Read before the key is added, so if readRow() throws, m_keys has no entry for the row.
        // The new row goes to the end whatever the filter or sort order; the next load puts it
        // where the statement does.
        m_cache.insert(rowid, readRow(rowid));
        m_keys.append(rowid);
    } else {
        m_rows.append(readRow(rowid));
        m_view.append(int(m_rows.size()) - 1);
    }
    m_state = State::Browse;
    m_cur = viewSize() - 1;
    m_eof = m_bof = false;
    notifyReset();
}

void Dataset::postPending()
{
    if (m_state == State::Edit) {
        const int idx = m_view[m_cur];
        const qint64 rowid = m_rows[idx][0].toLongLong();
        // Keeps one entry per row. A second edit is merged into the first, and an edit of a row
        // not saved yet goes into its Insert entry: setting field 0 on insert and field 2 later
        // ends as one insert of both.
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [rowid](const Pending& p) { return p.rowid == rowid; });
        if (it == m_pending.end()) {
            if (m_changed.contains(true))
                m_pending.append({Pending::Op::Edit, rowid, m_buffer, m_changed});
        } else {
            for (int i = 0; i < m_fields.size(); ++i)
                if (m_changed[i]) {
                    it->values[i] = m_buffer[i];
                    it->changed[i] = true;
                }
        }
        for (int i = 0; i < m_fields.size(); ++i)
            m_rows[idx][i + 1] = m_buffer[i];
        m_state = State::Browse;
        if (m_quiet)
            m_resetPending = true;
        else
            emit rowChanged(m_cur);
        return;
    }
    // Counting down gives each unsaved row its own number. It sits in cell 0 like a rowid, so
    // later edits and deletes find the entry, until applyUpdates() reads the row back under its
    // real rowid.
    const qint64 temporary = --m_nextTemporary;
    m_pending.append({Pending::Op::Insert, temporary, m_buffer, m_changed});
    QVector<QVariant> row;
    row.reserve(m_buffer.size() + 1);
    row.append(temporary);
    row += m_buffer;
    m_rows.append(row);
    m_view.append(int(m_rows.size()) - 1);
    m_state = State::Browse;
    m_cur = int(m_view.size()) - 1;
    m_eof = m_bof = false;
    notifyReset();
}

void Dataset::notifyReset()
{
    if (m_quiet)
        m_resetPending = true;
    else
        emit sourceReset();
}

void Dataset::endUpdate()
{
    // Only the outermost end speaks: with m_quiet at 2 the first call lowers it to 1 silently, and
    // the second sends one reset and one position for all that happened between.
    if (m_quiet > 0 && --m_quiet == 0 && m_resetPending) {
        m_resetPending = false;
        emit sourceReset();
        emit currentRowChanged(currentRow());
    }
}

// setValue() changes only m_buffer, so dropping the buffer is enough to undo an edit; the stored
// row needs no repair.
void Dataset::cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
}

void Dataset::removeRowAt(int viewIndex)
{
    if (m_paging) {
        m_cache.remove(m_keys[viewIndex]);
        m_keys.remove(viewIndex);
        if (m_cur >= viewSize())
            m_cur = qMax(0, viewSize() - 1);
        m_eof = m_bof = m_keys.isEmpty();
        return;
    }
    // Taking a row out of m_rows moves those behind it up, so m_view must follow: with m_view
    // {0,2,5}, removing view index 1 takes out row 2 and leaves {0,4}.
    const int idx = m_view[viewIndex];
    m_rows.remove(idx);
    m_view.remove(viewIndex);
    for (int& v : m_view)
        if (v > idx)
            --v;
    // The index stays, which makes the following row current; after removing the last row it steps
    // back to the new last one.
    if (m_cur >= m_view.size())
        m_cur = qMax(0, int(m_view.size()) - 1);
    m_eof = m_bof = m_view.isEmpty();
}

void Dataset::deleteCurrent()
{
    requireCurrent("删除");
    if (!isEditable())
        throw DbError(QStringLiteral("%1：这个数据集不能删除记录。").arg(m_name));
    m_state = State::Browse;
    const qint64 rowid = rowAt(m_cur)[0].toLongLong();
    if (m_batch) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [rowid](const Pending& p) { return p.rowid == rowid; });
        const bool wasPendingInsert = it != m_pending.end() && it->op == Pending::Op::Insert;
        // An edit queued for this row goes too, as the Delete entry takes its place.
        if (it != m_pending.end())
            m_pending.erase(it);
        if (!wasPendingInsert) // a row never written needs no delete
            m_pending.append({Pending::Op::Delete, rowid, {}, {}});
    } else {
        writeDelete(rowid);
    }
    removeRowAt(m_cur);
    notifyReset();
}

void Dataset::emptyWorkTable()
{
    requireOpen("清空");
    if (!isEditable() || !Schema::isWorkTable(m_table))
        throw DbError(
            QStringLiteral("%1：只有临时表可以整表清空，%2 不是临时表。").arg(m_name, m_table.isEmpty() ? m_sql : m_table));
    // The delete below has no condition, so it would also remove records that this dataset does
    // not show.
    if (!m_db.readsWholeTable(m_sql) || (m_filtered && !m_filterText.trimmed().isEmpty()))
        throw DbError(QStringLiteral("%1：数据集只含表 %2 的一部分记录，不能清空整个表。").arg(m_name, m_table));
    m_db.enlist(this);
    m_db.exec(QStringLiteral("delete from [%1]").arg(m_table));
    m_pending.clear();
    m_rows.clear();
    m_view.clear();
    m_keys.clear();
    m_cache.clear();
    m_cur = 0;
    m_eof = m_bof = true;
    m_state = State::Browse;
    notifyReset();
}

void Dataset::setBatchUpdates(bool on)
{
    if (!on && !m_pending.isEmpty())
        throw DbError(QStringLiteral("%1：还有没有保存的修改。").arg(m_name));
    m_batch = on;
}

void Dataset::applyUpdates()
{
    if (m_pending.isEmpty())
        return;
    requireOpen("保存修改");
    QHash<qint64, qint64> inserted; // temporary id -> rowid
    // All changes go into one transaction, in the order they were queued.
    m_db.transaction([&] {
        for (const Pending& p : std::as_const(m_pending)) {
            switch (p.op) {
            case Pending::Op::Delete: writeDelete(p.rowid); break;
            case Pending::Op::Edit: writeUpdate(p.rowid, p.values, p.changed); break;
            case Pending::Op::Insert: inserted.insert(p.rowid, writeInsert(p.values, p.changed)); break;
            }
        }
    });
    // Reached only when transaction() returns; an exception that leaves it skips this line, so the
    // queue is not emptied for writes that failed.
    m_pending.clear();
    // New rows as the engine made them (identity, defaults).
    if (!inserted.isEmpty()) {
        // Rows are replaced in place, so the numbers in m_view stay right and the cursor keeps its
        // row.
        for (auto& row : m_rows)
            if (const auto it = inserted.constFind(row[0].toLongLong()); it != inserted.constEnd())
                row = readRow(it.value());
        notifyReset();
    }
}

void Dataset::cancelUpdates()
{
    // Cleared first, or reload() would lay the same changes over the rows again. Reading again is
    // needed because m_rows already shows the new values and the old ones are not stored.
    m_pending.clear();
    if (m_open)
        reload();
}

void Dataset::overlayPending()
{
    if (m_pending.isEmpty() || m_table.isEmpty())
        return;
    // Built before new rows are added; those go to the end, so the row numbers in it stay valid
    // through the loop.
    QHash<qint64, int> at;
    for (int r = 0; r < m_rows.size(); ++r)
        at.insert(m_rows[r][0].toLongLong(), r);
    QList<int> gone;
    for (const Pending& p : std::as_const(m_pending)) {
        if (p.op == Pending::Op::Insert) {
            QVector<QVariant> row;
            row.append(p.rowid);
            row += p.values;
            m_rows.append(row);
            continue;
        }
        const auto it = at.constFind(p.rowid);
        // A row that is not in the result now is passed over here, but its change stays queued and
        // is still written by applyUpdates().
        if (it == at.constEnd())
            continue;
        if (p.op == Pending::Op::Delete) {
            gone.append(it.value());
            continue;
        }
        for (int i = 0; i < p.values.size() && i < m_fields.size(); ++i)
            if (p.changed[i])
                m_rows[it.value()][i + 1] = p.values[i];
    }
    // Removed from the highest number down: with rows 1 and 4 to go, taking out 1 first would make
    // the old row 4 number 3.
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (int r : std::as_const(gone))
        m_rows.remove(r);
}

// Rows in memory may show writes that the database has taken back, so they are read again. In
// batch mode the queued changes are laid over the fresh rows.
void Dataset::rolledBack()
{
    if (!m_open)
        return;
    const int cur = m_cur;
    try {
        reload();
    } catch (...) {
        // Better no rows than rows the file does not hold.
        close();
        return;
    }
    // reload() leaves the cursor on the first row. It is put back by position, not by rowid:
    // position 9 with only 5 rows left becomes 4.
    if (viewSize() > 0 && cur > 0) {
        m_bof = m_eof = false;
        moveTo(qMin(cur, viewSize() - 1));
    }
}
