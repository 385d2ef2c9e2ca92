#pragma once
// File services below the foundation's file layer: advisory locks that tell
// other processes a file is in use, flushing written files and folder entries
// to the disk, and keeping a replaced file's permission bits. Paths are UTF-8
// file names as the system takes them.
#include <cstddef>
#include <cstdio>
#include <string>

namespace korvane::platform {

// Opens `path` for reading (flags: O_RDONLY or O_RDWR, with extra O_* bits)
// only when it is a regular file, links followed: the file is opened without
// waiting and checked with fstat before the descriptor is handed out, so a
// pipe, a device, a socket or a folder is refused at once instead of
// blocking; the no-wait mode is then cleared. The descriptor (>= 0, closed
// on exec) or -1 with `why` saying why ("not a regular file: a pipe", or
// the system's message).
int openRegularFile(const std::string& path, int flags, std::string& why);
// The regular file `path` opened through stdio (as openRegularFile opens
// it) for reading, or with `update` for reading and writing ("r+b"); null,
// `why` saying why and errno set, when it cannot be.
std::FILE* openRegularStream(const std::string& path, std::string& why, bool update = false);
// Reads at most `limit` bytes from the start of the regular file `path`
// (opened as openRegularFile opens it) into `bytes`; false, `why` saying
// why, when it cannot be opened or read.
bool readRegularFile(const std::string& path, std::string& bytes, std::string& why,
                     size_t limit = size_t(-1));

// Opens `path` and takes an exclusive advisory lock on it without waiting.
// The lock handle (>= 0) while this process holds the lock; -1 when the file
// cannot be opened or another process holds its lock. The lock lasts until
// releaseFileLock, or until the process ends, however it ends.
int holdFileLock(const std::string& path);
// Drops a lock from holdFileLock and sets `handle` to -1; -1 is ignored.
void releaseFileLock(int& handle);
// Deletes `path` when no process holds a lock from holdFileLock on it; a
// symbolic link is never followed. True when the file was deleted.
bool removeUnlockedFile(const std::string& path);
// Flushes a written file's bytes to the disk; false when it cannot be opened
// or the disk refuses.
bool syncFile(const std::string& path);
// Flushes a folder's entries (a file made, renamed or deleted in it) to the
// disk; false when it cannot be opened or the disk refuses.
bool syncFolder(const std::string& folder);
// Gives `to` the permission bits (with set-user, set-group and sticky) of
// `from`. True when done or when `from` cannot be found (nothing to keep);
// false when `to`'s bits cannot be set.
bool copyFileMode(const std::string& from, const std::string& to);

} // namespace korvane::platform
