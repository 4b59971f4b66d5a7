#pragma once
// Shared test seams: a message recorder, a scripted modal runner and a
// temporary folder. See docs/testing.md.
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>

class Database;

#include <ostream>

// Failures print QStrings as text, and SCOPED_TRACE and << take them.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace harness {

// Installed by the test main: a message box shown outside a MessageRecorder,
// or a dialog shown outside a ModalScript, fails the running test at once
// (and is answered Cancel / No / Rejected).
void failUnscripted();

// Shows the window and makes it the active one, so that focus and keys go
// where an operator's would. False when the platform would not activate it.
bool showActive(QWidget* window);

// SHA-256 of a file's bytes, to show a file was left exactly as it was.
QByteArray fileDigest(const QString& path);
// The permission bits of a file or folder (0600, 0700), -1 when it is missing.
int fileMode(const QString& path);

// SHA-256 of every table of an open database (its rows in rowid order, each
// value with its type), sqlite_sequence included; by table name, so a
// comparison names the tables that differ.
std::map<std::string, std::string> tableDigests(Database& db);
// The same without one table, nor its row of sqlite_sequence: for a write
// that is meant to add to that table (the audit trail) and nothing else.
std::map<std::string, std::string> tableDigestsApartFrom(Database& db, const QString& table);

// All-or-nothing check of a write: runs act with its 1st statement failing,
// then its 2nd, and so on (Database::failNthStatement), and after each run
// expects every table to be exactly as before act, then calls check (for
// what the screen shows after the failure: a message, its grids). The run in
// which no statement failed is the last: act has then done its work once, and
// the number of statements it ran is returned. act may let the DbError out
// or show it (a handler behind a button); see docs/testing.md.
int failEachStatement(Database& db, const std::function<void()>& act, const std::function<void()>& check = {});

// Records every message box; questions are answered from a script, front
// first. A question with no answer left fails the test (and gets Cancel / No);
// so does an answer still unused when the recorder ends.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    void answer(QMessageBox::StandardButton b) { m_answers.append(b); }
    const QList<Message>& messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    Message last() const { return m_messages.isEmpty() ? Message{} : m_messages.last(); }
    QString lastText() const { return last().text; }
    void clear() { m_messages.clear(); }

private:
    QList<Message> m_messages;
    QList<QMessageBox::StandardButton> m_answers;
    Messages::Handler m_previous;
};

// Takes the dialogs shown (modal or waited for). Steps are used once each, in
// order; a dialog shown with no step left fails the test and is rejected, and
// so does a step still unused when the script ends.
class ModalScript {
public:
    using Step = std::function<int(QDialog*)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    void then(Step step) { m_steps.append(std::move(step)); }
    int shown() const { return m_shown; }
    QStringList titles() const { return m_titles; }

private:
    QList<Step> m_steps;
    int m_shown = 0;
    QStringList m_titles;
    Modal::Handler m_previous;
};

// While it lives, dialogs show for real, as in the program (exec, or shown
// and waited for in a local event loop): for tests of the showing itself.
class RealDialogs {
public:
    RealDialogs()
        : m_previous(Modal::handler())
    {
        Modal::setHandler({});
    }
    ~RealDialogs() { Modal::setHandler(m_previous); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

private:
    Modal::Handler m_previous;
};

} // namespace harness
