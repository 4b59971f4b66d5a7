#pragma once
// The large demo school the benchmarks run on, built once and kept:
//   KELV_BENCH_STUDENTS  number of students (default 20000)
//   KELV_BENCH_DIR       folder of the kept file (default: the build folder)
#include <QString>

inline const QString kBenchKey = QStringLiteral("bench-key");

int benchStudentCount();
// The path of the kept file for that many students, built first when it is
// missing or not usable. Opens with kBenchKey.
QString keptSchool(int students);
