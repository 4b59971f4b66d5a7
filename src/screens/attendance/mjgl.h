#pragma once
// 前台门禁系统: the front desk's check-in by card. The operator ticks the
// courses held today; each student number confirmed with Enter (a card
// reader types it) or picked from the list checks the student in to every
// ticked course they may attend, and shows who came in.
#include "rules/attendance/checkins.h"

#include <QDialog>

class DBGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class StudentPicker;
class QPushButton;

class TmjglForm : public QDialog {
    Q_OBJECT
public:
    explicit TmjglForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;          // 回车键确认学员编号
    QToolButton* SpeedButton1; // 浏览学员
    // The last card's refusal, in red under the box: a message box would take
    // the next card's Enter.
    QLabel* Label27;
    QLabel *Label17, *Label18, *Label19, *Label20, *Label21, *Label22, *Label23, *Label24, *Label25, *Label26;
    QPlainTextEdit* Memo1; // 备注信息
    QLabel* Label16;       // 今天课程
    DBGrid* DBGrid1;       // 选择课程
    QCheckBox* CheckBox1;  // 保存表中选择中的课程
    QTabWidget* PageControl1;
    DBGrid* DBGrid2; // 临时门禁登记
    QLabel* Image2;  // the student's photo
    StudentPicker* Panel3;
    DBGrid* DBGrid3;
    QLineEdit* Edit4;
    QPushButton* BitBtn1; // 选中
    QPushButton* BitBtn2; // 退出

    QString PhotoPath;

    // Rebuilds today's course list from the catalogue and empties the student area.
    void prepare();
    // The courses ticked for today, in the order they were ticked.
    QList<Checkins::TodayCourse> todayCourses() const { return m_today; }

public slots:
    void DBGrid1CellClick(bool tickColumn);
    void Edit1KeyPress();
    void SpeedButton1Click();
    void Edit4Change();
    void BitBtn1Click();
    void DBGrid3DblClick();
    void BitBtn2Click();
    void Image2DblClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearStudent();
    // The particulars and photo of the student; false when not found.
    bool showStudent(const QString& number);
    // Arrears, attendance count and history.
    void showActivity(const QString& number);
    // The rest for the student shown: the refusal, or when checked in the
    // sessions left of each counted course (empty when none counts).
    QString checkIn(bool graduatedTest);
    void finish(const QString& refusal);
    void undoCount();
    void readyForNextCard();
    void showCount(const QString& number);
    QList<Checkins::TodayCourse> tickedInListOrder() const;

    QList<Checkins::TodayCourse> m_today;
};
