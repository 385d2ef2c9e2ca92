// TnetMan over a fixture mount table, the timed check that never waits for a
// dead mount, and the access tests (as an unprivileged user where the run
// is root) that never change the folder they test.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/ui/controls/file_test_util.h"
#include "ui/controls/r_network2.h"

using namespace korvane;

namespace {

class Network : public kvui::UiTest {};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

} // namespace

TEST_F(Network, mountTableGivesComputersSharesAndNoPseudoFileSystems) {
  const std::string root = kvtest::freshDir("mounts");
  for (const char* d : {"smb", "nfs", "ssh", "ssh2", "proc", "tmp", "with blank", "self"})
    std::filesystem::create_directory(root + d);
  char host[257] = {};
  ::gethostname(host, 256);
  const std::string table =
      "//fileserver/maps " + root + "smb cifs rw,vers=3.0 0 0\n" + "nas:/export/data " + root +
      "nfs nfs4 rw 0 0\n" + "survey@build.local:/home/survey " + root + "ssh fuse.sshfs rw 0 0\n" +
      "build.local:/srv " + root + "ssh2 fuse.sshfs rw 0 0\n" + "proc " + root +
      "proc proc rw 0 0\n" + "tmpfs " + root + "tmp tmpfs rw 0 0\n" + "//fileserver/old " + root +
      "gone cifs rw 0 0\n" + // mount point missing: not ready
      "//fileserver/blank " + root + "with\\040blank cifs rw 0 0\n" + "//" + host + "/self " +
      root + "self cifs rw 0 0\n" + // this computer is never listed
      "# a comment line\n";
  ASSERT_TRUE(kvtest::writeFile(root + "mounts", table));
  TnetMan nm(nullptr, root + "mounts");
  EXPECT_EQ(sorted(nm.computers), sorted({"build.local", "fileserver", "nas"}));
  ASSERT_EQ(nm.shares.size(), nm.shareComputers.size());
  const std::vector<std::string> wantShares{root + "smb/", root + "nfs/", root + "ssh/",
                                            root + "ssh2/", root + "with blank/"};
  EXPECT_EQ(nm.shares, wantShares);
  EXPECT_EQ(nm.shareComputers, (std::vector<std::string>{"fileserver", "nas", "build.local",
                                                         "build.local", "fileserver"}));
  // Drives: the root and the home folder; pseudo and memory file systems never.
  ASSERT_FALSE(nm.drives.empty());
  EXPECT_EQ(nm.drives[0], "/");
  for (const std::string& d : nm.drives) {
    EXPECT_EQ(d.find(root + "proc"), std::string::npos) << d;
    EXPECT_EQ(d.find(root + "tmp"), std::string::npos) << d;
  }
}

TEST(NetworkParse, serversOfNetworkMountsOnly) {
  struct Case {
    const char* id;
    const char* device;
    const char* type;
    const char* server;
  } cases[] = {
      {"cifs", "//srv/share", "cifs", "srv"},
      {"smb3", "//srv2/a/b", "smb3", "srv2"},
      {"nfs4", "nas:/export", "nfs4", "nas"},
      {"nfs-ipv6", "[fe80::1]:/export", "nfs", "fe80::1"},
      {"sshfs-user", "me@host:/dir", "fuse.sshfs", "host"},
      {"ext4", "/dev/sda1", "ext4", ""},
      {"proc", "proc", "proc", ""},
      {"cifs-bad", "srv/share", "cifs", ""},
      {"nfs-bad", "nas-export", "nfs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(mountServer({c.device, "/m", c.type}), c.server);
  }
  const auto e = parseMountTable("a b\n/dev/x /mnt/a\\040b ext4 rw 0 0\n# c d e\n");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].dir, "/mnt/a b");
}

TEST(NetworkTimed, aCheckThatNeverAnswersDoesNotBlock) {
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(netTimedCheck(
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return true;
      },
      50));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 1200); // well before the stuck check ends
  EXPECT_TRUE(netTimedCheck([] { return true; }, 2000));
  EXPECT_FALSE(netTimedCheck([] { return false; }, 2000));
}

TEST(Access, readAndWriteAsTheEffectiveUser) {
  kvui::PublicDir pub;
  ASSERT_TRUE(pub.ok());
  const std::string ro = pub.dir + "ro", rw = pub.dir + "rw", file = pub.dir + "f.txt";
  ASSERT_EQ(::mkdir(ro.c_str(), 0555), 0);
  ASSERT_EQ(::mkdir(rw.c_str(), 0777), 0);
  ASSERT_TRUE(kvtest::writeFile(file, "x"));
  ::chmod(ro.c_str(), 0555);
  ::chmod(rw.c_str(), 0777);
  ::chmod(file.c_str(), 0444);
  struct Case {
    const char* id;
    std::string path;
    bool read, write;
  } cases[] = {
      {"missing", pub.dir + "nothing", false, false},
      {"read-only folder", ro, true, false},
      {"open folder", rw, true, true},
      {"read-only file", file, true, false},
  };
  struct stat before {};
  ::stat(ro.c_str(), &before);
  const auto entries = [&] {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(pub.dir)) v.push_back(e.path());
    return sorted(v);
  };
  const auto listed = entries();
  kvui::asUnprivileged([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(ReadAccess(c.path), c.read);
      EXPECT_EQ(WriteAccess(c.path), c.write);
    }
  });
  EXPECT_EQ(CheckFileAccess(rw, FILE_GENERIC_READ), FILE_GENERIC_READ);
  EXPECT_EQ(CheckFileAccess("", FILE_GENERIC_READ), 0u);
  // Nothing was made or changed by the tests.
  struct stat after {};
  ::stat(ro.c_str(), &after);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(entries(), listed);
  EXPECT_EQ(::geteuid(), ::getuid()); // the own user again afterwards
}
