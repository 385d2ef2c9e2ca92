// The Help tab's parts that need no window: the update check against a
// loopback HTTPS server the test starts (dates, failures, the silent server
// and its time limit, one request with "Cache-Control: no-cache"), the
// computer information lines, the ruler's ticks and the addresses opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_helpPage.h"
#include "utilities/tabs/r_systemPage.h"
#include "web/r_Http.h"
#include "web/r_webDeploy.h"

namespace korvane {

namespace {

// Paths: /lm/<unix seconds>/v5/version.js answers 200 with that Last-Modified,
// /none/... 200 without one, /404/... 404; /silent/... accepts the request and
// never answers. Every request is logged as "<method> <path> <Cache-Control>".
const char* const kUpdateServer = R"PY(
import email.utils, http.server, ssl, sys, threading, time
cert, key, portfile, logfile = sys.argv[1:5]
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a):
        pass
    def answer(self):
        with open(logfile, 'a') as f:
            f.write('%s %s %s\n' % (self.command, self.path, self.headers.get('Cache-Control', '-')))
        p = self.path.split('/')
        if p[1] == 'silent':
            time.sleep(60)
            return
        if p[1] == '404':
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        self.send_response(200)
        if p[1] == 'lm':
            self.send_header('Last-Modified', email.utils.formatdate(int(p[2]), usegmt=True))
        self.send_header('Content-Length', '2')
        self.end_headers()
        if self.command == 'GET':
            self.wfile.write(b'{}')
    do_GET = answer
    do_HEAD = answer
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write('%d' % srv.server_address[1])
import os
os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY";

struct HelpUpdate : ::testing::Test {
  void SetUp() override {
    KV_NEED_TOOL("python3");
    KV_NEED_TOOL("openssl");
    createOs();
    dir = kvtest::freshDir("helpupdate");
    os.setconfig(dir + "config/");
    std::filesystem::create_directories(dir + "config/");
    cert = dir + "cert.pem";
    const auto made = kvtest::runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                       "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                       dir + "key.pem", "-out", cert, "-days", "2", "-subj",
                                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(kvtest::writeFile(dir + "server.py", kUpdateServer));
    pid = fork();
    if (pid == 0) {
      execlp("python3", "python3", (dir + "server.py").c_str(), cert.c_str(),
             (dir + "key.pem").c_str(), (dir + "port").c_str(), (dir + "requests.log").c_str(),
             (char*)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 600 && !std::filesystem::exists(dir + "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port = kvtest::readFile(dir + "port");
    ASSERT_FALSE(port.empty()) << "the server did not start";
    base = "https://127.0.0.1:" + port;
    trust(true);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(dir + "config/deployment.ini", ec);
    reloadWebDeploy();
  }
  void trust(bool withCa) {
    ASSERT_TRUE(kvtest::writeFile(dir + "config/deployment.ini",
                                  "vendor site = " + base + "\n" +
                                      (withCa ? "ca file = " + cert + "\n" : std::string())));
    reloadWebDeploy();
  }
  std::string requests() const { return kvtest::readFile(dir + "requests.log"); }

  std::string dir, cert, port, base;
  pid_t pid = -1;
};

constexpr int64_t kInstalled = 1766000000; // Unix seconds of the executable's stand-in date
double helpDateTime(int64_t unix) {
  return double(unix) / 86400.0 + 25569.0;
}

} // namespace

// Only a Last-Modified later than the executable's time is an update; each
// failure answers "no update". One HEAD request per check, asking caches for
// a fresh answer.
TEST_F(HelpUpdate, OnlyALaterVersionFileIsAnUpdate) {
  struct Case {
    const char* id;
    std::string url;
    bool trusted;
    bool found;
  };
  const std::string at = "/lm/" + std::to_string(kInstalled);
  const Case cases[] = {
      {"upd-1 a day later", "/lm/" + std::to_string(kInstalled + 86400) + kVersionPath, true, true},
      {"upd-2 the same second", at + kVersionPath, true, false},
      {"upd-3 a day earlier", "/lm/" + std::to_string(kInstalled - 86400) + kVersionPath, true,
       false},
      {"upd-4 no Last-Modified", std::string("/none") + kVersionPath, true, false},
      {"upd-5 404", std::string("/404") + kVersionPath, true, false},
      {"upd-6 a certificate not trusted",
       "/lm/" + std::to_string(kInstalled + 86400) + kVersionPath, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    trust(c.trusted);
    const size_t before = requests().size();
    double date = -1;
    EXPECT_EQ(UpdateExists(base + c.url, helpDateTime(kInstalled), date), c.found);
    if (c.found) {
      EXPECT_DOUBLE_EQ(date, helpDateTime(kInstalled + 86400));
    }
    const std::string log = requests().substr(before);
    if (c.trusted)
      EXPECT_EQ(log, "HEAD " + c.url + " no-cache\n");
    else
      EXPECT_EQ(log, "");
  }
  // http is never asked, not even when the server would answer
  double date = 0;
  const size_t before = requests().size();
  EXPECT_FALSE(UpdateExists("http://127.0.0.1:" + port + "/lm/" +
                                std::to_string(kInstalled + 86400) + kVersionPath,
                            helpDateTime(kInstalled), date));
  EXPECT_EQ(requests().size(), before);
}

// A server that accepts and never answers gives up after the answer limit of
// 10 s; a check asked to stop ends within a couple of seconds.
TEST_F(HelpUpdate, ASilentServerIsGivenUpAfterItsTimeLimit) {
  using clock = std::chrono::steady_clock;
  double date = 0;
  auto t0 = clock::now();
  EXPECT_FALSE(UpdateExists(base + "/silent" + kVersionPath, helpDateTime(kInstalled), date));
  const double waited = std::chrono::duration<double>(clock::now() - t0).count();
  EXPECT_GE(waited, 9.0);
  EXPECT_LT(waited, 20.0);
  std::atomic<bool> stop{false};
  t0 = clock::now();
  std::thread asker(
      [&] { UpdateExists(base + "/silent" + kVersionPath, 0, date, [&] { return bool(stop); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  asker.join();
  EXPECT_LT(std::chrono::duration<double>(clock::now() - t0).count(), 5.0);
}

TEST(HelpAddresses, ThePathsArePercentEncoded) {
  EXPECT_EQ(percentEncodedPath(kDownloadPath), "/v5/Korvane%205.Download.htm");
  EXPECT_EQ(percentEncodedPath(kManualPath), "/downloads/Korvane5.pdf");
  EXPECT_EQ(percentEncodedPath("/a?b&c\"d"), "/a%3Fb%26c%22d");
}

// The information lines for given facts: the platform's counterparts of the
// operating system, user, screen, memory, rights, zone and locale lines.
TEST(HelpSystemData, TheLinesNameTheComputer) {
  createOs();
  const std::string docs = os.documents;
  TsystemFacts f;
  f.exePath = "/opt/korvane/korvane5";
  f.exeTime = helpDateTime(kInstalled);
  f.osName = "Debian GNU/Linux 12 (bookworm)";
  f.osVersion = "6.1.0-18-amd64";
  f.machine = "x86_64";
  f.userName = "ann";
  f.screenW = 1600;
  f.screenH = 1200;
  f.bits = 24;
  f.dpi = 96;
  f.ramMb = 15987;
  f.zoneName = "Greenwich Mean Time";
  f.zoneHours = 0;
  f.country = "United Kingdom";
  TStrings lines;
  systemDataLines(f, lines);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  for (const char* want :
       {"Program: /opt/korvane/korvane5\n",
        "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64  64 bit\n", "User name: ann\n",
        "Monitor: 1600 x 1200  24 bit colour\n", "Pixel aspect ratio: unknown\n",
        "Screen dpi: 96\n", "Interface font scaling: 100%\n", "RAM: 15987 Mb of memory\n",
        "Not running with administrator rights\n", "Time zone: Greenwich Mean Time  (GMT +0.00)\n",
        "Locale: United Kingdom\n"})
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
  EXPECT_EQ(lines[0].rfind("Version ID: Version 5 20", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2], std::string(100, '_'));
  EXPECT_EQ(all.find("decimal seperator"), std::string::npos);
  f.machine = "i686";
  f.hdpi = 96;
  f.vdpi = 120;
  f.zoneHours = 5.5;
  f.zoneName = "India Standard Time";
  f.root = true;
  f.decimalComma = true;
  systemDataLines(f, lines);
  all.clear();
  for (const std::string& l : lines) all += l + "\n";
  for (const char* want : {"  32 bit\n", "Pixel aspect ratio: 1.2500\n",
                           "Running with administrator rights\n", "(GMT +5.50)\n"})
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
  EXPECT_EQ(lines.back(), "decimal seperator: comma");
  // folders in the documents folder are shown from "Documents/"
  EXPECT_EQ(shownFolder(docs + "Korvane/x/"), "Documents/Korvane/x/");
  EXPECT_EQ(shownFolder("/tmp/x/"), "/tmp/x/");
}

// The zone and country come from the environment of each call (ICU reads TZ
// and the locale variables afresh).
TEST(HelpSystemData, TheZoneAndCountryFollowTheEnvironment) {
  createOs();
  struct Case {
    const char* tz;
    const char* lang;
    const char* zone;
    double hours;
    const char* country;
  };
  const Case cases[] = {
      {"Europe/London", "en_GB.UTF-8", "Greenwich Mean Time", 0, "United Kingdom"},
      {"Asia/Kolkata", "de_DE.UTF-8", "India Standard Time", 5.5, "Germany"}};
  const char* oldTz = getenv("TZ");
  const std::string keepTz = oldTz ? oldTz : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    setenv("LC_ADDRESS", c.lang, 1);
    const TsystemFacts f = gatherSystemFacts();
    EXPECT_EQ(f.zoneName, c.zone);
    EXPECT_DOUBLE_EQ(f.zoneHours, c.hours);
    EXPECT_EQ(f.country, c.country);
    EXPECT_FALSE(f.userName.empty());
    EXPECT_GT(f.ramMb, 0);
  }
  if (oldTz)
    setenv("TZ", keepTz.c_str(), 1);
  else
    unsetenv("TZ");
  unsetenv("LC_ADDRESS");
}

// Ticks at x0 + round(n x f) over whole centimetres; none when less than a
// centimetre fits.
TEST(HelpRuler, TicksStandOnWholeMillimetresOverWholeCentimetres) {
  const double f = 96 / 25.4;
  const std::vector<int32_t> t = rulerTicks(f, 600, 40, 50);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ((t.size() - 1) % 10, 0u);
  EXPECT_EQ(t.size() - 1, 140u); // 14 cm fit in 550 pixels at 37.8 a centimetre
  for (size_t n = 0; n < t.size(); ++n) EXPECT_EQ(t[n], 40 + int32_t(std::nearbyint(n * f)));
  EXPECT_TRUE(rulerTicks(f, 80, 40, 50).empty());
  EXPECT_EQ(rulerTicks(f * 1.5, 600, 40, 50).size() - 1, 90u);
}

} // namespace korvane
