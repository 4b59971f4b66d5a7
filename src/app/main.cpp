/*
 * Builds the main window and routes its menu, toolbar and outlook bar to the screens. entries()
 * describes the commands and buildActions() turns them into the actions that the three bars share.
 * A trigger passes the guard and, where one is named, the permission gate, and then runs a
 * handler, which typically prepares a form and runs it modally. The window also ticks the
 * automatic backup and handles leaving: the question, the closing backup, the connection, and last
 * the login window, whose close ends the program.
 */
#include "main.h"

#include "screens/admin/czrz.h"
#include "screens/admin/czysz.h"
#include "screens/admin/databackup.h"
#include "screens/admin/datarestore.h"
#include "screens/admin/qtsz.h"
#include "screens/admin/sjql.h"
#include "screens/admin/sjys.h"
#include "screens/admin/srf.h"
#include "screens/admin/userinfo.h"
#include "app/about.h"
#include "app/changemm.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/permission.h"
#include "app/relogin.h"
#include "rules/admin/settings.h"
#include "screens/attendance/mjgl.h"
#include "screens/attendance/xypldj.h"
#include "screens/courses/kcsz.h"
#include "data/kelvradm.h"
#include "screens/fees/xyjf.h"
#include "screens/prospects/yxxy.h"
#include "widgets/desktop.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "screens/reminders/mrtx.h"
#include "screens/reminders/sjtx.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xysktj.h"
#include "screens/students/xydr.h"
#include "screens/students/xyjbxx.h"
#include "screens/reminders/xyqj.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QStyle>
#include <QToolBar>

TmainForm::TmainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QStringLiteral("朔岚培训学校管理系统1.0版"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    // This has to come first: the menu, the toolbar and the outlook bar read the action members,
    // which are set here.
    buildActions();
    buildMenu();
    buildToolBar();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    buildOutlookBar();
    splitter->addWidget(fcOutlookBar1);
    splitter->addWidget(buildStudentPanel());
    // Index 1, the student panel, takes the width gained when the window grows; the outlook bar
    // keeps roughly its 145 pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({145, 900});
    setCentralWidget(splitter);

    // The fourth panel names the engine and the database the desk works on.
    const int widths[] = {370, 150, 300, 220};
    const QString texts[] = {QStringLiteral(" 朔岚培训学校管理系统：学员、课程、收费、考勤一站式管理"), QString(),
                             QString(), QString()};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(texts[i], this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        // The third panel (i == 2) has stretch 1 and takes the leftover width; the others stay
        // near their minimum.
        statusBar()->addPermanentWidget(l, i == 2 ? 1 : 0);
        m_status.append(l);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    resize(1024, 720);

    AutoBackupTimer = new QTimer(this);
    AutoBackupTimer->setObjectName(QStringLiteral("AutoBackupTimer"));
    // In milliseconds, so one tick a minute. The tick just calls AutomaticBackup::whenDue(), which
    // is left to decide what to do.
    AutoBackupTimer->setInterval(60 * 1000);
    Kit::on(AutoBackupTimer, &QTimer::timeout, this, &TmainForm::AutoBackupTimerTimer);
    AutoBackupTimer->start();

    // The window's own initialisation.
    resetStudentPanel();
    PageControl1->setCurrentIndex(0);
}

// index counts from 0 while the object names count from 1: the login's setStatusPanel(1, ...)
// writes to StatusPanel2. It must lie in 0 to 3, because value() yields a null pointer beyond
// that.
void TmainForm::setStatusPanel(int index, const QString& text) { m_status.value(index)->setText(text); }
QString TmainForm::statusPanel(int index) const { return m_status.value(index)->text(); }

namespace {
// One entry of the main window: its action is shared by the menu, the toolbar
// and the outlook bar. The gate (when named) runs before the handler.
struct Entry {
    // A pointer to member lets this static table name the action without having a window;
    // buildActions() fills it in for its own window.
    QAction* TmainForm::*member;
    const char* name;
    QString text;
    // The permission asked for, empty when the entry is open to everyone. It can differ from the
    // caption: N27, 操作日志, asks for 操作权限, and N28, 导入学员, asks for 添加学员.
    QString gate;
    void (TmainForm::*handler)();
    QStyle::StandardPixmap icon;
    // N7, for example, reads 操作手册 in the menu and 软件帮助 on the toolbar.
    QString toolText = {}; // the toolbar's caption where it differs
};

QString s(const char16_t* t) { return QString::fromUtf16(t); }

// Row order places nothing on screen: the menus and the outlook bar follow groupItems() and the
// toolbar has its own list, and they find the actions through the members. A new row needs a
// QAction member and a handler, and must also be put in one of those lists to be seen.
const QList<Entry>& entries()
{
    using M = TmainForm;
    // clang-format off
    static const QList<Entry> list = {
        {&M::N9, "N9", s(u"学员基本信息"), s(u"学员基本信息"), &M::N9Click, QStyle::SP_FileDialogDetailedView},
        {&M::N10, "N10", s(u"学员交费管理"), s(u"学员交费管理"), &M::N10Click, QStyle::SP_DialogSaveButton},
        {&M::N11, "N11", s(u"学员事件提醒"), s(u"学员事件提醒"), &M::N11Click, QStyle::SP_MessageBoxInformation},
        {&M::N12, "N12", s(u"学员请假管理"), s(u"学员请假管理"), &M::N12Click, QStyle::SP_FileDialogInfoView},
        {&M::N13, "N13", s(u"学员交费统计"), s(u"学员交费统计"), &M::N13Click, QStyle::SP_FileDialogListView},
        {&M::N14, "N14", s(u"学员情况统计"), s(u"学员情况统计"), &M::N14Click, QStyle::SP_FileDialogContentsView},
        {&M::N15, "N15", s(u"学员课程统计"), s(u"学员课程统计"), &M::N15Click, QStyle::SP_FileDialogDetailedView},
        {&M::N16, "N16", s(u"学员上课统计"), s(u"学员上课统计"), &M::N16Click, QStyle::SP_FileDialogInfoView},
        {&M::N17, "N17", s(u"课程设置"), s(u"课程设置"), &M::N17Click, QStyle::SP_FileDialogNewFolder},
        {&M::N18, "N18", s(u"其它设置"), s(u"其它设置"), &M::N18Click, QStyle::SP_ComputerIcon},
        {&M::N19, "N19", s(u"操作权限"), s(u"操作权限"), &M::N19Click, QStyle::SP_DialogApplyButton},
        {&M::N20, "N20", s(u"数据备份"), s(u"数据备份"), &M::N20Click, QStyle::SP_DriveHDIcon},
        {&M::N21, "N21", s(u"数据恢复"), s(u"数据恢复"), &M::N21Click, QStyle::SP_BrowserReload},
        {&M::N22, "N22", s(u"数据压缩"), s(u"数据压缩"), &M::N22Click, QStyle::SP_DriveFDIcon},
        {&M::N23, "N23", s(u"数据清理"), s(u"数据清理"), &M::N23Click, QStyle::SP_TrashIcon},
        {&M::N27, "N27", s(u"操作日志"), s(u"操作权限"), &M::N27Click, QStyle::SP_FileDialogListView},
        {&M::N28, "N28", s(u"导入学员"), s(u"添加学员"), &M::N28Click, QStyle::SP_ArrowDown},
        {&M::N24, "N24", s(u"版权信息"), {}, &M::N24Click, QStyle::SP_MessageBoxInformation},
        {&M::N26, "N26", s(u"系统介绍"), {}, &M::N26Click, QStyle::SP_DialogHelpButton},
        {&M::N6, "N6", s(u"设置输入法"), {}, &M::N6Click, QStyle::SP_ComputerIcon},
        {&M::N7, "N7", s(u"操作手册"), {}, &M::N7Click, QStyle::SP_DialogHelpButton, s(u"软件帮助")},
        {&M::N8, "N8", s(u"退出系统"), {}, &M::N8Click, QStyle::SP_DialogCloseButton},
        {&M::ToolButton1, "ToolButton1", s(u"意向学员"), s(u"意向学员"), &M::ToolButton1Click, QStyle::SP_FileDialogContentsView},
        {&M::ToolButton3, "ToolButton3", s(u"门禁管理"), s(u"门禁管理"), &M::ToolButton3Click, QStyle::SP_DialogApplyButton},
        {&M::ToolButton5, "ToolButton5", s(u"批量上课登记"), s(u"批量上课登记"), &M::ToolButton5Click, QStyle::SP_FileDialogListView},
        {&M::ToolButton4, "ToolButton4", s(u"每日提醒"), {}, &M::ToolButton4Click, QStyle::SP_MessageBoxInformation},
        {&M::ToolButton6, "ToolButton6", s(u"更改密码"), {}, &M::ToolButton6Click, QStyle::SP_DialogResetButton},
        {&M::ToolButton7, "ToolButton7", s(u"用户信息"), {}, &M::ToolButton7Click, QStyle::SP_FileDialogDetailedView},
        {&M::ToolButton9, "ToolButton9", s(u"重新登陆"), {}, &M::ToolButton9Click, QStyle::SP_BrowserReload},
    };
    // clang-format on
    return list;
}

// The menu's groups, which the outlook bar shows too; the menu bar's own
// items follow them.
const QStringList& groupTitles()
{
    // The position is the group number used by GroupItem::group, by the menus and by the outlook
    // pages, so reordering the titles moves the entries under other headings.
    static const QStringList titles = {s(u"学员管理"), s(u"统计报表"), s(u"基本设置"), s(u"系统维护"), s(u"关于系统")};
    return titles;
}

struct GroupItem {
    // The macro list counts groups from 1 and g - 1 converts: its group 1 becomes 0, which is
    // 学员管理.
    int group;                    // counted from 0
    QAction* TmainForm::*action;  // the menu entry
    void (TmainForm::*outlook)(); // its outlook item's handler
};
// The handler names are pasted together from the macro's numbers: g = 2 and i = 3 would give
// fcOutlookBar1OutlookList2Items3Click. Within a group the items keep the order of
// KELV_OUTLOOK_ITEMS, in the menu as well as in the outlook bar.
const QList<GroupItem>& groupItems()
{
    static const QList<GroupItem> list = {
#define KELV_GROUP_ITEM(g, i, twin) {g - 1, &TmainForm::twin, &TmainForm::fcOutlookBar1OutlookList##g##Items##i##Click},
        KELV_OUTLOOK_ITEMS(KELV_GROUP_ITEM)
#undef KELV_GROUP_ITEM
    };
    return list;
}
} // namespace

void TmainForm::buildActions()
{
    for (const Entry& e : entries()) {
        auto* a = new QAction(Kit::standardIcon(e.icon), e.text, this);
        a->setObjectName(QString::fromLatin1(e.name));
        if (!e.toolText.isEmpty())
            a->setIconText(e.toolText);
        // The gate is asked at the time of the trigger, not when the action is made, so the answer
        // may change with the operator. A refusal stops the || test there and the handler does not
        // run. The gate stands inside the guard too, so an exception from it is treated like one
        // from the handler.
        connect(a, &QAction::triggered, this, [this, gate = e.gate, handler = e.handler] {
            Kit::guarded([&] {
                if (gate.isEmpty() || PermissionGate(gate))
                    (this->*handler)();
            });
        });
        // Stores through the member pointer: for the row "N9" this is N9 = a.
        this->*e.member = a;
    }
    // The toolbar's manual and exit buttons are the menu's entries.
    ToolButton2 = N7;
    ToolButton10 = N8;
}

void TmainForm::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QList<QMenu*> menus;
    for (const QString& title : groupTitles())
        menus.append(bar->addMenu(title));
    // item.group indexes menus directly, so the groups in the macro list must not go past the last
    // title.
    for (const GroupItem& item : groupItems())
        menus[item.group]->addAction(this->*item.action);
    // Added after the loop, so it stands last in the first menu.
    menus[0]->addAction(N28);
    // A menu bar draws an item's picture instead of its words, so its own
    // items are word-only stand-ins that trigger the entry's one action.
    for (QAction* a : {N6, N7, N8}) {
        QAction* item = bar->addAction(a->text());
        item->setObjectName(a->objectName() + QStringLiteral("Item"));
        connect(item, &QAction::triggered, a, &QAction::trigger);
    }
}

void TmainForm::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("工具栏"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    // clang-format off
    const QList<QPair<QAction*, const char*>> tools = {
        {ToolButton1, "ToolButton1"}, {ToolButton2, "ToolButton2"}, {ToolButton3, "ToolButton3"},
        {ToolButton5, "ToolButton5"}, {ToolButton4, "ToolButton4"}, {nullptr, nullptr},
        {ToolButton6, "ToolButton6"}, {ToolButton7, "ToolButton7"}, {ToolButton9, "ToolButton9"},
        {ToolButton10, "ToolButton10"},
    };
    // clang-format on
    for (const auto& [a, name] : tools) {
        // The null pair in the list marks the place of the separator.
        if (!a) {
            ToolBar1->addSeparator();
            continue;
        }
        ToolBar1->addAction(a);
        if (QWidget* w = ToolBar1->widgetForAction(a)) {
            // The name comes from the list and not from the action, because ToolButton2 and
            // ToolButton10 are the actions N7 and N8: the buttons get the toolbar names while the
            // actions keep their own.
            w->setObjectName(QString::fromLatin1(name));
            w->setMinimumSize(79, 59);
        }
    }
}

// Makes one page for each group title. A page's rows and its handlers are filled in the same pass
// over groupItems(), so row r of page g belongs to m_outlookHandlers[g][r]. Adding, sorting or
// removing rows without doing the same to the handlers would make clicks run the wrong command.
void TmainForm::buildOutlookBar()
{
    fcOutlookBar1 = new QToolBox(this);
    fcOutlookBar1->setObjectName(QStringLiteral("fcOutlookBar1"));
    fcOutlookBar1->setMinimumWidth(120);
    for (int g = 0; g < groupTitles().size(); ++g) {
        auto* list = new QListWidget(fcOutlookBar1);
        list->setObjectName(QStringLiteral("fcOutlookBar1OutlookList%1").arg(g + 1));
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        list->setMovement(QListView::Static);
        list->setIconSize(QSize(32, 32));
        list->setGridSize(QSize(110, 64));
        list->setWrapping(false);
        // A group's items are alike (one picture size, captions of one
        // length): the first one's size stands for all, so the others'
        // pictures are read when drawn, not when the window is made.
        list->setUniformItemSizes(true);
        list->setStyleSheet(QStringLiteral("QListWidget { background: #5a7fb0; color: white; }"));
        QList<void (TmainForm::*)()> handlers;
        for (const GroupItem& gi : groupItems()) {
            if (gi.group != g)
                continue;
            const QAction* a = this->*gi.action;
            // Giving list as the parent appends the item. It gets the icon and text as they are
            // now; a later change to the action does not reach it.
            auto* item = new QListWidgetItem(a->icon(), a->text(), list);
            item->setTextAlignment(Qt::AlignHCenter);
            handlers.append(gi.outlook);
        }
        m_outlookHandlers.append(handlers);
        // g and list are captured by value, since both differ from page to page and are gone when
        // the click comes.
        connect(list, &QListWidget::itemClicked, this,
                [this, g, list](QListWidgetItem* item) { Kit::guarded([&] { clickOutlookItem(g, list->row(item)); }); });
        fcOutlookBar1->addItem(list, groupTitles()[g]);
        outlookLists.append(list);
    }
}

// Both numbers count from 0: group 0, item 0 is the first entry under 学员管理. Numbers outside the
// table are ignored, among them the -1 that row() returns for an item not in the list.
void TmainForm::clickOutlookItem(int group, int item)
{
    if (group < 0 || group >= m_outlookHandlers.size() || item < 0 || item >= m_outlookHandlers[group].size())
        return;
    (this->*m_outlookHandlers[group][item])();
}

// Each outlook item runs the same body as its menu twin: the shared action,
// gate included.
#define KELV_OUTLOOK_BODY(g, i, twin) \
    void TmainForm::fcOutlookBar1OutlookList##g##Items##i##Click() { twin->trigger(); }
// This defines the handlers whose addresses groupItems() takes. A click in the bar thus runs
// inside two guards, the list's and the action's, and the inner one meets a failure of the handler
// first.
KELV_OUTLOOK_ITEMS(KELV_OUTLOOK_BODY)
#undef KELV_OUTLOOK_BODY

void TmainForm::N9Click()
{
    // The form is made once and reused, so prepare() comes before Modal::run(), here and in the
    // similar handlers below; otherwise the screen could open with what its last use left behind.
    xyjbxxForm->prepare();
    Modal::run(xyjbxxForm);
}

void TmainForm::N28Click()
{
    xydrForm->prepare();
    Modal::run(xydrForm);
}

void TmainForm::N11Click()
{
    sjtxForm->prepare();
    Modal::run(sjtxForm);
}

// The same form is run after a login through runAtLogin(); this is the way in when the operator
// asks for it.
void TmainForm::ToolButton4Click() { mrtxForm->runOnDemand(); }

void TmainForm::N10Click()
{
    xyjfForm->prepare();
    Modal::run(xyjfForm);
}

void TmainForm::N12Click()
{
    xyqjForm->prepare();
    Modal::run(xyqjForm);
}

// The statistics entry opens the same screen; only its gate differs.
void TmainForm::N13Click() { N10Click(); }

void TmainForm::N14Click()
{
    xyqktjForm->prepare();
    Modal::run(xyqktjForm);
}

void TmainForm::N15Click()
{
    xykctjForm->prepare();
    Modal::run(xykctjForm);
}

void TmainForm::N16Click()
{
    xysktjForm->prepare();
    Modal::run(xysktjForm);
}

void TmainForm::N17Click()
{
    kcszForm->prepare();
    Modal::run(kcszForm);
}

void TmainForm::N18Click()
{
    qtszForm->prepare();
    Modal::run(qtszForm);
}

void TmainForm::N19Click()
{
    czszForm->prepare();
    Modal::run(czszForm);
}

void TmainForm::N20Click()
{
    backupForm->prepare();
    Modal::run(backupForm);
}

void TmainForm::N21Click()
{
    restoreForm->prepare();
    Modal::run(restoreForm);
}

void TmainForm::N22Click() { Modal::run(sjysForm); }

void TmainForm::N23Click() { Modal::run(sjqlForm); }

void TmainForm::N27Click()
{
    czrzForm->prepare();
    Modal::run(czrzForm);
}

void TmainForm::ToolButton1Click()
{
    yxxyForm->prepare();
    Modal::run(yxxyForm);
}

void TmainForm::ToolButton3Click()
{
    mjglForm->prepare();
    Modal::run(mjglForm);
}

void TmainForm::ToolButton5Click()
{
    xypldjForm->prepare();
    Modal::run(xypldjForm);
}

void TmainForm::ToolButton7Click()
{
    userinfoForm->prepare();
    Modal::run(userinfoForm);
}

void TmainForm::N6Click() { Modal::run(srfForm); }

// This box and the next hold fixed text, so there is nothing to prepare.
void TmainForm::N24Click() { Modal::run(bqxxForm); }
void TmainForm::N26Click() { Modal::run(xtjsForm); }

void TmainForm::N7Click()
{
    // The path and the file are looked up at the click, so a manual put in place while the program
    // runs is found.
    const QString manual = installSettings().manualPath();
    if (!QFileInfo::exists(manual))
        Messages::error(QStringLiteral("操作手册不存在！"));
    else if (!Desktop::openDocument(manual))
        // No browser took it: say where the file is, so it can be opened by hand.
        Messages::error(
            QStringLiteral("无法打开操作手册 %1，请用浏览器打开这个文件。").arg(QDir::toNativeSeparators(manual)));
}

void TmainForm::ToolButton6Click()
{
    // The dialog verifies and changes the password of the operator named here, so
    // LoginForm->OperatorName has to follow a change of operator.
    changemmForm->prepare(LoginForm->OperatorName);
    Modal::run(changemmForm);
}

void TmainForm::ToolButton9Click()
{
    reloginForm->prepare();
    Modal::run(reloginForm);
}

// True for an Ok answer alone; whatever else show() returns means staying.
bool TmainForm::askToLeave()
{
    return Messages::show(Messages::defaultCaption(), QStringLiteral("您确定退出本系统吗？"), MsgIcon::Question,
                          MsgButtons::OkCancel)
           == QMessageBox::Ok;
}

void TmainForm::N8Click()
{
    if (!askToLeave())
        return;
    // Hiding, unlike closing, does not run closeEvent(), so the question is not asked twice.
    hide();
    // The closing backup comes while the connection is still open, and the login window is closed
    // last because its closeEvent() ends the event loop.
    AutomaticBackup::atClose();
    kelvraDMForm->closeConnection();
    LoginForm->close();
}

void TmainForm::AutoBackupTimerTimer() { AutomaticBackup::whenDue(); }

void TmainForm::closeEvent(QCloseEvent* e)
{
    if (!askToLeave()) {
        // An ignored close event leaves the window open and the program running, with no backup
        // made and the connection untouched.
        e->ignore();
        return;
    }
    e->accept();
    // The same sequence as in N8Click, for the close box; a step added to one way out belongs in
    // the other too.
    AutomaticBackup::atClose();
    kelvraDMForm->closeConnection();
    LoginForm->close();
}
