#pragma once
// 意向学员 entry: adds an enquiry or changes one.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TyxxysForm : public QDialog {
    Q_OBJECT
public:
    explicit TyxxysForm(QWidget* parent = nullptr);

    // Empty boxes, add mode.
    void prepareAdd();
    // The boxes from the list's current row, edit mode for that 编号.
    void prepareEdit(qint64 bh, const QString& name, const QString& phone, const QString& address, const QString& remark);

    QLineEdit* Edit1; // 学员姓名
    QLineEdit* Edit2; // 联系电话
    QLineEdit* Edit3; // 联系地址
    QLineEdit* Edit4; // 备注信息
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    bool IsNew = false;
    qint64 ProspectNo = 0;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
