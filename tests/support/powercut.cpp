#include "support/powercut.h"

#include "data/durablefile.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace harness {

namespace {

PowerCut* g_disk = nullptr;
sqlite3_vfs* g_real = nullptr;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    PowerCut::NodePtr node; // null for a file outside the folder
    bool syncFolderAtFirstSync;
};

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// A connection may outlive the PowerCut: its files then go straight through.
bool watched(File* f) { return f->node && g_disk; }
bool powered(File* f) { return !watched(f) || g_disk->event(); }

// The file's bytes through its own handle (another handle closed on it would
// let go of the engine's locks).
bool contents(sqlite3_file* real, QByteArray& bytes)
{
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        return false;
    bytes = QByteArray(qsizetype(size), '\0');
    return size == 0 || real->pMethods->xRead(real, bytes.data(), int(size), 0) == SQLITE_OK;
}

int xClose(sqlite3_file* f)
{
    File* p = self(f);
    const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    std::destroy_at(&p->node);
    return rc;
}

int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at)
{
    File* p = self(f);
    if (watched(p) && g_disk->isCut())
        return SQLITE_IOERR_READ;
    return p->real->pMethods->xRead(p->real, buf, n, at);
}

int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    File* p = self(f);
    return powered(p) ? p->real->pMethods->xWrite(p->real, buf, n, at) : SQLITE_IOERR_WRITE;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    File* p = self(f);
    return powered(p) ? p->real->pMethods->xTruncate(p->real, size) : SQLITE_IOERR_TRUNCATE;
}

int xSync(sqlite3_file* f, int flags)
{
    File* p = self(f);
    if (!powered(p))
        return SQLITE_IOERR_FSYNC;
    int rc = p->real->pMethods->xSync(p->real, flags);
    if (rc == SQLITE_OK && watched(p)) {
        QByteArray bytes;
        if (!contents(p->real, bytes))
            return SQLITE_IOERR_FSYNC;
        g_disk->synced(p->node, bytes);
        // The unix VFS syncs the folder at a new journal's first sync.
        if (p->syncFolderAtFirstSync) {
            p->syncFolderAtFirstSync = false;
            g_disk->syncFolder();
        }
    }
    return rc;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return self(f)->real->pMethods->xFileSize(self(f)->real, size); }
int xLock(sqlite3_file* f, int l) { return self(f)->real->pMethods->xLock(self(f)->real, l); }
int xUnlock(sqlite3_file* f, int l) { return self(f)->real->pMethods->xUnlock(self(f)->real, l); }
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return self(f)->real->pMethods->xCheckReservedLock(self(f)->real, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return self(f)->real->pMethods->xFileControl(self(f)->real, op, arg);
}
int xSectorSize(sqlite3_file* f) { return self(f)->real->pMethods->xSectorSize(self(f)->real); }
int xDeviceCharacteristics(sqlite3_file* f) { return self(f)->real->pMethods->xDeviceCharacteristics(self(f)->real); }
int xShmMap(sqlite3_file* f, int i, int size, int extend, void volatile** out)
{
    return self(f)->real->pMethods->xShmMap(self(f)->real, i, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return self(f)->real->pMethods->xShmLock(self(f)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { self(f)->real->pMethods->xShmBarrier(self(f)->real); }
int xShmUnmap(sqlite3_file* f, int remove) { return self(f)->real->pMethods->xShmUnmap(self(f)->real, remove); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out)
{
    return self(f)->real->pMethods->xFetch(self(f)->real, at, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p)
{
    return self(f)->real->pMethods->xUnfetch(self(f)->real, at, p);
}

const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* p = self(f);
    p->base.pMethods = nullptr;
    p->real = reinterpret_cast<sqlite3_file*>(p + 1);
    const int rc = g_real->xOpen(g_real, name, p->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    new (&p->node) PowerCut::NodePtr(name && g_disk && g_disk->tracks(name) ? g_disk->opened(name) : nullptr);
    constexpr int kJournals = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL | SQLITE_OPEN_WAL;
    p->syncFolderAtFirstSync = (flags & SQLITE_OPEN_CREATE) && (flags & kJournals);
    p->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    if (!g_disk || !g_disk->tracks(name))
        return g_real->xDelete(g_real, name, syncDir);
    if (!g_disk->event())
        return SQLITE_IOERR_DELETE;
    const int rc = g_real->xDelete(g_real, name, syncDir);
    if (rc == SQLITE_OK)
        g_disk->deleted(name, syncDir & 1);
    return rc;
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

sqlite3_vfs g_vfs;

} // namespace

PowerCut::PowerCut(const QString& folder)
    : m_folder(QFileInfo(folder).absoluteFilePath())
{
    if (g_disk)
        throw std::logic_error("one PowerCut at a time");
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = {};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "powercut";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    m_vfs = &g_vfs;
    g_disk = this;
    takeAsDisk();
    sqlite3_vfs_register(m_vfs, 1);
    DurableFile::setObserver([this](DurableFile::Op op, const QString& path, const QString&) {
        const std::lock_guard lock(m_mutex);
        switch (op) {
        case DurableFile::Op::SyncFile:
            if (tracks(QFile::encodeName(path).constData())) {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    synced(opened(QFile::encodeName(path).constData()), f.readAll());
            }
            break;
        case DurableFile::Op::Rename: // the folder's next sync tells where it went
            break;
        case DurableFile::Op::SyncFolder:
            if (QFileInfo(path).absoluteFilePath() == m_folder)
                syncFolder();
            break;
        }
    });
}

PowerCut::~PowerCut()
{
    DurableFile::setObserver({});
    sqlite3_vfs_unregister(m_vfs);
    g_disk = nullptr;
}

QString PowerCut::nameOf(const QString& path) const { return QFileInfo(path).fileName(); }

bool PowerCut::tracks(const char* path) const
{
    return path && QFileInfo(QFile::decodeName(path)).absolutePath() == m_folder;
}

PowerCut::PowerCut::NodePtr PowerCut::nodeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::make_shared<Node>();
    NodePtr& node = m_nodes[quint64(st.st_ino)];
    if (!node)
        node = std::make_shared<Node>(); // new: nothing of it on the disk yet
    return node;
}

PowerCut::NodePtr PowerCut::opened(const char* path)
{
    const std::lock_guard lock(m_mutex);
    const QString p = QFile::decodeName(path);
    return m_now[nameOf(p)] = nodeOf(p);
}

int PowerCut::events() const
{
    const std::lock_guard lock(m_mutex);
    return m_events;
}

void PowerCut::cutAt(int n)
{
    const std::lock_guard lock(m_mutex);
    m_cutAt = n > 0 ? m_events + n : 0;
}

void PowerCut::cut()
{
    const std::lock_guard lock(m_mutex);
    m_cut = true;
}

bool PowerCut::isCut() const
{
    const std::lock_guard lock(m_mutex);
    return m_cut;
}

bool PowerCut::event()
{
    const std::lock_guard lock(m_mutex);
    if (m_cut)
        return false;
    if (++m_events == m_cutAt)
        m_cut = true;
    return !m_cut;
}

void PowerCut::synced(const NodePtr& node, QByteArray bytes)
{
    const std::lock_guard lock(m_mutex);
    if (!m_cut)
        node->synced = std::move(bytes);
}

void PowerCut::deleted(const char* path, bool syncFolder)
{
    const std::lock_guard lock(m_mutex);
    const auto gone = m_now.find(nameOf(QFile::decodeName(path)));
    if (gone != m_now.end()) {
        // Its inode number may come back for another file.
        const NodePtr node = gone->second;
        m_now.erase(gone);
        std::erase_if(m_nodes, [&](const auto& entry) { return entry.second == node; });
    }
    if (syncFolder)
        snapshotLocked();
}

void PowerCut::syncFolder()
{
    const std::lock_guard lock(m_mutex);
    snapshotLocked();
}

void PowerCut::snapshotLocked()
{
    if (m_cut)
        return;
    // Names made behind the engine's back (a copy written by the program, a
    // rename, a second link) are in the folder too: a name stands for its
    // inode, whose bytes count from its own last sync.
    std::map<QString, NodePtr> now;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        now[name] = nodeOf(dir.filePath(name));
    m_now = now;
    m_onDisk = now;
}

void PowerCut::restoreDisk()
{
    const std::lock_guard lock(m_mutex);
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!m_onDisk.count(name))
            QFile::remove(dir.filePath(name));
    for (const auto& [name, node] : m_onDisk) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(node->synced) != node->synced.size())
            throw std::runtime_error("cannot put the disk back");
    }
    takeAsDisk();
}

void PowerCut::takeAsDisk()
{
    const std::lock_guard lock(m_mutex);
    const QDir dir(m_folder);
    m_now.clear();
    m_nodes.clear();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        const NodePtr node = nodeOf(f.fileName());
        if (f.open(QIODevice::ReadOnly))
            node->synced = f.readAll();
        m_now[name] = node;
    }
    m_onDisk = m_now;
    m_events = 0;
    m_cutAt = 0;
    m_cut = false;
}

} // namespace harness
