#pragma once
// 学员请假管理: every student's leave rows, newest first, with a query by
// the day entered and the student number; adds, changes and deletes through
// the leave dialog.
#include <QDialog>

class DBGrid;
class QDateEdit;
class QLineEdit;
class QPushButton;

class TxyqjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyqjForm(QWidget* parent = nullptr);

    QPushButton* SpeedButton1; // 增加
    QPushButton* SpeedButton2; // 修改
    QPushButton* SpeedButton3; // 删除
    QPushButton* SpeedButton4; // 退出
    QLineEdit* Edit1;          // 学员编号或姓名
    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QPushButton* BitBtn1; // 查询
    DBGrid* DBGrid1;

    // Opens the list (all rows), today in both date boxes.
    void prepare();
    // Reopens the list after a save; a query in force stays.
    void refreshList();

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void BitBtn1Click();
    void DBGrid1DblClick();

protected:
    void done(int result) override;
};
