#pragma once
// A new database in a temporary place, created as the program creates it:
// a file in a temporary folder, or (on the tests' server) a schema of its
// own on the server, dropped after.
#include "data/database.h"

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace harness {

inline const char* kTestKey = "test-key-1234";

enum class EngineKind { File, Server };

// The tests' server (KELV_TEST_SERVER, set by the test fixture that starts
// one); empty when the tests run without one.
QString testServer();
// Both engines, for a test run on each; the name for a test's title.
const std::vector<EngineKind>& engines();
std::string engineName(EngineKind kind);

struct TempDatabase {
    explicit TempDatabase(EngineKind kind = EngineKind::File);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QTemporaryDir dir;
    Database db;
    EngineKind kind;
    QString path;     // the file; empty on a server
    QString conninfo; // the server's, reaching this database only
    QString schema;   // on the server: the one that is this database
    // Another connection to the same database, as a second desk opens it.
    void openAnother(Database& other) const;
};

} // namespace harness

// Skips a test on the server when the tests run without one.
#define KELV_NEED_ENGINE(kind)                                                    \
    if ((kind) == harness::EngineKind::Server && harness::testServer().isEmpty()) \
    GTEST_SKIP() << "no test server (KELV_TEST_SERVER)"
