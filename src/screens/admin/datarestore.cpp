/*
 * Replaces the live database with a chosen backup file. The path in the box goes to a
 * Maintenance::RestoreCandidate, whose construction checks the file and whose commit does the
 * replacing; the operator's agreement is asked between the two. The schema upgrade, the audit row
 * and the refresh of panel and school name follow the commit in that order, since each works on
 * the restored data. A refusal, a "no" or a failed commit leaves the dialog open for another try.
 */
#include "screens/admin/datarestore.h"

#include "rules/admin/upgrade.h"

#include "screens/admin/databackup.h"
#include "screens/admin/userinfo.h"
#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "app/panel.h"
#include "rules/admin/audit.h"
#include "rules/admin/settings.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "widgets/choosers.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

TrestoreForm::TrestoreForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("restoreForm"));
    setWindowTitle(QStringLiteral("数据恢复"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    Edit1 = Kit::lineEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("恢复"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("选择文件"));
    BitBtn3 = Kit::button(this, "BitBtn3", QStringLiteral("取消"));

    auto* title = new QLabel(QStringLiteral("数据恢复"), this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color:#1f4e8c; padding:6px;"));
    auto* row = new QHBoxLayout;
    row->addWidget(Kit::caption(this, QStringLiteral("还原文件：")));
    row->addWidget(Edit1, 1);
    auto* root = new QVBoxLayout(this);
    root->addWidget(title);
    root->addLayout(row);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2, BitBtn3}));
    resize(420, 150);

    Kit::onClick(BitBtn1, this, &TrestoreForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TrestoreForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &QDialog::reject);
}

// The box starts with a folder, not a file: the backup itself still has to be typed or picked with
// BitBtn2.
void TrestoreForm::prepare() { Edit1->setText(defaultBackupFolder()); }

void TrestoreForm::BitBtn2Click()
{
    const QString file = Choosers::openFile(this, QStringLiteral("打开"), QStringLiteral("*.qxb (*.qxb)"),
                                            defaultBackupFolder());
    // An empty result leaves the box alone, so a path entered earlier is not lost.
    if (!file.isEmpty())
        Edit1->setText(file);
}

void TrestoreForm::BitBtn1Click()
{
    const QString source = Edit1->text().trimmed();
    if (source.isEmpty()) {
        Messages::error(QStringLiteral("还原文件名称不能为空！"));
        Edit1->setFocus();
        return;
    }
    const QString key = installSettings().key;
    TkelvraDMForm& dm = *kelvraDMForm;
    // Declared outside the try block so that the checked candidate outlives the progress object,
    // whose scope ends before the operator is asked.
    std::unique_ptr<Maintenance::RestoreCandidate> candidate;
    try {
        const ProgressShown progress(QStringLiteral("恢复数据"), QStringLiteral("正在检查备份文件，请稍候......"));
        candidate = std::make_unique<Maintenance::RestoreCandidate>(dm.mainADOC, source, key);
    } catch (const Maintenance::Refused& e) {
        // Only a refusal is handled here; another kind of exception from the check passes out of
        // this slot.
        Messages::error(e.text());
        Edit1->setFocus();
        return;
    }
    // Everything entered since the backup goes: the operator says so first.
    if (!Messages::confirm(QStringLiteral("恢复数据将用所选备份覆盖当前的全部数据，确定继续吗？"),
                           QStringLiteral("数据恢复")))
        return;
    try {
        candidate->commit(dm, key);
    } catch (const std::exception& e) {
        // The live file stayed, but the datasets were closed with the connection.
        studentPanel()->resetStudentPanel();
        Messages::error(QStringLiteral("数据没有恢复：") + QString::fromUtf8(e.what()));
        return;
    }
    // A backup made by an earlier version gains what this one keeps; should
    // that fail, the next start tries again.
    try {
        // The data is already replaced at this point, so a failure here is reported but does not
        // return. The audit row shares the try block: if the upgrade throws, no row is written.
        SchemaUpgrade::run(dm.mainADOC, key);
        // The backup's own audit rows came with it; this one says who put it back.
        Audit::record(dm.mainADOC, Audit::Kind::Restore, QString(),
                      QStringLiteral("恢复备份：%1；原数据文件保存为：%2")
                          .arg(QDir::toNativeSeparators(source),
                               QDir::toNativeSeparators(Maintenance::previousFile(dm.mainADOC.path()))));
    } catch (const std::exception& e) {
        Messages::error(
            QStringLiteral("数据已经恢复，但没有升级到本版本：%1请重新启动本系统。").arg(QString::fromUtf8(e.what())));
    }
    // Reached after a failed upgrade too: the panel and the main window's title would otherwise
    // keep what was read before the restore.
    studentPanel()->resetStudentPanel();
    userinfoForm->readSchoolName();
    Messages::warning(QStringLiteral("恭喜，您已经恢复数据成功！"));
    accept();
}
