#pragma once
// Places for the folder views of the own file dialog, and access tests.
// TnetMan reads the mount table once into three lists: `drives` (the root
// folder, the home folder and the mount points of block-device file
// systems), `computers` (the servers of mounted cifs, nfs and sshfs file
// systems) and `shares` (those network mount points, with `shareComputers`
// naming each one's server). A mount whose statvfs does not answer within
// two seconds is left out without blocking the caller. ReadAccess and
// WriteAccess test a path for the effective user (faccessat, AT_EACCESS),
// also time-limited, and never create or change anything.
//
// Main thread only, except that each timed check runs on a thread of its own
// which may outlive the call when a dead mount never answers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

// The file access rights of the access tests.
constexpr uint32_t FILE_READ_DATA = 1, FILE_WRITE_DATA = 2, FILE_APPEND_DATA = 4, FILE_READ_EA = 8,
                   FILE_WRITE_EA = 16, FILE_EXECUTE = 32, FILE_READ_ATTRIBUTES = 128,
                   FILE_WRITE_ATTRIBUTES = 256, FILE_GENERIC_READ = 0x120089,
                   FILE_GENERIC_WRITE = 0x120116, FILE_GENERIC_EXECUTE = 0x1200A0,
                   FILE_ALL_ACCESS = 0x1F01FF;

// How long a file-system check may take before its path counts as unusable.
constexpr int32_t netCheckTimeoutMs = 2000;

// One line of a mount table (fstab / mtab layout: device, mount point, type).
struct TmountEntry {
  std::string device; // "/dev/sda1", "//server/share", "server:/export", "user@host:/dir"
  std::string dir;    // mount point, octal escapes ("\040") decoded
  std::string type;   // "ext4", "cifs", "nfs4", "fuse.sshfs" ...
};

// The entries of mount-table text; comment and short lines are skipped.
std::vector<TmountEntry> parseMountTable(const std::string& text);
// The server of a network mount (cifs, smb3, nfs, nfs4, sshfs); empty for
// any other file system.
std::string mountServer(const TmountEntry& e);
// Runs check on a thread of its own and waits up to ms for its answer; false
// on time-out (the thread is left to finish alone) or when no thread starts.
bool netTimedCheck(std::function<bool()> check, int32_t ms);
// True when the path lies on a network file system (cifs, nfs, sshfs) of the
// system's mount table or of a table TnetMan read; such paths are checked on
// a timed thread, others at once.
bool netPathIsRemote(const std::string& path);
// Runs check at once for a local path, timed for a remote one.
bool netCheck(const std::string& path, std::function<bool()> check);
// True when the path answers statvfs within timeoutMs.
bool pathReady(const std::string& path, int32_t timeoutMs = netCheckTimeoutMs);

class TnetMan : public TZQcontrol {
public:
  // Hidden; reads this computer's name and runs refresh on the system's
  // mount table.
  explicit TnetMan(Tcontrol* owner = nullptr);
  // As above over another mount table file (tests give a fixture).
  TnetMan(Tcontrol* owner, const std::string& mountTableFile);
  ~TnetMan() override;
  const char* ClassName() const override { return "TnetMan"; }
  const char* moduleName() const override { return "r_network2"; }

  const std::string& computerName() const { return name; }
  // Rebuilds computers, shares and drives from the mount table.
  void refresh();
  // Fills list with the ready local roots (nothing changes when none).
  void GetDriveLetters(std::vector<std::string>& list);

  std::string name;                        // this computer's host name
  std::string mountTable;                  // the mount table read by refresh
  std::vector<std::string> shares;         // network mount points, each ending in '/'
  std::vector<std::string> shareComputers; // the server of each share, same order
  std::vector<std::string> computers;      // servers with at least one ready share
  std::vector<std::string> drives;         // ready local roots, each ending in '/'
};

// The process-wide places, made by the first folder tree.
extern TnetMan* netman;
// Makes netman when it is missing; it lives to the end of the run.
TnetMan& ensureNetman();

// The access granted of the requested FILE_* rights, or 0 (also for a
// missing path or one that does not answer in time).
uint32_t CheckFileAccess(const std::string& fileName, uint32_t requested);
bool ReadAccess(const std::string& path);
bool WriteAccess(const std::string& path);

} // namespace korvane
