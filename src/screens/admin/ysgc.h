#pragma once
#include <QDialog>
#include <QLabel>

// The small window shown while a long piece of work runs.
class TysgcForm : public QDialog {
    Q_OBJECT
public:
    explicit TysgcForm(QWidget* parent = nullptr);

    QLabel* Panel1; // the progress text

    // Shows the window (not modal) with its caption and text, painted at once.
    void begin(const QString& caption, const QString& text);
    void end();
};

// Shows the progress window for the life of the object.
class ProgressShown {
public:
    ProgressShown(const QString& caption, const QString& text);
    ~ProgressShown();
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;
};
