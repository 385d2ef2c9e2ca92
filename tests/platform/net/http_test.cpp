// The HTTP(S) client against a loopback HTTPS server (python3 with a
// certificate made for the run): dates and sizes, downloads into a file, the
// size limit, redirects, certificate checks, time limits and cancelling.
#include "platform/net/nt_http.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/pl_error.h"
#include "tests/common/kvtest.h"

extern char** environ;

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// Serves a folder over HTTPS on a free loopback port, plus:
//   /go/<address>    302 to <address>
//   /nolength/<n>    n bytes without a Content-Length
//   /stall           headers and 10 of 1000 bytes, then nothing
// A second port accepts connections (the kernel's backlog) but never speaks.
// The ports are written to portfile as "https silent".
const char* const kHttpServer = R"PY(
import functools, http.server, os, socket, ssl, sys, time, urllib.parse
root, cert, key, portfile = sys.argv[1:5]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def special(self):
        p = self.path
        if p.startswith('/go/'):
            self.send_response(302)
            self.send_header('Location', urllib.parse.unquote(p[4:]))
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif p.startswith('/nolength/'):
            self.send_response(200)
            self.end_headers()
            if self.command == 'GET':
                self.wfile.write(b'n' * int(p[10:]))
        elif p == '/stall':
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b's' * 10)
            self.wfile.flush()
            time.sleep(120)
        else:
            return False
        return True
    def do_GET(self):
        if not self.special():
            super().do_GET()
    def do_HEAD(self):
        if not self.special():
            super().do_HEAD()
silent = socket.socket()
silent.bind(('127.0.0.1', 0))
silent.listen(8)
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write('%d %d' % (srv.server_address[1], silent.getsockname()[1]))
os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY";

struct Http : ::testing::Test {
  void SetUp() override {
    KV_NEED_TOOL("python3");
    KV_NEED_TOOL("openssl");
    dir = kvtest::freshDir("http");
    www = dir + "www/";
    out = dir + "out/";
    fs::create_directories(www);
    fs::create_directories(out);
    const auto cert = kvtest::runTool(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", dir + "key.pem", "-out", dir + "cert.pem", "-days", "2", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(cert.exitCode, 0) << cert.err;
    ASSERT_TRUE(kvtest::writeFile(dir + "server.py", kHttpServer));
    std::vector<std::string> args{"python3",        dir + "server.py", www,
                                  dir + "cert.pem", dir + "key.pem",   dir + "port"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&server, "python3", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 600 && !fs::exists(dir + "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string ports = kvtest::readFile(dir + "port");
    const size_t blank = ports.find(' ');
    ASSERT_NE(blank, std::string::npos) << "the test server did not start";
    base = "https://127.0.0.1:" + ports.substr(0, blank);
    silentPort = ports.substr(blank + 1);
    opt.caFile = dir + "cert.pem";
  }
  void TearDown() override {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  void serve(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(www + path).parent_path());
    ASSERT_TRUE(kvtest::writeFile(www + path, bytes));
  }
  // The names in the download folder other than `keep`.
  std::vector<std::string> strays(const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
  }
  bool has(const std::string& text) { return lastError().find(text) != std::string::npos; }
  std::string dir, www, out, base, silentPort;
  pid_t server = 0;
  ThttpOptions opt;
  ThttpReply reply;
};

TEST_F(Http, HeadAndGetGiveDateSizeAndBody) {
  serve("d/a.bin", "hello web");
  const int64_t when = 1700000001; // an odd second: not rounded here
  fs::last_write_time(www + "d/a.bin",
                      std::chrono::file_clock::from_sys(
                          std::chrono::system_clock::time_point(std::chrono::seconds(when))));
  ASSERT_TRUE(httpHead(base + "/d/a.bin", opt, reply)) << lastError();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.size, 9);
  EXPECT_EQ(reply.fileTime, when);

  ASSERT_TRUE(httpGetFile(base + "/d/a.bin", out + "a.bin", opt, reply)) << lastError();
  EXPECT_EQ(kvtest::readFile(out + "a.bin"), "hello web");
  EXPECT_EQ(reply.received, 9);
  EXPECT_EQ(reply.size, 9);
  EXPECT_TRUE(strays("a.bin").empty());

  // A missing file fails without touching the earlier download.
  EXPECT_FALSE(httpHead(base + "/none", opt, reply));
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(has("404")) << lastError();
  EXPECT_FALSE(httpGetFile(base + "/none", out + "a.bin", opt, reply));
  EXPECT_TRUE(has("404") && has(base + "/none")) << lastError();
  EXPECT_EQ(kvtest::readFile(out + "a.bin"), "hello web");
  EXPECT_TRUE(strays("a.bin").empty());

  // Addresses of other schemes are refused before any request.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "", "HTTPX://a"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(httpHead(url, opt, reply));
    EXPECT_FALSE(httpGetFile(url, out + "x", opt, reply));
    EXPECT_TRUE(has("only http and https")) << lastError();
  }
  EXPECT_FALSE(fs::exists(out + "x"));
  EXPECT_TRUE(isHttpAddress("HTTPS://Example.org/"));
}

TEST_F(Http, DownloadsLargerThanTheLimitFailAndLeaveNoFile) {
  serve("big", std::string(5000, 'b'));
  ASSERT_TRUE(kvtest::writeFile(out + "t", "earlier"));
  struct Case {
    const char* id;
    std::string path; // a size the server states, or a body until the end
    int64_t limit;
    bool ok;
  };
  const Case cases[] = {
      {"size-1 stated size above the limit", "/big", 1000, false},
      {"size-2 unstated size above the limit", "/nolength/5000", 1000, false},
      {"size-3 stated size at the limit", "/big", 5000, true},
      {"size-4 unstated size at the limit", "/nolength/5000", 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(out + "t", "earlier"));
    opt.maxBytes = c.limit;
    EXPECT_EQ(httpGetFile(base + c.path, out + "t", opt, reply), c.ok) << lastError();
    EXPECT_EQ(reply.tooLarge, !c.ok);
    if (c.ok) {
      EXPECT_EQ(kvtest::readFile(out + "t").size(), 5000u);
    } else {
      EXPECT_TRUE(has("larger than 1000 bytes")) << lastError();
      EXPECT_EQ(kvtest::readFile(out + "t"), "earlier");
      EXPECT_LE(reply.received, 1000);
    }
    EXPECT_TRUE(strays("t").empty()) << "no partial file stays";
  }
}

TEST_F(Http, RedirectsStayOnHttpAndWithinTheLimit) {
  serve("r.txt", "reached");
  const std::string target = base + "/r.txt";
  ASSERT_TRUE(httpGetFile(base + "/go/" + target, out + "r", opt, reply)) << lastError();
  EXPECT_EQ(kvtest::readFile(out + "r"), "reached");
  EXPECT_EQ(reply.status, 200);

  struct Case {
    const char* id;
    std::string url;
    int32_t maxRedirects;
    const char* cause; // part of the error text
  };
  const Case cases[] = {
      {"redir-1 to a file", base + "/go/file:///etc/hostname", 5,
       "a redirect to another scheme is refused"},
      {"redir-2 to ftp", base + "/go/ftp://127.0.0.1/x", 5,
       "a redirect to another scheme is refused"},
      {"redir-3 beyond the limit", base + "/go/" + base + "/go/" + target, 1,
       "more than 1 redirects"},
      {"redir-4 none allowed", base + "/go/" + target, 0, "more than 0 redirects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    opt.maxRedirects = c.maxRedirects;
    EXPECT_FALSE(httpGetFile(c.url, out + "x", opt, reply));
    EXPECT_TRUE(has(c.cause)) << lastError();
    EXPECT_FALSE(httpHead(c.url, opt, reply));
    EXPECT_FALSE(fs::exists(out + "x"));
  }
  EXPECT_TRUE(strays("r").empty());
}

TEST_F(Http, CertificatesThatDoNotVerifyAreRefused) {
  serve("v.txt", "v");
  ThttpOptions system; // the system's authorities do not know the test certificate
  EXPECT_FALSE(httpGetFile(base + "/v.txt", out + "v", system, reply));
  EXPECT_TRUE(has("certificate")) << lastError();
  EXPECT_FALSE(httpHead(base + "/v.txt", system, reply));
  EXPECT_EQ(reply.status, 0);
  // The certificate names 127.0.0.1 only: reached as localhost it does not match.
  const std::string byName = "https://localhost:" + base.substr(base.rfind(':') + 1) + "/v.txt";
  EXPECT_FALSE(httpGetFile(byName, out + "v", opt, reply));
  EXPECT_TRUE(has("certificate")) << lastError();
  EXPECT_FALSE(httpHead(byName, opt, reply));
  EXPECT_FALSE(fs::exists(out + "v"));
  EXPECT_TRUE(httpGetFile(base + "/v.txt", out + "v", opt, reply)) << lastError();
}

TEST_F(Http, StalledServersTimeOut) {
  opt.stallTimeout = 1;
  opt.connectTimeout = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(httpGetFile(base + "/stall", out + "s", opt, reply));
  EXPECT_TRUE(reply.timedOut) << lastError();
  EXPECT_EQ(reply.received, 10);
  EXPECT_FALSE(fs::exists(out + "s"));
  EXPECT_TRUE(strays("").empty());

  // A server that takes the connection but never answers the handshake.
  EXPECT_FALSE(httpHead("https://127.0.0.1:" + silentPort + "/", opt, reply));
  EXPECT_TRUE(reply.timedOut) << lastError();
  // Generous bound: both limits are one second; without them this waits minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(Http, ProgressSeesTheTransferAndCanCancelIt) {
  serve("p", std::string(200000, 'p'));
  int64_t lastSeen = -1, total = 0;
  opt.progress = [&](int64_t received, int64_t all) {
    lastSeen = received;
    total = all;
    return true;
  };
  ASSERT_TRUE(httpGetFile(base + "/p", out + "p", opt, reply)) << lastError();
  EXPECT_EQ(lastSeen, 200000);
  EXPECT_EQ(total, 200000);

  ASSERT_TRUE(kvtest::writeFile(out + "p", "earlier"));
  opt.progress = [](int64_t, int64_t) { return false; };
  EXPECT_FALSE(httpGetFile(base + "/p", out + "p", opt, reply));
  EXPECT_TRUE(reply.cancelled);
  EXPECT_TRUE(has("cancelled")) << lastError();
  EXPECT_EQ(kvtest::readFile(out + "p"), "earlier");
  EXPECT_TRUE(strays("p").empty());
}

} // namespace
} // namespace korvane::platform
