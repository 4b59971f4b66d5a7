#include "main.h"

#include "app/about.h"
#include "app/changemm.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/permission.h"
#include "app/relogin.h"
#include "app/settings.h"
#include "data/kelvradm.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "platform/modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {
QIcon icon(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }
} // namespace

TmainForm::TmainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QStringLiteral("朔岚培训学校管理系统1.0版"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    buildMenu();
    buildToolBar();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    buildOutlookBar();
    splitter->addWidget(fcOutlookBar1);
    splitter->addWidget(buildStudentPanel());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({145, 900});
    setCentralWidget(splitter);

    const int widths[] = {370, 150, 300};
    const QString texts[] = {QStringLiteral(" 朔岚培训学校管理系统：学员、课程、收费、考勤一站式管理"), QString(), QString()};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(texts[i], this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        statusBar()->addPermanentWidget(l, i == 2 ? 1 : 0);
        m_status.append(l);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    resize(1024, 720);

    // The window's own initialisation.
    resetStudentPanel();
    Panel12->hide();
    PageControl1->setCurrentIndex(0);
}

void TmainForm::setStatusPanel(int index, const QString& text) { m_status.value(index)->setText(text); }
QString TmainForm::statusPanel(int index) const { return m_status.value(index)->text(); }

void TmainForm::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto add = [this](QMenu* m, QAction*& a, const char* name, const QString& text, void (TmainForm::*slot)()) {
        a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    QMenu* m1 = bar->addMenu(QStringLiteral("学员管理"));
    add(m1, N9, "N9", QStringLiteral("学员基本信息"), &TmainForm::N9Click);
    add(m1, N10, "N10", QStringLiteral("学员交费管理"), &TmainForm::N10Click);
    add(m1, N11, "N11", QStringLiteral("学员事件提醒"), &TmainForm::N11Click);
    add(m1, N12, "N12", QStringLiteral("学员请假管理"), &TmainForm::N12Click);
    QMenu* m2 = bar->addMenu(QStringLiteral("统计报表"));
    add(m2, N13, "N13", QStringLiteral("学员交费统计"), &TmainForm::N13Click);
    add(m2, N14, "N14", QStringLiteral("学员情况统计"), &TmainForm::N14Click);
    add(m2, N15, "N15", QStringLiteral("学员课程统计"), &TmainForm::N15Click);
    add(m2, N16, "N16", QStringLiteral("学员上课统计"), &TmainForm::N16Click);
    QMenu* m3 = bar->addMenu(QStringLiteral("基本设置"));
    add(m3, N17, "N17", QStringLiteral("课程设置"), &TmainForm::N17Click);
    add(m3, N18, "N18", QStringLiteral("其它设置"), &TmainForm::N18Click);
    QMenu* m4 = bar->addMenu(QStringLiteral("系统维护"));
    add(m4, N19, "N19", QStringLiteral("操作权限"), &TmainForm::N19Click);
    add(m4, N20, "N20", QStringLiteral("数据备份"), &TmainForm::N20Click);
    add(m4, N21, "N21", QStringLiteral("数据恢复"), &TmainForm::N21Click);
    add(m4, N22, "N22", QStringLiteral("数据压缩"), &TmainForm::N22Click);
    add(m4, N23, "N23", QStringLiteral("数据清理"), &TmainForm::N23Click);
    QMenu* m5 = bar->addMenu(QStringLiteral("关于系统"));
    add(m5, N24, "N24", QStringLiteral("版权信息"), &TmainForm::N24Click);
    add(m5, N26, "N26", QStringLiteral("系统介绍"), &TmainForm::N26Click);
    auto top = [&](QAction*& a, const char* name, const QString& text, void (TmainForm::*slot)()) {
        a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    top(N6, "N6", QStringLiteral("设置输入法"), &TmainForm::N6Click);
    top(N7, "N7", QStringLiteral("操作手册"), &TmainForm::N7Click);
    top(N8, "N8", QStringLiteral("退出系统"), &TmainForm::N8Click);
}

void TmainForm::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("工具栏"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    auto add = [this](QAction*& a, const char* name, const QString& text, QStyle::StandardPixmap p,
                      void (TmainForm::*slot)()) {
        a = ToolBar1->addAction(icon(p), text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        if (QWidget* w = ToolBar1->widgetForAction(a))
            w->setMinimumSize(79, 59);
    };
    add(ToolButton1, "ToolButton1", QStringLiteral("意向学员"), QStyle::SP_FileDialogContentsView, &TmainForm::ToolButton1Click);
    add(ToolButton2, "ToolButton2", QStringLiteral("软件帮助"), QStyle::SP_DialogHelpButton, &TmainForm::N7Click);
    add(ToolButton3, "ToolButton3", QStringLiteral("门禁管理"), QStyle::SP_DialogApplyButton, &TmainForm::ToolButton3Click);
    add(ToolButton5, "ToolButton5", QStringLiteral("批量上课登记"), QStyle::SP_FileDialogListView, &TmainForm::ToolButton5Click);
    add(ToolButton4, "ToolButton4", QStringLiteral("每日提醒"), QStyle::SP_MessageBoxInformation, &TmainForm::ToolButton4Click);
    ToolBar1->addSeparator();
    add(ToolButton6, "ToolButton6", QStringLiteral("更改密码"), QStyle::SP_DialogResetButton, &TmainForm::ToolButton6Click);
    add(ToolButton7, "ToolButton7", QStringLiteral("用户信息"), QStyle::SP_FileDialogDetailedView, &TmainForm::ToolButton7Click);
    add(ToolButton9, "ToolButton9", QStringLiteral("重新登陆"), QStyle::SP_BrowserReload, &TmainForm::ToolButton9Click);
    add(ToolButton10, "ToolButton10", QStringLiteral("退出系统"), QStyle::SP_DialogCloseButton, &TmainForm::N8Click);
}

void TmainForm::buildOutlookBar()
{
    fcOutlookBar1 = new QToolBox(this);
    fcOutlookBar1->setObjectName(QStringLiteral("fcOutlookBar1"));
    fcOutlookBar1->setMinimumWidth(120);
    struct Item { QString text; QStyle::StandardPixmap pix; void (TmainForm::*slot)(); };
    const QList<QPair<QString, QList<Item>>> groups = {
        {QStringLiteral("学员管理"),
         {{QStringLiteral("学员基本信息"), QStyle::SP_FileDialogDetailedView, &TmainForm::N9Click},
          {QStringLiteral("学员交费管理"), QStyle::SP_DialogSaveButton, &TmainForm::N10Click},
          {QStringLiteral("学员事件提醒"), QStyle::SP_MessageBoxInformation, &TmainForm::N11Click},
          {QStringLiteral("学员请假管理"), QStyle::SP_FileDialogInfoView, &TmainForm::N12Click}}},
        {QStringLiteral("统计报表"),
         {{QStringLiteral("学员交费统计"), QStyle::SP_FileDialogListView, &TmainForm::N13Click},
          {QStringLiteral("学员情况统计"), QStyle::SP_FileDialogContentsView, &TmainForm::N14Click},
          {QStringLiteral("学员课程统计"), QStyle::SP_FileDialogDetailedView, &TmainForm::N15Click},
          {QStringLiteral("学员上课统计"), QStyle::SP_FileDialogInfoView, &TmainForm::N16Click}}},
        {QStringLiteral("基本设置"),
         {{QStringLiteral("课程设置"), QStyle::SP_FileDialogNewFolder, &TmainForm::N17Click},
          {QStringLiteral("其它设置"), QStyle::SP_ComputerIcon, &TmainForm::N18Click}}},
        {QStringLiteral("系统维护"),
         {{QStringLiteral("操作权限"), QStyle::SP_DialogApplyButton, &TmainForm::N19Click},
          {QStringLiteral("数据备份"), QStyle::SP_DriveHDIcon, &TmainForm::N20Click},
          {QStringLiteral("数据恢复"), QStyle::SP_BrowserReload, &TmainForm::N21Click},
          {QStringLiteral("数据压缩"), QStyle::SP_DriveFDIcon, &TmainForm::N22Click},
          {QStringLiteral("数据清理"), QStyle::SP_TrashIcon, &TmainForm::N23Click}}},
        {QStringLiteral("关于系统"),
         {{QStringLiteral("版权信息"), QStyle::SP_MessageBoxInformation, &TmainForm::N24Click},
          {QStringLiteral("系统介绍"), QStyle::SP_DialogHelpButton, &TmainForm::N26Click}}},
    };
    for (int g = 0; g < groups.size(); ++g) {
        auto* list = new QListWidget(fcOutlookBar1);
        list->setObjectName(QStringLiteral("fcOutlookBar1OutlookList%1").arg(g + 1));
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        list->setMovement(QListView::Static);
        list->setIconSize(QSize(32, 32));
        list->setGridSize(QSize(110, 64));
        list->setWrapping(false);
        list->setStyleSheet(QStringLiteral("QListWidget { background: #5a7fb0; color: white; }"));
        QList<std::function<void()>> handlers;
        for (const Item& it : groups[g].second) {
            auto* item = new QListWidgetItem(icon(it.pix), it.text, list);
            item->setTextAlignment(Qt::AlignHCenter);
            handlers.append([this, slot = it.slot] { (this->*slot)(); });
        }
        m_outlookHandlers.append(handlers);
        connect(list, &QListWidget::itemClicked, this, [this, g, list](QListWidgetItem* item) {
            clickOutlookItem(g, list->row(item));
        });
        fcOutlookBar1->addItem(list, groups[g].first);
        outlookLists.append(list);
    }
}

void TmainForm::clickOutlookItem(int group, int item)
{
    if (group < 0 || group >= m_outlookHandlers.size() || item < 0 || item >= m_outlookHandlers[group].size())
        return;
    m_outlookHandlers[group][item]();
}

// Entries whose screens are not part of this build yet run their gate only.
void TmainForm::N9Click() { PermissionGate(QStringLiteral("学员基本信息")); }
void TmainForm::N10Click() { PermissionGate(QStringLiteral("学员交费管理")); }
void TmainForm::N11Click() { PermissionGate(QStringLiteral("学员事件提醒")); }
void TmainForm::N12Click() { PermissionGate(QStringLiteral("学员请假管理")); }
void TmainForm::N13Click() { PermissionGate(QStringLiteral("学员交费统计")); }
void TmainForm::N14Click() { PermissionGate(QStringLiteral("学员情况统计")); }
void TmainForm::N15Click() { PermissionGate(QStringLiteral("学员课程统计")); }
void TmainForm::N16Click() { PermissionGate(QStringLiteral("学员上课统计")); }
void TmainForm::N17Click() { PermissionGate(QStringLiteral("课程设置")); }
void TmainForm::N18Click() { PermissionGate(QStringLiteral("其它设置")); }
void TmainForm::N19Click() { PermissionGate(QStringLiteral("操作权限")); }
void TmainForm::N20Click() { PermissionGate(QStringLiteral("数据备份")); }
void TmainForm::N21Click() { PermissionGate(QStringLiteral("数据恢复")); }
void TmainForm::N22Click() { PermissionGate(QStringLiteral("数据压缩")); }
void TmainForm::N23Click() { PermissionGate(QStringLiteral("数据清理")); }
void TmainForm::ToolButton1Click() { PermissionGate(QStringLiteral("意向学员")); }
void TmainForm::ToolButton3Click() { PermissionGate(QStringLiteral("门禁管理")); }
void TmainForm::ToolButton5Click() { PermissionGate(QStringLiteral("批量上课登记")); }
void TmainForm::ToolButton4Click() {}
void TmainForm::ToolButton7Click() {}
void TmainForm::N6Click() {}

void TmainForm::N24Click() { Modal::run(bqxxForm); }
void TmainForm::N26Click() { Modal::run(xtjsForm); }

void TmainForm::N7Click()
{
    const QString manual = installSettings().manualPath();
    if (QFileInfo::exists(manual))
        Desktop::openDocument(manual);
    else
        Messages::error(QStringLiteral("操作手册不存在！"));
}

void TmainForm::ToolButton6Click()
{
    changemmForm->prepare(LoginForm->OperatorName);
    Modal::run(changemmForm);
}

void TmainForm::ToolButton9Click()
{
    reloginForm->prepare();
    Modal::run(reloginForm);
}

bool TmainForm::askToLeave()
{
    return Messages::show(Messages::defaultCaption(), QStringLiteral("您确定退出本系统吗？"), MsgIcon::Question,
                          MsgButtons::OkCancel) == QMessageBox::Ok;
}

void TmainForm::N8Click()
{
    if (!askToLeave())
        return;
    hide();
    kelvraDMForm->closeConnection();
    LoginForm->close();
}

void TmainForm::closeEvent(QCloseEvent* e)
{
    if (!askToLeave()) {
        e->ignore();
        return;
    }
    e->accept();
    kelvraDMForm->closeConnection();
    LoginForm->close();
}
