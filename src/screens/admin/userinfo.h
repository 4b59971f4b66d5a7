#pragma once
#include <QDialog>
#include <QLineEdit>

// 用户信息设置: the school's particulars. No buttons: closing saves.
class TuserinfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TuserinfoForm(QWidget* parent = nullptr);

    QLineEdit* Edit1; // 用户名称
    QLineEdit* Edit2; // 联系地址
    QLineEdit* Edit3; // 联系电话
    QLineEdit* Edit4; // 邮政编码
    QLineEdit* Edit5; // Email

    // 用户名称 as last saved (or read at login); the receipt prints it.
    QString SchoolName;
    // Keeps the name and shows it in the main window's caption and status bar.
    void setSchoolName(const QString& name);
    // Reads the school's row again (after the file was replaced).
    void readSchoolName();

    // Fills the boxes from the school's row.
    void prepare();

protected:
    void done(int r) override;
};
