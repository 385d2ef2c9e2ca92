#pragma once
// Saving a file by rename, the one way every writer of the program replaces
// a user's file: the new bytes go to a temporary file of a unique name made
// beside the target, which takes the target's name only when it is whole and
// on the disk. A failed save (a full disk, a file-size limit, a read-only
// folder) leaves the old file as it was and no temporary file behind.
//
// Temporary names are "<target name>.part-<16 hex digits>", or with the
// extension kept last "<stem>.part-<16 hex digits><ext>": the start-up
// clean-up knows them by that pattern and removes those a killed save left.
// Each temporary file is also noted in the register (setSaveRegister) before
// it is made, so that the clean-up finds those left outside the folders it
// knows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

class TsaveFile {
public:
  TsaveFile() = default;
  ~TsaveFile(); // an uncommitted save is cancelled
  TsaveFile(const TsaveFile&) = delete;
  TsaveFile& operator=(const TsaveFile&) = delete;
  TsaveFile(TsaveFile&& other) noexcept;
  TsaveFile& operator=(TsaveFile&& other) noexcept;

  // Makes the temporary file for saving over `target`: a new, empty regular
  // file in the folder of the file replaced (the file a symbolic link at
  // `target` names, so that the link stays a link), created exclusively and
  // never through a link (O_CREAT|O_EXCL|O_NOFOLLOW), and locked so that no
  // clean-up takes it while it is written. `extensionLast` keeps the target's
  // extension at the end of the temporary name, for writers that choose
  // their form by it. `tag` (16 hex digits, another save's tag()) gives the
  // temporary file that save's digits, so that the files of a set share one
  // stem; it then fails when that name is taken. False, `why` saying why,
  // when it cannot be made.
  bool begin(const std::string& target, std::string& why, bool extensionLast = false,
             const std::string& tag = std::string());

  // begin for the entry `name` (no '/') of the folder open as `folderFd`, for
  // writers that walk folders by descriptor so that no link takes them
  // elsewhere: the entry itself is replaced, never a file a link at it names,
  // and a regular file's permission bits are kept. `shownPath` names the
  // target in messages and target(). The descriptor is duplicated; path()
  // is then the temporary file's name inside that folder.
  bool beginAt(int folderFd, const std::string& name, const std::string& shownPath,
               std::string& why);

  const std::string& path() const { return ftemp; }   // the temporary file; empty when none
  const std::string& target() const { return freal; } // the file it replaces
  int handle() const { return ffd; }                  // its descriptor, -1 when none
  bool active() const { return ffd >= 0; }
  const std::string& tag() const { return ftag; } // the 16 hex digits of the temporary name

  // Gives the saved file `bits` (for example 0600 for a file only its owner
  // may read) instead of the replaced file's; call it after begin.
  bool setMode(unsigned bits, std::string& why);

  // Appends bytes through the descriptor. False, `why` saying why ("No space
  // left on device", "File too large"), when the disk takes fewer.
  bool write(const void* data, size_t size, std::string& why);
  bool write(std::string_view bytes, std::string& why) {
    return write(bytes.data(), bytes.size(), why);
  }

  // With false, prepare and commit leave out the flushes to the disk: a
  // killed program still leaves the old file or the new one whole, but a
  // power cut may lose the new one. For a file rewritten many times a
  // minute whose last version matters little after a power cut (the
  // program log); every other writer keeps the default, true.
  void setDurable(bool durable) { fdurable = durable; }

  // Makes the temporary file ready to take the target's name: it gets the
  // replaced file's permission bits (a new file the default ones) and its
  // bytes are flushed to the disk. Writers that opened path() themselves
  // must have closed it first. False, `why` saying why, when the disk
  // refuses; the temporary file stays until commit or cancel.
  bool prepare(std::string& why);
  // prepare, then the temporary file takes the target's name and the
  // folder's entries are flushed. False, `why` saying why, with the
  // temporary file removed and the old file kept, when any step before the
  // rename fails; false too when the folder cannot be flushed after it (the
  // new file then has the name, but may not keep it through a power cut).
  bool commit(std::string& why);
  // Removes the temporary file; nothing happens after a commit.
  void cancel();

private:
  bool noteTemporary(const std::string& path);
  void dropNote();
  int ffd = -1;          // descriptor of the temporary file, holding its lock
  int fnote = -1;        // the register's note of the temporary file, held locked; -1 none
  std::string fnoteName; // that note's file
  std::string ftemp;     // temporary file
  std::string freal;     // file replaced
  std::string ftag;      // hex digits of the temporary name
  bool fexisted = false; // the replaced file existed when the save began
  unsigned fmode = 0;    // its permission bits then
  bool fprepared = false;
  bool fforced = false; // fmode was set by setMode
  bool fdurable = true; // prepare and commit flush to the disk
  int fdir = -1;        // beginAt: the folder's descriptor; -1 for paths
  std::string fleaf;    // beginAt: the entry replaced
};

// Saves `bytes` as the whole of `target` through a TsaveFile (not flushed to
// the disk when `durable` is false: see setDurable). False, `why` saying why,
// with the old file kept, when it cannot.
bool saveFileBytes(const std::string& target, std::string_view bytes, std::string& why,
                   bool durable = true);

// Copies the regular file `source` over `target` through a TsaveFile; a
// new target takes the source's permission bits, one replaced keeps its
// own. False, `why` saying why, with the old file kept, when it cannot.
bool copyFileReplacing(const std::string& source, const std::string& target, std::string& why);

// True when `fileName` (no folder) is a temporary name TsaveFile makes.
bool isSaveTempName(const std::string& fileName);

// The register of temporary files: a folder (ending with '/', made on first
// use, mode 0700) where every TsaveFile notes its temporary file's full name
// before it makes the file, one note a file ("<16 hex>.note", held locked
// by the saving process), and removes the note when the temporary file has
// taken its target's name or has been removed. The register thus holds the
// saves in progress and those a kill ended since the last clean-up, nothing
// more, and concurrent processes never write the same note. Empty (the
// default): nothing is noted. A note that cannot be written never fails a
// save. Set once at start, before any save.
void setSaveRegister(const std::string& folder);

// The clean-up of the register: the notes no running save holds are read;
// sets cut short among their files are finished first (finishSetSaves on
// each folder named), then each named file that still has a temporary name
// (isSaveTempName), is a regular file (never a link) and is held by no
// writer is removed, and the note goes. `removed`, when given, gets the full
// names of the files removed. Returns their number.
int32_t removeRegisteredTemporaries(std::vector<std::string>* removed = nullptr);

} // namespace korvane::platform
