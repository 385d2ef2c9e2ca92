#pragma once
// A print server of the test's own: cupsd with its configuration, spool,
// log and socket in a fresh folder, queues whose jobs it keeps as the files
// sent (a PDF pass-through driver on a null device), and the judges'
// questions to it through lpstat. Header only; the tests that print include it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/kvtest.h"

extern char** environ;

namespace kvtest {

class TestCupsServer {
public:
  TestCupsServer() = default;
  TestCupsServer(const TestCupsServer&) = delete;
  TestCupsServer& operator=(const TestCupsServer&) = delete;
  ~TestCupsServer() { stop(); }

  // Starts the server and waits until it answers; false, `why` saying why,
  // when cupsd is missing or cannot run here.
  bool start() {
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "cupsenable"})
      if (!haveTool(tool) && !std::filesystem::exists(std::string("/usr/sbin/") + tool)) {
        why = std::string(tool) + " is not installed";
        return false;
      }
    dir = freshDir("cups");
    socket = dir + "sock";
    for (const char* sub : {"root", "spool", "tmp", "log", "cache", "state"})
      std::filesystem::create_directories(dir + sub);
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    writeFile(dir + "root/cupsd.conf",
              "Listen " + socket +
                  "\nDefaultPaperSize A4\nLogLevel warn\nWebInterface No\nBrowsing "
                  "Off\nDefaultAuthType None\n"
                  "PreserveJobFiles Yes\nPreserveJobHistory Yes\nMaxJobs 0\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                  "  </Limit>\n</Policy>\n");
    writeFile(dir + "root/cups-files.conf",
              "ServerRoot " + dir + "root\nRequestRoot " + dir + "spool\nTempDir " + dir +
                  "tmp\nCacheDir " + dir + "cache\nStateDir " + dir + "state\nAccessLog " + dir +
                  "log/access_log\nErrorLog " + dir + "log/error_log\nPageLog " + dir +
                  "log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
    std::string cupsd = haveTool("cupsd") ? "cupsd" : "/usr/sbin/cupsd";
    std::string conf = dir + "root/cupsd.conf", files = dir + "root/cups-files.conf";
    std::vector<char*> argv = {cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"),
                               conf.data(),  const_cast<char*>("-s"), files.data(),
                               nullptr};
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid = -1;
      why = "cupsd cannot be started";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (lpstat({"-r"}).out.find("is running") != std::string::npos) return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        why = "cupsd stopped: " + readFile(dir + "log/error_log");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    why = "cupsd does not answer";
    return false;
  }

  // A queue offering A4 (the default), A3 and US Letter at 300 and
  // `dpi` dots per inch (the default), margins of 12 points.
  bool addQueue(const std::string& name, int dpi = 600) {
    const std::string ppd = dir + name + ".ppd";
    const std::string d = std::to_string(dpi);
    writeFile(ppd,
              "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
              "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
              "*PCFileName: \"TESTPDF.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test queue)\"\n"
              "*ModelName: \"Test queue\"\n*ShortNickName: \"Test queue\"\n"
              "*NickName: \"Test queue\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
              "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n"
              "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
              "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
              "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
              "*DefaultPageSize: A4\n"
              "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
              "*PageSize A3/A3: \"<</PageSize[842 1191]>>setpagedevice\"\n"
              "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
              "*CloseUI: *PageSize\n"
              "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
              "*DefaultPageRegion: A4\n"
              "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
              "*PageRegion A3/A3: \"<</PageSize[842 1191]>>setpagedevice\"\n"
              "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
              "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n"
              "*ImageableArea A4/A4: \"12 12 583 830\"\n"
              "*ImageableArea A3/A3: \"12 12 830 1179\"\n"
              "*ImageableArea Letter/US Letter: \"12 12 600 780\"\n"
              "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
              "*PaperDimension A3/A3: \"842 1191\"\n*PaperDimension Letter/US Letter: \"612 792\"\n"
              "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
              "*DefaultResolution: " +
                  d +
                  "dpi\n"
                  "*Resolution 300dpi/300 dpi: \"<</HWResolution[300 300]>>setpagedevice\"\n"
                  "*Resolution " +
                  d + "dpi/" + d + " dpi: \"<</HWResolution[" + d + " " + d +
                  "]>>setpagedevice\"\n*CloseUI: *Resolution\n");
    const ToolResult r = runTool(
        {lpadminTool(), "-h", socket, "-p", name, "-E", "-v", "file:///dev/null", "-P", ppd});
    if (r.exitCode != 0) {
      why = "lpadmin: " + r.err;
      return false;
    }
    // The server swaps a queue's A4 default for its own paper (Letter in a
    // C locale): A4 is set again.
    return runTool({lpadminTool(), "-h", socket, "-p", name, "-o", "PageSize=A4"}).exitCode == 0;
  }
  bool setDefault(const std::string& name) {
    return runTool({lpadminTool(), "-h", socket, "-d", name}).exitCode == 0;
  }
  // Starts the server with queue `name` at 600 dpi as its default; false,
  // `why` saying why, when the server cannot run here (the test is then
  // skipped). A queue that cannot be made fails the test.
  bool startWithDefaultQueue(const std::string& name) {
    if (!start()) return false;
    if (addQueue(name, 600) && setDefault(name)) return true;
    ADD_FAILURE() << "cannot make the queue " << name << ": " << why;
    return false;
  }

  ToolResult lpstat(std::vector<std::string> args) const {
    args.insert(args.begin(), {"lpstat", "-h", socket});
    return runTool(args);
  }
  // The completed jobs' lines of queue `name`.
  int completed(const std::string& name) const {
    const std::string out = lpstat({"-W", "completed", "-o", name}).out;
    return int(std::count(out.begin(), out.end(), '\n'));
  }
  // Waits (generously) for `count` completed jobs on `name`.
  bool waitCompleted(const std::string& name, int count, int seconds = 120) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (completed(name) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The one job's document once queue `name` has completed it; empty, with
  // a test failure, when none completes or more than one was kept.
  std::string onlyJob(const std::string& name) const {
    if (!waitCompleted(name, 1)) {
      ADD_FAILURE() << "no job completed on " << name << ": " << lpstat({"-o"}).out;
      return {};
    }
    const std::vector<std::string> files = jobFiles();
    if (files.size() == 1) return files[0];
    ADD_FAILURE() << files.size() << " jobs kept, not one";
    return {};
  }
  // The documents the server kept, in job order.
  std::vector<std::string> jobFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir + "spool", ec))
      if (e.path().filename().string().rfind("d", 0) == 0) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }

  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }

  std::string dir, socket, why;
  pid_t pid = -1;

private:
  static std::string lpadminTool() { return haveTool("lpadmin") ? "lpadmin" : "/usr/sbin/lpadmin"; }
};

// The page size of a PDF in points as pdfinfo gives it ("595 x 842").
inline std::string pdfPageSize(const std::string& pdf) {
  const std::string out = runTool({"pdfinfo", pdf}).out;
  const size_t at = out.find("Page size:");
  if (at == std::string::npos) return {};
  size_t b = out.find_first_not_of(' ', at + 10);
  const size_t e = out.find(" pts", b);
  return e == std::string::npos ? std::string() : out.substr(b, e - b);
}

// Where a PDF page's one image lies, in points from the page's lower left
// corner, as qpdf uncompresses the page's content ("w 0 0 h x y cm"); false
// without one.
struct PdfPlacement {
  double x = 0, y = 0, w = 0, h = 0;
};
inline bool pdfImagePlacement(const std::string& pdf, const std::string& qdf, PdfPlacement& at) {
  if (runTool({"qpdf", "--qdf", "--object-streams=disable", pdf, qdf}).exitCode > 3) return false;
  const std::string text = readFile(qdf);
  std::smatch m;
  static const std::regex cm(R"(([-0-9.]+) 0 0 ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) cm\s+/Im\d+ Do)");
  if (!std::regex_search(text, m, cm)) return false;
  at = {std::stod(m[3]), std::stod(m[4]), std::stod(m[1]), std::stod(m[2])};
  return true;
}

// The normalised RMSE between two images as ImageMagick's compare gives it,
// both first blurred by `blur` pixels when above 0 (so that a thin line
// resampled by a renderer counts little and one out of place counts); 1
// when they cannot be compared.
inline double imageRmse(const std::string& a, const std::string& b, double blur = 0) {
  std::string x = a, y = b;
  if (blur > 0) {
    const std::string sigma = "0x" + std::to_string(blur);
    x = a + ".blur.png";
    y = b + ".blur.png";
    if (runTool({"convert", a, "-blur", sigma, x}).exitCode != 0 ||
        runTool({"convert", b, "-blur", sigma, y}).exitCode != 0)
      return 1.0;
  }
  const ToolResult r = runTool({"compare", "-metric", "RMSE", x, y, "null:"});
  const size_t open = r.err.find('(');
  return open == std::string::npos ? 1.0 : std::atof(r.err.c_str() + open + 1);
}

// The PDF's page rendered by pdftoppm at `dpi` into `png`, cropped to
// `w` x `h` pixels at `x`, `y` from its top left corner when w > 0.
inline bool renderPdfPage(const std::string& pdf, double dpi, const std::string& png, int x = 0,
                          int y = 0, int w = 0, int h = 0) {
  const std::string stem = png.substr(0, png.size() - 4);
  char r[32];
  std::snprintf(r, sizeof r, "%.6f", dpi);
  if (runTool({"pdftoppm", "-r", r, "-png", "-singlefile", pdf, stem}).exitCode != 0) return false;
  if (w <= 0) return true;
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                           "+" + std::to_string(y);
  return runTool({"convert", png, "-crop", crop, "+repage", png}).exitCode == 0;
}

} // namespace kvtest
