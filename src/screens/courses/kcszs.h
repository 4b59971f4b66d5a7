#pragma once
// 课程设置: the entry dialog of one catalogue course, for an add or an edit.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class Dataset;
class MoneyEdit;

class TkcszsForm : public QDialog {
    Q_OBJECT
public:
    explicit TkcszsForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;         // 课程编号
    QLineEdit* Edit2;         // 课程名称
    QCheckBox* CheckBox1;     // 开课时间 ticked: the course has a validity window
    QDateEdit* DateEdit1;     // 开课时间
    QDateEdit* DateEdit2;     // 结束时间
    QLineEdit* Edit3;         // 有效次数
    MoneyEdit* CurrencyEdit1; // 学费
    QLineEdit* Edit4;         // 课时
    QComboBox* ComboBox1;     // 课程状态
    QLineEdit* Edit5;         // 其它说明
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出

    // Set by the list screen before showing; read by 保存.
    bool AddMode = false;
    qint64 EditId = 0; // 编号 of the course being edited

    void prepareAdd();
    // From the list's current row; false (nothing to show) when the list is
    // closed or empty.
    bool prepareEdit(const Dataset& list);

    void BitBtn1Click();
    void CheckBox1MouseUp();

private:
    void setWindowDates(bool limited, const QDate& start, const QDate& end);
};
