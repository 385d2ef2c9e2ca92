// TnetMan (the mount table read into drives, computers and shares), the
// timed file-system check and the access tests CheckFileAccess, ReadAccess
// and WriteAccess.
#include "ui/controls/r_network2.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/pl_dir.h"

namespace korvane {

TnetMan* netman = nullptr;

namespace {

// What a timed check's thread and its caller share; the thread keeps it
// alive when the caller has given up waiting.
struct TnetCheckState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool result = false;
};

// The mount table's octal escapes (blank "\040", tab "\011", "\134") decoded.
std::string netUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string netWithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

} // namespace

bool netTimedCheck(std::function<bool()> check, int32_t ms) {
  auto st = std::make_shared<TnetCheckState>();
  try {
    std::thread([st, check = std::move(check)] {
      const bool r = check();
      std::lock_guard<std::mutex> g(st->m);
      st->done = true;
      st->result = r;
      st->cv.notify_all();
    }).detach();
  } catch (...) {
    return false;
  }
  std::unique_lock<std::mutex> g(st->m);
  if (!st->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return st->done; })) return false;
  return st->result;
}

std::vector<TmountEntry> parseMountTable(const std::string& text) {
  std::vector<TmountEntry> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    TmountEntry e;
    if (!(ls >> e.device >> e.dir >> e.type)) continue;
    if (e.device[0] == '#') continue;
    e.device = netUnescape(e.device);
    e.dir = netUnescape(e.dir);
    out.push_back(std::move(e));
  }
  return out;
}

std::string mountServer(const TmountEntry& e) {
  const std::string& t = e.type;
  const std::string& d = e.device;
  if (t == "cifs" || t == "smb3" || t == "smbfs") {
    // //server/share
    if (d.size() < 3 || d[0] != '/' || d[1] != '/') return "";
    const size_t end = d.find('/', 2);
    return d.substr(2, end == std::string::npos ? std::string::npos : end - 2);
  }
  if (t == "nfs" || t == "nfs4" || t == "fuse.sshfs" || t == "sshfs") {
    // server:/export, [user@]host:/dir, [ipv6]:/export
    std::string host;
    if (!d.empty() && d[0] == '[') {
      const size_t close = d.find(']');
      if (close == std::string::npos) return "";
      host = d.substr(1, close - 1);
    } else {
      const size_t colon = d.find(':');
      if (colon == std::string::npos) return "";
      host = d.substr(0, colon);
    }
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    return host;
  }
  return "";
}

namespace {

std::vector<std::string> gRemoteMounts; // network mount points, each ending in '/'
bool gRemoteLoaded = false;

void netAddRemote(const std::vector<TmountEntry>& entries) {
  for (const TmountEntry& e : entries) {
    if (mountServer(e).empty()) continue;
    const std::string dir = netWithSlash(e.dir);
    if (std::find(gRemoteMounts.begin(), gRemoteMounts.end(), dir) == gRemoteMounts.end())
      gRemoteMounts.push_back(dir);
  }
}

std::string netReadTable(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

} // namespace

bool netPathIsRemote(const std::string& path) {
  if (!gRemoteLoaded) {
    gRemoteLoaded = true;
    netAddRemote(parseMountTable(netReadTable("/proc/self/mounts")));
  }
  const std::string p = netWithSlash(path);
  for (const std::string& m : gRemoteMounts)
    if (p.rfind(m, 0) == 0) return true;
  return false;
}

bool netCheck(const std::string& path, std::function<bool()> check) {
  if (netPathIsRemote(path)) return netTimedCheck(std::move(check), netCheckTimeoutMs);
  return check();
}

bool pathReady(const std::string& path, int32_t timeoutMs) {
  if (path.empty()) return false;
  return netTimedCheck([path] { return platform::fileSystemAnswers(path); }, timeoutMs);
}

// ---------------------------------------------------------------------------
// TnetMan

TnetMan::TnetMan(Tcontrol* owner) : TnetMan(owner, "/proc/self/mounts") {}

TnetMan::TnetMan(Tcontrol* owner, const std::string& mountTableFile)
    : TZQcontrol(owner), mountTable(mountTableFile) {
  SetVisible(false);
  name = platform::hostName();
  refresh();
}

TnetMan::~TnetMan() = default;

void TnetMan::refresh() {
  shares.clear();
  shareComputers.clear();
  computers.clear();
  const std::vector<TmountEntry> entries = parseMountTable(netReadTable(mountTable));
  netPathIsRemote("/"); // the system's table first
  netAddRemote(entries);
  for (const TmountEntry& e : entries) {
    const std::string server = mountServer(e);
    if (server.empty() || server == name) continue;
    const std::string dir = netWithSlash(e.dir);
    bool known = false;
    for (const std::string& s : shares) known |= s == dir;
    if (known || !pathReady(dir)) continue;
    shares.push_back(dir);
    shareComputers.push_back(server);
    bool listed = false;
    for (const std::string& c : computers) listed |= c == server;
    if (!listed) computers.push_back(server);
  }
  GetDriveLetters(drives);
}

void TnetMan::GetDriveLetters(std::vector<std::string>& list) {
  std::vector<std::string> roots{"/"};
  if (const char* home = std::getenv("HOME"); home && *home) roots.push_back(netWithSlash(home));
  for (const TmountEntry& e : parseMountTable(netReadTable(mountTable))) {
    // Block devices only: pseudo, memory and network file systems are not drives.
    if (e.device.rfind("/dev/", 0) != 0 || e.device.rfind("/dev/loop", 0) == 0) continue;
    roots.push_back(netWithSlash(e.dir));
  }
  std::vector<std::string> ready;
  for (const std::string& r : roots) {
    bool dup = false;
    for (const std::string& s : ready) dup |= s == r;
    if (!dup && pathReady(r)) ready.push_back(r);
  }
  if (ready.empty()) return;
  list = std::move(ready);
}

TnetMan& ensureNetman() {
  // Made once and kept to the end of the run: a control must not be freed by
  // the exit handlers after the window layer it belongs to has gone.
  if (!netman) netman = new TnetMan(nullptr);
  return *netman;
}

// ---------------------------------------------------------------------------
// Access tests

uint32_t CheckFileAccess(const std::string& fileName, uint32_t requested) {
  if (fileName.empty() || requested == 0) return 0;
  const bool read = requested & (FILE_READ_DATA | FILE_READ_EA);
  const bool write =
      requested & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES);
  const bool exec = requested & FILE_EXECUTE;
  const std::string path = fileName;
  const bool ok = netCheck(path, [path, read, write, exec] {
    // Reading or changing a folder's entries also needs the right to search it.
    const bool search = exec || ((read || write) && platform::isFolder(path));
    return platform::effectiveAccess(path, read, write, search);
  });
  return ok ? requested : 0;
}

bool ReadAccess(const std::string& path) {
  return CheckFileAccess(path, FILE_GENERIC_READ) == FILE_GENERIC_READ;
}

bool WriteAccess(const std::string& path) {
  return CheckFileAccess(path, FILE_GENERIC_WRITE) == FILE_GENERIC_WRITE;
}

} // namespace korvane
