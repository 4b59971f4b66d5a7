#pragma once
#include "widgets/dbgrid.h"

#include <QDialog>
#include <QPushButton>

// 操作人员权限设置: the operators (but the superuser) and each one's rights.
// Toggled rights wait in ADOQ_czqx and are written together when another
// operator is chosen, an operator is added, or the screen closes.
class TczszForm : public QDialog {
    Q_OBJECT
public:
    explicit TczszForm(QWidget* parent = nullptr);

    DBGrid* DBGrid1;      // operators, ADODS_gzry
    DBGrid* DBGrid2;      // rights of the current operator, ADOQ_czqx
    QPushButton* BitBtn1; // 增加
    QPushButton* BitBtn2; // 删除

    // Whose rights the rights grid shows; empty when none.
    QString rightsOperator() const { return m_shown; }

    // Opening the screen: the operators, and the first one's rights.
    void prepare();

public slots:
    // The current operator moved (click or keyboard): the rights follow.
    void DBGrid1CellClick();
    void DBGrid2CellClick(int row, bool isBoolField);
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void done(int r) override;

private:
    void showRightsOfCurrent();
    void writeRights();
    void closeRights();
    QString m_shown;
    bool m_busy = false;
};
