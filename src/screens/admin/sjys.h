#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

// 数据压缩: the database file rewritten compactly.
class TsjysForm : public QDialog {
    Q_OBJECT
public:
    explicit TsjysForm(QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // 开始压缩
    QPlainTextEdit* Memo1; // the note

public slots:
    void BitBtn1Click();
};

// The layout both maintenance screens share: a big start button over a note.
void layOutMaintenance(QDialog* dialog, QPushButton* start, QPlainTextEdit* note, const QStringList& lines);
