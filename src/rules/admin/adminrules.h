#pragma once
// The rules of the administration screens, without widgets: operators and
// their rights, the settings row, the school's particulars, clearing the
// activity tables, and the input methods this machine offers.
#include <QString>
#include <QStringList>

class Dataset;

namespace Staff {

enum class Check { Ok, EmptyName, EmptyPassword, NameTaken, PasswordsDiffer };
// The checks of a new operator, in the order the dialog makes them; the three
// texts are already trimmed. Looks the name up through ADOQ_findsamery.
Check checkNew(const QString& name, const QString& password, const QString& repeat);
// Inserts the operator with the hash of the password, and one rights row per
// function of the catalogue, all off. One transaction.
void create(const QString& name, const QString& password);
// Deletes the operator at the current row of `operators` (ADODS_gzry) and
// their rights rows. One transaction.
void deleteCurrent(Dataset& operators);

} // namespace Staff

namespace Rights {
// Opens the rights rows of `name` in `rights` (ADOQ_czqx, which keeps its
// changes until applyUpdates() writes them all in one transaction).
void openFor(Dataset& rights, const QString& name);
// Flips 操作权限 of the row; the change waits in the dataset. False for no
// such row.
bool toggle(Dataset& rights, int row);
} // namespace Rights

// The single row of 其它设置, as the settings screen edits it.
struct OtherSettings {
    bool startupReminder = false;   // 启动提醒
    int birthdayDays = 0;           // 生日提醒
    bool autoNumber = false;        // 自动编号
    int numberDigits = 0;           // 编号位数
};
OtherSettings readOtherSettings();
void saveOtherSettings(const OtherSettings& s);

// The single row of 用户信息.
struct SchoolInfo {
    QString name, address, phone, postcode, email;
};
SchoolInfo readSchoolInfo();
void saveSchoolInfo(const SchoolInfo& s);

namespace Cleanup {
// The six tables of day-to-day records, in the order they are emptied.
const QStringList& activityTables();
// Empties them all, in one transaction.
void clearActivity();
} // namespace Cleanup

namespace InputMethods {
// The Chinese input methods that fcitx5 and ibus describe in their data
// folders (…/fcitx5/inputmethod/*.conf, …/ibus/component/*.xml), by the
// name they show, sorted, without repeats.
QStringList described(const QStringList& dataDirs);
// The common Chinese input methods, for a machine where none is described.
QStringList common();
// What the input method screen offers: the described ones of this machine,
// else the common ones.
QStringList offered();
} // namespace InputMethods
