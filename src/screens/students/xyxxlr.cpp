/*
 * Registers a new student together with the courses chosen and the payment taken, or edits the
 * details of an existing one. One of the prepare functions must fill the form, and return true,
 * before the dialog is run; it sets AddMode and the open mode (1 roster, 2 prospects, 3 main
 * panel) that tells BitBtn1Click what to refresh after saving. The sums are worked out by
 * m_figures and the writing is done by Registration. Preparing ends with a snapshot of the input
 * from entered, which reject compares to decide whether to ask before closing.
 */
#include "screens/students/xyxxlr.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/permission.h"
#include "data/kelvradm.h"
#include "screens/fees/sfreport.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "widgets/moneyedit.h"
#include "screens/students/photo.h"
#include "rules/students/registration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
constexpr int kCourseWidths[] = {55, 55, 110, 65, 65, 50, 50, 50, 250};
constexpr int kWidth = 640;
// Fills the birthday box when no birthday is known, as a date box has to show something. It isn't
// saved as a birthday unless CheckBox1 is ticked.
const QDate kNoBirthday(1980, 1, 1);

// The captions of the entry grid stand against their boxes.
QLabel* caption(QWidget* parent, const QString& text)
{
    return Kit::caption(parent, text, Qt::AlignRight | Qt::AlignVCenter);
}

// The item equal to the text, or none.
void selectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
} // namespace

TxyxxlrForm::TxyxxlrForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("xyxxlrForm"));
    setWindowTitle(QStringLiteral("学员信息录入"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    GroupBox1 = new QGroupBox(QStringLiteral("学员信息"), this);
    QWidget* g = GroupBox1;
    Edit1 = Kit::digitsEdit(g, "Edit1");
    Edit2 = Kit::lineEdit(g, "Edit2");
    DateEdit1 = Kit::dateEdit(g, "DateEdit1");
    Edit3 = Kit::lineEdit(g, "Edit3");
    Edit4 = Kit::lineEdit(g, "Edit4");
    CheckBox1 = Kit::checkBox(g, "CheckBox1", QStringLiteral("学员生日："));
    DateEdit2 = Kit::dateEdit(g, "DateEdit2");
    ComboBox1 = Kit::comboBox(g, "ComboBox1", {QStringLiteral("男"), QStringLiteral("女")});
    ComboBox2 = Kit::comboBox(g, "ComboBox2", {QStringLiteral("正常"), QStringLiteral("已毕业")});
    ComboBox3 = Kit::comboBox(g, "ComboBox3",
                              {QStringLiteral("无"), QStringLiteral("报纸"), QStringLiteral("门头广告"),
                               QStringLiteral("互联网"), QStringLiteral("服务介绍"), QStringLiteral("其它")});
    ComboBox4 = Kit::comboBox(g, "ComboBox4",
                              {QStringLiteral("学生证"), QStringLiteral("身份证"), QStringLiteral("其它证件")});
    Edit5 = Kit::lineEdit(g, "Edit5");
    Edit6 = Kit::lineEdit(g, "Edit6");
    Memo1 = Kit::memo(g, "Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedHeight(40);

    GroupBox2 = new QGroupBox(QStringLiteral("学员照片"), g);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Image1 = new QLabel(GroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 110);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::StyledPanel);
    Label20 = new QLabel(QStringLiteral("双击选择照片或"), GroupBox2);
    Label20->setObjectName(QStringLiteral("Label20"));
    Label21 = new QLabel(QStringLiteral("右击进行其它操作"), GroupBox2);
    Label21->setObjectName(QStringLiteral("Label21"));
    auto* photo = new QVBoxLayout(GroupBox2);
    photo->setContentsMargins(4, 2, 4, 2);
    photo->setSpacing(2);
    photo->addWidget(Image1, 0, Qt::AlignHCenter);
    photo->addWidget(Label20, 0, Qt::AlignHCenter);
    photo->addWidget(Label21, 0, Qt::AlignHCenter);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("获取照片"));
    N2 = PopupMenu1->addAction(QStringLiteral("查看照片"));
    N3 = PopupMenu1->addAction(QStringLiteral("清除照片"));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    // The labels cover much of the photo box and receive the mouse themselves, so the filter sits
    // on the box and on the three labels alike.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, Image1, Label20, Label21})
        w->installEventFilter(this);

    auto* fields = new QGridLayout;
    int row = 0;
    // Places a label and its box by logical column: c becomes grid columns 2c and 2c + 1, so c = 1
    // puts the label in column 2 and the box in 3. A span of 3 from column 1 reaches over columns
    // 1 to 3, the full width beside the label.
    auto pair = [&](int r, int c, QWidget* label, QWidget* box, int span = 1) {
        fields->addWidget(label, r, c * 2);
        fields->addWidget(box, r, c * 2 + 1, 1, span);
    };
    pair(row, 0, caption(g, QStringLiteral("学员编号：")), Edit1);
    pair(row, 1, caption(g, QStringLiteral("学员姓名：")), Edit2);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("入学时间：")), DateEdit1);
    // The tick box takes the place of the label here, since it says whether there is a birthday at
    // all.
    pair(row, 1, CheckBox1, DateEdit2);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("移动电话：")), Edit3);
    pair(row, 1, caption(g, QStringLiteral("固定电话：")), Edit4);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("学员性别：")), ComboBox1);
    pair(row, 1, caption(g, QStringLiteral("学员状态：")), ComboBox2);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("报名途径：")), ComboBox3);
    pair(row, 1, caption(g, QStringLiteral("证件类型：")), ComboBox4);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("证件号码：")), Edit5, 3);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("联系地址：")), Edit6, 3);
    ++row;
    pair(row, 0, caption(g, QStringLiteral("备注信息：")), Memo1, 3);
    // Columns 1 and 3 hold the boxes and share the spare width; the label columns keep their
    // natural size.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setVerticalSpacing(3);
    auto* info = new QHBoxLayout(GroupBox1);
    info->setContentsMargins(6, 4, 6, 4);
    info->addLayout(fields, 1);
    info->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox(QStringLiteral("交费情况(在下边列表中打勾选择学习的课程)"), this);
    QWidget* p = GroupBox3;
    // The grid shows the shared pick list of courses. prepareAdd fills it through
    // Enrolment::fillPickList and done closes it.
    DBGrid1 = Kit::grid(p, "DBGrid1", &kelvraDMForm->ADODS_xzkc, kCourseWidths, GridVariant::C);
    Label14 = Kit::valueLabel(p, "Label14");
    Label15 = Kit::valueLabel(p, "Label15");
    Label18 = Kit::valueLabel(p, "Label18", Qt::red);
    CurrencyEdit1 = Kit::moneyEdit(p, "CurrencyEdit1");
    CurrencyEdit2 = Kit::moneyEdit(p, "CurrencyEdit2");
    Edit7 = Kit::lineEdit(p, "Edit7");
    for (QLabel* l : {Label14, Label15})
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    auto* sums = new QGridLayout;
    sums->addWidget(Label14, 0, 0);
    sums->addWidget(Label15, 0, 1);
    sums->addWidget(caption(p, QStringLiteral("优惠金额：")), 0, 2);
    sums->addWidget(CurrencyEdit1, 0, 3);
    sums->addWidget(caption(p, QStringLiteral("实收金额：")), 0, 4);
    sums->addWidget(CurrencyEdit2, 0, 5);
    sums->addWidget(Label18, 1, 0, 1, 2);
    sums->addWidget(caption(p, QStringLiteral("交费备注：")), 1, 2);
    sums->addWidget(Edit7, 1, 3, 1, 3);
    ComboBox5 = Kit::comboBox(p, "ComboBox5", Receipts::methods());
    sums->addWidget(caption(p, QStringLiteral("交费方式：")), 2, 2);
    sums->addWidget(ComboBox5, 2, 3);
    auto* pay = new QVBoxLayout(GroupBox3);
    pay->setContentsMargins(6, 4, 6, 4);
    pay->addWidget(DBGrid1, 1);
    pay->addLayout(sums);

    CheckBox2 = Kit::checkBox(this, "CheckBox2", QStringLiteral("是否打印交费单"));
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->setSpacing(6);
    root->addWidget(GroupBox1);
    root->addWidget(GroupBox3, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}, {CheckBox2}));

    // Enter moves on everywhere but in the memo, where it starts a new line.
    EnterMovesFocus::install({Edit1, Edit2, DateEdit1, CheckBox1, DateEdit2, Edit3, Edit4, ComboBox1, ComboBox2, ComboBox3,
                              ComboBox4, Edit5, Edit6, CurrencyEdit1, CurrencyEdit2, Edit7, ComboBox5, CheckBox2});
    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7});

    // A lambda is used because the handler wants just the signal's last argument, whether the
    // click fell in the tick column.
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tickColumn) { Kit::guarded([&] { DBGrid1CellClick(tickColumn); }); });
    Kit::on(CurrencyEdit1, &QLineEdit::textChanged, this, &TxyxxlrForm::CurrencyEdit1Change);
    Kit::on(CurrencyEdit2, &QLineEdit::textChanged, this, &TxyxxlrForm::CurrencyEdit2Change);
    Kit::on(CheckBox1, &QCheckBox::toggled, this, &TxyxxlrForm::CheckBox1MouseUp);
    Kit::on(N1, &QAction::triggered, this, &TxyxxlrForm::N1Click);
    Kit::on(N2, &QAction::triggered, this, &TxyxxlrForm::N2Click);
    Kit::on(N3, &QAction::triggered, this, &TxyxxlrForm::N3Click);
    // Has to come after the labels and money boxes are made, because their pointers are handed
    // over here. The money handlers below do no sums themselves but pass each event on to this
    // object.
    m_figures = SaleFigures(Label14, Label15, Label18, CurrencyEdit1, CurrencyEdit2);
    Kit::onClick(BitBtn1, this, &TxyxxlrForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxyxxlrForm::BitBtn2Click);
    // A first layout, so the window has a fixed size from the start. prepareAdd and prepareEdit
    // choose it again for their own mode.
    setLayoutFor(false);
}

bool TxyxxlrForm::eventFilter(QObject* watched, QEvent* event)
{
    // The photo box, the picture and both hint lines: double click chooses a
    // photo, the right button opens the photo menu.
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Returning true ends the event here, so neither the widget nor its parents handle the
        // double click as well.
        Kit::guarded([this] { N1Click(); });
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Releases of other buttons fall through to the base class and keep their usual effect.
        if (m->button() == Qt::RightButton) {
            PopupMenu1->popup(m->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An edit takes no payment, so the course and payment box and the receipt tick are hidden, and the
// fixed height shrinks from 552 to 336 to close the gap they leave.
void TxyxxlrForm::setLayoutFor(bool add)
{
    GroupBox3->setVisible(add);
    CheckBox2->setVisible(add);
    setFixedSize(kWidth, add ? 552 : 336);
}

// --- preparing ---------------------------------------------------------------

bool TxyxxlrForm::prepareAddFromPanel()
{
    prepareAdd(3);
    return true;
}

bool TxyxxlrForm::prepareEditFromPanel(const QString& number)
{
    // False tells the caller not to run the dialog, whose fields would still hold the previous
    // student.
    if (!Registration::find(number))
        return false;
    prepareEdit(3, Registration::fromRow(kelvraDMForm->ADOQ_xybhxx));
    return true;
}

bool TxyxxlrForm::prepareAddFromRoster()
{
    if (!PermissionGate(QStringLiteral("添加学员")))
        return false;
    prepareAdd(1);
    return true;
}

bool TxyxxlrForm::prepareEditFromRoster(const Dataset& roster)
{
    // Without a row there is nothing to edit, so this is settled before the right is asked for.
    // Registration::fromRow then reads the roster's current row.
    if (!roster.isOpen() || roster.isEmpty())
        return false;
    if (!PermissionGate(QStringLiteral("修改学员")))
        return false;
    prepareEdit(1, Registration::fromRow(roster));
    return true;
}

bool TxyxxlrForm::prepareAddFromProspect(const Dataset& prospects)
{
    if (!prospects.isOpen() || prospects.isEmpty())
        return false;
    if (!PermissionGate(QStringLiteral("添加学员")))
        return false;
    // Must come before the lines below: prepareAdd empties the fields and sets m_prospect to 0, so
    // it would wipe what is taken over from the prospect.
    prepareAdd(2);
    Edit2->setText(prospects.asString(QStringLiteral("学员姓名")));
    Edit3->setText(prospects.asString(QStringLiteral("联系电话")));
    Edit6->setText(prospects.asString(QStringLiteral("联系地址")));
    Memo1->setPlainText(prospects.asString(QStringLiteral("备注信息")));
    m_prospect = prospects.asInt(QStringLiteral("编号"));
    // The snapshot is taken again with the prospect's details in it. Otherwise closing the
    // untouched form would ask about discarding input nobody typed.
    m_prepared = entered();
    return true;
}

void TxyxxlrForm::prepareAdd(int openMode)
{
    const Registration::Numbering numbering = Registration::numbering();
    QString number;
    if (numbering.automatic) {
        const Registration::Proposal p = Registration::proposeNumber(numbering.digits);
        // A problem is a warning and not a stop: the dialog still opens, with whatever number the
        // proposal holds, and the user can type another.
        if (!p.problem.isEmpty())
            Messages::warning(p.problem);
        number = p.number;
    }
    // Remembered so that BitBtn1Click can tell a number proposed here from one the user typed. It
    // is empty when numbering isn't automatic.
    m_proposed = number;
    Edit1->setText(number);
    Edit1->setEnabled(true);
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    Memo1->clear();
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        c->setCurrentIndex(0);
    DateEdit1->setDate(Clock::today());
    DateEdit2->setDate(kNoBirthday);
    CheckBox1->setChecked(false);
    // Called directly because toggled fires only on a change: if the box was unticked already, the
    // line above sends no signal and the date box would keep its old state.
    CheckBox1MouseUp();
    CheckBox2->setChecked(false);
    N3Click();
    Enrolment::fillPickList();
    // Comes after the pick list is filled anew, so that the figures start from the new list and
    // not from the courses of the previous student.
    m_figures.reset();
    setLayoutFor(true);
    // Must be set before entered is called at the end, because entered adds the course figures in
    // add mode only.
    AddMode = true;
    OpenMode = openMode;
    m_prospect = 0;
    (number.isEmpty() ? Edit1 : Edit2)->setFocus();
    // Last of the steps, since whatever differs from this snapshot later counts as the user's
    // input.
    m_prepared = entered();
}

void TxyxxlrForm::prepareEdit(int openMode, const Registration::Student& s)
{
    Edit1->setText(s.number);
    Edit1->setEnabled(false); // an edit never changes the number
    // The number the edit was opened for is kept apart from the box, and BitBtn1Click puts it back
    // before saving.
    m_editing = s.number;
    Edit2->setText(s.name);
    Edit3->setText(s.mobile);
    Edit4->setText(s.fixed);
    Edit5->setText(s.idNumber);
    Edit6->setText(s.address);
    Edit7->clear();
    // A stored text that isn't among the items leaves the box with nothing chosen, because
    // findText then gives -1.
    selectText(ComboBox1, s.sex);
    selectText(ComboBox2, s.status);
    selectText(ComboBox3, s.source);
    selectText(ComboBox4, s.idType);
    Memo1->setPlainText(s.remarks);
    DateEdit1->setDate(s.enrolled);
    // An invalid date stands for no birthday: the box shows 1980-01-01, unticked and disabled.
    // typed turns that back into an invalid date, so an untouched edit keeps the birthday empty.
    DateEdit2->setDate(s.birthday.isValid() ? s.birthday : kNoBirthday);
    CheckBox1->setChecked(s.birthday.isValid());
    CheckBox1MouseUp();
    // A picture that has gone leaves the box empty; the path stays until cleared.
    N3Click();
    // Set after N3Click, which empties the path along with the picture.
    PhotoPath = s.photo;
    // The picture is read here without loadPicture, so opening a student whose picture can't be
    // read brings up no error message.
    if (TphotoForm::exists(PhotoPath)) {
        QImageReader reader(PhotoPath);
        Image1->setPixmap(QPixmap::fromImage(reader.read()));
    }
    CheckBox2->setChecked(false);
    m_figures.reset();
    setLayoutFor(false);
    // Set before the snapshot, so that entered leaves out the course figures, which have no part
    // in an edit.
    AddMode = false;
    OpenMode = openMode;
    m_prospect = 0;
    Edit2->setFocus();
    m_prepared = entered();
}

// --- money ---------------------------------------------------------------------

Enrolment::Tally TxyxxlrForm::tally() const { return m_figures.tally(); }

void TxyxxlrForm::DBGrid1CellClick(bool tickColumn) { m_figures.tick(tickColumn); }

void TxyxxlrForm::CurrencyEdit1Change() { m_figures.discountChanged(); }

void TxyxxlrForm::CurrencyEdit2Change() { m_figures.showOwing(); }

void TxyxxlrForm::CheckBox1MouseUp() { DateEdit2->setEnabled(CheckBox1->isChecked()); }

// --- photo ---------------------------------------------------------------------

bool TxyxxlrForm::loadPicture(const QString& path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    // A file that can't be decoded gives a null image. The picture shown before then stays in
    // place, and false tells N1Click to keep the old path too.
    if (picture.isNull()) {
        Messages::error(QStringLiteral("照片文件无法显示（%1）：%2").arg(reader.errorString(), path));
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void TxyxxlrForm::N1Click()
{
    const QString path = Choosers::picture(this, QStringLiteral("获取照片"));
    if (path.isEmpty())
        return;
    // The path changes only once the picture has been shown, so the box and PhotoPath keep
    // speaking of the same file. An empty path from the chooser changes nothing.
    if (loadPicture(path))
        PhotoPath = path;
}

void TxyxxlrForm::N2Click()
{
    // With no path, or a file that has gone, the menu item does nothing.
    if (!TphotoForm::exists(PhotoPath))
        return;
    if (photoForm->prepare(PhotoPath, mainForm))
        Modal::run(photoForm);
}

// Empties the box and the path but leaves the picture file alone. Both prepare functions use it to
// drop the previous student's photo.
void TxyxxlrForm::N3Click()
{
    Image1->clear();
    PhotoPath.clear();
}

// --- saving --------------------------------------------------------------------

Registration::Student TxyxxlrForm::typed() const
{
    Registration::Student s;
    s.number = Edit1->text();
    s.name = Edit2->text();
    s.enrolled = DateEdit1->date();
    s.mobile = Edit3->text();
    s.fixed = Edit4->text();
    // The date box holds a date even when disabled, so the tick decides. An invalid QDate means no
    // birthday.
    s.birthday = CheckBox1->isChecked() ? DateEdit2->date() : QDate();
    s.sex = ComboBox1->currentText();
    s.status = ComboBox2->currentText();
    s.source = ComboBox3->currentText();
    s.idType = ComboBox4->currentText();
    s.idNumber = Edit5->text();
    s.address = Edit6->text();
    s.remarks = Memo1->toPlainText();
    s.photo = PhotoPath;
    return s;
}

void TxyxxlrForm::BitBtn1Click()
{
    // An edit is keyed by the number it was opened for, whatever the box says.
    if (!AddMode)
        Edit1->setText(m_editing);
    // The checks come in the order of the boxes and stop at the first failure with the focus on
    // the box at fault. Spaces alone count as empty.
    const QString number = Edit1->text().trimmed();
    if (number.isEmpty()) {
        Messages::error(QStringLiteral("学员编号不能为空！"));
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        Messages::error(QStringLiteral("学员姓名不能为空！"));
        Edit2->setFocus();
        return;
    }
    // The input is read in full before the roster is closed and the write begins, so the values
    // written are those that were checked.
    const Registration::Student student = typed();
    const Enrolment::Tally sold = tally();
    const Money discount = CurrencyEdit1->value();
    const Money received = CurrencyEdit2->value();
    const QString operatorName = LoginForm->OperatorName;
    // The discount is checked against the courses ticked, but a refusal counts only when adding,
    // as an edit sells nothing.
    if (const QString refusal = sold.discountRefusal(discount); AddMode && !refusal.isEmpty()) {
        Messages::error(refusal);
        CurrencyEdit1->setFocus();
        return;
    }

    // The roster, when it is showing, shows what the file holds afterwards,
    // also after a failed write.
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    const bool rosterShown = roster.isOpen();
    // The roster is closed during the write and opened afterwards to read the rows anew. Each way
    // out from here on has to call reopenRoster, or the list under this dialog would be left
    // closed.
    roster.close();
    const auto reopenRoster = [&] {
        if (rosterShown)
            roster.open();
    };
    // There are two ways to fail: a refusal comes back as text and is shown here, while an
    // exception goes on to the caller once the roster is open again. The receipt is filled through
    // the pointer for printing below.
    QString refusal;
    Receipts::Receipt receipt;
    try {
        if (AddMode)
            refusal = Registration::add(student, Enrolment::ticked(kelvraDMForm->ADODS_xzkc), sold.total, discount,
                                        received, Edit7->text(), operatorName, OpenMode == 2 ? m_prospect : 0,
                                        ComboBox5->currentText(), &receipt);
        else
            Registration::update(student);
    } catch (...) {
        reopenRoster();
        throw;
    }
    if (!refusal.isEmpty()) {
        reopenRoster();
        // The number proposed went to a student registered meanwhile (at
        // another desk): the box offers the next one for the retry.
        if (!m_proposed.isEmpty() && number == m_proposed) {
            // Nothing is saved by this: if 1005 was proposed and has been taken, the next free
            // number goes into the box and the user presses 保存 again. m_proposed follows, so a
            // second clash is handled the same way. A number the user typed is left as it stands.
            const Registration::Proposal next = Registration::proposeNumber(Registration::numbering().digits);
            if (next.problem.isEmpty()) {
                m_proposed = next.number;
                Edit1->setText(next.number);
            }
        }
        Messages::error(refusal);
        Edit1->setFocus();
        return;
    }
    // Saved: 保存 is off under the receipt and the dialog closes whatever
    // the lists, the receipt or the panel run into, so saving again can't
    // register or charge twice.
    const Modal::Booked booked(this, BitBtn1);
    reopenRoster();
    if (AddMode && CheckBox2->isChecked())
        sfreportForm->printReceipt(receipt);
    if (OpenMode == 2) {
        // A prospect has just become a student, so the prospect list is read again if it is open.
        Dataset& prospects = kelvraDMForm->ADODS_yxxy;
        if (prospects.isOpen()) {
            prospects.close();
            prospects.open();
        }
    }
    // Opened from the main panel, which goes on to show the student just saved.
    if (OpenMode == 3)
        mainForm->showStudent(number);
}

void TxyxxlrForm::BitBtn2Click() { reject(); }

QStringList TxyxxlrForm::entered() const
{
    // Flattens the form into a list of texts that is compared as a whole. The order has no meaning
    // of its own but must be the same in both snapshots. Ticking a course changes no box directly,
    // so it is seen through the sums in the two labels.
    QStringList out;
    for (const QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        out << e->text();
    out << CurrencyEdit1->text() << CurrencyEdit2->text();
    for (const QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        out << c->currentText();
    out << Memo1->toPlainText() << DateEdit1->date().toString(Qt::ISODate) << DateEdit2->date().toString(Qt::ISODate)
        << QString::number(CheckBox1->isChecked()) << PhotoPath;
    if (AddMode)
        out << Label14->text() << Label15->text(); // the courses ticked
    return out;
}

void TxyxxlrForm::reject()
{
    // 退出, Escape and the window's close box arrive here, while saving does not. The question comes
    // up only if the form is visible and differs from the snapshot, and an answer other than Yes
    // keeps it open.
    if (isVisible() && entered() != m_prepared
        && Messages::show(Messages::defaultCaption(), QStringLiteral("放弃已输入的内容吗？"), MsgIcon::Question,
                          MsgButtons::YesNo)
               != QMessageBox::Yes)
        return;
    QDialog::reject();
}

void TxyxxlrForm::done(int result)
{
    // Runs after saving and after cancelling alike, so the shared course datasets don't stay open
    // for the next screen that uses them.
    kelvraDMForm->ADODS_xzkc.close();
    kelvraDMForm->ADODS_tmpjfkc.close();
    QDialog::done(result);
}
