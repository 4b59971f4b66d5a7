#pragma once
// A new database file in a temporary folder, created as the program creates it.
#include "data/database.h"

#include <QTemporaryDir>

namespace harness {

inline const char* kTestKey = "test-key-1234";

struct TempDatabase {
    QTemporaryDir dir;
    Database db;
    QString path;
    TempDatabase();
};

} // namespace harness
