/*
 * Empties the day-to-day records through Cleanup::clearActivity, then resets the student panel and
 * closes.
 */
#include "screens/admin/sjql.h"

#include "rules/admin/cleanup.h"
#include "screens/admin/sjys.h"
#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "app/panel.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

TsjqlForm::TsjqlForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("sjqlForm"));
    setWindowTitle(QStringLiteral("数据清理"));
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("开始清理"));
    Memo1 = Kit::memo(this, "Memo1");
    // layOutMaintenance joins these pieces with nothing between them, so they read as one wrapped
    // paragraph.
    layOutMaintenance(
        this, BitBtn1, Memo1,
        {QStringLiteral("    系统数据只能清理一次，请慎重使"), QStringLiteral("用本功能。本功能清除学员课程、事件"),
         QStringLiteral("提醒、学员请假、学员交费记录、学员"), QStringLiteral("上课登记、学员学习情况等信息，系统"),
         QStringLiteral("各项基本档案各项数据不在清理范围，"), QStringLiteral("继续保留。如需清除请用户自行删除。")});
    Kit::onClick(BitBtn1, this, &TsjqlForm::BitBtn1Click);
}

void TsjqlForm::BitBtn1Click()
{
    {
        // The inner block ends the progress object before the closing message appears. The panel
        // is reset after the clearing, or it would go on showing removed records.
        const ProgressShown progress(QStringLiteral("清理数据"), QStringLiteral("正在清理，请稍候......"));
        Cleanup::clearActivity();
        studentPanel()->resetStudentPanel();
    }
    Messages::warning(QStringLiteral("数据清理完毕！"));
    accept();
}
