#pragma once
// A client-side dataset: the rows of one select, held in memory, with
// navigation, a filter, and row editing written back to its table.
// The data module's queries (ADOQ_) and datasets (ADODS_) are both this class.
// A dataset that read or wrote inside a transaction reloads when that
// transaction is rolled back, so it never shows rows the file does not hold.
#include "data/database.h"
#include "data/filter.h"
#include "core/tablesource.h"

#include <QHash>
#include <QList>
#include <QVector>

class Dataset : public TableSource, public TransactionParticipant {
    Q_OBJECT
public:
    Dataset(Database& db, const QString& name, const QString& sql = {}, QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return m_name; }
    Database& database() const { return m_db; }

    // The SQL text; changing it closes the dataset.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value) { m_params.insert(name, value); }
    const Params& params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    void open();
    void close();
    // Closes, then switches the filter off: the next open shows every row.
    // In that order, so the rows are not read again only to be dropped.
    void closeFiltered();
    bool isOpen() const { return m_open; }
    // close, set the parameters, open
    void reopen(const Params& params);
    // Reads the rows again and stays open, also when the read fails inside a
    // transaction that is then rolled back (a work table just refilled).
    void refresh();
    // close, replace the SQL text and the parameters, then open (a select)
    // or run it (any other statement) - how the general query is used.
    void openSql(const QString& sql, const Params& params = {});
    int execSql(const QString& sql, const Params& params = {});
    // Runs the SQL text as a statement that returns no rows.
    int exec();

    // Navigation over the visible rows.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return viewSize() == 0; }
    int recordCount() const { return viewSize(); }

    // Fields of the current row; Null (or no current row) reads as 0 / empty.
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    QString asString(const QString& field) const { return Values::asString(value(field)); }
    qint64 asInt(const QString& field) const { return Values::asInt(value(field)); }
    Money asMoney(const QString& field) const { return Values::asMoney(value(field)); }
    QDateTime asDateTime(const QString& field) const { return Values::asDateTime(value(field)); }
    bool asBool(const QString& field) const { return Values::asBool(value(field)); }
    bool isNull(const QString& field) const;

    // Filter text in the filter grammar; applied while filtered is on.
    // A malformed text throws filter::FilterError and leaves the filter as it was.
    void setFilter(const QString& text);
    QString filterText() const { return m_filterText; }
    // Switching it off on an open dataset shows every row again, and with the
    // filter in the engine reads them all: to close, use closeFiltered().
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // For large tables: the filter becomes part of the select's WHERE clause,
    // so only matching rows are loaded (same rows, same order).
    void setFilterInEngine(bool on);
    bool filterInEngine() const { return m_filterInEngine; }

    // Row editing: edit() or append(), setValue(), then post() or cancel().
    // A post whose write fails cancels the edit before the error goes on.
    bool isEditable() const { return !m_table.isEmpty(); }
    // The table an open editable dataset writes back to, empty otherwise.
    QString tableName() const { return m_table; }
    void edit();
    void append();
    void setValue(const QString& field, const QVariant& v);
    void setValue(int field, const QVariant& v);
    void post();
    void cancel();
    void deleteCurrent();
    // Deletes every row of a work table (the scratch tables a screen empties
    // and refills) with one statement. Throws DbError, deleting nothing, on a
    // dataset over any other table, or one that holds only part of its table
    // (a where clause, a filter): a delete reaches only what the dataset holds.
    void emptyWorkTable();

    // Batch updates (the batch-optimistic lock mode): while on, post() and
    // deleteCurrent() change only the rows in memory and keep the change
    // pending; applyUpdates() writes every pending change in one transaction
    // (all or nothing: on an error they all stay pending), cancelUpdates()
    // discards them and shows the rows as the file holds them. close() (and
    // so reopen()) discards them too. Switching the mode off with changes
    // pending is an error.
    void setBatchUpdates(bool on);
    bool batchUpdates() const { return m_batch; }
    bool hasPendingUpdates() const { return !m_pending.isEmpty(); }
    int pendingUpdates() const { return int(m_pending.size()); }
    void applyUpdates();
    void cancelUpdates();

    // For a long list opened again and again (the student picker): close()
    // keeps the rows, and open() takes them back instead of reading when the
    // same select with the same parameters would read the same rows (nothing
    // has written to the tables it reads since they were read).
    void setKeepsRows(bool on);

    // For a list over a large table: open() reads only the rowids of the
    // rows, in the select's order (and the first page of rows), and a row's
    // fields are read a page at a time when they are asked for - by a grid
    // as it scrolls, or by a walk - and only a few pages are held. The rows,
    // their order and the count are those of the whole read; the filter is
    // always handed to the engine. Takes effect at the next open; 0 (the
    // default) reads every row whole. Only for a select of one table, without
    // batch updates or kept rows (any other reads whole).
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    bool isPaged() const { return m_paging; }
    // Rows whose fields are held at the moment (paged: a few pages).
    int heldRows() const { return m_paging ? int(m_cache.size()) : int(m_rows.size()); }

    // Between these, grids are not told of each change; endUpdate() tells
    // them once. For refilling a work table row by row.
    void beginUpdate() { ++m_quiet; }
    void endUpdate();

    // TableSource
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.value(field).name; }
    FieldKind fieldKind(int field) const override { return m_fields.value(field).kind; }
    int rowCount() const override { return recordCount(); }
    QVariant valueAt(int row, int field) const override;
    int currentRow() const override { return viewSize() == 0 ? -1 : m_cur; }
    void setCurrentRow(int row) override;

    // TransactionParticipant: reload from the file (pending batch changes
    // stay on top); a dataset that cannot reload closes.
    void rolledBack() override;

private:
    struct Field {
        QString name;   // as the select names it (alias)
        QString origin; // column of the table, for writing back
        FieldKind kind;
        int column = 0; // in the select's result (a hidden column left out)
    };
    enum class State { Browse, Edit, Insert };
    struct Pending {
        enum class Op { Edit, Insert, Delete } op;
        qint64 rowid;             // negative for a row not yet inserted
        QVector<QVariant> values; // every field; only the changed ones are written
        QVector<bool> changed;
    };

    // The columns of a select and its write-back form (the rowid read
    // alongside), by SQL text.
    struct Shape {
        quint64 version = 0; // Database::shapeVersion() when worked out
        QList<Field> fields;
        QList<int> undeclared; // expressions the statement gives no kind for
        QString table, readSql, rowSql;
    };

    int requireField(const QString& name) const;
    void requireOpen(const char* what) const;
    void requireCurrent(const char* what) const;
    Shape shapeOf(Statement* probe) const;
    const QVariant& cellIn(QVector<QVariant>& row, int field) const;
    int viewSize() const { return m_paging ? int(m_keys.size()) : int(m_view.size()); }
    bool filtersInEngine() const { return m_filterInEngine || m_paging; }
    // The row at a visible position: rowid first, then the fields.
    QVector<QVariant>& rowAt(int viewIndex) const;
    QVector<QVariant>& pagedRow(int viewIndex) const;
    void fetchPage(int viewIndex) const;
    void load();
    void reload();
    QList<filter::Column> filterColumns() const;
    void applyFilter();
    QVector<QVariant> readRow(qint64 rowid);
    void checkWritable() const;
    void writeUpdate(qint64 rowid, const QVector<QVariant>& values, const QVector<bool>& changed);
    qint64 writeInsert(const QVector<QVariant>& values, const QVector<bool>& changed);
    void writeDelete(qint64 rowid);
    void postEdit();
    void postPending();
    void overlayPending();
    void removeRowAt(int viewIndex);
    void moveTo(int cur);
    void notifyReset();

    Database& m_db;
    QString m_name;
    QString m_sql;
    Params m_params;
    bool m_open = false;

    QList<Field> m_fields;
    QString m_table;  // base table when the rows can be written back
    QString m_rowSql; // select of one row by rowid
    QHash<QString, Shape> m_shapes;
    // All rows; element 0 of each is the rowid when editable. Dates stay as
    // read (a QByteArray) until cellIn() is asked for them.
    mutable QVector<QVector<QVariant>> m_rows;
    QVector<int> m_view; // visible rows (indices into m_rows)
    int m_cur = 0;
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    filter::Filter m_filter;
    bool m_filtered = false;
    bool m_filterInEngine = false;
    bool m_filteredByEngine = false; // the rows held were read through the filter

    int m_quiet = 0;
    bool m_resetPending = false;
    State m_state = State::Browse;
    QVector<QVariant> m_buffer;
    QVector<bool> m_changed;

    bool m_batch = false;
    QList<Pending> m_pending;
    qint64 m_nextTemporary = 0;

    // Rows kept through a close, and what they were read from.
    struct Kept {
        QString sql;
        Params params;
        Database::ReadStamp stamp;
        QVector<QVector<QVariant>> rows;
        QList<Field> fields;
        QString table, rowSql;
    };
    bool takeKeptRows();
    bool m_keepsRows = false;

    // Paged: the rowids in order, and the rows of the pages read, by rowid.
    int m_pageSize = 0;
    bool m_paging = false;
    QVector<qint64> m_keys;
    mutable QHash<qint64, QVector<QVariant>> m_cache;
    std::optional<Database::ReadStamp> m_readStamp; // of the rows held
    std::optional<Kept> m_kept;
};
