// Loading a folder of 20,000 files into the file dialog's folder list
// (TDirList::setpath: names, sizes, modified and created times) against
// `find DIR -mindepth 1 -maxdepth 1 -printf '%s %T@ %f\n'` read through a pipe,
// interleaved in one run. The list's rows are first checked against find's
// lines. Usage: r_edit_file_bench [files] [runs] (20000 and 9 by default).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "ui/controls/r_edit_file.h"

using namespace korvane;

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// find's output for the folder, read whole from a pipe; empty on failure.
std::string runFind(const std::string& dir) {
  int fd[2];
  if (pipe(fd) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    execlp("find", "find", dir.c_str(), "-mindepth", "1", "-maxdepth", "1", "-printf",
           "%s %T@ %f\n", (char*)nullptr);
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  createOs();
  const std::string dir = os.getTempDir() + "dirlist-bench/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.shp", i);
    if (FILE* f = std::fopen((dir + name).c_str(), "wb")) {
      const std::string bytes(size_t(i % 97), 'x');
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }

  TDirList list(nullptr);
  list.filter.set(file_shp);

  // Validate: every find line has its row with the same size and time.
  list.setpath(dir);
  const std::string out = runFind(dir);
  std::map<std::string, std::pair<uint64_t, int64_t>> seen;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    uint64_t size = 0;
    double t = 0;
    std::string name;
    ls >> size >> t >> name;
    seen[name] = {size, int64_t(t)};
  }
  if (int(seen.size()) != files || list.count() != files) {
    std::fprintf(stderr, "validation failed: find %zu lines, list %d rows, %d files\n", seen.size(),
                 list.count(), files);
    return 1;
  }
  for (const TdirRow& r : list.rows) {
    auto it = seen.find(r.caption);
    if (it == seen.end() || it->second.first != r.size || it->second.second != r.mtime) {
      std::fprintf(stderr, "validation failed at %s\n", r.caption.c_str());
      return 1;
    }
  }

  std::vector<double> ours, peer;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    list.setpath(dir);
    ours.push_back(msSince(t0));
    t0 = std::chrono::steady_clock::now();
    const std::string o = runFind(dir);
    peer.push_back(msSince(t0));
    if (o.empty()) return 1;
  }
  const double o = median(ours), p = median(peer);
  std::printf("folder of %d files, median of %d runs\n", files, runs);
  std::printf("TDirList::setpath            %8.2f ms\n", o);
  std::printf("find -printf (through pipe)  %8.2f ms\n", p);
  std::printf("ratio ours/find              %8.2f (target <= 2)\n", o / p);
  std::filesystem::remove_all(dir);
  return 0;
}
