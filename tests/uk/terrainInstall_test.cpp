// The GB terrain installer against a loopback HTTPS server: a checked
// archive installs; every bad download or hostile archive leaves the UK tiles
// folder as it was and nothing behind.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "uk/r_terrainInstall.h"
#include "uk/r_ukData.h"
#include "web/r_webDeploy.h"

using namespace korvane;

namespace {

struct TerrainInstall : kvweb::WebTest {
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    docs = home + "Documents/";
    tiles = docs + "Korvane/UK tiles/";
    std::filesystem::create_directories(tiles);
    ASSERT_TRUE(kvtest::writeFile(tiles + "keep.txt", "an earlier file"));
  }
  // A zip made by Python's zipfile from a script body that writes into `z`.
  std::string pyZip(const std::string& name, const std::string& body) {
    const std::string path = srv.root + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto r = kvtest::runTool(
        {"python3", "-c",
         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n" + body +
             "\nz.close()\n",
         path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return kvtest::readFile(path);
  }
  TterrainArchive archiveOf(const std::string& path, const std::string& bytes,
                            int64_t unpacked = 4096) {
    TterrainArchive a;
    a.url = srv.base + path;
    a.length = int64_t(bytes.size());
    a.unpacked = unpacked;
    const std::string file = home + "sum.bin";
    kvtest::writeFile(file, bytes);
    std::string why;
    EXPECT_TRUE(fileSha256(file, a.sha256, why)) << why;
    std::filesystem::remove(file);
    return a;
  }
  // Every path under the Korvane folder with its size, sorted.
  std::string listing() {
    return kvtest::runTool({"find", docs + "Korvane", "-printf", "%P %s %y\n"}).out;
  }
  std::string docs, tiles;
};

const char* const kGoodZip = "z.writestr('GBterrain.db', b'terrain-database' * 64)\n"
                             "z.writestr('Terrain 50/readme.txt', 'tiles')";

TEST_F(TerrainInstall, ACheckedArchiveInstallsIntoTheTilesFolder) {
  const std::string bytes = pyZip("GBterrain.zip", kGoodZip);
  const TterrainArchive a = archiveOf("/GBterrain.zip", bytes);
  // the checksum agrees with sha256sum's
  const auto sum = kvtest::runTool({"sha256sum", srv.root + "GBterrain.zip"});
  EXPECT_EQ(sum.out.substr(0, 64), a.sha256);
  std::string why;
  ASSERT_TRUE(installTerrainArchive(a, tiles, why)) << why;
  EXPECT_EQ(kvtest::readFile(tiles + "GBterrain.db").size(), 16u * 64);
  EXPECT_EQ(kvtest::readFile(tiles + "Terrain 50/readme.txt"), "tiles");
  EXPECT_EQ(kvtest::readFile(tiles + "keep.txt"), "an earlier file");
  // nothing else is left beside the tiles folder
  EXPECT_EQ(kvtest::runTool({"find", docs + "Korvane", "-maxdepth", "1", "-printf", "%P\n"}).out,
            "\nUK tiles\n");
  EXPECT_EQ(srv.requests("/GBterrain.zip"), 1);
}

// The install above run again in this program under strace: the unpacked
// file reaches the disk before it takes its name, so that a power cut never
// leaves a torn one, and the downloaded archive, removed at the end, is never
// flushed.
TEST_F(TerrainInstall, OnlyTheUnpackedFilesAreFlushedToTheDisk) {
  KV_NEED_TOOL("strace");
  const std::string log = home + "strace.txt";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const kvtest::ToolResult run =
      kvtest::runTool({"env",
                       // the leak checker of a sanitizer build cannot run under a tracer
                       "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                           "detect_leaks=0",
                       "strace", "-f", "-y", "-qq", "-o", log, "-e",
                       "trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2",
                       std::filesystem::read_symlink("/proc/self/exe").string(),
                       "--gtest_filter=TerrainInstall.ACheckedArchiveInstallsIntoTheTilesFolder"});
  if (run.exitCode != 0 && run.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  const std::string trace = kvtest::readFile(log);
  const std::regex flush("(fsync|fdatasync|sync_file_range)\\(\\d+<([^>]*)>");
  std::istringstream in(trace);
  std::string line, dbTemp;
  bool dbRenamedAfterFlush = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, flush)) {
      const std::string path = m[2].str();
      EXPECT_EQ(path.find(".zip"), std::string::npos) << "the archive was flushed: " << line;
      const std::string leaf = std::filesystem::path(path).filename().string();
      if (leaf.rfind("GBterrain.db.part-", 0) == 0 && path.find("/files/") != std::string::npos)
        dbTemp = leaf;
    } else if (!dbTemp.empty() && line.find("rename") != std::string::npos &&
               line.find("\"" + dbTemp + "\"") != std::string::npos) {
      dbRenamedAfterFlush = true;
    }
  }
  EXPECT_FALSE(dbTemp.empty()) << "the unpacked GBterrain.db was never flushed:\n" << trace;
  EXPECT_TRUE(dbRenamedAfterFlush) << trace;
}

TEST_F(TerrainInstall, TheDeploymentNamesTheArchiveAndTheTerrainSetReopens) {
  const std::string bytes = pyZip("dl/GBterrain.zip", kGoodZip);
  const TterrainArchive a = archiveOf("/dl/GBterrain.zip", bytes);
  deploy("vendor site = " + srv.base +
         "\nterrain archive = /dl/GBterrain.zip\nterrain length = " + std::to_string(a.length) +
         "\nterrain unpacked = 4096\nterrain sha256 = " + a.sha256 + "\n");
  const std::string keepDocs = osFiles().documents;
  osFiles().documents = docs;
  std::string why;
  const bool ok = installGBterrain(nullptr, why);
  osFiles().documents = keepDocs;
  ASSERT_TRUE(ok) << why;
  EXPECT_TRUE(std::filesystem::exists(tiles + "GBterrain.db"));

  // an http site is refused before anything is asked
  deploy("vendor site = http://127.0.0.1:" + srv.port + "\nterrain archive = /dl/GBterrain.zip\n" +
         "terrain length = 10\nterrain unpacked = 10\nterrain sha256 = " + a.sha256 + "\n");
  TterrainArchive b;
  EXPECT_FALSE(terrainArchiveFromDeploy(b, why));
  EXPECT_EQ(why, "the vendor site is not an https address");
}

TEST_F(TerrainInstall, ABadDownloadOrAHostileArchiveLeavesTheFolderAsItWas) {
  const std::string good = pyZip("good.zip", kGoodZip);
  const std::string dotdot = pyZip("dotdot.zip", "z.writestr('../x', 'escaped')");
  const std::string absolute = pyZip("abs.zip", "z.writestr('/tmp/korvane-abs-x', 'escaped')");
  const std::string link =
      pyZip("link.zip", "i = zipfile.ZipInfo('GBterrain.db')\ni.create_system = 3\n"
                        "i.external_attr = (0o120777 << 16)\nz.writestr(i, '/etc/passwd')");
  const std::string big = pyZip("big.zip", "z.writestr('GBterrain.db', b'x' * 10000)");
  kvtest::writeFile(srv.root + "bad-sum.zip", good);
  struct Case {
    const char* id;
    TterrainArchive archive;
    const char* cause;
    bool cancel = false;
  };
  TterrainArchive wrongSum = archiveOf("/bad-sum.zip", good);
  wrongSum.sha256[0] = wrongSum.sha256[0] == '0' ? '1' : '0';
  TterrainArchive shortBody = archiveOf("/short/2000", std::string(2000, 's'));
  TterrainArchive notFound = archiveOf("/status/404", good);
  TterrainArchive toHttp = archiveOf("/go/http://127.0.0.1:" + srv.port + "/good.zip", good);
  TterrainArchive longer = archiveOf("/good.zip", good + "x");
  const Case cases[] = {
      {"inst-1 wrong sha256", wrongSum, "SHA-256 differs"},
      {"inst-2 cut half-way", shortBody, "the download failed: Incomplete download"},
      {"inst-3 404 page", notFound, "404"},
      {"inst-4 redirect to http", toHttp, "only https addresses are fetched"},
      {"inst-5 shorter than its length", longer, "bytes, not"},
      {"inst-6 ../x", archiveOf("/dotdot.zip", dotdot), "cannot be unpacked"},
      {"inst-7 absolute name", archiveOf("/abs.zip", absolute), "cannot be unpacked"},
      {"inst-8 link entry", archiveOf("/link.zip", link), "cannot be unpacked"},
      {"inst-9 past its unpacked size", archiveOf("/big.zip", big, 5000), "cannot be unpacked"},
      {"inst-10 cancelled", archiveOf("/slow/400000/300", std::string(400000, 'x')), "cancelled",
       true},
  };
  const std::string before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string why;
    bool asked = false;
    const bool ok = installTerrainArchive(c.archive, tiles, why, [&] {
      if (c.cancel) asked = true;
      return c.cancel;
    });
    EXPECT_FALSE(ok);
    EXPECT_NE(why.find(c.cause), std::string::npos) << why;
    EXPECT_EQ(listing(), before);
    if (c.cancel) {
      EXPECT_TRUE(asked);
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/korvane-abs-x"));
  EXPECT_FALSE(std::filesystem::exists(docs + "Korvane/x"));
}

} // namespace
