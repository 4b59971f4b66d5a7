#pragma once
// A database on the tests' server that holds no table at all, as a school's
// administrator hands one over (createdb): a schema of its own, dropped after.
#include <QString>

namespace harness {

struct EmptyServerDatabase {
    EmptyServerDatabase();
    ~EmptyServerDatabase();
    EmptyServerDatabase(const EmptyServerDatabase&) = delete;
    EmptyServerDatabase& operator=(const EmptyServerDatabase&) = delete;

    // Empty when the tests run without a server.
    QString conninfo;
    // Runs statements in it as its owner (libpq's own text, not the program's
    // dialect); false, with a test failure, when the server refuses.
    bool run(const QString& sql) const;
    // The tables it holds.
    QStringList tables() const;

private:
    QString m_schema;
};

} // namespace harness
