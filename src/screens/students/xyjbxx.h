#pragma once
// 学员基本信息: the roster of all students with search, cancellation, card
// change, deletion, printing and export; below the list, the selected
// student's courses.
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

class TxyjbxxForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyjbxxForm(QWidget* parent = nullptr);

    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton8, *SpeedButton9,
        *SpeedButton6, *SpeedButton7;
    QLineEdit* Edit1;
    QPushButton *BitBtn1, *BitBtn2;
    QCheckBox* CheckBox1;
    DBGrid* DBGrid1;
    QGroupBox* GroupBox1;
    DBGrid* DBGrid2;
    QMenu* PopupMenu1;
    QAction *N1, *N2;

    // Opens the list on the active students and empties the course grid.
    void prepare();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void CheckBox1MouseUp();
    void DBGrid1CellClick();
    void DBGrid1DblClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void N1Click();
    void N2Click();
    void FormClose();

    void done(int r) override;

private:
    bool hasCurrent() const;
    void showCourses(const QString& number, const QString& name);
    void clearCourses();
    // Reloads the list from the file, keeping the filter, and moves to the
    // student with that number (true), or else to the row at that position.
    bool reloadList(const QString& number, int row);
    // Moves to the student with that number when the list shows them.
    bool moveTo(const QString& number);
};
