#pragma once
// 高级查询: narrows the student list of the screen that opened it (the roster
// or the reminder screen) by up to twelve criteria joined by "and". No SQL
// runs; the filter works on the rows the list has loaded.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class Dataset;

class TgjcxForm : public QDialog {
    Q_OBJECT
public:
    explicit TgjcxForm(QWidget* parent = nullptr);

    // In the order the criteria apply: number, name, mobile, landline, ID
    // number, address, remarks (contains); status, sex, how heard (equals);
    // enrolment and birthday ranges.
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox9, *CheckBox11, *CheckBox12;
    QCheckBox *CheckBox6, *CheckBox7, *CheckBox10, *CheckBox5, *CheckBox8;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    QDateEdit *DateEdit1, *DateEdit2, *DateEdit3, *DateEdit4;
    QPushButton *BitBtn1, *BitBtn2;

    // Empties and unticks every criterion. list is the opener's student
    // list; applied runs after the filter is set (the opener empties its
    // detail grid there).
    void prepare(Dataset& list, std::function<void()> applied = {});

    // The date boxes can be empty, shown blank.
    static bool isEmpty(const QDateEdit* box);
    static void clear(QDateEdit* box);

public slots:
    void BitBtn1Click();

private:
    void inputChanged(QCheckBox* box, const QString& text);
    void datesChanged(QCheckBox* box, const QDateEdit* from, const QDateEdit* to);

    Dataset* m_list = nullptr;
    std::function<void()> m_applied;
};
