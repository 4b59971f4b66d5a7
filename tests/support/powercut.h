#pragma once
// A disk that can lose power: an engine VFS over the default one, made the
// default while it lives, that keeps for each file of one folder the bytes it
// held at its last sync, and the folder's names as of its last sync. After
// cut(), every operation on the folder's files fails; restoreDisk() then puts
// the folder as the disk would hold it after the cut: each file as of its last
// sync, a file created, deleted or renamed since the folder's last sync gone
// or back under its old name. The engine's own folder syncs (a journal's first
// sync, a delete under synchronous=EXTRA) count, and so do the program's
// (DurableFile, whose observer it takes while it lives). Encryption sits above
// the VFS, so the bytes it sees are the ones on the disk.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <mutex>

struct sqlite3_vfs;

namespace harness {

class PowerCut {
public:
    // The folder's files as they are now count as on the disk.
    explicit PowerCut(const QString& folder);
    ~PowerCut();
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // The writes, truncations, syncs and deletes of the folder's files so far.
    int events() const;
    // Power goes at the nth event from now (1 = the next one), which does not
    // happen; 0 disarms.
    void cutAt(int n);
    // Power goes now.
    void cut();
    bool isCut() const;
    // With every connection to the folder's files closed: the folder as the
    // disk holds it; power is back and that is what counts as on the disk.
    void restoreDisk();

    struct Node {
        QByteArray synced; // the file's bytes as of its last sync
    };
    using NodePtr = std::shared_ptr<Node>;

    // For the VFS.
    bool tracks(const char* path) const;
    NodePtr opened(const char* path);
    bool event(); // false: the power is gone
    void synced(const NodePtr& node, QByteArray bytes);
    void deleted(const char* path, bool syncFolder);
    void syncFolder();

private:
    QString nameOf(const QString& path) const;
    void snapshotLocked();
    void takeAsDisk(); // power is back: the folder as it is now is on the disk

    mutable std::recursive_mutex m_mutex;
    QString m_folder;
    NodePtr nodeOf(const QString& path); // by inode
    std::map<quint64, NodePtr> m_nodes;  // by inode
    std::map<QString, NodePtr> m_now;    // names in the folder now
    std::map<QString, NodePtr> m_onDisk; // names as of the folder's last sync
    int m_events = 0;
    int m_cutAt = 0;
    bool m_cut = false;
    sqlite3_vfs* m_vfs = nullptr;
};

} // namespace harness
