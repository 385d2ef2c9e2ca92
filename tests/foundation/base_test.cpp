// The worker base class, the procedure trace, progress mapping and unassign.
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_units.h"
#include "foundation/r_log.h"
#include "foundation/r_progress.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct OsFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override {
    setProgressSink(nullptr);
    freeOs();
  }
};

// Keeps the percentages that reach it outside a Tprogress.
struct TaloneSink : TprogressSink {
  std::vector<int32_t> alone;
  std::string begin(const std::string& what) override { return what; }
  void percent(double) override {}
  void end() override {}
  bool cancelRequested() override { return false; }
  void percentAlone(int32_t p) override { alone.push_back(p); }
};

class TlineMan : public TzqObject {};
class Tworker : public TzqObject {
public:
  const char* moduleName() const override { return "r_work"; }
};

struct Throwing {
  ~Throwing() noexcept(false) { throw std::runtime_error("boom"); }
};
struct Counted {
  explicit Counted(int& n) : count(n) {}
  ~Counted() { ++count; }
  int& count;
};

} // namespace

TEST_F(OsFixture, procedureTraceText) {
  TlineMan a;
  Tworker b;
  EXPECT_EQ(os.getProc(), "");
  a.setproc("intersect");
  EXPECT_EQ(os.getProc(), "TlineMan.intersect [[]");
  a.seterr("a");
  EXPECT_EQ(a.err(), "a");
  EXPECT_EQ(os.err, "a");
  b.setproc("y");
  EXPECT_EQ(os.getProc(), "TlineMan.intersect [[a]:Tworker.y [[]");
  b.setproc("");
  a.seterr("b");
  EXPECT_EQ(os.getProc(), "TlineMan.intersect [[b]");
  // b begins a procedure and never ends it: a's next step drops b's entry
  b.setproc("z");
  a.seterr("c");
  EXPECT_EQ(os.getProc(), "TlineMan.intersect [[c]");
  a.setproc("");
  EXPECT_EQ(os.getProc(), "");
  EXPECT_EQ(os.err, "");
}

// Names given as texts that go away, a second procedure of the same object
// and a routine's own entry read as they were begun; a step label shows on
// the entries of the object that set it, and setting one unwinds to that
// object.
TEST_F(OsFixture, procedureTraceKeepsEveryKindOfName) {
  Tworker w;
  TlineMan a;
  {
    std::string name = "load " + std::to_string(7);
    w.setproc(name);
    name = "changed";
  }
  EXPECT_EQ(w.procname(), "Tworker.load 7");
  a.setproc(std::string("step"));
  w.setproc("again");
  EXPECT_EQ(w.procname(), "Tworker.again");
  os.setproc("free");
  EXPECT_EQ(os.getProc(), "Tworker.load 7 [[]:TlineMan.step [[]:Tworker.again [[]:free [[]");
  w.seterr("bad");
  EXPECT_EQ(os.getProc(),
            "Tworker.load 7 [[bad]:TlineMan.step [[]:Tworker.again [[bad]:free [[bad]");
  a.seterr("x");
  EXPECT_EQ(os.getProc(), "Tworker.load 7 [[bad]:TlineMan.step [[x]");
  EXPECT_EQ(os.err, "x");
  a.setproc("");
  EXPECT_EQ(os.getProc(), "Tworker.load 7 [[bad]");
  EXPECT_EQ(a.procname(), "");
  w.setproc(std::string());
  EXPECT_EQ(os.getProc(), "");
  EXPECT_EQ(w.procname(), "");
  EXPECT_EQ(w.err(), "");
}

TEST_F(OsFixture, errorTextPrefixOutsideProcedure) {
  Tworker w;
  w.seterr("bad file");
  EXPECT_EQ(w.err(), "r_work.Tworker.bad file");
  EXPECT_EQ(os.err, "r_work.Tworker.bad file");
  w.seterr("");
  EXPECT_EQ(os.err, "");
  // an object without an entry on the trace empties it
  TlineMan a;
  a.setproc("x");
  w.seterr("q");
  EXPECT_TRUE(os.procnames.empty());
  // ending on an empty trace only clears err
  os.err = "left";
  os.setproc("");
  EXPECT_EQ(os.err, "");
}

// A guarded procedure ends on every exit; only a failure exit keeps the
// cause for the caller.
TEST_F(OsFixture, procGuardKeepsErrorOnlyOnFailure) {
  Tworker w;
  auto run = [&w](bool succeed) {
    w.setproc("load");
    ProcGuard g(w);
    w.seterr("reading header");
    return g.result(succeed);
  };
  EXPECT_FALSE(run(false));
  EXPECT_EQ(w.err(), "reading header");
  EXPECT_EQ(os.err, "reading header");
  EXPECT_EQ(os.getProc(), "");
  EXPECT_EQ(w.procname(), "");
  EXPECT_TRUE(run(true));
  EXPECT_EQ(w.err(), "");
  EXPECT_EQ(os.getProc(), "");
}

TEST_F(OsFixture, progressMapping) {
  struct Case {
    int32_t start, finish, value, expect;
  } cases[] = {{0, 0, 50, 50}, {20, 40, 50, 30}, {0, 50, 25, 12}, {0, 50, 75, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TlineMan w;
    w.startPc = c.start;
    w.finishPC = c.finish;
    w.setpercent(c.value);
    EXPECT_EQ(w.percent(), c.expect);
    EXPECT_EQ(w.finishPC, c.finish == 0 ? 100 : c.finish);
  }
  // without its own handler a worker reports through os to the sink
  TaloneSink sink;
  setProgressSink(&sink);
  TlineMan w;
  w.startPc = 20;
  w.finishPC = 40;
  w.setpercent(50);
  EXPECT_EQ(sink.alone, std::vector<int32_t>{30});
  // doPercent with the default window passes the percentage through: the
  // worker's own report through os, then the relay
  w.startPc = 0;
  w.finishPC = 100;
  w.fpercent = 64;
  os.doPercent(&w);
  EXPECT_EQ(w.percent(), 64);
  EXPECT_EQ(sink.alone, (std::vector<int32_t>{30, 64, 64}));
  // a worker's own handler hears its object and nothing goes on to the sink
  int heard = 0;
  w.onPercent = [&](TzqObject* s) { heard += s == &w; };
  w.setpercent(70);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(sink.alone.size(), 3u);
}

// A report without a worker object (os.reportPercent) reaches the sink
// once, mapped into os's window like doPercent's, held to 0..100.
TEST_F(OsFixture, reportPercentGoesTheOneWay) {
  TaloneSink sink;
  setProgressSink(&sink);
  const double nan = std::nan("");
  for (double p : {12.5, 13.5, -5.0, 250.0, nan}) os.reportPercent(p);
  EXPECT_EQ(sink.alone, (std::vector<int32_t>{12, 14, 0, 100, 0}));
  sink.alone.clear();
  os.minPercent = 40;
  os.maxPercent = 60;
  os.reportPercent(50);
  EXPECT_EQ(os.percent(), 50);
  os.supressPercent = true;
  os.reportPercent(100);
  os.supressPercent = false;
  EXPECT_EQ(sink.alone, (std::vector<int32_t>{50}));
}

// Work shown from its first report on opens its work at that report, not
// before, and ends it once; the environment's report is os.reportPercent's.
TEST_F(OsFixture, workShownFromItsFirstReport) {
  struct Tcounting : TaloneSink {
    int begun = 0, ended = 0;
    std::vector<double> shown;
    std::string begin(const std::string& what) override {
      ++begun;
      return what;
    }
    void percent(double p) override { shown.push_back(p); }
    void end() override { ++ended; }
  } sink;
  setProgressSink(&sink);
  {
    TprogressOnFirst later("importing");
    EXPECT_EQ(sink.begun, 0);
    TprogressReport& report = later;
    report.percent(10);
    report.percent(250);
    EXPECT_EQ(sink.begun, 1);
    EXPECT_FALSE(report.cancelled());
    requestCancel();
    EXPECT_TRUE(report.cancelled());
    resetCancel();
  }
  EXPECT_EQ(sink.ended, 1);
  EXPECT_EQ(sink.shown, (std::vector<double>{10, 100}));
  { TprogressOnFirst never("unused"); }
  EXPECT_EQ(sink.begun, 1);
  EXPECT_EQ(sink.ended, 1);
  os.minPercent = 40;
  os.maxPercent = 60;
  progressAlone().percent(50);
  EXPECT_EQ(sink.alone, (std::vector<int32_t>{50}));
  EXPECT_EQ(os.percent(), 50);
}

// Without a sink the environment's progress reaches nothing and changes
// nothing, and faults nothing; a worker's own handler still hears it.
TEST_F(OsFixture, progressWithoutASink) {
  ASSERT_EQ(progressSink(), nullptr);
  os.minPercent = 50;
  os.maxPercent = 100;
  os.reportPercent(30);
  EXPECT_EQ(os.percent(), 0);
  TlineMan w;
  w.fpercent = 64;
  os.doPercent(&w); // with a sink: 82
  EXPECT_EQ(w.percent(), 64);
  w.setpercent(40); // through os to no sink
  EXPECT_EQ(w.percent(), 40);
  reportPercentAlone(10);
  int heard = 0;
  w.onPercent = [&](TzqObject*) { ++heard; };
  os.doPercent(&w);
  EXPECT_EQ(heard, 0);
  w.setpercent(20);
  EXPECT_EQ(heard, 1);
}

TEST_F(OsFixture, unassign) {
  std::unique_ptr<TlineMan> none;
  EXPECT_TRUE(os.unassign(none));

  int freed = 0;
  auto c = std::make_unique<Counted>(freed);
  EXPECT_TRUE(os.unassign(c));
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(appState().lastUnassign, "Counted ");

  auto t = std::make_unique<Throwing>();
  EXPECT_FALSE(os.unassign(t, false, "closing"));
  EXPECT_EQ(t, nullptr);
  bool logged = false;
  for (const std::string& l : *r_log::log->lines())
    logged |= l.find("context: closing\runassign: Throwing |Throwing  |previous: Counted ") !=
              std::string::npos;
  EXPECT_TRUE(logged);
}

// Each topic's accessor names a part of the one environment object: the
// topics share its state, and a topic's routine reports, logs and sends as
// the environment object itself.
TEST_F(OsFixture, topicsArePartsOfTheEnvironmentObject) {
  EXPECT_EQ(&envOf(osScreen()), &os);
  EXPECT_EQ(&envOf(osText()), &os);
  EXPECT_EQ(&envOf(osNumbers()), &os);
  EXPECT_EQ(&envOf(osFileTypes()), &os);
  EXPECT_EQ(&envOf(osBlend()), &os);
  EXPECT_EQ(&envOf(osFreeing()), &os);
  EXPECT_EQ(&envOf(osFiles()), &os);
  EXPECT_EQ(&envOf(osCanvas()), &os);

  os.setcorrect(2);
  EXPECT_EQ(osScreen().gp(40), os.gp(40));
  EXPECT_EQ(osScreen().fcorrect, 2.0);

  TzqObject* sender = nullptr;
  osText().onLingua = [&](TzqObject* s) { sender = s; };
  osText().wd("general", "Open");
  osText().onLingua = nullptr;
  EXPECT_EQ(sender, static_cast<TzqObject*>(&os));

  const std::string missing = kvtest::freshDir("topics") + "no such folder/file.txt";
  osFiles().WriteTextFile(missing, "x");
  const std::string err = static_cast<TzqObject&>(os).err();
  EXPECT_NE(err.find("cannot write " + missing), std::string::npos) << err;
  EXPECT_FALSE(osFiles().deletefile(missing));
  bool logged = false;
  for (const std::string& l : *r_log::log->lines())
    logged |= l.find("r_base.Tos.** delete file failed: " + missing) != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(AppName, fromExecutablePath) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/opt/k/korvane5", "korvane5"},
               {"/opt/k/Survey Run.exe", "Survey_Run"},
               {"/opt/k/kv.2", "kv.2"},
               {"/opt/k/a b c", "a_b_c"}};
  for (const Case& c : cases) EXPECT_EQ(appNameFromPath(c.path), c.name) << c.path;
}

TEST_F(OsFixture, foldersFromProgramPath) {
  struct Case {
    const char* base;
    const char* parent;
  } cases[] = {{"/opt/korvane/bin", "/opt/korvane/"}, {"/opt/", "/"}, {"/", "/"}};
  for (const Case& c : cases) {
    os.setBaseDir(c.base);
    EXPECT_EQ(osFiles().parentdir, c.parent) << c.base;
    EXPECT_EQ(os.addonDir, std::string(c.parent) + "add-ons/");
  }
  const std::string dir = kvtest::freshDir("prog");
  std::filesystem::create_directories(dir + "resources");
  os.setBaseDir(dir);
  EXPECT_EQ(osFiles().resourcedir, dir + "resources/");
}

TEST_F(OsFixture, setconfigLoadsSettingsAndClearsOldLogCopy) {
  const std::string a = kvtest::freshDir("cfgA"), b = kvtest::freshDir("cfgB");
  kvtest::writeFile(b + osFiles().appname() + ".settings", "zeta=1\r\nalpha=2\r\n");
  os.setconfig(a);
  kvtest::writeFile(a + "log.txt", "previous run");
  os.setconfig(a); // the same folder: nothing happens
  EXPECT_TRUE(os.FileExists(a + "log.txt"));
  os.setconfig(b);
  EXPECT_FALSE(os.FileExists(a + "log.txt"));
  EXPECT_EQ(*os.fsettings, (TStrings{"zeta=1", "alpha=2"}));
  freeOs(); // saves the key=value lines sorted
  EXPECT_EQ(kvtest::readFile(b + korvane::appNameFromPath(platform::programPath()) + ".settings"),
            "alpha=2\r\nzeta=1\r\n");
  createOs();
  os.setconfig(b);
  os.fsettings->push_back("new=3");
  os.discardchanges = true;
  freeOs();
  EXPECT_EQ(kvtest::readFile(b + korvane::appNameFromPath(platform::programPath()) + ".settings"),
            "alpha=2\r\nzeta=1\r\n");
  createOs();
}

// The program puts its own state in force before it makes the environment: the
// environment's start values and the freeing trace land there, and the
// process's own state is back, untouched, once it is taken out.
TEST(AppState, environmentWritesTheStateInForce) {
  TappState& own = appState();
  const std::string ownLast = own.lastUnassign;
  const int32_t ownColour = own.dlgColour;
  const bool wasMade = osExists();
  freeOs();
  TappState mine;
  installAppState(&mine);
  EXPECT_EQ(&appState(), &mine);
  createOs();
  EXPECT_EQ(mine.dlgColour, 0xF9EEE6);
  EXPECT_EQ(mine.wm_korvane, 0u); // no desktop: no window message is registered
  EXPECT_EQ(mine.appTitle, "Korvane");
  int freed = 0;
  auto c = std::make_unique<Counted>(freed);
  EXPECT_TRUE(os.unassign(c));
  EXPECT_EQ(mine.lastUnassign, "Counted ");
  EXPECT_EQ(own.lastUnassign, ownLast);
  freeOs();
  EXPECT_EQ(mine.lastUnassign, "");
  installAppState(nullptr);
  EXPECT_EQ(&appState(), &own);
  EXPECT_EQ(own.dlgColour, ownColour);
  if (wasMade) {
    createOs();
  }
}

TEST_F(OsFixture, constructionDefaults) {
  EXPECT_EQ(osFiles().appname(), appNameFromPath(platform::programPath()));
  EXPECT_EQ(osFiles().appDataDir(), platform::localAppDataFolder() + "Korvane/");
  EXPECT_EQ(osFiles().epsgDir, osFiles().appDataDir() + "epsg/");
  EXPECT_EQ(osFiles().documents, platform::documentsFolder());
  EXPECT_LE(os.sessionID, 9999998u);
  EXPECT_EQ(osFiles().is64bit(), sizeof(void*) == 8);
  EXPECT_EQ(appState().dlgColour, 0xF9EEE6); // 0xEAC8AC taken 70 percent of the way to white
  EXPECT_TRUE(dateman);                      // made by the environment, kept for the whole run
  ASSERT_TRUE(units); // the environment makes the units object and frees it again
  freeOs();
  EXPECT_FALSE(units);
  createOs();
  EXPECT_TRUE(units);
  ASSERT_TRUE(os.refbm);
  EXPECT_EQ(os.refbm->width(), 1);
  EXPECT_TRUE(os.blend() && os.monitors() && os.screenInfo());
  os.initDirectories("Survey Run", true, true);
  EXPECT_EQ(os.configdir(), osFiles().documents + "Korvane/Survey Run/");
  EXPECT_EQ(osFiles().commonDataDir, osFiles().documents + "Korvane/common data/");
  EXPECT_TRUE(os.DirectoryExists(os.configdir() + "log/archive/"));
}

TEST_F(OsFixture, tempdirHoldsExecutableName) {
  const std::string a = kvtest::freshDir("instA"), b = kvtest::freshDir("instB");
  os.setTempDir(a);
  EXPECT_EQ(kvtest::readFile(a + "log.txt"), platform::programPath());
  os.setTempDir(b);
  EXPECT_FALSE(os.FileExists(a + "log.txt"));
  EXPECT_TRUE(os.FileExists(b + "log.txt"));
}

TEST_F(OsFixture, statusAndLocaleSeparators) {
  int calls = 0;
  os.onStatus = [&](TzqObject* s) { calls += s == &os; };
  os.setstatus("ready");
  EXPECT_EQ(os.status(), "ready");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(os.GetLocaleChar(Tos::LocaleItem::decimalSeparator, "?").size() >= 1, true);
}
