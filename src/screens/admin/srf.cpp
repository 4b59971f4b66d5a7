/*
 * Writes the name of the chosen input method to the installation's ini file; nothing here switches
 * the method itself. The dialog closes only once the write has succeeded.
 */
#include "screens/admin/srf.h"

#include "rules/admin/inputmethods.h"
#include "rules/admin/settings.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TsrfForm::TsrfForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("srfForm"));
    setWindowTitle(QStringLiteral("设置输入法"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    // Filled once: what the machine offers does not change while it runs.
    ComboBox1 = Kit::comboBox(this, "ComboBox1", InputMethods::offered());
    // Nothing is preselected and the stored choice is not shown. Confirming without a choice
    // writes an empty text.
    ComboBox1->setCurrentIndex(-1);
    auto* note = new QLabel(QStringLiteral("注：软件重启后输入法设置生效！"), this);
    note->setStyleSheet(QStringLiteral("color:#b00000;"));
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn1->setDefault(true);
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));

    auto* root = new QVBoxLayout(this);
    root->addWidget(Kit::caption(this, QStringLiteral("请选择输入法：")));
    root->addWidget(ComboBox1);
    root->addWidget(note);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(300, 150);

    Kit::onClick(BitBtn1, this, &TsrfForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

void TsrfForm::BitBtn1Click()
{
    const QString ini = installSettings().iniPath;
    // The displayed text is stored, not the index, so the setting does not depend on the order of
    // the list. After a failed write the dialog stays open with the choice intact.
    if (!IniFile::write(ini, QStringLiteral("kelvo"), QStringLiteral("Input"), ComboBox1->currentText().trimmed())) {
        Messages::error(QStringLiteral("无法写入配置文件 %1！").arg(QDir::toNativeSeparators(ini)));
        return;
    }
    accept();
}
