// Special folders, running programs and the single-instance channel.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <linux/sockios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_instance.h"
#include "platform/shell/sh_process.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvScope {
public:
  EnvScope(const char* name, const char* value) : fname(name) {
    if (const char* old = std::getenv(name)) fold = old, fhad = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    if (fhad)
      setenv(fname, fold.c_str(), 1);
    else
      unsetenv(fname);
  }

private:
  const char* fname;
  std::string fold;
  bool fhad = false;
};

bool exists(const std::string& p) {
  return std::filesystem::exists(p);
}

} // namespace

TEST(Folders, FollowXdgVariables) {
  const std::string root = kvtest::freshDir("xdg");
  EnvScope a("XDG_DATA_HOME", (root + "data").c_str());
  EnvScope b("XDG_STATE_HOME", (root + "state/").c_str());
  EnvScope c("TMPDIR", (root + "tmp").c_str());
  EnvScope d("XDG_DOCUMENTS_DIR", (root + "docs").c_str());
  EXPECT_EQ(localAppDataFolder(), root + "data/");
  EXPECT_EQ(commonAppDataFolder(), root + "state/");
  EXPECT_EQ(tempFolder(), root + "tmp/");
  EXPECT_EQ(documentsFolder(), root + "docs/");
  EXPECT_TRUE(exists(root + "docs"));
}

TEST(Folders, FallBackToHomeAndUserDirs) {
  const std::string home = kvtest::freshDir("home");
  EnvScope h("HOME", home.c_str());
  EnvScope a("XDG_DATA_HOME", nullptr);
  EnvScope b("XDG_STATE_HOME", nullptr);
  EnvScope c("XDG_CONFIG_HOME", nullptr);
  EnvScope d("XDG_DOCUMENTS_DIR", nullptr);
  EXPECT_EQ(localAppDataFolder(), home + ".local/share/");
  EXPECT_EQ(commonAppDataFolder(), home + ".local/state/");
  // No user-dirs setting: $HOME/Documents/, made when missing.
  EXPECT_EQ(documentsFolder(), home + "Documents/");
  EXPECT_TRUE(exists(home + "Documents"));
  // The user-dirs setting, with $HOME expanded.
  std::filesystem::create_directories(home + ".config");
  ASSERT_TRUE(kvtest::writeFile(home + ".config/user-dirs.dirs",
                                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n"));
  EXPECT_EQ(documentsFolder(), home + "Papiers/");
}

TEST(Folders, ProgramPathAndNames) {
  const std::string exe = programPath();
  ASSERT_FALSE(exe.empty());
  EXPECT_NE(exe.find("test_platform_shell"), std::string::npos);
  EXPECT_EQ(programFolder() + exe.substr(exe.rfind('/') + 1), exe);
  EXPECT_FALSE(userName().empty());
  EXPECT_FALSE(computerName().empty());
}

TEST(Process, ArgumentsArriveVerbatimAndNothingElseRuns) {
  const std::string dir = kvtest::freshDir("verbatim");
  const std::string marker = dir + "marker";
  const std::vector<std::string> tricky = {"two words",
                                           "\"double\" and 'single' quotes",
                                           "a; touch " + marker,
                                           "$(touch " + marker + ")",
                                           "`touch " + marker + "`",
                                           "| > < & * ?",
                                           ""};
  std::vector<std::string> args = {"printf", "[%s]\\n"};
  args.insert(args.end(), tricky.begin(), tricky.end());
  TrunResult r;
  ASSERT_TRUE(runAndCapture(args, "", r, 5000)) << lastError();
  std::string want;
  for (const auto& t : tricky) want += "[" + t + "]\n";
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, want);
  EXPECT_FALSE(exists(marker));
}

TEST(Process, WaitGivesExitCodeWithoutBusyWaiting) {
  int32_t code = -1;
  ASSERT_TRUE(runProgram({"sh", "-c", "exit 7"}, &code));
  EXPECT_EQ(code, 7);
  // A program that ends only when the test lets it (a line through a FIFO):
  // "running" is the answer whatever the machine's load.
  const std::string fifo = kvtest::freshDir("waitfifo") + "go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int64_t pid = startProgram({"sh", "-c", "read x < \"$0\"", fifo});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitProgram(pid, 20, &code), TwaitResult::running);
  const int go = open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // until the program opens it
  ASSERT_GE(go, 0);
  ASSERT_EQ(write(go, "\n", 1), 1);
  close(go);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(waitProgram(pid, 5000, &code), TwaitResult::ended);
  EXPECT_EQ(code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  // Standard input reaches the program; a missing program fails cleanly.
  TrunResult r;
  ASSERT_TRUE(runAndCapture({"cat"}, "line one\nline two", r, 5000));
  EXPECT_EQ(r.out, "line one\nline two");
  EXPECT_LT(startProgram({"no-such-program-kv"}), 0);
  EXPECT_NE(lastError().find("not found"), std::string::npos);
  // A program that outlives its timeout is killed and reported.
  EXPECT_FALSE(runAndCapture({"sleep", "10"}, "", r, 100));
}

TEST(Process, OpenDocumentRefusesWhatIsNoAddressOrFile) {
  for (const char* bad : {"", "ftp://example.org/x", "javascript:alert(1)", "/no/such/file.geo",
                          "--help", "http://a b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(openDocument(bad));
  }
}

// ---- single instance ----

namespace {

struct Received {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> texts;
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return texts.size() >= n; });
  }
  void attach(TsingleInstance& inst) {
    inst.onReceive = [this](const std::string& s) {
      std::lock_guard<std::mutex> lock(m);
      texts.push_back(s);
      cv.notify_all();
    };
  }
};

kvtest::ToolResult helper(const std::string& name, const std::string& text, int waitMs = 0) {
  return kvtest::runTool({KV_INSTANCE_HELPER, name, text, std::to_string(waitMs)});
}

std::string uniqueName(const char* base) {
  return std::string(base) + "-" + std::to_string(getpid());
}

} // namespace

TEST(SingleInstance, SecondStartHandsOverItsStartString) {
  const std::string name = uniqueName("kvtest");
  TsingleInstance first(name);
  Received got;
  got.attach(first);
  ASSERT_EQ(first.start("own|args"), TinstanceRole::first);
  ASSERT_TRUE(first.listening()) << lastError();
  struct stat st {};
  ASSERT_EQ(lstat(first.socketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(first.socketPath().rfind(std::getenv("XDG_RUNTIME_DIR"), 0), 0u);

  const std::string text = "C:/maps/a b.geo|$(rm -rf x)|\"quoted\"|ünïcode";
  const auto r = helper(name, text);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "second\n");
  ASSERT_TRUE(got.waitFor(1));
  EXPECT_EQ(got.texts[0], text);
  // An empty start string is handed over too.
  EXPECT_EQ(helper(name, "").out, "second\n");
  ASSERT_TRUE(got.waitFor(2));
  EXPECT_EQ(got.texts[1], "");
}

TEST(SingleInstance, StaleSocketOfDeadProcessIsReplaced) {
  const std::string name = uniqueName("kvstale");
  // A first instance that dies without cleaning up leaves its socket behind.
  const int64_t pid = startProgram({KV_INSTANCE_HELPER, name, "x", "10000"});
  ASSERT_GT(pid, 0);
  const std::string path = TsingleInstance::channelFolder() + name + ".sock";
  for (int i = 0; i < 200 && !exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(exists(path));
  kill(pid_t(pid), SIGKILL);
  waitProgram(pid, 5000);
  ASSERT_TRUE(exists(path));

  TsingleInstance inst(name);
  Received got;
  got.attach(inst);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(inst.start("mine"), TinstanceRole::first);
  EXPECT_TRUE(inst.listening());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(helper(name, "later start").out, "second\n");
  ASSERT_TRUE(got.waitFor(1));
  EXPECT_EQ(got.texts[0], "later start");
}

TEST(SingleInstance, ForeignOrOddSocketFileIsNeverUsed) {
  const std::string name = uniqueName("kvforeign");
  const std::string path = TsingleInstance::channelFolder() + name + ".sock";
  // A plain file in the socket's place: run as first instance, without a channel.
  ASSERT_TRUE(kvtest::writeFile(path, "not a socket"));
  {
    TsingleInstance inst(name);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(inst.start("keep me"), TinstanceRole::first);
    EXPECT_FALSE(inst.listening());
    EXPECT_NE(lastError().find("not this user's socket"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  }
  EXPECT_EQ(kvtest::readFile(path), "not a socket");
  std::filesystem::remove(path);

  if (geteuid() != 0) GTEST_SKIP() << "making a socket of another user needs root";
  // A socket that belongs to another user (here a live listener, owned by nobody).
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  {
    TsingleInstance inst(name);
    EXPECT_EQ(inst.start("keep me"), TinstanceRole::first);
    EXPECT_FALSE(inst.listening());
  }
  EXPECT_TRUE(exists(path));
  close(fd);
  std::filesystem::remove(path);
}

TEST(SingleInstance, UnsafeRuntimeFolderFallsBackToPrivateTempFolder) {
  const std::string open = kvtest::freshDir("openrt");
  chmod(open.c_str(), 0777);
  EnvScope rt("XDG_RUNTIME_DIR", open.c_str());
  const std::string dir = TsingleInstance::channelFolder();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir, tempFolder() + "korvane-" + std::to_string(geteuid()) + "/");
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

// A client of the instance socket that announces a 100-byte start string and
// then sends one byte of it every `everyMs` until stopped: a peer that sends slowly.
class SlowPeer {
public:
  SlowPeer(const std::string& path, int everyMs) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const char head[4] = {100, 0, 0, 0};
    if (connected) connected = ::send(fd, head, 4, MSG_NOSIGNAL) == 4;
    thread = std::thread([this, everyMs] {
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
          cut = true;
          return;
        }
      }
    });
  }
  // Waits until the running instance has read what was sent so far (the
  // socket's send queue is empty), so that it is hearing this peer.
  bool heard() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      int queued = -1;
      if (ioctl(fd, SIOCOUTQ, &queued) != 0) return false;
      if (queued == 0) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~SlowPeer() {
    stop = true;
    thread.join();
    close(fd);
  }
  int fd = -1;
  bool connected = false;
  std::atomic<bool> stop{false}, cut{false};
  std::thread thread;
};

} // namespace

TEST(SingleInstance, SlowPeerDoesNotHoldUpAnotherStart) {
  const std::string name = uniqueName("kvslow");
  TsingleInstance first(name);
  Received got;
  got.attach(first);
  ASSERT_EQ(first.start("own"), TinstanceRole::first);
  ASSERT_TRUE(first.listening()) << lastError();
  SlowPeer slow(first.socketPath(), 300);
  ASSERT_TRUE(slow.connected);
  ASSERT_TRUE(slow.heard());

  // The second start hands over at once; it never also runs as a first instance.
  const auto r = helper(name, "later start");
  EXPECT_EQ(r.out, "second\n") << r.err;
  ASSERT_TRUE(got.waitFor(1));
  EXPECT_EQ(got.texts, std::vector<std::string>{"later start"});
  // The slow peer is cut off after a few seconds and delivers nothing.
  for (int i = 0; i < 100 && !slow.cut; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(slow.cut);
  EXPECT_EQ(got.texts.size(), 1u);
}

TEST(SingleInstance, HandOverThatFailsIsReportedNotRunAsAFirstInstance) {
  const std::string name = uniqueName("kvcap");
  TsingleInstance first(name);
  Received got;
  got.attach(first);
  ASSERT_EQ(first.start("own"), TinstanceRole::first);
  // A start string over the channel's cap (1 MiB) cannot be handed over.
  TsingleInstance second(name);
  EXPECT_EQ(second.start(std::string((1u << 20) + 1, 'a')), TinstanceRole::failed);
  EXPECT_FALSE(second.listening());
  EXPECT_NE(lastError().find("too long"), std::string::npos) << lastError();
  // One at the cap goes through.
  TsingleInstance third(name);
  EXPECT_EQ(third.start(std::string(1u << 20, 'b')), TinstanceRole::second) << lastError();
  ASSERT_TRUE(got.waitFor(1));
  EXPECT_EQ(got.texts[0].size(), 1u << 20);
  // A later start is heard after the refused one: nothing else came before it.
  TsingleInstance fourth(name);
  EXPECT_EQ(fourth.start("last"), TinstanceRole::second) << lastError();
  ASSERT_TRUE(got.waitFor(2));
  EXPECT_EQ(got.texts.size(), 2u);
  EXPECT_EQ(got.texts[1], "last");
}

TEST(SingleInstance, SymbolicallyLinkedFoldersAreRefused) {
  const std::string root = kvtest::freshDir("links");
  const std::string target = root + "private";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), (root + "rt").c_str()), 0);
  // A runtime folder that is a link: not used, the private temporary folder is.
  {
    EnvScope tmp("TMPDIR", (root + "tmp1").c_str());
    ASSERT_EQ(mkdir((root + "tmp1").c_str(), 0700), 0);
    EnvScope rt("XDG_RUNTIME_DIR", (root + "rt").c_str());
    EXPECT_EQ(TsingleInstance::channelFolder(),
              root + "tmp1/korvane-" + std::to_string(geteuid()) + "/");
  }
  // The private temporary folder is a link (to a folder of this user, mode
  // 0700): refused with a clear error; the program runs without the channel
  // and makes nothing in the link's target.
  {
    ASSERT_EQ(mkdir((root + "tmp2").c_str(), 0700), 0);
    const std::string own = root + "tmp2/korvane-" + std::to_string(geteuid());
    ASSERT_EQ(symlink(target.c_str(), own.c_str()), 0);
    EnvScope tmp("TMPDIR", (root + "tmp2").c_str());
    EnvScope rt("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(TsingleInstance::channelFolder(), "");
    EXPECT_NE(lastError().find("symbolic link"), std::string::npos) << lastError();
    TsingleInstance inst(uniqueName("kvlink"));
    EXPECT_EQ(inst.start("x"), TinstanceRole::first);
    EXPECT_FALSE(inst.listening());
    EXPECT_NE(lastError().find("symbolic link"), std::string::npos) << lastError();
    EXPECT_TRUE(std::filesystem::is_empty(target));
  }
}
