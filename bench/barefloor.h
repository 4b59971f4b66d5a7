#pragma once
// The floor of each measured step: the same statements, prepared once and
// stepped through the SQLCipher C interface, every column of every row read,
// with nothing around them (no parameters by name, no values converted, no
// grid told). A step of the program measured beside its floor shows what the
// program adds to the engine's own work.
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class BareFloor {
public:
    // Opens path with the key, with the connection settings the program uses.
    BareFloor(const QString& path, const QString& key);
    // On a fresh copy of the kept school, folder/kelv.qxd in the benchmarks'
    // work folder, so the floor never shares a file with the program.
    static std::unique_ptr<BareFloor> onCopy(const QString& folder);
    ~BareFloor();
    BareFloor(const BareFloor&) = delete;
    BareFloor& operator=(const BareFloor&) = delete;

    // One per-student statement each; the rows read.
    int student(const QString& number);
    int money(const QString& number);
    int count(const QString& number);
    int courses(const QString& number);
    int checkins(const QString& number); // the history select alone
    int payments(const QString& number);
    int reminders(const QString& number);
    int leave(const QString& number);
    int study(const QString& number);
    // The history work table rebuilt with one set statement and its rows
    // read for the grid, in one transaction: the rows.
    int history(const QString& number);
    // What the panel runs on Enter: the student, the money, the courses, the
    // history rebuilt, payments, reminders, leave and the study record.
    int lookup(const QString& number);
    // The same without the history.
    int reads(const QString& number);

    // The picker's list of active students, stepped whole; the rows.
    int pickerList();
    // The picker's filter on rows already in memory: number or name contains
    // the text (ASCII letters in either case). The rows matching.
    int pickerFilter(const QString& text) const;

    // A period's list as the engine gives it, every column of every row:
    // the check-ins (the attendance screen's details) or the payment records,
    // newest first; from and to as the file holds dates. The rows.
    int checkinPeriod(const QString& from, const QString& to);
    int paymentPeriod(const QString& from, const QString& to);
    // Any other step's statements: prepared once by text, values bound in
    // order as text (a null QByteArray binds Null). rows() steps a select
    // and reads every column of every row; run() steps a statement to its
    // end and gives the rows it changed.
    int rows(const char* sql, const std::vector<QByteArray>& values = {});
    int run(const char* sql, const std::vector<QByteArray>& values = {});
    // Steps a select, reading every column of each row, then handing the
    // row to fn; the rows.
    int each(const char* sql, const std::vector<QByteArray>& values, const std::function<void(sqlite3_stmt*)>& fn);
    // Column i of the current row as text.
    static QByteArray text(sqlite3_stmt* stmt, int i);
    // The first column of the first row the last select read (0 for none).
    qint64 firstValue() const { return m_first; }

    // The bytes read so far (so the reads cannot be left out).
    qint64 sink() const { return m_sink; }

private:
    sqlite3_stmt* prepare(const char* sql);
    sqlite3_stmt* prepared(const char* sql, const std::vector<QByteArray>& values);
    void run(sqlite3_stmt* stmt);
    int drain(sqlite3_stmt* stmt);
    int byNumber(sqlite3_stmt* stmt, const QString& number);
    int byPeriod(sqlite3_stmt* stmt, const QString& from, const QString& to);

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_all;
    std::map<std::string, sqlite3_stmt*> m_byText;
    std::vector<QByteArray> m_values; // bound while a statement runs
    sqlite3_stmt *m_student, *m_money, *m_count, *m_courses, *m_checkins, *m_payments, *m_reminders, *m_leave, *m_study;
    sqlite3_stmt *m_begin, *m_commit, *m_empty, *m_fill, *m_number, *m_scratch;
    sqlite3_stmt* m_picker;
    sqlite3_stmt* m_checkinPeriod = nullptr;
    sqlite3_stmt* m_paymentPeriod = nullptr;
    std::vector<std::pair<QString, QString>> m_pickerRows; // number, name
    QByteArray m_bound, m_boundTo;
    qint64 m_sink = 0;
    qint64 m_first = 0;
};
