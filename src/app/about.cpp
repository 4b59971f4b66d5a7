#include "about.h"

#include "widgets/formkit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// d must come without a layout, because one is installed on it here. The labels and the layout
// belong to d and are freed with it.
QPushButton* buildAbout(QDialog* d, const QString& name, const QString& caption, const QString& heading,
                        const QString& body)
{
    d->setObjectName(name);
    d->setWindowTitle(caption);
    auto* title = new QLabel(heading, d);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(body, d);
    text->setWordWrap(true);
    // The body is read as markup, so a literal "<" or "&" in it has to be escaped.
    text->setTextFormat(Qt::RichText);
    QPushButton* ok = Kit::button(d, "BitBtn1", QStringLiteral("确定"));
    ok->setDefault(true);
    Kit::onClick(ok, d, &QDialog::accept);
    auto* l = new QVBoxLayout(d);
    l->addWidget(title);
    // Stretch 1 hands spare height to the body; the heading and the button keep their own.
    l->addWidget(text, 1);
    l->addWidget(ok, 0, Qt::AlignHCenter);
    d->resize(420, 260);
    return ok;
}
} // namespace

TbqxxForm::TbqxxForm(QWidget* parent)
    : QDialog(parent)
{
    BitBtn1 = buildAbout(this, QStringLiteral("bqxxForm"), QStringLiteral("版权信息"),
                         QStringLiteral("朔岚培训学校管理系统"),
                         QStringLiteral("<p>版本：2.5</p>"
                                        "<p>本软件供培训学校前台日常管理使用：学员、课程、收费、考勤、提醒、请假、"
                                        "意向学员、统计报表与数据维护。</p>"
                                        "<p>版权所有 © 朔岚培训学校管理系统开发组。保留所有权利。</p>"));
}

TxtjsForm::TxtjsForm(QWidget* parent)
    : QDialog(parent)
{
    BitBtn1 = buildAbout(this, QStringLiteral("xtjsForm"), QStringLiteral("软件简介"), QStringLiteral("系统介绍"),
                         QStringLiteral("<p>在主窗口右侧的学员面板中输入学员编号并回车，即可查看该学员的资料、欠费、"
                                        "上课次数、所报课程、上课记录、交费记录、提醒、请假和学习情况。</p>"
                                        "<p>左侧导航栏与菜单进入各项功能：学员管理、统计报表、基本设置和系统维护。"
                                        "除超级用户外，操作人员只能使用被授权的功能。</p>"
                                        "<p>全部数据保存在一个加密的数据库文件中，请定期备份。</p>"));
}
