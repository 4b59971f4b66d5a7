#pragma once
// 学员信息录入: registers a new student (particulars, first courses, first
// payment, receipt) or edits one's particulars. Opened by the main window
// (open mode 3), the roster (1) and the prospect list (2).
#include "screens/courses/salefigures.h"
#include "widgets/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

class Dataset;
class MoneyEdit;
namespace Registration {
struct Student;
}

class TxyxxlrForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyxxlrForm(QWidget* parent = nullptr);

    // Set by the opener: add or edit, and who opened it (1 roster,
    // 2 prospects, 3 main window), which decides what is refreshed.
    bool AddMode = false;
    int OpenMode = 0;
    QString PhotoPath; // full path of the picture file, empty for none

    QGroupBox* GroupBox1;  // 学员信息
    QLineEdit* Edit1;      // 学员编号
    QLineEdit* Edit2;      // 学员姓名
    QDateEdit* DateEdit1;  // 入学时间
    QLineEdit* Edit3;      // 移动电话
    QLineEdit* Edit4;      // 固定电话
    QCheckBox* CheckBox1;  // 学员生日 given
    QDateEdit* DateEdit2;  // 学员生日
    QComboBox* ComboBox1;  // 学员性别
    QComboBox* ComboBox2;  // 学员状态
    QComboBox* ComboBox3;  // 报名途径
    QComboBox* ComboBox4;  // 证件类型
    QLineEdit* Edit5;      // 证件号码
    QLineEdit* Edit6;      // 联系地址
    QPlainTextEdit* Memo1; // 备注信息
    QGroupBox* GroupBox2;  // 学员照片
    QLabel* Image1;
    QLabel* Label20; // 双击选择照片或
    QLabel* Label21; // 右击进行其它操作
    QMenu* PopupMenu1;
    QAction* N1;              // 获取照片
    QAction* N2;              // 查看照片
    QAction* N3;              // 清除照片
    QGroupBox* GroupBox3;     // 交费情况 (add only)
    DBGrid* DBGrid1;          // 选择课程
    QLabel* Label14;          // 共选课程N门
    QLabel* Label15;          // 费用合计T元
    MoneyEdit* CurrencyEdit1; // 优惠金额
    MoneyEdit* CurrencyEdit2; // 实收金额
    QLabel* Label18;          // 欠款：X元
    QLineEdit* Edit7;         // 交费备注
    QComboBox* ComboBox5;     // 交费方式 (add only)
    QCheckBox* CheckBox2;     // 是否打印交费单 (add only)
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出

    // Each opener prepares the dialog, then shows it with Modal::run; false
    // means don't show it. The main window runs its own gates; the roster and
    // the prospect list have rights of their own, so these run the gate
    // 添加学员 or 修改学员 first.
    bool prepareAddFromPanel();
    bool prepareEditFromPanel(const QString& number); // false: no such student
    bool prepareAddFromRoster();
    bool prepareEditFromRoster(const Dataset& roster); // from its current row
    // Copies the prospect's name, phone, address and remarks; the prospect
    // is removed when the student is saved.
    bool prepareAddFromProspect(const Dataset& prospects);

    // The courses ticked in the pick list and their fee total, as the rows say.
    Enrolment::Tally tally() const;

    void DBGrid1CellClick(bool tickColumn);
    void CurrencyEdit1Change();
    void CurrencyEdit2Change();
    void CheckBox1MouseUp();
    void N1Click();
    void N2Click();
    void N3Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    // 退出, Esc and the close box: with typed data not saved, asks first.
    void reject() override;

private:
    SaleFigures m_figures;
    void prepareAdd(int openMode);
    void prepareEdit(int openMode, const Registration::Student& s);
    void setLayoutFor(bool add);
    bool loadPicture(const QString& path);
    // What the operator can type or choose, to tell whether anything changed.
    QStringList entered() const;
    Registration::Student typed() const;

    qint64 m_prospect = 0;  // 编号 of the prospect being registered
    QString m_editing;      // the number of the student being edited
    QString m_proposed;     // the automatic number the add was prepared with
    QStringList m_prepared; // entered() as the dialog was prepared
};
