// Installing the GB terrain archive (installTerrainArchive: download over
// HTTPS, length and SHA-256 checked, unpacked by Tzip into a private folder,
// moved into place) against the same steps done directly with the libraries
// in this process: libcurl's easy interface writing the file, Nettle's
// SHA-256 over it, libzip extracting it, the file renamed into place. The
// archive (stored entries of random bytes, made here with libzip) is served
// from 127.0.0.1 by Python's http.server over TLS with a certificate made for
// the run. Checks first that both sides produce the same files; then the runs
// alternate and the medians and their ratio (ours / peer; target at most 1.1)
// are printed. Without a display the download window stays away. Given two or
// more cores (taskset -c 6,7), the server runs on the last of them and both
// installs on the others, so that the server's TLS work never takes the
// measured core. Both flush the unpacked file to the disk before it takes its
// name (fsync) and neither flushes the downloaded archive, which lives only in
// the work folder; ours also flushes the staging folder after the unpacked
// file's rename inside it. TMPDIR on a tmpfs (/dev/shm) compares the rest
// without the disk's queue.
//
//   terrainInstall_bench [megabytes] [rounds]      (160, 5)
#include <curl/curl.h>
#include <sched.h>
#include <nettle/sha2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/r_base.h"
#include "uk/r_terrainInstall.h"
#include "web/r_webDeploy.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

double benchSeconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double benchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string benchHex(const uint8_t* d, size_t n) {
  static const char* const digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

size_t benchWrite(char* p, size_t size, size_t n, void* f) {
  return std::fwrite(p, size, n, static_cast<FILE*>(f)) * size;
}

// The peer: the same steps straight on the libraries.
bool peerInstall(const std::string& url, const std::string& ca, int64_t length,
                 const std::string& sha, const std::string& work, const std::string& to) {
  fs::create_directories(work);
  const std::string zipFile = work + "GBterrain.zip";
  FILE* f = std::fopen(zipFile.c_str(), "wb");
  if (!f) return false;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, benchWrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, f);
  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(h);
  std::fclose(f);
  if (rc != CURLE_OK || status != 200 || int64_t(fs::file_size(zipFile)) != length) return false;
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::vector<uint8_t> buf(size_t(1) << 20);
  f = std::fopen(zipFile.c_str(), "rb");
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
    sha256_update(&ctx, n, buf.data());
  std::fclose(f);
  uint8_t d[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, d);
  if (benchHex(d, sizeof d) != sha) return false;
  int err = 0;
  zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
  if (!z) return false;
  const std::string stage = work + "files/";
  fs::create_directories(stage);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const std::string name = zip_get_name(z, zip_uint64_t(i), 0);
    zip_file_t* e = zip_fopen_index(z, zip_uint64_t(i), 0);
    FILE* out = std::fopen((stage + name).c_str(), "wb");
    for (zip_int64_t n; (n = zip_fread(e, buf.data(), buf.size())) > 0;)
      std::fwrite(buf.data(), 1, size_t(n), out);
    // the installed file reaches the disk before it takes its name, so that
    // a power cut never leaves a torn one (the downloaded archive, removed
    // after, is not flushed)
    const bool flushed = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    std::fclose(out);
    zip_fclose(e);
    if (!flushed) {
      zip_close(z);
      return false;
    }
    fs::create_directories(to);
    fs::rename(stage + name, to + name);
  }
  zip_close(z);
  fs::remove_all(work);
  return true;
}

// Splits the cores this process may run on: the last goes to the server
// (`server`), the others stay with this process, whose threads made later
// inherit them. False, nothing changed, with a single core.
bool benchSplitCores(cpu_set_t& server) {
  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return false;
  int last = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) last = c;
  CPU_ZERO(&server);
  CPU_SET(last, &server);
  CPU_CLR(last, &all);
  return sched_setaffinity(0, sizeof all, &all) == 0;
}

// The run's folder, removed at exit (the environment writes its settings
// into its configuration folder as it ends).
std::string benchDir;
void benchCleanUp() {
  std::error_code ec;
  if (!benchDir.empty()) fs::remove_all(benchDir, ec);
}

} // namespace

int main(int argc, char** argv) {
  const int64_t mb = argc > 1 ? std::atoll(argv[1]) : 160;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  unsetenv("DISPLAY");
  cpu_set_t serverCores;
  const bool split = benchSplitCores(serverCores);
  if (!split) std::fprintf(stderr, "one core: the server shares it with the installs\n");
  createOs();
  const std::string dir =
      fs::temp_directory_path().string() + "/kv-terrain-bench-" + std::to_string(getpid()) + "/";
  fs::create_directories(dir + "www");
  benchDir = dir;
  std::atexit(benchCleanUp);
  os.setconfig(dir + "config/");
  fs::create_directories(dir + "config");
  // the archive: stored entries of random bytes
  {
    std::mt19937_64 rng(7);
    std::vector<uint64_t> data(size_t(mb) << 17);
    for (auto& v : data) v = rng();
    int err = 0;
    zip_t* z = zip_open((dir + "www/GBterrain.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size() * 8, 0);
    const zip_int64_t i = zip_file_add(z, "GBterrain.db", s, ZIP_FL_OVERWRITE);
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    if (zip_close(z) != 0) return std::fprintf(stderr, "cannot write the archive\n"), 1;
  }
  TterrainArchive a;
  std::string why;
  a.length = int64_t(fs::file_size(dir + "www/GBterrain.zip"));
  a.unpacked = (mb << 20) + 4096;
  if (!fileSha256(dir + "www/GBterrain.zip", a.sha256, why)) return 1;
  // the server
  const std::string cert = dir + "cert.pem", key = dir + "key.pem";
  const std::string mk =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
      "-keyout '" +
      key + "' -out '" + cert +
      "' -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 2>/dev/null";
  if (std::system(mk.c_str()) != 0) return std::fprintf(stderr, "openssl failed\n"), 1;
  const std::string py =
      "import functools, http.server, ssl, sys\n"
      "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
      "    def log_message(self, *a): pass\n"
      "srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial("
      "Quiet, directory=sys.argv[1]))\n"
      "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); ctx.load_cert_chain(sys.argv[2], "
      "sys.argv[3])\n"
      "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
      "open(sys.argv[4] + '.t', 'w').write(str(srv.server_address[1]))\n"
      "import os; os.rename(sys.argv[4] + '.t', sys.argv[4])\nsrv.serve_forever()\n";
  std::ofstream(dir + "server.py") << py;
  const pid_t pid = fork();
  if (pid == 0) {
    if (split) sched_setaffinity(0, sizeof serverCores, &serverCores);
    execlp("python3", "python3", (dir + "server.py").c_str(), (dir + "www").c_str(), cert.c_str(),
           key.c_str(), (dir + "port").c_str(), (char*)nullptr);
    _exit(127);
  }
  for (int i = 0; i < 500 && !fs::exists(dir + "port"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::string port;
  std::ifstream(dir + "port") >> port;
  std::ofstream(dir + "config/deployment.ini") << "ca file = " << cert << "\n";
  reloadWebDeploy();
  a.url = "https://127.0.0.1:" + port + "/GBterrain.zip";

  // check: both sides install the same file
  const std::string oursTo = dir + "ours/UK tiles/", peerTo = dir + "peer/UK tiles/";
  bool ok = installTerrainArchive(a, oursTo, why);
  ok = ok && peerInstall(a.url, cert, a.length, a.sha256, dir + "peer/work/", peerTo);
  ok = ok && fs::file_size(oursTo + "GBterrain.db") == fs::file_size(peerTo + "GBterrain.db");
  std::string s1, s2;
  ok = ok && fileSha256(oursTo + "GBterrain.db", s1, why) &&
       fileSha256(peerTo + "GBterrain.db", s2, why) && s1 == s2;
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", why.c_str());
    kill(pid, SIGKILL);
    return 1;
  }
  std::vector<double> ours, peer;
  for (int r = 0; r < rounds; ++r) {
    fs::remove_all(dir + "ours");
    fs::remove_all(dir + "peer");
    auto t0 = std::chrono::steady_clock::now();
    if (!installTerrainArchive(a, oursTo, why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
    ours.push_back(benchSeconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!peerInstall(a.url, cert, a.length, a.sha256, dir + "peer/work/", peerTo)) return 1;
    peer.push_back(benchSeconds(t0));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  freeOs();
  fs::remove_all(dir);
  const double mo = benchMedian(ours), mp = benchMedian(peer);
  std::printf("runs (ours / peer, s):");
  for (int r = 0; r < rounds; ++r) std::printf(" %.3f/%.3f", ours[size_t(r)], peer[size_t(r)]);
  std::printf("\n");
  std::printf(
      "terrain install of %lld MB, median of %d: ours %.3f s, libcurl+nettle+libzip %.3f s, "
      "ratio %.3f (target <= 1.1)\n",
      (long long)mb, rounds, mo, mp, mo / mp);
  return 0;
}
