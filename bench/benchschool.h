#pragma once
// The large demo school the benchmarks run on: built once and kept, then
// copied for each connection that measures, so no two connections share a
// file (and its page cache) and no run changes the kept file.
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file and its copies (default: the build folder)
#include <QString>
#include <vector>

namespace BenchSchool {

// The database key of the kept file and of its copies.
QString key();
// The superuser's password in it.
QString password();
int studentCount();
// The kept file, built first when it is missing or unusable.
QString keptFile();
// A fresh copy of the kept file at path (folders made as needed).
void copyTo(const QString& path);
// A folder for the copies.
QString workDir();
// Student numbers in a scattered order, the same on every run.
const std::vector<QString>& lookups();

} // namespace BenchSchool
