// Twebman with the program's downloader (ThttpDownload) against a loopback
// HTTPS server (python3 with a certificate made for the run) that the
// deployment trusts: files cached once, fetched again only when
// the server's copy is newer, side files, failures leaving the cache alone,
// one cached copy per address, and bounds from the web file or the data.
#include "layers/r_webFiles.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "web/r_Http.h"
#include "web/r_webDeploy.h"

extern char** environ;

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Serves a folder over HTTPS on a free loopback port and logs each request
// as "METHOD path status".
const char* const kServer = R"PY(
import functools, http.server, os, ssl, sys
root, cert, key, portfile, logfile = sys.argv[1:6]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_request(self, code='-', size='-'):
        with open(logfile, 'a') as f:
            f.write('%s %s %s\n' % (self.command, self.path, code))
    def log_message(self, *args):
        pass
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY";

struct WebFiles : ::testing::Test {
  void SetUp() override {
    KV_NEED_TOOL("python3");
    KV_NEED_TOOL("openssl");
    createOs();
    dir = kvtest::freshDir("webfiles");
    www = dir + "www/";
    fs::create_directories(www);
    const auto cert =
        kvtest::runTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                         dir + "key.pem", "-out", dir + "cert.pem", "-days", "2", "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(cert.exitCode, 0) << cert.err;
    ASSERT_TRUE(kvtest::writeFile(dir + "server.py", kServer));
    std::vector<std::string> args{"python3",           dir + "server.py", www,
                                  dir + "cert.pem",    dir + "key.pem",   dir + "port",
                                  dir + "requests.log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&server, "python3", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 600 && !fs::exists(dir + "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port = kvtest::readFile(dir + "port");
    ASSERT_FALSE(port.empty()) << "the test server did not start";
    base = "https://127.0.0.1:" + port;
    os.setconfig(dir + "config/");
    fs::create_directories(dir + "config/");
    ASSERT_TRUE(
        kvtest::writeFile(dir + "config/deployment.ini", "[web]\nca file = " + dir + "cert.pem\n"));
    reloadWebDeploy();
    auto d = std::make_unique<ThttpDownload>();
    http = d.get();
    man = std::make_unique<Twebman>(std::move(d));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(dir + "config/deployment.ini", ec);
    reloadWebDeploy();
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  // A web file naming `url`, written to dir + name.
  std::string webFile(const std::string& name, const std::string& url) {
    const std::string f = dir + name;
    EXPECT_TRUE(kvtest::writeFile(f, "[settings]\nurl=" + url + "\n"));
    return f;
  }
  void serve(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(www + path).parent_path());
    ASSERT_TRUE(kvtest::writeFile(www + path, bytes));
  }
  // Sets a served file's last-write time to Unix seconds `t`.
  void serveTime(const std::string& path, int64_t t) {
    const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(t));
    fs::last_write_time(www + path, std::chrono::file_clock::from_sys(sys));
  }
  // The requests the server saw since the last call.
  std::string requests() {
    const std::string all = kvtest::readFile(dir + "requests.log");
    std::string fresh = all.substr(std::min(seen, all.size()));
    seen = all.size();
    return fresh;
  }
  std::string dir, www, port, base;
  pid_t server = 0;
  size_t seen = 0;
  ThttpDownload* http = nullptr;
  std::unique_ptr<Twebman> man;
};

TEST_F(WebFiles, CachesOnceAndFetchesAgainOnlyWhenNewer) {
  serve("a/roads.shp", "shp-1");
  serve("a/roads.shx", "shx-1");
  serve("a/roads.dbf", "dbf-1");
  const std::string w = webFile("roads.ZQweb", base + "/a/roads.shp");
  const std::string local = man->getFile(w);
  ASSERT_EQ(local, man->cacheFolderOf(base + "/a/roads.shp") + "roads.shp") << man->err();
  EXPECT_EQ(local.rfind(os.configdir() + "web files/", 0), 0u);
  EXPECT_EQ(local[0], '/');
  EXPECT_EQ(kvtest::readFile(local), "shp-1");
  EXPECT_EQ(kvtest::readFile(local.substr(0, local.size() - 3) + "shx"), "shx-1");
  EXPECT_EQ(kvtest::readFile(local.substr(0, local.size() - 3) + "dbf"), "dbf-1");
  EXPECT_EQ(requests(), "GET /a/roads.shp 200\nGET /a/roads.shx 200\nGET /a/roads.dbf 200\n");

  EXPECT_EQ(man->getFile(w), local);
  EXPECT_EQ(requests(), "HEAD /a/roads.shp 200\n") << "an unchanged file is not fetched";

  // The server's copy changes and is a day newer than the cached one.
  serve("a/roads.shp", "shp-2");
  serve("a/roads.dbf", "dbf-2");
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  serveTime("a/roads.shp", now + 86400);
  EXPECT_EQ(man->getFile(w), local);
  EXPECT_EQ(kvtest::readFile(local), "shp-2");
  EXPECT_EQ(kvtest::readFile(local.substr(0, local.size() - 3) + "dbf"), "dbf-2");
  EXPECT_EQ(requests(), "HEAD /a/roads.shp 200\nGET /a/roads.shp 200\nGET /a/roads.shx 200\n"
                        "GET /a/roads.dbf 200\n");

  // A server date equal to the cached copy's date is not newer.
  const double cached = os.FileDateTime(local);
  serve("a/roads.shp", "shp-3");
  serveTime("a/roads.shp", std::llround((cached - 25569.0) * 86400.0));
  EXPECT_EQ(man->getFile(w), local);
  EXPECT_EQ(kvtest::readFile(local), "shp-2");
  EXPECT_EQ(requests(), "HEAD /a/roads.shp 200\n");
}

TEST_F(WebFiles, FailedFetchLeavesTheCachedCopy) {
  serve("big.dra", "first");
  const std::string w = webFile("big.ZQweb", base + "/big.dra");
  const std::string local = man->getFile(w);
  ASSERT_FALSE(local.empty()) << man->err();
  serve("big.dra", std::string(5000, 'x'));
  serveTime("big.dra", 4102444800); // 2100-01-01
  http->maxBytes = 1000;
  EXPECT_EQ(man->getFile(w), "");
  EXPECT_NE(man->err().find("larger than 1000 bytes"), std::string::npos) << man->err();
  EXPECT_EQ(kvtest::readFile(local), "first");
  for (const auto& e : fs::directory_iterator(man->cacheFolderOf(base + "/big.dra")))
    EXPECT_EQ(e.path().filename(), "big.dra") << "no partial file stays";
  http->maxBytes = 1 << 20;
  EXPECT_EQ(man->getFile(w), local);
  EXPECT_EQ(kvtest::readFile(local).size(), 5000u);
}

TEST_F(WebFiles, AddressesEndingInOneNameStayApart) {
  serve("a/x.dra", "from a");
  serve("b/x.dra", "from b");
  const std::string la = man->getFile(webFile("a.ZQweb", base + "/a/x.dra"));
  const std::string lb = man->getFile(webFile("b.ZQweb", base + "/b/x.dra"));
  ASSERT_FALSE(la.empty());
  ASSERT_FALSE(lb.empty());
  EXPECT_NE(la, lb);
  EXPECT_EQ(kvtest::readFile(la), "from a");
  EXPECT_EQ(kvtest::readFile(lb), "from b");
}

TEST_F(WebFiles, BlanksUnknownTypesAndRefusedAddresses) {
  serve("my data/my file.qqz", "text");
  const std::string w = webFile("t.ZQweb", base + "/my data/my file.qqz");
  const std::string local = man->getFile(w);
  EXPECT_EQ(fs::path(local).filename(), "my file.qqz");
  EXPECT_EQ(kvtest::readFile(local), "text");
  EXPECT_EQ(requests(), "GET /my%20data/my%20file.qqz 200\n") << "no side files";
  EXPECT_EQ(man->getformat(w), 0);
  EXPECT_EQ(man->getformat(webFile("s.ZQweb", base + "/x/roads.SHP")), file_shp);
  EXPECT_EQ(man->getformat(dir + "missing.ZQweb"), 0);

  struct Case {
    const char* id;
    std::string url;
  };
  const Case cases[] = {
      {"web-bad-1 no address", ""},
      {"web-bad-2 not http", "file:///etc/hostname"},
      {"web-bad-3 name is ..", base + "/a/.."},
      {"web-bad-4 no name", base + "/"},
      {"web-bad-5 not on the server", base + "/none.dra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(man->getFile(webFile("bad.ZQweb", c.url)), "");
  }
  EXPECT_EQ(man->getFile(dir + "missing.ZQweb"), "");
}

TEST_F(WebFiles, CertificatesAreVerified) {
  serve("v.dra", "v");
  // Made without a downloader, the cache takes the program's (unset: none).
  Twebman none;
  EXPECT_EQ(none.getFile(webFile("v.ZQweb", base + "/v.dra")), "");
  EXPECT_NE(none.err().find("no downloader"), std::string::npos) << none.err();
  webFilesDownloader() = [] { return std::make_unique<ThttpDownload>(); };
  Twebman plain;
  webFilesDownloader() = nullptr;
  ASSERT_NE(dynamic_cast<ThttpDownload*>(plain.http.get()), nullptr);
  // Without the deployment's authorities the test certificate is unknown.
  ASSERT_TRUE(kvtest::writeFile(dir + "config/deployment.ini", "[web]\n"));
  reloadWebDeploy();
  EXPECT_EQ(plain.getFile(webFile("v.ZQweb", base + "/v.dra")), "");
  EXPECT_NE(plain.err().find("certificate"), std::string::npos) << plain.err();
  EXPECT_EQ(requests(), "");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "config/deployment.ini", "[web]\nca file = " + dir + "cert.pem\n"));
  reloadWebDeploy();
  EXPECT_FALSE(man->getFile(webFile("v.ZQweb", base + "/v.dra")).empty());
}

TEST_F(WebFiles, BoundsFromTheWebFileOrTheData) {
  const std::string keys = dir + "keys.ZQweb";
  ASSERT_TRUE(kvtest::writeFile(keys, "[settings]\nurl=" + base +
                                          "/none.dra\nmin x=10.5\nmin y=-2\nmax y=7\n"));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(man->getbounds(keys, x1, y1, x2, y2));
  EXPECT_EQ(x1, 10.5);
  EXPECT_EQ(y1, -2);
  EXPECT_EQ(x2, 1000);
  EXPECT_EQ(y2, 7);
  EXPECT_EQ(requests(), "") << "the keys are read without a download";

  TgobArray g;
  g.add(o_line, Txyvalues{{100, 200}, {300, 450}});
  ASSERT_TRUE(SaveDraFile(g, www + "d.dra"));
  const std::string w = webFile("d.ZQweb", base + "/d.dra");
  ASSERT_TRUE(man->getbounds(w, x1, y1, x2, y2)) << man->err();
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(y1, 200);
  EXPECT_EQ(x2, 300);
  EXPECT_EQ(y2, 450);
  TZQini back(w, true);
  EXPECT_EQ(back.readFloat("settings", "max y", 0), 450);
  EXPECT_FALSE(man->getbounds(dir + "missing.ZQweb", x1, y1, x2, y2));
  EXPECT_FALSE(man->getbounds(webFile("n.ZQweb", base + "/none.dra"), x1, y1, x2, y2));
}

// A shapefile fetched with its side files reports the extent ogrinfo gives.
TEST_F(WebFiles, ShapefileBoundsAgreeWithOgr) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  ASSERT_TRUE(kvtest::writeFile(dir + "src.csv",
                                "WKT,name\n\"LINESTRING(431000.5 112000,432500 113250.25)\",a\n"
                                "\"LINESTRING(430010 111999,430020 112010)\",b\n"));
  fs::create_directories(www + "shp");
  const auto conv =
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", www + "shp/lines.shp", dir + "src.csv"});
  ASSERT_EQ(conv.exitCode, 0) << conv.err;
  const auto info = kvtest::runTool({"ogrinfo", "-so", "-al", www + "shp/lines.shp"});
  double ox1, oy1, ox2, oy2;
  const size_t e = info.out.find("Extent: (");
  ASSERT_NE(e, std::string::npos) << info.out;
  ASSERT_EQ(
      std::sscanf(info.out.c_str() + e, "Extent: (%lf, %lf) - (%lf, %lf)", &ox1, &oy1, &ox2, &oy2),
      4);
  const std::string w = webFile("shp.ZQweb", base + "/shp/lines.shp");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(man->getbounds(w, x1, y1, x2, y2)) << man->err();
  EXPECT_NEAR(x1, ox1, 1e-6);
  EXPECT_NEAR(y1, oy1, 1e-6);
  EXPECT_NEAR(x2, ox2, 1e-6);
  EXPECT_NEAR(y2, oy2, 1e-6);
  const std::string local = man->cacheFolderOf(base + "/shp/lines.shp") + "lines.";
  EXPECT_TRUE(fs::exists(local + "shx"));
  EXPECT_TRUE(fs::exists(local + "dbf"));
}

} // namespace
} // namespace korvane
