#pragma once
// 学员上课登记: one session of one enrolment, recorded at the desk. Opened
// from the student panel (open mode 1, which refreshes the panel) and from the
// course statistics list (open mode 2, which updates that list's row).
#include "rules/attendance/checkins.h"

#include <QDialog>

class Dataset;
class QGroupBox;
class QLabel;
class QPushButton;

class TxyskdjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyskdjForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1; // 要登记的课程信息
    QLabel* Label7;       // 课程编号
    QLabel* Label8;       // 课程名称
    QLabel* Label9;       // 开课时间
    QLabel* Label10;      // 结束时间
    QLabel* Label11;      // 备注
    QLabel* Label12;      // 登记时间 (when prepared)
    QPushButton* BitBtn1; // 登记
    QPushButton* BitBtn2; // 退出

    qint64 EnrolmentNo = 0;
    int OpenMode = 0; // 1: student panel, 2: course statistics
    QString StudentNo;
    QString StudentName;

    // Fills the dialog from the current row of an enrolment list (编号,
    // 课程编号, 课程名称, 开课时间, 结束时间, 备注) for that student.
    void prepare(int openMode, const Dataset& enrolment, const QString& studentNo, const QString& studentName);

public slots:
    void BitBtn1Click();

private:
    void record(Checkins::DeskResult& result);
};
