#pragma once
// 导入学员: the students of a workbook or CSV file. The file's rows are
// shown with the field each column fills (guessed from its title, changeable)
// and what the check says of each row; nothing is written until 导入.
#include "rules/students/studentimport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TxydrForm : public QDialog {
    Q_OBJECT
public:
    explicit TxydrForm(QWidget* parent = nullptr);
    QLineEdit* Edit1;          // the file
    QPushButton* BitBtn3;      // 选择文件
    QTableWidget* StringGrid1; // row 0: the field of each column; then the file's rows
    QList<QComboBox*> Mapping; // in row 0, one per column of the file
    QLabel* Label1;            // how many rows can be imported
    QPlainTextEdit* Memo1;     // the refused rows and why
    QPushButton* BitBtn1;      // 导入
    QPushButton* BitBtn2;      // 退出

    // Called by the opener before Modal::run: no file yet.
    void prepare();
    // Reads the file and shows its rows (the chooser's answer goes here).
    bool load(const QString& path);
    // The rows as the check found them.
    const QList<StudentImport::Row>& checked() const { return m_checked; }
    // The field of each column as the boxes of row 0 say (empty: none).
    QStringList mapping() const;

    void BitBtn3Click();
    void BitBtn1Click();

private:
    void recheck();
    void showRows();
    QList<QStringList> m_rows; // the file's rows, titles first
    QList<StudentImport::Row> m_checked;
};
