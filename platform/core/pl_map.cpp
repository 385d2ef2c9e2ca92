// TmappedFile: mapping a file read-only (mmap) and mapping it out.
#include "platform/core/pl_map.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/core/pl_error.h"
#include "platform/core/pl_file.h"

namespace korvane::platform {

namespace {

// The mappings the bus-error handler mends: their address ranges and whether
// a page of one was lost. An entry is taken by setting its start from 0; a
// mapping beyond the table's room is read unguarded.
struct TmapSlot {
  std::atomic<uintptr_t> start{0}, end{0};
  std::atomic<int> lost{0};
};
constexpr int kMapSlots = 1024;
TmapSlot mapSlots[kMapSlots];
struct sigaction mapPreviousBus {};
uintptr_t mapPage = 4096;

// A read of a mapped page that the file no longer holds: a page of zeros
// mapped in its place, the mapping marked lost, and the read goes on. Any
// other bus error goes to the handler before this one (or kills the process
// as it would have).
void mapOnBusError(int sig, siginfo_t* info, void* context) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TmapSlot& s : mapSlots) {
    const uintptr_t from = s.start.load(std::memory_order_acquire);
    if (from == 0 || a < from || a >= s.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(a & ~(mapPage - 1));
    if (mmap(page, mapPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      s.lost.store(1, std::memory_order_release);
      return;
    }
    break;
  }
  if ((mapPreviousBus.sa_flags & SA_SIGINFO) && mapPreviousBus.sa_sigaction) {
    mapPreviousBus.sa_sigaction(sig, info, context);
    return;
  }
  if (mapPreviousBus.sa_handler != SIG_DFL && mapPreviousBus.sa_handler != SIG_IGN) {
    mapPreviousBus.sa_handler(sig);
    return;
  }
  // The default action when the read is made again.
  struct sigaction d {};
  d.sa_handler = SIG_DFL;
  sigemptyset(&d.sa_mask);
  sigaction(SIGBUS, &d, nullptr);
}

void mapInstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    mapPage = uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction a {};
    a.sa_sigaction = mapOnBusError;
    a.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&a.sa_mask);
    sigaction(SIGBUS, &a, &mapPreviousBus);
  });
}

int mapTakeSlot(const uint8_t* data, size_t size) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(data);
  for (int i = 0; i < kMapSlots; ++i) {
    uintptr_t none = 0;
    TmapSlot& s = mapSlots[i];
    if (s.start.load(std::memory_order_relaxed) != 0) continue;
    s.end.store(from + size, std::memory_order_release);
    s.lost.store(0, std::memory_order_release);
    if (s.start.compare_exchange_strong(none, from, std::memory_order_acq_rel)) return i;
  }
  return -1;
}

} // namespace

TmappedFile::~TmappedFile() {
  close();
}

void TmappedFile::close() {
  if (fslot >= 0) mapSlots[fslot].start.store(0, std::memory_order_release);
  fslot = -1;
  if (fdata) munmap(const_cast<uint8_t*>(fdata), fsize);
  if (ffd >= 0) ::close(ffd);
  ffd = -1;
  fdata = nullptr;
  fsize = 0;
}

bool TmappedFile::lost() const {
  return fslot >= 0 && mapSlots[fslot].lost.load(std::memory_order_acquire) != 0;
}

bool TmappedFile::shrunk() const {
  if (lost()) return true;
  struct stat st {};
  return ffd >= 0 && fstat(ffd, &st) == 0 && uint64_t(st.st_size) < uint64_t(fsize);
}

void TmappedFile::release(size_t offset, size_t bytes) const {
  if (!fdata || offset >= fsize) return;
  bytes = std::min(bytes, fsize - offset);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t start = (offset + page - 1) / page * page, end = (offset + bytes) / page * page;
  // The mapping is private and never written: its pages are the file's, and
  // dropping them only drops them from this process.
  if (end > start) madvise(const_cast<uint8_t*>(fdata) + start, end - start, MADV_DONTNEED);
}

bool TmappedFile::open(const std::string& path, bool populate) {
  close();
  std::string why;
  const int fd = openRegularFile(path, O_RDONLY, why);
  if (fd < 0) {
    constexpr std::string_view kNotRegular = "not a regular file";
    if (why.compare(0, kNotRegular.size(), kNotRegular) == 0)
      return fail("cannot map " + path + ": not a file" + why.substr(kNotRegular.size()));
    return fail("cannot open " + path + ": " + why);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail("cannot map " + path + ": " + std::strerror(e));
  }
  // A file larger than the address space (32-bit builds) cannot be mapped whole.
  if (uint64_t(st.st_size) > uint64_t(SIZE_MAX / 2)) {
    ::close(fd);
    return fail("cannot map " + path + ": too large");
  }
  const size_t size = size_t(st.st_size);
  if (size == 0) {
    ::close(fd);
    return true;
  }
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  if (populate) flags |= MAP_POPULATE;
#else
  (void)populate;
#endif
  mapInstallHandler();
  void* p = mmap(nullptr, size, PROT_READ, flags, fd, 0);
  const int e = errno;
  if (p == MAP_FAILED) {
    ::close(fd);
    return fail("cannot map " + path + ": " + std::strerror(e));
  }
  fdata = static_cast<const uint8_t*>(p);
  fsize = size;
  ffd = fd; // its size asked by shrunk()
  fslot = mapTakeSlot(fdata, fsize);
  return true;
}

} // namespace korvane::platform
