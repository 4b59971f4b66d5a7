#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

// 数据清理: the six tables of day-to-day records emptied at once.
class TsjqlForm : public QDialog {
    Q_OBJECT
public:
    explicit TsjqlForm(QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // 开始清理
    QPlainTextEdit* Memo1; // the note

public slots:
    void BitBtn1Click();
};
