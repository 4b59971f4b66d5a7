#pragma once
// A progress bar over a walk of every row of a list (an export, a printed
// list): it shows only when the walk takes longer than a second, as a long
// list reads its rows page by page on the way.
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

class WalkProgress {
public:
    WalkProgress(QWidget* parent, const QString& label, int rows);
    ~WalkProgress();
    WalkProgress(const WalkProgress&) = delete;
    WalkProgress& operator=(const WalkProgress&) = delete;

    // done rows of the walk's rows are through.
    void step(int done);

    // Shows one over each report render's walk of its rows.
    static void installForReports();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
