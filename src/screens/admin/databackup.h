#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// The folder backups go to unless another is chosen: "backup" beside the
// executable.
QString defaultBackupFolder();

// The automatic backups, where this desk makes them (a file's one desk; on a
// server the backup desk), each under a progress window.
namespace AutomaticBackup {
bool madeHere();
// When the program closes and the setting asks for it.
void atClose();
// Every minute while the program runs: the daily backup once its time came.
void whenDue();
// At login: the last automatic backup's failure, once.
void tellLastFailure();
} // namespace AutomaticBackup

// 数据备份: a consistent copy of the database as kelv.qxb in a chosen folder.
class TbackupForm : public QDialog {
    Q_OBJECT
public:
    explicit TbackupForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;     // 备份路径
    QPushButton* BitBtn1; // 备份
    QPushButton* BitBtn2; // 选择路径
    QPushButton* BitBtn3; // 取消

    // The box holds the default backup folder (made when missing).
    void prepare();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
