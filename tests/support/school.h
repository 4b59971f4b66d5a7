#pragma once
// A few students, courses and payments for the fee and registration tests,
// and a catcher for the documents screens print.
#include "data/database.h"
#include "core/report.h"
#include "support/harness.h"

#include <QDate>
#include <QString>

namespace harness {

struct CourseRow {
    QString number, name;
    qint64 feeCents = 0;
    int sessions = 0;
    bool limited = false; // 2026-01-01 to 2026-06-30
    QString status = QStringLiteral("正常");
};
void addCourse(Database& db, const CourseRow& c);
void addStudent(Database& db, const QString& number, const QString& name, const QString& status = QStringLiteral("正常"),
                const QDate& enrolled = QDate(2026, 9, 1));
// charged / discount / received in cents; the debt follows from them.
void addPayment(Database& db, const QString& number, const QString& name, qint64 charged, qint64 discount,
                qint64 received);
int rowCount(Database& db, const QString& table);

// Catches what a screen hands to the preview, in place of the window, and
// restores the previous handler afterwards.
class CapturedPreview {
public:
    CapturedPreview();
    ~CapturedPreview();
    CapturedPreview(const CapturedPreview&) = delete;
    CapturedPreview& operator=(const CapturedPreview&) = delete;
    std::function<void(const ReportDocument&)> onPreview; // runs while the "window" is open
    ReportDocument document;
    int calls = 0;

private:
    Report::PreviewHandler m_previous;
};

} // namespace harness
