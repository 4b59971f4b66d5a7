#pragma once
// The large demo school the benchmarks run on, built once and kept:
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file (default: the build folder)
// The file is the one the lookup benchmark keeps, so either builds it for both.
#include "data/database.h"

#include <QDate>

namespace BenchSchool {

int students();
// The day the school has reached.
inline QDate today() { return QDate(2025, 6, 30); }
// Opens the kept school on db, building it first when it is missing or stale.
void open(Database& db);

} // namespace BenchSchool
