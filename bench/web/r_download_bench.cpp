// Fetching missing tiles over HTTPS through the download series form
// (Tdownloader::execute with an index and a count, into memory, as the tile
// sources fetch a view's missing tiles) against a plain libcurl loop that
// reuses one easy handle (keep-alive, the same CA file, into memory). The
// server runs in this process on 127.0.0.1: OpenSSL over one thread per
// connection, a 20 KB tile for every GET, keep-alive, with a certificate made
// for the run by the openssl tool. Both sides run without a window, as a
// script run does. Checks first that both receive every tile whole and that
// each side keeps one connection for its series; then the runs alternate and
// the medians and their ratio are printed (ours / libcurl; the target is at
// most 1.5).
//
//   r_download_bench [tiles] [rounds]      (500, 5)
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/r_base.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"

using namespace korvane;

namespace {

constexpr size_t kTileBytes = 20 * 1024;

double benchSeconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double benchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The tile the server sends for a path: bytes that depend on the path.
std::string benchTile(const std::string& path) {
  std::string t(kTileBytes, '\0');
  uint32_t h = 2166136261u;
  for (char c : path) h = (h ^ uint8_t(c)) * 16777619u;
  for (size_t i = 0; i < t.size(); ++i) {
    h = h * 1103515245u + 12345u;
    t[i] = char(h >> 24);
  }
  return t;
}

// A keep-alive HTTPS server on 127.0.0.1 answering every GET with its tile.
class BenchServer {
public:
  bool start(const std::string& cert, const std::string& key) {
    ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
      return false;
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0)
      return false;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    acceptor = std::thread([this] { acceptLoop(); });
    return true;
  }
  void stop() {
    stopping = true;
    if (fd >= 0) {
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
    if (acceptor.joinable()) acceptor.join();
    for (std::thread& t : workers)
      if (t.joinable()) t.join();
    if (ctx) SSL_CTX_free(ctx);
  }
  int port = 0;
  std::atomic<int> connections{0};

private:
  void acceptLoop() {
    while (!stopping) {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      // Answers go out at once (no wait for the client's delayed ACK).
      const int one = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++connections;
      workers.emplace_back([this, c] { serve(c); });
    }
  }
  void serve(int c) {
    SSL* s = SSL_new(ctx);
    SSL_set_fd(s, c);
    if (SSL_accept(s) == 1) {
      std::string in;
      char buf[16384];
      for (;;) {
        size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
          const int n = SSL_read(s, buf, sizeof buf);
          if (n <= 0) goto done;
          in.append(buf, size_t(n));
        }
        const std::string head = in.substr(0, end);
        in.erase(0, end + 4);
        const size_t sp = head.find(' '), sp2 = head.find(' ', sp + 1);
        const std::string path = head.substr(sp + 1, sp2 - sp - 1);
        const std::string body = benchTile(path);
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
        if (SSL_write(s, reply.data(), int(reply.size())) <= 0) break;
      }
    }
  done:
    SSL_shutdown(s);
    SSL_free(s);
    close(c);
  }
  SSL_CTX* ctx = nullptr;
  int fd = -1;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::vector<std::thread> workers;
};

size_t benchCurlWrite(char* p, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(p, size * n);
  return size * n;
}

std::string benchUrl(int port, int run, int i) {
  return "https://127.0.0.1:" + std::to_string(port) + "/tiles/" + std::to_string(run) + "/" +
         std::to_string(i) + ".png";
}

// The peer: one easy handle for the whole series.
bool benchPeer(int port, int run, int tiles, const std::string& ca, int64_t& bytes, bool check) {
  CURL* h = curl_easy_init();
  std::string body;
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, benchCurlWrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  bool ok = true;
  for (int i = 0; i < tiles && ok; ++i) {
    body.clear();
    const std::string url = benchUrl(port, run, i);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    long status = 0;
    ok = curl_easy_perform(h) == CURLE_OK &&
         curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    ok = ok && body.size() == kTileBytes;
    if (check)
      ok = ok &&
           body == benchTile("/tiles/" + std::to_string(run) + "/" + std::to_string(i) + ".png");
    bytes += int64_t(body.size());
  }
  curl_easy_cleanup(h);
  return ok;
}

// Ours: the series form of the download window, into memory.
bool benchOurs(int port, int run, int tiles, int64_t& bytes, bool check) {
  Tdownloader d;
  d.fileStr = "basemap tile";
  bool ok = true;
  std::string body;
  for (int i = 0; i < tiles && ok; ++i) {
    ok = d.execute(i, tiles, benchUrl(port, run, i), body, 1 << 20);
    if (!ok) std::fprintf(stderr, "tile %d: %s\n", i, d.dw->lastError.c_str());
    ok = ok && body.size() == kTileBytes;
    if (check)
      ok = ok &&
           body == benchTile("/tiles/" + std::to_string(run) + "/" + std::to_string(i) + ".png");
    bytes += int64_t(body.size());
  }
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  const int tiles = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (tiles < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: r_download_bench [tiles] [rounds]\n");
    return 2;
  }
  // No window: the series runs as in a script run.
  unsetenv("DISPLAY");
  messageMode = TmessageMode::headless;
  createOs();
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("korvane-bench-download-" + std::to_string(getpid()) + "/"))
                              .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "config/");
  const std::string cert = dir + "cert.pem", key = dir + "key.pem";
  const std::string made = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                           key + "' -out '" + cert + "' 2>/dev/null";
  if (std::system(made.c_str()) != 0) {
    std::fprintf(stderr, "cannot make a certificate with openssl\n");
    return 1;
  }
  BenchServer srv;
  if (!srv.start(cert, key)) {
    std::fprintf(stderr, "the server does not start\n");
    return 1;
  }
  os.setconfig(dir + "config/");
  {
    std::ofstream f(dir + "config/deployment.ini");
    f << "[web]\nca file = " << cert << "\n";
  }
  reloadWebDeploy();
  curl_global_init(CURL_GLOBAL_DEFAULT);

  // Both receive every tile whole, over one connection each.
  int64_t bytes = 0;
  int before = srv.connections;
  if (!benchOurs(srv.port, 0, tiles, bytes, true)) {
    std::fprintf(stderr, "ours: the tiles did not arrive whole\n");
    return 1;
  }
  const int oursConnections = srv.connections - before;
  before = srv.connections;
  if (!benchPeer(srv.port, 0, tiles, cert, bytes, true)) {
    std::fprintf(stderr, "libcurl: the tiles did not arrive whole\n");
    return 1;
  }
  const int peerConnections = srv.connections - before;
  std::printf("%d tiles of %zu bytes each; connections per series: ours %d, libcurl %d\n", tiles,
              kTileBytes, oursConnections, peerConnections);

  std::vector<double> ours, peer;
  for (int r = 1; r <= rounds; ++r) {
    int64_t b1 = 0, b2 = 0;
    auto t0 = std::chrono::steady_clock::now();
    const bool ok1 = benchOurs(srv.port, r, tiles, b1, false);
    ours.push_back(benchSeconds(t0));
    t0 = std::chrono::steady_clock::now();
    const bool ok2 = benchPeer(srv.port, r, tiles, cert, b2, false);
    peer.push_back(benchSeconds(t0));
    if (!ok1 || !ok2 || b1 != b2) {
      std::fprintf(stderr, "run %d: the two sides received different bytes\n", r);
      return 1;
    }
    std::printf("run %d: ours %.3f s, libcurl %.3f s\n", r, ours.back(), peer.back());
  }
  const double mo = benchMedian(ours), mp = benchMedian(peer);
  std::printf("median of %d: ours %.3f s, libcurl %.3f s, ratio %.3f (target at most 1.5)\n",
              rounds, mo, mp, mo / mp);
  curl_global_cleanup();
  srv.stop();
  std::filesystem::remove_all(dir);
  return 0;
}
