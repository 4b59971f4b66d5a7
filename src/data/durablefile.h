#pragma once
// Putting a finished file in place so that it survives a power cut: its bytes
// on the disk before it takes the new name, and the folder's new entry on the
// disk before the caller reports done.
#include <QString>
#include <functional>

namespace DurableFile {

// Each throws DbError naming the path when the system refuses.
void syncFile(const QString& path);
void syncFolder(const QString& folder);
// Syncs `from`, renames it over `to` (an existing `to` is replaced in the
// same step) and syncs the folder of `to`.
void replace(const QString& from, const QString& to);

// For tests: told of each sync and rename as it is done (`to` empty but
// for a rename), so a model of the disk can follow what reached it.
enum class Op {
    SyncFile,
    Rename,
    SyncFolder,
};
using Observer = std::function<void(Op op, const QString& path, const QString& to)>;
void setObserver(Observer observer);

} // namespace DurableFile
