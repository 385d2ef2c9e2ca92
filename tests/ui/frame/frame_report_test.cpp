// The exception report and the message names.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "foundation/r_log.h"
#include "platform/vcl/vcl_exception.h"
#include <csignal>
#include "foundation/r_base.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_baseForm.h"

using namespace korvane;

TEST(MessageName, FixedNamesAndUnknowns) {
  struct {
    const char* id;
    uint32_t msg;
    const char* name;
  } cases[] = {
      {"name-1", 0x0010, "WM_CLOSE"},         {"name-2", 0x0400, "DDM_SETFMT"},
      {"name-3", 0x0004, "unknown message"},  {"name-4", 0x0401, "unknown message"},
      {"name-5", 0x8000, "unknown message"},  {"name-6", 0x0200, "WM_MOUSEMOVE"},
      {"name-7", 0x0100, "WM_KEYDOWN"},       {"name-8", 0x0019, "WM_CTLCOLOR"},
      {"name-9", 0x038F, "WM_PENWINLAST"},    {"name-10", 0x00B0, "EM_GETSEL"},
      {"name-11", 0x00E0, "SBM_SETPOS"},      {"name-12", 0x00F0, "BM_GETCHECK"},
      {"name-13", 0xC000, "unknown message"}, {"name-14", 0xFFFFFFFF, "unknown message"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(messageName(c.msg), c.name);
  }
  int named = 0;
  for (uint32_t m = 0; m < 0x10000; ++m)
    if (messageName(m) != "unknown message") ++named;
  EXPECT_EQ(named, 283);
}

// Every name outside the fixed exceptions is one that the Windows headers of
// mingw-w64 give that number.
TEST(MessageName, AgreesWithWinuserHeader) {
  const char* path = "/usr/share/mingw-w64/include/winuser.h";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "no " << path << " (package mingw-w64-common)";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::multimap<uint32_t, std::string> defs;
  const std::regex def(R"(#define\s+((?:WM|EM|SBM|BM)_[A-Z0-9_]+)\s+(0x[0-9A-Fa-f]+|\d+)\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), def); it != std::sregex_iterator();
       ++it)
    defs.emplace(uint32_t(std::stoul((*it)[2].str(), nullptr, 0)), (*it)[1].str());
  const std::set<uint32_t> exceptions{
      0x0019, 0x0049, 0x0100, 0x0108, 0x0109, 0x010A, 0x010B, 0x010C, 0x010F, 0x0118,
      0x0200, 0x020D, 0x0280, 0x0290, 0x0291, 0x0358, 0x035F, 0x0360, 0x037F, 0x0380,
      0x0381, 0x0382, 0x0383, 0x0384, 0x0385, 0x0386, 0x0387, 0x0388, 0x038F, 0x0400};
  int checked = 0;
  for (uint32_t m = 0; m < 0x0400; ++m) {
    const std::string n = messageName(m);
    if (n == "unknown message" || exceptions.count(m)) continue;
    auto [b, e] = defs.equal_range(m);
    if (b == e) continue; // the header has no name for this number
    bool found = false;
    for (auto i = b; i != e; ++i) found |= i->second == n;
    EXPECT_TRUE(found) << std::hex << m << " " << n;
    ++checked;
  }
  EXPECT_GT(checked, 230);
}

namespace {

class FrameReport : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/reportlog/";
    std::filesystem::create_directories(dir);
    r_log::log = std::make_unique<Tlog>(dir);
  }
  void TearDown() override {
    if (r_log::log) r_log::log->abandon();
    r_log::log.reset();
    FrameTest::TearDown();
  }
  // The log's lines from the first that holds `from`, less their time stamps.
  std::vector<std::string> linesFrom(const std::string& from) {
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& l : *r_log::log->lines()) {
      const std::string s = l.substr(l.find(' ') + 1);
      if (s.find(from) != std::string::npos) on = true;
      if (on) out.push_back(s);
    }
    return out;
  }
  std::string dir;
};

} // namespace

TEST_F(FrameReport, MouseMoveLogsOnlyAndKeyPressShowsDialog) {
  TbaseForm f;
  f.start();
  Tcontrol ctl(&f);
  int errors = 0;
  f.onError = [&](TbaseForm* s) { errors += s == &f; };

  os.lastWindowsMessage = 0x0200;
  os.lastMsg.reset();
  os.setproc("TestUnit.step");
  f.MyExceptionHandler(&ctl, std::runtime_error("boom"));
  std::vector<std::string> l = linesFrom("ERROR MESSAGE: ");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "ERROR MESSAGE: runtime_error | boom | Source: vcl. (Tcontrol) | Last windows "
                  "message: WM_MOUSEMOVE | TestUnit.step");
  EXPECT_EQ(l[1], std::string(63, '-'));
  EXPECT_TRUE(std::filesystem::exists(dir + r_log::logname + ".txt"));
  EXPECT_TRUE(os.procnames.empty());
  EXPECT_EQ(errors, 1);

  r_log::log->abandon();
  r_log::log = std::make_unique<Tlog>(dir);
  std::filesystem::remove(dir + r_log::logname + ".txt");
  os.lastWindowsMessage = 0x0100;
  os.lastMsg = std::make_unique<Tmsg>();
  os.lastMsg->hwnd = ctl.Handle();
  os.err = "";
  f.MyExceptionHandler(&ctl, std::logic_error(""));
  l = linesFrom("ERROR MESSAGE: ");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "ERROR MESSAGE: logic_error |  | Source: vcl. (Tcontrol) | Last windows "
                  "message: WM_KEYDOWN|Window: Tcontrol");
  EXPECT_EQ(l[1], std::string(63, '-'));
  // The dialog (written to the log without a desktop) follows the saved log.
  EXPECT_EQ(l[2], "errmsg: Error: logic_error\rSource: vcl. (Tcontrol)\rLast windows message: "
                  "WM_KEYDOWN\rWindow: Tcontrol");
  std::ifstream saved(dir + r_log::logname + ".txt");
  std::stringstream ss;
  ss << saved.rdbuf();
  EXPECT_NE(ss.str().find(std::string(63, '-')), std::string::npos);
  EXPECT_EQ(ss.str().find("errmsg: "), std::string::npos);
}

TEST_F(FrameReport, WorkerSourceNames) {
  TbaseForm f;
  f.start();
  os.lastWindowsMessage = 0x0004;
  os.lastMsg.reset();
  TzqObject anon;
  TzqObject named("reader");
  f.MyExceptionHandler(&anon, std::runtime_error("x"));
  f.MyExceptionHandler(&named, std::runtime_error("y"));
  const std::vector<std::string> l = linesFrom("ERROR MESSAGE: ");
  ASSERT_EQ(l.size(), 6u); // line, dashes and dialog for each
  EXPECT_NE(l[0].find("| Source: r_base.TzqObject | Last windows message: unknown message"),
            std::string::npos)
      << l[0];
  EXPECT_NE(l[3].find("| Source: r_base.reader (TzqObject) |"), std::string::npos) << l[3];
}

TEST_F(FrameReport, GuardedHandlerReportsAndGoesOn) {
  TbaseForm f;
  f.start();
  Tcontrol ctl(&f);
  os.lastWindowsMessage = 0x0200;
  os.lastMsg.reset();
  EXPECT_FALSE(GuardedCall(&ctl, [] { throw std::out_of_range("row 7"); }));
  EXPECT_FALSE(GuardedCall(nullptr, [] { throw 42; }));
  EXPECT_TRUE(GuardedCall(&ctl, [] {}));
  const std::vector<std::string> l = linesFrom("ERROR MESSAGE: ");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].rfind("ERROR MESSAGE: out_of_range | row 7 | Source: vcl. (Tcontrol) |", 0), 0u)
      << l[0];
  EXPECT_EQ(l[2].rfind("ERROR MESSAGE: runtime_error | unknown exception | Source: vcl.(none)", 0),
            0u)
      << l[2];
}

// A fatal signal writes the report line and the trace to the log file and ends the process.
TEST(FrameFatal, SignalWritesReportAndEnds) {
  const std::string path =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fatal.log";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        createOs();
        os.lastWindowsMessage = 0x0100;
        os.setproc("Fatal.step");
        installFatalSignalReport(path);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("ERROR MESSAGE: SIGSEGV | fatal signal | Source: process | Last windows "
                          "message: WM_KEYDOWN | Fatal.step"),
            std::string::npos)
      << ss.str();
  EXPECT_NE(ss.str().find(std::string(63, '-')), std::string::npos);
}
