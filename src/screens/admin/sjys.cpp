#include "screens/admin/sjys.h"

#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "app/panel.h"
#include "rules/admin/audit.h"
#include "rules/admin/settings.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QVBoxLayout>

void layOutMaintenance(QDialog* dialog, QPushButton* start, QPlainTextEdit* note, const QStringList& lines)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint
                           | Qt::WindowTitleHint);
    start->setFixedSize(150, 50);
    note->setReadOnly(true);
    note->setPlainText(lines.join(QString()));
    note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #ffffcc; color: black; }"));
    note->setFocusPolicy(Qt::NoFocus);
    auto* root = new QVBoxLayout(dialog);
    root->addWidget(start, 0, Qt::AlignHCenter);
    root->addWidget(note, 1);
    dialog->resize(300, 230);
}

TsjysForm::TsjysForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("sjysForm"));
    setWindowTitle(QStringLiteral("数据压缩"));
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("开始压缩"));
    Memo1 = Kit::memo(this, "Memo1");
    layOutMaintenance(this, BitBtn1, Memo1,
                      {QStringLiteral("    随着输入数据的增多，数据库文件"),
                       QStringLiteral("自然会相应加大。本系统具有数据压缩"),
                       QStringLiteral("功能，以便于更快地搜索数据。用户在"),
                       QStringLiteral("使用本功能前必须关闭主窗口以外的其"), QStringLiteral("它所有窗口。")});
    Kit::onClick(BitBtn1, this, &TsjysForm::BitBtn1Click);
}

void TsjysForm::BitBtn1Click()
{
    bool done = true;
    QString why;
    {
        const ProgressShown progress(QStringLiteral("压缩数据"), QStringLiteral("正在压缩，请稍候......"));
        try {
            Maintenance::compact(*kelvraDMForm, installSettings().key);
        } catch (const std::exception& e) {
            done = false;
            why = QString::fromUtf8(e.what());
        }
    }
    if (!done) {
        // The live file stayed; if the connection was closed on the way, the
        // panel's datasets went with it.
        if (!kelvraDMForm->ADOQ_xykcW.isOpen())
            studentPanel()->resetStudentPanel();
        // The reason (who holds the file, a full disk) folded under the system's words.
        Messages::show(Messages::defaultCaption(),
                       kelvraDMForm->mainADOC.isServer()
                           ? QStringLiteral("数据库服务器没有完成整理，请稍后再试。")
                           : QStringLiteral("压缩失败,可能是其它程序也打开了此数据库，请退出其它程序后再试。"),
                       MsgIcon::Warning, MsgButtons::Ok, why);
        return;
    }
    studentPanel()->resetStudentPanel();
    // On the compacted file: the copy it was made from is gone.
    Audit::record(kelvraDMForm->mainADOC, Audit::Kind::Compaction, QString(),
                  kelvraDMForm->mainADOC.isServer() ? QStringLiteral("数据库服务器已整理（VACUUM (ANALYZE)）")
                                                    : QStringLiteral("数据文件已压缩"));
    // A server keeps its own files: what ran there is its upkeep, in its words.
    Messages::warning(kelvraDMForm->mainADOC.isServer()
                          ? QStringLiteral("恭喜，数据库服务器已经整理完全部数据表（VACUUM (ANALYZE)）！")
                          : QStringLiteral("恭喜，您已经压缩数据成功！"));
    accept();
}
