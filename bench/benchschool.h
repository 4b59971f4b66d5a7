#pragma once
// The demo school the benchmarks run on, built once and kept:
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file (default: the build folder)
// A benchmark that writes, or runs two connections side by side, works on
// copies of it (copyTo), so no run changes the kept file and no two
// connections share a file and its page cache.
#include "rules/admin/settings.h"

#include <QString>

#include <vector>

class Database;

namespace BenchSchool {

QString key();
int studentCount();
// The kept file, built first when it is missing or does not hold the
// expected school (DbError when it can't be built).
QString path();
// Opens the kept file on db.
void open(Database& db);

// The superuser's password in it.
QString password();
// A fresh copy of the kept file at path (folders made as needed).
void copyTo(const QString& path);
// A folder for the copies.
QString workDir();
// The program's installation settings when it is started in dir: its data
// folder dir/program (where a copy of the kept file goes), the kept file's
// key and password.
InstallSettings programSettings(const QString& dir);
// Student numbers in a scattered order, the same on every run.
const std::vector<QString>& lookups();

// The program's resident memory from /proc/self/status, in MB: "VmHWM:"
// the peak so far, "VmRSS:" now.
double memoryMb(const char* key);

} // namespace BenchSchool
