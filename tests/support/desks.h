#pragma once
// Several desks on one school's database at once, as programs on several PCs
// have them: each desk its own data module with its own connection. The rules
// reach their data module through `kelvraDMForm` (one per thread); a desk
// puts its own there while it acts. Every desk of a test connects through
// connectDesk(), so pointing the tests at another engine is one change here.
#include "data/kelvradm.h"
#include "support/tempdb.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

namespace harness {

// Where the desks meet: the school's database and its key.
struct SchoolDatabase {
    QString where;
    QString key;
    // The database the program under test works on (the system fixture's).
    static SchoolDatabase ofProgram();
};

// Opens db on the school's database (a file, or a server's connection
// string): the one place a test desk connects.
void connectDesk(Database& db, const SchoolDatabase& school);

// What a desk reads when the engine turned a write away for another desk's:
// a lock waited for too long, or a conflict still there after the retries.
bool refusedForAnotherDesk(const QString& words);

// A new school's database, created as the program creates a new one, for
// desks without the windows: a file in a temporary folder, or a database of
// its own on the tests' server (none, and no desk connects, without one).
class NewSchool {
public:
    explicit NewSchool(EngineKind kind = EngineKind::File);
    ~NewSchool();
    const SchoolDatabase& database() const { return m_database; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TempDatabase> m_server;
    SchoolDatabase m_database;
};

class Desk {
public:
    explicit Desk(const SchoolDatabase& school);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    Database& db() { return m_module->mainADOC; }
    TkelvraDMForm& module() { return *m_module; }

    // Runs fn with this desk's data module as the rules' one (on this
    // thread), then puts back the one before, also when fn throws.
    template <class Fn>
    auto act(Fn&& fn) -> decltype(fn())
    {
        const Use use(m_module.get());
        return std::forward<Fn>(fn)();
    }

private:
    class Use {
    public:
        explicit Use(TkelvraDMForm* module)
            : m_before(std::exchange(kelvraDMForm, module))
        {
        }
        ~Use() { kelvraDMForm = m_before; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        TkelvraDMForm* m_before;
    };
    std::unique_ptr<TkelvraDMForm> m_module;
};

// Runs `desks` desks at once, each on a thread of its own with its own desk
// on the school: all are connected before any starts, then each runs
// fn(desk, its index from 0) inside desk.act(). Returns when all are done;
// an exception out of fn is thrown here once every thread has ended.
void atOnce(const SchoolDatabase& school, int desks, const std::function<void(Desk&, int)>& fn);

} // namespace harness
