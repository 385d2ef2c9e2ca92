// The core platform services: advisory file locks, flushing, permission bits,
// aligned page memory and the heap's mode.
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/core/pl_file.h"
#include "platform/core/pl_memory.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

namespace {

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

} // namespace

TEST(FileLock, HeldFileIsKeptAndFreedFileIsRemoved) {
  const std::string dir = kvtest::freshDir("lock");
  const std::string f = dir + "part";
  ASSERT_TRUE(kvtest::writeFile(f, "x"));
  int lock = holdFileLock(f);
  ASSERT_GE(lock, 0);
  // a second holder (another open file, as another process has) is refused
  EXPECT_EQ(holdFileLock(f), -1);
  EXPECT_FALSE(removeUnlockedFile(f));
  EXPECT_TRUE(std::filesystem::exists(f));
  releaseFileLock(lock);
  EXPECT_EQ(lock, -1);
  releaseFileLock(lock); // -1 is ignored
  EXPECT_TRUE(removeUnlockedFile(f));
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_FALSE(removeUnlockedFile(f)); // gone already
  EXPECT_EQ(holdFileLock(dir + "missing"), -1);
}

TEST(FileLock, SymbolicLinkIsNeverFollowed) {
  const std::string dir = kvtest::freshDir("lock-link");
  ASSERT_TRUE(kvtest::writeFile(dir + "target", "keep"));
  std::filesystem::create_symlink(dir + "target", dir + "link");
  EXPECT_FALSE(removeUnlockedFile(dir + "link"));
  EXPECT_EQ(kvtest::readFile(dir + "target"), "keep");
}

TEST(FileSync, FilesAndFoldersFlushAndMissingOnesFail) {
  const std::string dir = kvtest::freshDir("sync");
  ASSERT_TRUE(kvtest::writeFile(dir + "f", "bytes"));
  EXPECT_TRUE(syncFile(dir + "f"));
  EXPECT_TRUE(syncFolder(dir));
  EXPECT_FALSE(syncFile(dir + "missing"));
  EXPECT_FALSE(syncFolder(dir + "missing"));
  EXPECT_FALSE(syncFolder(dir + "f")); // not a folder
}

TEST(FileMode, PermissionBitsAreCopied) {
  const std::string dir = kvtest::freshDir("mode");
  ASSERT_TRUE(kvtest::writeFile(dir + "from", "a"));
  ASSERT_TRUE(kvtest::writeFile(dir + "to", "b"));
  ASSERT_EQ(::chmod((dir + "from").c_str(), 02640), 0);
  ASSERT_EQ(::chmod((dir + "to").c_str(), 0600), 0);
  EXPECT_TRUE(copyFileMode(dir + "from", dir + "to"));
  EXPECT_EQ(modeOf(dir + "to"), mode_t(02640));
  // nothing to copy from: the target keeps its bits
  ASSERT_EQ(::chmod((dir + "to").c_str(), 0600), 0);
  EXPECT_TRUE(copyFileMode(dir + "missing", dir + "to"));
  EXPECT_EQ(modeOf(dir + "to"), mode_t(0600));
  EXPECT_FALSE(copyFileMode(dir + "from", dir + "missing"));
}

TEST(PageMemory, BlocksStartOnTheirSizeAndBadSizesAreRefused) {
  struct Case {
    const char* id;
    size_t bytes;
    bool ok;
  };
  const Case cases[] = {
      {"map-1.1", size_t(2) << 20, true},
      {"map-1.2", size_t(64) << 10, true},
      {"map-2.1", 0, false},
      {"map-2.2", (size_t(2) << 20) + 4096, false},
      {"map-2.3", 16, false}, // under a page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    void* p = mapAlignedMemory(c.bytes);
    if (!c.ok) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uintptr_t(p) % c.bytes, 0u);
    auto* b = static_cast<unsigned char*>(p);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[c.bytes - 1], 0);
    std::memset(p, 0xAB, c.bytes); // the whole block is writable
    adviseHugePages(p, c.bytes);   // advice only
    unmapMemory(p, c.bytes);
  }
  unmapMemory(nullptr, 4096);
  adviseHugePages(nullptr, size_t(8) << 20);
}

// Freeing a drawing frees millions of small blocks; with the program's heap
// mode none of them waits on a quick list for the next large request.
TEST(HeapMode, FreedSmallBlocksWaitOnNoQuickList) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the quick lists are glibc's own heap's";
#else
  if (kvtest::addressSanitized)
    GTEST_SKIP() << "the quick lists are glibc's own heap's, which the sanitizer replaces";
  setHeapForManyBlocks();
  for (size_t bytes : {24, 48, 72, 120}) {
    std::vector<void*> blocks(20000);
    for (void*& p : blocks) p = std::malloc(bytes);
    for (void* p : blocks) std::free(p);
    EXPECT_EQ(mallinfo2().fsmblks, 0u) << bytes << "-byte blocks";
  }
#endif
}

// A drawing freed leaves its memory with the process: 24 MB of 400-byte
// blocks freed stay in the heap, not handed back to the system at once.
TEST(HeapMode, FreedDrawingMemoryStaysForTheNextRead) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the heap's thresholds are glibc's own";
#else
  if (kvtest::addressSanitized)
    GTEST_SKIP() << "the thresholds are glibc's own heap's, which the sanitizer replaces";
  setHeapForManyBlocks();
  // as a reader fills a drawing: its list of objects grows as they are made
  std::vector<void*> blocks;
  for (int i = 0; i < 60000; ++i) blocks.push_back(std::malloc(400));
  const size_t grown = mallinfo2().arena;
  ASSERT_GE(grown, size_t(20) << 20);
  for (void* p : blocks) std::free(p);
  blocks = {};
  EXPECT_GE(mallinfo2().arena, size_t(20) << 20) << "of " << grown << " bytes";
#endif
}
