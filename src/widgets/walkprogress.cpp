/*
 * Shows a window-modal progress dialog while a report walks its rows: the report's callback
 * creates it at row 0, steps it on later calls and destroys it once the last row is through.
 */
#include "widgets/walkprogress.h"

#include "core/report.h"

#include <QApplication>
#include <QProgressDialog>

// The maximum is at least 1, since Qt turns a range of 0 to 0 into a busy bar.
WalkProgress::WalkProgress(QWidget* parent, const QString& label, int rows)
    : m_dialog(std::make_unique<QProgressDialog>(label, QString(), 0, qMax(rows, 1),
                                                 parent ? parent : QApplication::activeWindow()))
{
    m_dialog->setObjectName(QStringLiteral("WalkProgress"));
    m_dialog->setWindowTitle(QStringLiteral("请稍候"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setMinimumDuration(1000);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

WalkProgress::~WalkProgress() = default;

void WalkProgress::step(int done)
{
    // The dialog handles events on each step: not on every row.
    if (done % 256 == 0 || done >= m_dialog->maximum())
        m_dialog->setValue(qMin(done, m_dialog->maximum()));
}

void WalkProgress::installForReports()
{
    Report::setProgressHandler([](int done, int rows) {
        static std::unique_ptr<WalkProgress> shown;
        if (done == 0)
            shown = std::make_unique<WalkProgress>(nullptr, QStringLiteral("正在排版报表……"), rows);
        else if (shown)
            shown->step(done);
        // With rows = 0 the first call both creates the dialog and drops it again.
        if (done >= rows)
            shown.reset();
    });
}
