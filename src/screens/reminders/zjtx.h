#pragma once
// 增加提醒: adds or changes one reminder of a student, opened from the
// reminder screen (OpenMode 1) or the student panel (OpenMode 2).
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class TzjtxForm : public QDialog {
    Q_OBJECT
public:
    explicit TzjtxForm(QWidget* parent = nullptr);

    QLabel* Label3;       // 学员编号
    QLabel* Label4;       // 学员姓名
    QComboBox* ComboBox1; // 提醒类型
    // One row of time controls per type; only the chosen type's shows.
    QWidget* Panel1; // 一次性: DateEdit1, MaskEdit1
    QWidget* Panel2; // 每天: MaskEdit2
    QWidget* Panel3; // 每月: Edit1 号, MaskEdit3
    QWidget* Panel4; // 每年: Edit2 月, Edit3 日, MaskEdit4
    QDateEdit* DateEdit1;
    QLineEdit *MaskEdit1, *MaskEdit2, *MaskEdit3, *MaskEdit4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QPlainTextEdit* Memo1; // 提醒内容
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 取消

    int IsNew = 0;         // 1 add, 0 modify
    qint64 ReminderNo = 0; // 编号 of the reminder modified
    int OpenMode = 0;      // 1 reminder screen, 2 main window
    QString ContactPhone;

    void prepareAdd(const QString& number, const QString& name, const QString& phone, int openMode);
    void prepareModify(const QString& number, const QString& name, const QString& phone, int openMode,
                       qint64 reminderNo, const QString& type, const QString& time, const QString& text);

public slots:
    void ComboBox1Change();
    void BitBtn1Click();

private:
    void setDefaults(const QString& number, const QString& name, const QString& phone, int openMode);
    // The time text of the chosen type; empty when the day can never fall
    // due or a time box is incomplete (the message has been shown).
    QString composedTime();
    // False, with the message shown, for a 每月 or 每年 day that never comes.
    bool dayCanFallDue();
};
