#include "support/tempdb.h"

#include "data/schema.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace harness {

namespace {
// Runs one statement on the test server as its owner; false on failure.
bool onServer(const QString& sql)
{
    PGconn* c = PQconnectdb(testServer().toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            ADD_FAILURE() << PQresultErrorMessage(r);
        PQclear(r);
    } else {
        ADD_FAILURE() << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}
} // namespace

QString testServer() { return qEnvironmentVariable("KELV_TEST_SERVER"); }

const std::vector<EngineKind>& engines()
{
    static const std::vector<EngineKind> all = {EngineKind::File, EngineKind::Server};
    return all;
}

std::string engineName(EngineKind kind) { return kind == EngineKind::File ? "File" : "Server"; }

TempDatabase::TempDatabase(EngineKind k)
    : kind(k)
{
    if (kind == EngineKind::File) {
        path = dir.filePath(QStringLiteral("kelv.qxd"));
        db.create(path, QString::fromLatin1(kTestKey));
        Schema::create(db, QStringLiteral("0472"));
        return;
    }
    if (testServer().isEmpty())
        return;
    // A schema of its own: tests running at once never meet.
    static std::atomic<int> next{0};
    schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++next);
    if (!onServer(QStringLiteral("drop schema if exists %1 cascade; create schema %1").arg(schema)))
        return;
    // Its own application name too: the desks of one school are told apart
    // from other tests' by it, as a restore counts them.
    conninfo = testServer() + QStringLiteral(" application_name=%1 options='-c search_path=%1'").arg(schema);
    db.openServer(conninfo, QStringLiteral("0472"));
}

TempDatabase::~TempDatabase()
{
    db.close();
    if (!schema.isEmpty()) {
        onServer(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
    }
}

void TempDatabase::openAnother(Database& other) const
{
    if (kind == EngineKind::File)
        other.open(path, QString::fromLatin1(kTestKey));
    else
        other.openServer(conninfo);
}

} // namespace harness
