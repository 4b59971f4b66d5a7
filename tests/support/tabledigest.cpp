/*
 * Reduces each schema table to one hash of its rows, so that two states of a database can be
 * compared table by table. The column list is built from the schema and serves both as the
 * selection and as the sort order.
 */
#include "support/tabledigest.h"

#include "data/database.h"
#include "data/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QStringList>

namespace harness {

namespace {
QByteArray digestOf(Database& db, const QString& sql)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    sqlite3_stmt* s = db.prepare(sql);
    StatementScope scope(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            // The type is hashed with the bytes, so NULL differs from an empty text and the number
            // 1 from the text "1".
            h.addData(QByteArray::number(sqlite3_column_type(s, i)));
            h.addData(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_blob(s, i)),
                                     sqlite3_column_bytes(s, i)));
            // Ends a value, so "ab","c" and "a","bc" hash differently; the byte after the loop
            // ends a row likewise.
            h.addData("\x1f");
        }
        h.addData("\x1e");
    }
    return h.result();
}
} // namespace

QMap<QString, QByteArray> tableDigests(Database& db)
{
    QMap<QString, QByteArray> out;
    for (const Schema::Table& t : Schema::tables()) {
        const QString table = QString::fromUtf8(t.name);
        QStringList cols;
        for (const Schema::Column& c : t.columns)
            cols << QStringLiteral("[%1]").arg(QString::fromUtf8(c.name));
        out.insert(table, digestOf(db, QStringLiteral("select %1 from [%2] order by %1")
                                            .arg(cols.join(QLatin1Char(',')), table)));
    }
    out.insert(QStringLiteral("sqlite_sequence"),
               digestOf(db, QStringLiteral("select name, seq from sqlite_sequence order by name")));
    return out;
}

} // namespace harness
