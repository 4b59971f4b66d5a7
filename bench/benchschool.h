#pragma once
// The demo school the benchmarks run on, built once and kept:
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file (default: the build folder)
#include <QString>

class Database;

namespace BenchSchool {

QString key();
int studentCount();
// The kept file, built first when it is missing or does not hold the
// expected school (DbError when it can't be built).
QString path();
// Opens the kept file on db.
void open(Database& db);

} // namespace BenchSchool
