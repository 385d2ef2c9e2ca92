#pragma once
// Folder services of the file dialog: listing a folder's entries with their
// sizes and times, whether a folder holds sub-folders, access as the
// effective user, a rename that never replaces, making a folder, the current
// folder, this computer's name and whether a file system answers. Paths are
// UTF-8 file names as the system takes them; symbolic links are followed
// except where a routine says otherwise.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::platform {

struct TfolderEntry {
  std::string name;
  bool isDir = false;
  uint64_t size = 0; // bytes; files only
  int64_t mtime = 0; // last write, seconds since 1970 (UTC); files only
  int64_t btime = 0; // birth time where the file system keeps it, else 0; files only
};

// The entries of a folder except "." and "..", in the order the system gives
// them: folders, and regular files for which wantFile(name) is true (asked
// before a file is examined, so unwanted files cost nothing more). Names
// beginning with '.' are skipped when skipHidden. False when the folder
// cannot be opened.
bool listFolder(const std::string& folder, bool skipHidden,
                const std::function<bool(const char* name)>& wantFile,
                std::vector<TfolderEntry>& out);
// True when the folder holds a sub-folder (one beginning with '.' counts).
bool folderHasSubFolder(const std::string& folder);
bool isFolder(const std::string& path);
// True when the entry exists; a symbolic link counts as itself.
bool entryExists(const std::string& path);
// True when the effective user may read, write and search (each only when
// asked) the path.
bool effectiveAccess(const std::string& path, bool read, bool write, bool search);
// Moves from to to unless to exists; 0 when done, else the system's error
// number (EEXIST when to exists).
int renameNoReplace(const std::string& from, const std::string& to);
// Makes one folder (mode 0777 less the process's mask); false when it fails.
bool makeFolder(const std::string& path);
// The process's current folder without a trailing '/'; empty when unknown.
std::string currentFolder();
// This computer's host name; empty when unknown.
std::string hostName();
// True when the file system of the path answers a query of its statistics.
bool fileSystemAnswers(const std::string& path);

} // namespace korvane::platform
