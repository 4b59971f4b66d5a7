/*
 * Replaces the program's message boxes and dialogs with scripted handlers, and takes digests of
 * files and tables to show what a write changed. Handlers form a stack: failUnscripted() sets the
 * bottom one, and each recorder or script saves the handler it finds and puts it back, so they
 * must end in reverse order of creation. failEachStatement() builds on the table digests,
 * comparing them after each forced failure with those taken at the start.
 */
#include "support/harness.h"

#include "data/database.h"
#include "data/engine.h"
#include "data/schema.h"
#include "migrate/migrate.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace harness {

namespace {
// Picks the answer that declines. A box with only an Ok button can give nothing but Ok.
QMessageBox::StandardButton refuse(const Message& m)
{
    switch (m.buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::No;
    }
    return QMessageBox::Cancel;
}

std::string describe(const Message& m) { return (m.caption + u": "_s + m.text).toStdString(); }
} // namespace

void failUnscripted()
{
    Messages::setHandler([](const Message& m) {
        ADD_FAILURE() << "message box outside a MessageRecorder: " << describe(m);
        return refuse(m);
    });
    Modal::setHandler([](QDialog* d) {
        ADD_FAILURE() << "dialog outside a ModalScript: " << d->windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
}

bool showActive(QWidget* window)
{
    // Showing alone does not give focus; the wait then processes events until the window is active
    // or the time runs out.
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

int fileMode(const QString& path)
{
    struct stat st {};
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: mode
    // 0100600 becomes 0600. Any failure of stat gives -1, not only a missing file.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so two such results compare equal; check
    // that the first digest is not empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

std::map<std::string, std::string> tableDigests(Database& db)
{
    std::map<std::string, std::string> out;
    // A server's tables by the migration's figures: rows and their digest in
    // key order.
    if (db.isServer()) {
        for (const Schema::Table& t : Schema::tables() + Schema::sideTables()) {
            const Migrate::TableFigures f = Migrate::figures(db, t);
            // Not the identity counter: a server's sequence is not rolled
            // back with the insert that moved it (the next key skips one).
            out[t.name] = QByteArray::number(f.rows).toStdString() + ' ' + f.digest.toHex().toStdString();
        }
        return out;
    }
    sqlite3* h = db.handle();
    if (!h) {
        ADD_FAILURE() << "tableDigests: the database is not open";
        return out;
    }
    // Calls row once for each result row. Text and blob pointers from SQLite last only until the
    // next step, so the callback must copy or hash them at once.
    auto query = [h](const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(h) << ": " << sql.constData();
            return;
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            row(s);
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg(h) << ": " << sql.constData();
        sqlite3_finalize(s);
    };
    QList<QByteArray> tables;
    query("select name from sqlite_master where type='table' order by name",
          [&](sqlite3_stmt* s) { tables.append(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
    for (const QByteArray& t : std::as_const(tables)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        query("select * from [" + t + "] order by rowid", [&](sqlite3_stmt* s) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const int type = sqlite3_column_type(s, i);
                // The type number keeps equal-looking values apart: integer 1 is hashed as "1:1|",
                // text '1' as "3:1|", empty text as "3:|" and null as "5:|".
                hash.addData(QByteArray::number(type) + ':');
                // Seventeen significant digits tell any two different doubles apart, so a change
                // in the last bit shows.
                if (type == SQLITE_INTEGER)
                    hash.addData(QByteArray::number(sqlite3_column_int64(s, i)));
                else if (type == SQLITE_FLOAT)
                    hash.addData(QByteArray::number(sqlite3_column_double(s, i), 'g', 17));
                else if (type != SQLITE_NULL)
                    hash.addData(
                        QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
                hash.addData("|");
            }
            hash.addData("\n");
        });
        out[t.toStdString()] = hash.result().toHex().toStdString();
    }
    return out;
}

std::map<std::string, std::string> tableDigestsApartFrom(Database& db, const QString& table)
{
    std::map<std::string, std::string> out = tableDigests(db);
    // The table's own digest goes, and the whole sqlite_sequence digest is replaced below, because
    // a new row in this table may move its counter there too.
    out.erase(table.toStdString());
    // Read past the adapter, so that it counts as no statement of a write.
    std::string others;
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = "select name, seq from sqlite_sequence where name<>'" + table.toUtf8() + "' order by name";
    // A file without any autoincrement table has no sqlite_sequence. The prepare then fails and
    // the entry is an empty string, before and after alike.
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            others += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "="
                      + std::to_string(sqlite3_column_int64(s, 1)) + ",";
        sqlite3_finalize(s);
    }
    out["sqlite_sequence"] = others;
    return out;
}

// For a write of three statements, runs 1 to 3 each fail at their own statement and must leave no
// trace. In run 4 the armed failure is never reached, so the write completes and 3 is returned.
int failEachStatement(Database& db, const std::function<void()>& act, const std::function<void()>& check)
{
    // Ends the loop for a write that never gets through without meeting the armed failure.
    constexpr int kLimit = 100000;
    const auto before = tableDigests(db);
    // Disarms on every way out, also when act throws something other than DbError, so that later
    // statements do not fail.
    const auto disarm = qScopeGuard([&db] { db.failNthStatement(0); });
    for (int n = 1; n <= kLimit; ++n) {
        db.failNthStatement(n);
        const qint64 start = db.statementsRun();
        try {
            act();
        } catch (const DbError&) {
        }
        // Has to come before the comparison: this run has done its work, and its changes are
        // wanted.
        if (db.failurePending()) // fewer than n statements: nothing failed, the work is done
            return int(db.statementsRun() - start);
        SCOPED_TRACE(testing::Message() << "statement " << n << " failed");
        const auto after = tableDigests(db);
        std::string changed;
        for (const auto& [table, digest] : after) {
            const auto it = before.find(table);
            if (it == before.end() || it->second != digest)
                changed += " " + table;
        }
        // The loop above sees changed and new tables; this one finds those that disappeared.
        for (const auto& entry : before)
            if (!after.count(entry.first))
                changed += " " + entry.first + "(gone)";
        if (!changed.empty())
            ADD_FAILURE() << "statement " << n << " of the write failed and left changes in:" << changed;
        if (check)
            check();
    }
    ADD_FAILURE() << "the write ran more than " << kLimit << " statements";
    return -1;
}

MessageRecorder::MessageRecorder()
    : m_previous(Messages::handler())
{
    Messages::setHandler([this](const Message& m) {
        m_messages.append(m);
        // A plain notice uses up no answer: with Yes scripted, a notice followed by a question
        // still gives the question Yes.
        if (m.buttons == MsgButtons::Ok)
            return QMessageBox::Ok;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        ADD_FAILURE() << "question with no scripted answer: " << describe(m);
        return refuse(m);
    });
}

MessageRecorder::~MessageRecorder()
{
    // The handler is restored first, as the lambda holds this and must not outlive the recorder.
    Messages::setHandler(m_previous);
    if (!m_answers.isEmpty())
        ADD_FAILURE() << m_answers.size() << " scripted answer(s) never asked for";
}

ModalScript::ModalScript()
    : m_previous(Modal::handler())
{
    Modal::setHandler([this](QDialog* d) {
        // Counted and titled before a step is looked for, so shown() and titles() include dialogs
        // that had none.
        ++m_shown;
        m_titles.append(d->windowTitle());
        if (m_steps.isEmpty()) {
            ADD_FAILURE() << "dialog with no script step: " << d->windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        // The step is taken off the list before it runs, so a dialog opened from inside it gets
        // the next step. Its return value becomes the dialog's result.
        return m_steps.takeFirst()(d);
    });
}

ModalScript::~ModalScript()
{
    Modal::setHandler(m_previous);
    if (!m_steps.isEmpty())
        ADD_FAILURE() << m_steps.size() << " script step(s) for dialogs never shown";
}

} // namespace harness
