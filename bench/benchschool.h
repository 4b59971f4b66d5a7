#pragma once
// The demo school the benchmarks run on, built once and kept:
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file (default: the build folder)
#include "data/database.h"

namespace BenchSchool {

int studentCount();
// Opens the kept school on db, building it first when it is missing or stale.
void open(Database& db, int students);

} // namespace BenchSchool
