// FolderLock: one client per data folder.
//
// Two clients on one data folder overwrite each other's client log, pack
// indexes, downloads and settings, and one deletes the temporary files of
// the other. So the client takes an exclusive flock(2) on the file
// "client.lock" in its data folder before it writes anything there, and
// holds it until its process ends (the kernel drops it then, however the
// process ends: a killed client leaves no stale lock). The holder writes its
// process id into the file, so a client that finds the folder taken can say
// by whom; the refused one writes nothing, the lock file included.
//
// The lock is advisory: it keeps out another kite client (and tools/run_sample,
// which locks its own folder the same way), not other programs.
#pragma once

#include <string>

namespace kite {

// The client's exit code when its data folder is taken.
constexpr int kExitDataFolderInUse = 3;

enum class FolderLockResult {
    kTaken,   // this process holds the folder until it ends
    kBusy,    // another process holds it; *detail names it ("pid 1234")
    kFailed,  // the lock file cannot be opened or locked; *detail says why
};

// Locks `folder` (which must exist) for the rest of the process. A second
// call for a folder this process holds already answers kTaken.
FolderLockResult LockFolder(const std::string& folder, std::string* detail);

// The name of the lock file in a locked folder.
const char* FolderLockName();

}  // namespace kite
