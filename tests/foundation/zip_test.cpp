// Zip archives: what we write passes `unzip -t`; extraction keeps every entry
// inside its folder; gzip files inflate or fail cleanly.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

#include "foundation/r_zip.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Runs a python3 snippet with the arguments after it (sys.argv[1:]). The
// system's python3 is preferred: it starts fastest.
void python(const std::string& code, const std::vector<std::string>& args) {
  const bool system = ::access("/usr/bin/python3", X_OK) == 0;
  std::vector<std::string> cmd{system ? "/usr/bin/python3" : "python3", "-c", code};
  cmd.insert(cmd.end(), args.begin(), args.end());
  const kvtest::ToolResult r = kvtest::runTool(cmd);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// (entry name, content) pairs; content "->target" makes a symbolic link
// entry pointing at target.
using Entries = std::vector<std::pair<std::string, std::string>>;
struct Archive {
  std::string path;
  Entries entries;
};

// Writes the archives with python's zipfile module, in one run.
void pyZips(const std::vector<Archive>& archives) {
  std::vector<std::string> args;
  for (const Archive& a : archives) {
    args.push_back(a.path);
    args.push_back(std::to_string(a.entries.size()));
    for (const auto& [name, content] : a.entries) {
      args.push_back(name);
      args.push_back(content);
    }
  }
  python(R"(import sys, zipfile
a, i = sys.argv[1:], 0
while i < len(a):
    path, n = a[i], int(a[i + 1])
    i += 2
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, content in zip(a[i:i + 2 * n:2], a[i + 1:i + 2 * n:2]):
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if content.startswith('->'):
                info.create_system = 3
                info.external_attr = 0o120777 << 16
                content = content[2:]
            z.writestr(info, content)
    i += 2 * n
)",
         args);
}

std::vector<std::string> treeOf(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(e.path().lexically_relative(dir).generic_string() +
                  (e.is_directory() && !e.is_symlink() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(Tzip, WritesArchivesThatUnzipAccepts) {
  KV_NEED_TOOL("unzip");
  const std::string dir = kvtest::freshDir("zip-write");
  ASSERT_TRUE(kvtest::writeFile(dir + "b.txt", std::string(5000, 'b')));
  ASSERT_TRUE(kvtest::writeFile(dir + "c.dat", "cee"));
  Tzip z;
  z.add(dir + "b.txt", "y.txt");
  z.add(dir + "c.dat");
  z.add(" \"" + dir + "b.txt\" | \"sub/z.txt\" ");
  ASSERT_TRUE(z.zip(dir + "out.zip")) << z.err();
  EXPECT_TRUE(z.list.empty());

  const kvtest::ToolResult t = kvtest::runTool({"unzip", "-t", dir + "out.zip"});
  EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
  const kvtest::ToolResult names = kvtest::runTool({"unzip", "-Z1", dir + "out.zip"});
  EXPECT_EQ(names.out, "y.txt\nc.dat\nsub/z.txt\n");
  const kvtest::ToolResult v = kvtest::runTool({"unzip", "-v", dir + "out.zip"});
  EXPECT_NE(v.out.find("Defl"), std::string::npos) << v.out;

  // Our own extraction gives the files back.
  const std::string to = kvtest::freshDir("zip-write-out");
  ASSERT_TRUE(z.unzip(dir + "out.zip", to)) << z.err();
  EXPECT_EQ(kvtest::readFile(to + "y.txt"), std::string(5000, 'b'));
  EXPECT_EQ(kvtest::readFile(to + "c.dat"), "cee");
  EXPECT_EQ(kvtest::readFile(to + "sub/z.txt"), std::string(5000, 'b'));

  // zipFile packs one file under its own name; an empty list is a valid empty archive.
  ASSERT_TRUE(z.zipFile(dir + "c.dat", dir + "one.zip"));
  EXPECT_EQ(kvtest::runTool({"unzip", "-Z1", dir + "one.zip"}).out, "c.dat\n");
  ASSERT_TRUE(z.zip(dir + "empty.zip"));
  const kvtest::ToolResult e = kvtest::runTool({"unzip", "-l", dir + "empty.zip"});
  EXPECT_NE(e.exitCode, 9) << e.out << e.err; // 9: not a zip file
}

TEST(Tzip, FailedPackingKeepsTheOldArchive) {
  const std::string dir = kvtest::freshDir("zip-fail");
  ASSERT_TRUE(kvtest::writeFile(dir + "a.txt", "a"));
  ASSERT_TRUE(kvtest::writeFile(dir + "old.zip", "previous"));
  Tzip z;
  EXPECT_FALSE(z.zipList({dir + "a.txt", dir + "missing.txt"}, dir + "old.zip"));
  EXPECT_NE(z.err().find("missing.txt"), std::string::npos);
  EXPECT_EQ(kvtest::readFile(dir + "old.zip"), "previous");
  EXPECT_FALSE(z.zipList({dir + "a.txt", dir + "a.txt"}, dir + "old.zip")); // one name twice
  EXPECT_EQ(kvtest::readFile(dir + "old.zip"), "previous");
  EXPECT_FALSE(z.zipFile(dir + "a.txt", dir + "no/folder/x.zip"));
}

TEST(Tzip, ExtractsNothingOutsideItsFolder) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("zip-evil");
  const std::string outside = root + "outside/";
  fs::create_directories(outside);
  struct Case {
    const char* id;
    Entries entries;
    const char* why;
  };
  const Case cases[] = {
      {"evil-1 parent", {{"ok.txt", "fine"}, {"../x", "escaped"}}, "\"..\" component"},
      {"evil-2 deep parent", {{"a/../../outside/x", "escaped"}}, "\"..\" component"},
      {"evil-3 backslash parent", {{"..\\x", "escaped"}}, "\"..\" component"},
      {"evil-4 absolute", {{outside + "abs.txt", "escaped"}}, "absolute name"},
      {"evil-5 drive", {{"C:/x.txt", "escaped"}}, "absolute name"},
      {"evil-6 link", {{"ok.txt", "fine"}, {"link", "->" + outside}}, "is a link"},
  };
  std::vector<Archive> archives;
  for (const Case& c : cases) archives.push_back({root + c.id + ".zip", c.entries});
  pyZips(archives);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string zipPath = root + c.id + ".zip";
    const std::string target = root + "target/";
    fs::remove_all(target);
    fs::create_directories(target);
    Tzip z;
    EXPECT_FALSE(z.unzip(zipPath, target));
    EXPECT_NE(z.err().find(c.why), std::string::npos) << z.err();
    EXPECT_TRUE(treeOf(target).empty());
    EXPECT_TRUE(treeOf(outside).empty());
    EXPECT_FALSE(fs::exists(root + "x"));
  }
}

// Links already inside the target folder are never followed: an entry that
// would pass through one refuses the whole archive before anything is written.
TEST(Tzip, ExtractsNothingThroughLinksInTheTarget) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("zip-planted");
  const std::string outside = root + "outside/";
  fs::create_directories(outside);
  struct Case {
    const char* id;
    Entries entries;
  };
  const Case cases[] = {
      {"plant-1 file through link", {{"ok.txt", "fine"}, {"sub/x", "escaped"}}},
      {"plant-2 folder through link", {{"sub/deeper/x", "escaped"}}},
      {"plant-3 folder entry", {{"sub/", ""}, {"sub/y/", ""}}},
      {"plant-4 backslash name", {{"ok.txt", "fine"}, {"sub\\x", "escaped"}}},
      {"plant-5 link below a real folder", {{"real/sub/x", "escaped"}}},
  };
  std::vector<Archive> archives;
  for (const Case& c : cases) archives.push_back({root + c.id + ".zip", c.entries});
  pyZips(archives);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string target = root + "target/";
    fs::remove_all(target);
    fs::create_directories(target + "real");
    fs::create_directory_symlink(outside, target + "sub");
    fs::create_directory_symlink(outside, target + "real/sub");
    Tzip z;
    EXPECT_FALSE(z.unzip(root + c.id + ".zip", target));
    EXPECT_NE(z.err().find("is a link"), std::string::npos) << z.err();
    EXPECT_NE(z.err().find("nothing extracted"), std::string::npos) << z.err();
    EXPECT_TRUE(treeOf(outside).empty());
    EXPECT_EQ(treeOf(target), (std::vector<std::string>{"real/", "real/sub", "sub"}));
  }
}

// A size field of 0xFFFFFFFF without the ZIP64 record it announces: the
// archive is reported as damaged, not as missing.
TEST(Tzip, SizeFieldsOfAllOnesAreReportedAsDamage) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("zip-ones");
  pyZips({{root + "ok.zip", {{"a.txt", std::string(200, 'a')}}}});
  const std::string whole = kvtest::readFile(root + "ok.zip");
  const size_t central = whole.find("PK\x01\x02"), local = whole.find("PK\x03\x04");
  ASSERT_NE(central, std::string::npos);
  ASSERT_NE(local, std::string::npos);
  std::string ones = whole;
  ones.replace(central + 24, 4, "\xFF\xFF\xFF\xFF"); // central uncompressed size
  ones.replace(local + 22, 4, "\xFF\xFF\xFF\xFF");   // local uncompressed size
  ASSERT_TRUE(kvtest::writeFile(root + "ones.zip", ones));
  // A claim just under 4 GiB that the data does not keep: only real bytes land.
  std::string claim = whole;
  claim.replace(central + 24, 4, "\xFE\xFF\xFF\xFF");
  claim.replace(local + 22, 4, "\xFE\xFF\xFF\xFF");
  ASSERT_TRUE(kvtest::writeFile(root + "claim.zip", claim));

  const std::string target = kvtest::freshDir("zip-ones-out");
  Tzip z;
  EXPECT_FALSE(z.unzip(root + "ones.zip", target));
  EXPECT_EQ(z.err().find("No such file"), std::string::npos) << z.err();
  EXPECT_NE(z.err().find("damaged"), std::string::npos) << z.err();
  EXPECT_FALSE(z.unzip(root + "missing.zip", target));
  EXPECT_NE(z.err().find("does not exist"), std::string::npos) << z.err();
  if (z.unzip(root + "claim.zip", target))
    EXPECT_EQ(kvtest::readFile(target + "a.txt"), std::string(200, 'a'));
  else
    EXPECT_NE(z.err().find("damaged"), std::string::npos) << z.err();
}

TEST(Tzip, ExtractionReplacesFilesAndKeepsToTheSizeLimit) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("zip-extract");
  const std::string target = root + "t/";
  fs::create_directories(target);
  pyZips(
      {{root + "good.zip", {{"d/", ""}, {"d/e/f.txt", "deep"}, {"top.txt", "new"}}},
       {root + "big.zip", {{"a.bin", std::string(600, 'a')}, {"b.bin", std::string(600, 'b')}}}});
  ASSERT_TRUE(kvtest::writeFile(target + "top.txt", "old"));
  Tzip z;
  ASSERT_TRUE(z.unzip(root + "good.zip", target)) << z.err();
  EXPECT_EQ(treeOf(target), (std::vector<std::string>{"d/", "d/e/", "d/e/f.txt", "top.txt"}));
  EXPECT_EQ(kvtest::readFile(target + "top.txt"), "new");

  EXPECT_FALSE(z.unzip(root + "good.zip", root + "missing/"));
  EXPECT_NE(z.err().find("does not exist"), std::string::npos);

  const std::string small = root + "small/";
  fs::create_directories(small);
  z.maxUnzipSize = 1000;
  EXPECT_FALSE(z.unzip(root + "big.zip", small));
  EXPECT_NE(z.err().find("more than 1000 bytes"), std::string::npos) << z.err();
  EXPECT_TRUE(treeOf(small).empty());
}

// Extracting over a file and packing over an archive, each killed at random
// moments (within the time a whole run takes): the old file stays whole or
// the new one is whole, never a part of it.
TEST(Tzip, AKilledExtractionOrPackingLeavesTheOldFileOrTheNewWhole) {
  const std::string dir = kvtest::freshDir("zip-kill");
  fs::create_directories(dir + "src");
  fs::create_directories(dir + "out");
  std::mt19937 random(72);
  std::string big(4 << 20, '\0');
  for (char& c : big) c = char(random() & 0x3F); // compresses a little, inflates at length
  ASSERT_TRUE(kvtest::writeFile(dir + "src/big.bin", big));
  Tzip z;
  ASSERT_TRUE(z.zipList({dir + "src/big.bin"}, dir + "big.zip")) << z.err();
  const std::string extracted = dir + "out/big.bin", packed = dir + "pack.zip";
  // Runs `work` in a child process, killed after `us` microseconds (or let
  // finish when negative); the time it ran, in microseconds.
  const auto inChild = [](const std::function<void()>& work, long us) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      work();
      _exit(0);
    }
    if (child > 0 && us >= 0) {
      usleep(useconds_t(us));
      kill(child, SIGKILL);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    return long(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count());
  };
  const auto extract = [&] { Tzip().unzip(dir + "big.zip", dir + "out/"); };
  const auto pack = [&] { Tzip().zipList({dir + "src/big.bin"}, packed); };
  ASSERT_TRUE(kvtest::writeFile(extracted, "old"));
  ASSERT_TRUE(kvtest::writeFile(packed, "previous"));
  const long extractUs = inChild(extract, -1), packUs = inChild(pack, -1);
  ASSERT_EQ(kvtest::readFile(extracted), big);
  ASSERT_TRUE(Tzip().unzip(packed, dir + "out/")) << "the packed archive unpacks";
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(kvtest::writeFile(extracted, "old"));
    inChild(extract, std::uniform_int_distribution<long>(0, extractUs)(random));
    const std::string got = kvtest::readFile(extracted);
    EXPECT_TRUE(got == "old" || got == big) << got.size() << " bytes";

    ASSERT_TRUE(kvtest::writeFile(packed, "previous"));
    inChild(pack, std::uniform_int_distribution<long>(0, packUs)(random));
    if (kvtest::readFile(packed) != "previous") {
      fs::remove(extracted);
      EXPECT_TRUE(Tzip().unzip(packed, dir + "out/"));
      EXPECT_EQ(kvtest::readFile(extracted), big);
    }
  }
}

TEST(Tzip, DamagedArchivesFailCleanly) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("zip-cut");
  pyZips({{root + "whole.zip", {{"a.txt", std::string(3000, 'q')}, {"b/c.txt", "see"}}}});
  const std::string whole = kvtest::readFile(root + "whole.zip");
  ASSERT_FALSE(whole.empty());
  Tzip z;
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    SCOPED_TRACE(cut);
    const std::string dir = root + "out" + std::to_string(cut) + "/";
    fs::create_directories(dir);
    ASSERT_TRUE(kvtest::writeFile(root + "cut.zip", whole.substr(0, cut)));
    EXPECT_FALSE(z.unzip(root + "cut.zip", dir));
    EXPECT_FALSE(z.err().empty());
  }
  // A damaged byte inside the compressed data of an entry (its data begins at
  // byte 35: a 30-byte local header and the name).
  std::string bad = whole;
  bad[40] = char(bad[40] ^ 0x55); // inside the deflate data of "a.txt"
  ASSERT_TRUE(kvtest::writeFile(root + "bad.zip", bad));
  fs::create_directories(root + "bad/");
  EXPECT_FALSE(z.unzip(root + "bad.zip", root + "bad/"));
}

TEST(Tzip, Gunzip) {
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("gunzip");
  python(R"(import sys, gzip
open(sys.argv[1], 'wb').write(gzip.compress(b'first line\r\n') + gzip.compress(b'second\r\n'))
open(sys.argv[2], 'wb').write(gzip.compress(b'x' * 100000)[:-30])
)",
         {root + "two.gz", root + "cut.gz"});
  ASSERT_TRUE(kvtest::writeFile(root + "plain.gz", "just some text, not gzip"));
  ASSERT_TRUE(kvtest::writeFile(root + "empty.gz", ""));

  Tzip z;
  std::string out;
  ASSERT_TRUE(z.gunzip(root + "two.gz", out)) << z.err();
  EXPECT_EQ(out, "first line\r\nsecond\r\n");

  struct Case {
    const char* id;
    const char* file;
    const char* why;
  };
  const Case cases[] = {{"gz-1 not gzip", "plain.gz", "not valid gzip"},
                        {"gz-2 truncated", "cut.gz", "truncated"},
                        {"gz-3 empty", "empty.gz", "empty"},
                        {"gz-4 missing", "none.gz", "cannot open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_FALSE(z.gunzip(root + c.file, out));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(z.err().find(c.why), std::string::npos) << z.err();
  }
  z.maxUnzipSize = 10;
  EXPECT_FALSE(z.gunzip(root + "two.gz", out));
  EXPECT_NE(z.err().find("more than 10 bytes"), std::string::npos);
}
