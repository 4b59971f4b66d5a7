/*
 * Edits two groups of settings in one dialog: four fixed ones held in OtherSettings and a list
 * described by Preferences::items(). The constructor turns each item into a widget chosen by the
 * item's kind, prepare fills the widgets by position, and BitBtn1Click reads them back by widget
 * type and object name. Each preference travels as an int, so a switch becomes 0 or 1 and a time
 * becomes minutes since midnight. The constructor loads no stored values; prepare has to run
 * before the dialog is shown.
 */
#include "screens/admin/qtsz.h"

#include "rules/admin/othersettings.h"
#include "rules/admin/preferences.h"
#include "widgets/entermoves.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

// The base class goes first because it toggles the box: a slot on mouseUp then reads the new state
// from isChecked. The signal also follows a release that changed nothing, such as one made after
// dragging off the box, so slots must bear being called with the same state again.
void MouseUpCheckBox::mouseReleaseEvent(QMouseEvent* e)
{
    QCheckBox::mouseReleaseEvent(e);
    emit mouseUp();
}

TqtszForm::TqtszForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qtszForm"));
    setWindowTitle(QStringLiteral("其它设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    CheckBox1 = Kit::checkBox(this, "CheckBox1", QStringLiteral("软件运行时启动每日提醒"));
    Edit1 = Kit::digitsEdit(this, "Edit1");
    CheckBox2 = new MouseUpCheckBox(QStringLiteral("添加学员时学员自动编号"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Edit2 = Kit::digitsEdit(this, "Edit2");
    for (QLineEdit* e : {Edit1, Edit2})
        e->setFixedWidth(60);
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* grid = new QGridLayout;
    grid->addWidget(CheckBox1, 0, 0, 1, 3, Qt::AlignLeft);
    grid->addWidget(Kit::caption(this, QStringLiteral("会员生日提前")), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Kit::caption(this, QStringLiteral("天提醒")), 1, 2);
    grid->addWidget(CheckBox2, 2, 0, 1, 3, Qt::AlignLeft);
    grid->addWidget(Kit::caption(this, QStringLiteral("学员编号位数")), 3, 0);
    grid->addWidget(Edit2, 3, 1);
    grid->addWidget(Kit::caption(this, QStringLiteral("位")), 3, 2);
    int row = 4;
    // Rows 0 to 3 hold the fixed settings and each item takes the next one. The boxes are appended
    // in item order, which prepare relies on to pair box i with item i.
    for (const Preferences::Item& item : Preferences::items()) {
        QWidget* box = nullptr;
        switch (item.kind) {
        case Preferences::Kind::Switch:
            box = new QCheckBox(item.caption, this);
            grid->addWidget(box, row, 0, 1, 3, Qt::AlignLeft);
            break;
        case Preferences::Kind::Count: {
            auto* spin = new QSpinBox(this);
            spin->setRange(item.min, item.max);
            box = spin;
            break;
        }
        case Preferences::Kind::Time:
            box = new QTimeEdit(this);
            static_cast<QTimeEdit*>(box)->setDisplayFormat(QStringLiteral("hh:mm"));
            break;
        }
        // A switch carries its own caption across three columns; the other kinds need caption, box
        // and unit side by side.
        if (item.kind != Preferences::Kind::Switch) {
            box->setFixedWidth(70);
            grid->addWidget(Kit::caption(this, item.caption), row, 0);
            grid->addWidget(box, row, 1);
            grid->addWidget(Kit::caption(this, item.unit), row, 2);
        }
        // The key travels as the object name: BitBtn1Click stores the value under it, so renaming
        // a box would save to another key.
        box->setObjectName(item.key);
        preferenceBoxes.append(box);
        ++row;
    }
    grid->setColumnStretch(3, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addStretch();
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(qMax(300, sizeHint().width()), qMax(190, sizeHint().height()));

    QList<QWidget*> order{CheckBox1, Edit1, CheckBox2, Edit2};
    order += preferenceBoxes;
    EnterMovesFocus::install(order);
    Kit::on(CheckBox2, &MouseUpCheckBox::mouseUp, this, &TqtszForm::CheckBox2MouseUp);
    Kit::onClick(BitBtn1, this, &TqtszForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

void TqtszForm::prepare()
{
    const OtherSettings s = readOtherSettings();
    CheckBox1->setChecked(s.startupReminder);
    Edit1->setText(QString::number(s.birthdayDays));
    CheckBox2->setChecked(s.autoNumber);
    Edit2->setText(QString::number(s.numberDigits));
    // setChecked does not pass through mouseReleaseEvent, so CheckBox2MouseUp has not run and the
    // width box must be matched to the switch here.
    Edit2->setEnabled(CheckBox2->isChecked());
    for (int i = 0; i < preferenceBoxes.size(); ++i) {
        const Preferences::Item& item = Preferences::items().at(i);
        const int v = Preferences::value(item.key);
        QWidget* box = preferenceBoxes.at(i);
        // A time is kept in minutes: 1350 becomes 1350 * 60 = 81000 seconds after midnight and
        // shows as 22:30.
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            spin->setValue(v);
        else if (auto* check = qobject_cast<QCheckBox*>(box))
            check->setChecked(v != 0);
        else if (auto* time = qobject_cast<QTimeEdit*>(box))
            time->setTime(QTime(0, 0).addSecs(v * 60));
    }
}

// Switching numbering off sets the width to 0 and locks it. Switching it on only unlocks the box,
// so that 0 stays until another width is typed.
void TqtszForm::CheckBox2MouseUp()
{
    if (CheckBox2->isChecked()) {
        Edit2->setEnabled(true);
    } else {
        Edit2->setText(QStringLiteral("0"));
        Edit2->setEnabled(false);
    }
}

void TqtszForm::BitBtn1Click()
{
    // An empty box counts as 0. Without this, toInt would fail on it and the operator would be
    // told the number is too large.
    for (QLineEdit* e : {Edit1, Edit2})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    // The boxes take digits only, so what fails to read is beyond the range.
    struct Box {
        QLineEdit* edit;
        QString what;
        int value = 0;
    };
    Box boxes[] = {{Edit1, QStringLiteral("会员生日提前天数")}, {Edit2, QStringLiteral("学员编号位数")}};
    // Both numbers are read before anything is saved, so one that is out of range leaves all the
    // settings as they were. For example, 2147483647 passes and 2147483648 stops here.
    for (Box& b : boxes) {
        bool ok = false;
        b.value = b.edit->text().toInt(&ok);
        if (!ok) {
            Messages::error(b.what + QStringLiteral("太大了，请输入不超过2147483647的数字！"));
            b.edit->setFocus();
            b.edit->selectAll();
            return;
        }
    }
    QHash<QString, int> preferences;
    for (QWidget* box : std::as_const(preferenceBoxes)) {
        // The reverse of prepare: 22:30 is 81000 seconds from midnight, and 81000 / 60 gives 1350.
        int v = 0;
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            v = spin->value();
        else if (auto* check = qobject_cast<QCheckBox*>(box))
            v = check->isChecked() ? 1 : 0;
        else if (auto* time = qobject_cast<QTimeEdit*>(box))
            v = QTime(0, 0).secsTo(time->time()) / 60;
        preferences.insert(box->objectName(), v);
    }
    // The braced values go by position: reminder, birthday days, numbering, digits. boxes[0] is
    // Edit1 and boxes[1] is Edit2.
    saveOtherSettings({CheckBox1->isChecked(), boxes[0].value, CheckBox2->isChecked(), boxes[1].value}, preferences);
    Messages::warning(QStringLiteral("设置保存成功！"));
    accept();
}
