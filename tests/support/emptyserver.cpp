/*
 * Creates a private PostgreSQL schema through libpq and drops it again at the end. The constructor
 * publishes a conninfo whose search_path is that schema, so run() and tables() can use unqualified
 * table names. Without a test server both strings stay empty and the destructor does nothing.
 */
#include "support/emptyserver.h"

#include "support/tempdb.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace harness {

namespace {
// One statement on the server as the owner: its rows' first column, or
// nullopt (and a test failure) when refused.
std::optional<QStringList> query(const QString& conninfo, const QString& sql)
{
    // Each call has its own connection, so a SET made in one does not carry over to the next.
    // PQfinish() is due even when connecting failed.
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    std::optional<QStringList> rows;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) {
            // An empty list means success without rows; nullopt is kept for refusal.
            rows.emplace();
            for (int i = 0; i < PQntuples(r); ++i)
                rows->append(QString::fromUtf8(PQgetvalue(r, i, 0)));
        } else {
            ADD_FAILURE() << PQresultErrorMessage(r);
        }
        PQclear(r);
    } else {
        ADD_FAILURE() << PQerrorMessage(c);
    }
    PQfinish(c);
    return rows;
}
} // namespace

EmptyServerDatabase::EmptyServerDatabase()
{
    if (testServer().isEmpty())
        return;
    static std::atomic<int> next{0};
    // Process 4321 gets e4321_1, then e4321_2: unique among running processes, and a name that
    // needs no quoting.
    m_schema = QStringLiteral("e%1_%2").arg(QCoreApplication::applicationPid()).arg(++next);
    if (query(testServer(),
              QStringLiteral("set client_min_messages=warning; drop schema if exists %1 cascade; create schema %1")
                  .arg(m_schema)))
        // Its desks are told apart from other tests' by the application name.
        conninfo = testServer() + QStringLiteral(" application_name=%1 options='-c search_path=%1'").arg(m_schema);
}

EmptyServerDatabase::~EmptyServerDatabase()
{
    // Goes through testServer(), as conninfo stays empty if creating the schema failed.
    if (!m_schema.isEmpty())
        query(testServer(),
              QStringLiteral("set client_min_messages=warning; drop schema if exists %1 cascade").arg(m_schema));
}

bool EmptyServerDatabase::run(const QString& sql) const { return query(conninfo, sql).has_value(); }

QStringList EmptyServerDatabase::tables() const
{
    return query(conninfo, QStringLiteral("select tablename from pg_tables where schemaname = current_schema() "
                                          "order by tablename"))
        .value_or(QStringList());
}

} // namespace harness
