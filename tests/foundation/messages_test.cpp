// The message routines: without a presenter they log and give the default
// answer at once; with one, what they ask of it and how they take its answer;
// repeated messages within one operation, number texts, system error texts,
// icons and the texts a window shows.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/message_loop.h"

using namespace korvane;

namespace {

size_t logMarkMessages() {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("messages-log"));
  korvane::log("messages test mark");
  return r_log::log->lines() ? r_log::log->lines()->size() : 0;
}

std::string logSinceMessages(size_t from) {
  std::string s;
  const auto* lines = r_log::log->lines();
  for (size_t i = from; lines && i < lines->size(); ++i) s += (*lines)[i] + "\n";
  return s;
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Records what the routines ask and answers as told.
struct TtestPresenter : TmessagePresenter {
  bool possible = true;
  TmessageAnswer answer = TmessageAnswer::first;
  std::vector<bool> asked; // windowsPossible's `automatic` of each call
  std::vector<TmessageRequest> shown;
  std::vector<bool> activeWhileShown; // appState().yoActive during each show
  std::vector<std::string> copied, captions;

  bool windowsPossible(bool automatic) override {
    asked.push_back(automatic);
    return possible;
  }
  TmessageAnswer show(const TmessageRequest& r) override {
    shown.push_back(r);
    activeWhileShown.push_back(appState().yoActive);
    return answer;
  }
  void copyText(const std::string& text) override { copied.push_back(text); }
  void setMainCaption(const std::string& caption) override { captions.push_back(caption); }
};

// Installs a test presenter for one test and puts the mode back after.
class MessagePresenter : public ::testing::Test {
protected:
  void SetUp() override {
    Application().Initialize(); // makes this thread the main one
    setMessagePresenter(&p);
    messageMode = TmessageMode::windows;
  }
  void TearDown() override {
    setMessagePresenter(nullptr);
    messageMode = TmessageMode::automatic;
  }
  TtestPresenter p;
};

} // namespace

// Without a presenter (the foundation alone, a test, a run without windows)
// no window can show in any mode: each routine logs and answers at once.
TEST(Messages, WithoutAPresenterCallsLogAndReturnTheDefaultAtOnce) {
  ASSERT_EQ(messagePresenter(), nullptr);
  for (TmessageMode mode :
       {TmessageMode::headless, TmessageMode::automatic, TmessageMode::windows}) {
    SCOPED_TRACE(int(mode));
    messageMode = mode;
    EXPECT_FALSE(messageWindowsPossible());
    const size_t mark = logMarkMessages();
    yo("headless info");
    EXPECT_FALSE(confirm("headless question?"));
    errmsg("headless error");
    TzqObject sender;
    errmsg(&sender, "went wrong");
    winYo("headless fallback");
    appcap("no caption");
    const std::string logged = logSinceMessages(mark);
    EXPECT_NE(logged.find("yo: headless info"), std::string::npos) << logged;
    EXPECT_NE(logged.find("confirm (answered no): headless question?"), std::string::npos);
    EXPECT_NE(logged.find("errmsg: headless error"), std::string::npos);
    // The window's text names no class; the log keeps the sender's.
    EXPECT_NE(logged.find("errmsg of TzqObject:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("errmsg: went wrong"), std::string::npos) << logged;
    EXPECT_NE(logged.find("winYo: headless fallback"), std::string::npos) << logged;
  }
  messageMode = TmessageMode::automatic;
}

// Each routine hands the presenter its kind, the text a window shows and its
// buttons, with yoActive set while the window is up, and takes the answer:
// yes is the first button only; the second one of an error report copies the
// whole text (module and class chain kept).
TEST_F(MessagePresenter, RequestsReachThePresenterWithKindTextAndButtons) {
  const std::string chained = "r_Data.TgobArray.cannot read x.dra";
  const struct {
    const char* id;
    TmessageKind kind;
    TmessageAnswer answer;
    const char* shownText;
    std::vector<std::string> buttons;
    bool confirmed; // confirm's result
    bool copies;    // errmsg put the text on the clipboard
  } cases[] = {
      {"yo", TmessageKind::info, TmessageAnswer::second, "cannot read x.dra", {"OK"}, false, false},
      {"confirm-yes",
       TmessageKind::question,
       TmessageAnswer::first,
       "Replace?",
       {"Yes", "No"},
       true,
       false},
      {"confirm-no",
       TmessageKind::question,
       TmessageAnswer::second,
       "Replace?",
       {"Yes", "No"},
       false,
       false},
      {"confirm-third",
       TmessageKind::question,
       TmessageAnswer::third,
       "Replace?",
       {"Yes", "No"},
       false,
       false},
      {"confirm-none",
       TmessageKind::question,
       TmessageAnswer::none,
       "Replace?",
       {"Yes", "No"},
       false,
       false},
      {"errmsg-ok",
       TmessageKind::error,
       TmessageAnswer::first,
       "cannot read x.dra",
       {"OK", "copy to clipboard"},
       false,
       false},
      {"errmsg-copy",
       TmessageKind::error,
       TmessageAnswer::second,
       "cannot read x.dra",
       {"OK", "copy to clipboard"},
       false,
       true},
      {"winYo",
       TmessageKind::fallback,
       TmessageAnswer::first,
       "cannot read x.dra",
       {"OK"},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    p.shown.clear();
    p.copied.clear();
    p.activeWhileShown.clear();
    p.answer = c.answer;
    const size_t mark = logMarkMessages();
    bool result = false;
    if (c.kind == TmessageKind::info) yo(chained);
    if (c.kind == TmessageKind::question) result = confirm("Replace?", 40, 30);
    if (c.kind == TmessageKind::error) errmsg(chained);
    if (c.kind == TmessageKind::fallback) winYo(chained);
    ASSERT_EQ(p.shown.size(), 1u);
    const TmessageRequest& r = p.shown[0];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.text, c.shownText);
    EXPECT_EQ(r.buttons, c.buttons);
    if (c.kind == TmessageKind::question) {
      EXPECT_EQ(r.x, 40);
      EXPECT_EQ(r.y, 30);
      EXPECT_EQ(result, c.confirmed);
      EXPECT_NE(logSinceMessages(mark).find(c.confirmed ? "confirm (yes): Replace?"
                                                        : "confirm (no): Replace?"),
                std::string::npos);
    }
    EXPECT_EQ(p.copied, c.copies ? std::vector<std::string>{chained} : std::vector<std::string>{});
    EXPECT_EQ(p.activeWhileShown, std::vector<bool>{true});
    EXPECT_FALSE(appState().yoActive);
  }
}

// The mode decides before the presenter is asked: headless and other threads
// never ask it, automatic never shows on SDL's dummy driver and otherwise asks
// for a main form; a presenter that can show nothing gets the windowless path.
TEST_F(MessagePresenter, TheModeAndThePresenterDecideWhetherAWindowShows) {
  messageMode = TmessageMode::headless;
  EXPECT_FALSE(messageWindowsPossible());
  EXPECT_TRUE(p.asked.empty());

  const char* was = std::getenv("SDL_VIDEODRIVER");
  const std::string before = was ? was : "";
  messageMode = TmessageMode::automatic;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_FALSE(messageWindowsPossible());
  EXPECT_TRUE(p.asked.empty());
  setenv("SDL_VIDEODRIVER", "x11", 1);
  EXPECT_TRUE(messageWindowsPossible());
  if (was)
    setenv("SDL_VIDEODRIVER", before.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  messageMode = TmessageMode::windows;
  EXPECT_TRUE(messageWindowsPossible());
  EXPECT_EQ(p.asked, (std::vector<bool>{true, false}));

  // from another thread: logged, never shown, whatever the mode
  p.asked.clear();
  size_t mark = logMarkMessages();
  bool answer = true;
  std::thread worker([&] {
    yo("from a worker");
    answer = confirm("from a worker?");
  });
  worker.join();
  EXPECT_FALSE(answer);
  EXPECT_TRUE(p.asked.empty());
  EXPECT_TRUE(p.shown.empty());
  EXPECT_NE(logSinceMessages(mark).find("yo: from a worker"), std::string::npos);

  // a presenter that cannot show: as without one
  p.possible = false;
  mark = logMarkMessages();
  EXPECT_FALSE(confirm("no display?"));
  errmsg("no display");
  EXPECT_TRUE(p.shown.empty());
  EXPECT_NE(logSinceMessages(mark).find("confirm (answered no): no display?"), std::string::npos);
}

// Within one operation a repeated question gets the first answer without
// asking again; the main window's caption is the tick count's last three
// digits, two blanks and the text.
TEST_F(MessagePresenter, RepeatedQuestionsAndTheCaption) {
  {
    TmessageOperation op;
    EXPECT_TRUE(confirm("Overwrite all?"));
    p.answer = TmessageAnswer::second;
    EXPECT_TRUE(confirm("Overwrite all?"));
    EXPECT_FALSE(confirm("Overwrite this one?"));
  }
  EXPECT_EQ(p.shown.size(), 2u);
  appcap("busy");
  appcap(42);
  ASSERT_EQ(p.captions.size(), 2u);
  for (const auto& [caption, text] : {std::pair{p.captions[0], std::string("busy")},
                                      std::pair{p.captions[1], std::string("42")}}) {
    const size_t gap = caption.find("  ");
    ASSERT_NE(gap, std::string::npos) << caption;
    ASSERT_GE(gap, 1u);
    ASSERT_LE(gap, 3u);
    EXPECT_EQ(caption.find_first_not_of("0123456789"), gap) << caption;
    EXPECT_EQ(caption.substr(gap + 2), text);
  }
}

TEST(Messages, TheSameMessageIsShownOncePerOperation) {
  ASSERT_TRUE(Application().Initialize());
  messageMode = TmessageMode::headless;
  size_t mark = logMarkMessages();
  {
    TmessageOperation op;
    for (int i = 0; i < 50; ++i) {
      TmessageOperation inner; // nested scopes belong to the outer operation
      errmsg("cannot read row");
      yo("cannot read row"); // another routine is another message
    }
    errmsg("another failure");
  }
  errmsg("cannot read row"); // a new operation: shown again
  std::string logged = logSinceMessages(mark);
  EXPECT_EQ(count(logged, "errmsg: cannot read row"), 2u) << logged;
  EXPECT_EQ(count(logged, "yo: cannot read row"), 1u);
  EXPECT_EQ(count(logged, "errmsg: another failure"), 1u);

  // without a scope, the outermost procedure on the trace is the operation
  if (!osExists()) createOs();
  mark = logMarkMessages();
  TzqObject worker;
  for (int run = 0; run < 2; ++run) {
    worker.setproc("import");
    for (int i = 0; i < 10; ++i) {
      TzqObject part;
      part.setproc("row");
      yo("bad row");
      part.setproc("");
    }
    worker.setproc("");
  }
  // a procedure left on the trace by one message of the loop is not the
  // operation of the next: each posted call shows its message
  worker.setproc("left open");
  for (int i = 0; i < 2; ++i) Application().Queue([] { yo("a click's message"); });
  Application().ProcessMessages();
  worker.setproc("");
  // outside any operation every message shows
  yo("free");
  yo("free");
  logged = logSinceMessages(mark);
  EXPECT_EQ(count(logged, "yo: bad row"), 2u) << logged;
  EXPECT_EQ(count(logged, "yo: free"), 2u);
  EXPECT_EQ(count(logged, "yo: a click's message"), 2u);
  freeOs();
  messageMode = TmessageMode::automatic;
}

TEST(MessageTexts, NumbersAndSystemErrors) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{2.5, "2.5"},
               {3, "3"},
               {0.1 + 0.2, "0.3"},
               {1e-12, "0.0000000000"},
               {-1.25, "-1.25"},
               {0, "0"},
               {-7, "-7"},
               {1.0 / 3, "0.3333333333"},
               {123456.000001, "123456.000001"},
               {1e20, "100000000000000000000"},
               {-0.5, "-0.5"},
               {std::numeric_limits<double>::infinity(), "inf"},
               {std::numeric_limits<double>::quiet_NaN(), "nan"}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.v), c.text) << c.v;

  messageMode = TmessageMode::headless;
  const size_t mark = logMarkMessages();
  YoNumbers("scale", 2.5);
  Numbers(3, 0.5);
  const std::string logged = logSinceMessages(mark);
  EXPECT_NE(logged.find("yo: scale\r2.5"), std::string::npos) << logged;
  EXPECT_NE(logged.find("yo: 3\r0.5"), std::string::npos);
  messageMode = TmessageMode::automatic;

  EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(systemErrorText(0), "");
  errno = EACCES;
  EXPECT_EQ(LastErrorMessage(), "Permission denied");
}

TEST(MessageIcon, TransparentPixelsAreMasked) {
  const std::string dir = kvtest::freshDir("makeicon");
  TdibSection bm(3, 2, 24);
  bm.fill(RGB(255, 0, 0));
  bm.setPixel(0, 0, RGB(0, 255, 0)); // top-left: the transparent colour
  ASSERT_TRUE(writeBmp(dir + "a.bmp", bm));
  ASSERT_TRUE(makeicon(dir + "a.bmp", dir + "a.ico", int32_t(RGB(0, 255, 0))));
  const std::string ico = kvtest::readFile(dir + "a.ico");
  ASSERT_EQ(ico.size(), 6u + 16u + 40u + 3u * 2u * 4u + 2u * 4u);
  auto byte = [&](size_t i) { return uint8_t(ico[i]); };
  EXPECT_EQ(byte(2), 1);           // type: icon
  EXPECT_EQ(byte(6), 3);           // width
  EXPECT_EQ(byte(7), 2);           // height
  EXPECT_EQ(byte(22 + 8), 4);      // header height: twice the picture's
  const size_t px = 22 + 40;       // bottom row first: the top row is the second
  EXPECT_EQ(byte(px + 3), 255);    // bottom-left opaque
  EXPECT_EQ(byte(px + 2), 255);    // red
  EXPECT_EQ(byte(px + 12 + 3), 0); // top-left transparent
  const size_t mask = px + 24;
  EXPECT_EQ(byte(mask), 0x00);
  EXPECT_EQ(byte(mask + 4), 0x80);
  EXPECT_FALSE(makeicon(dir + "missing.bmp", dir + "b.ico", 0));
}

// A message window shows an error text without the chain of module and class
// names that the program's error texts begin with; other texts are unchanged.
TEST(MessageText, UserTextLeavesOutTheModuleAndClassChain) {
  const struct {
    const char* in;
    const char* shown;
  } cases[] = {
      {"r_Data.TgobArray.r_Dra.TwriteDra.cannot create /tmp/a b/x.dra",
       "cannot create /tmp/a b/x.dra"},
      {"r_project.Tproject.the project was not saved", "the project was not saved"},
      {"cannot open map.dra", "cannot open map.dra"},
      {"r_Data.dra is damaged", "r_Data.dra is damaged"}, // a file name, no class
      {"Roads.Tracks.shp", "Roads.Tracks.shp"},           // nothing after the chain: kept
      // after a caller's own words
      {"The table did not take the value: r_dataBase.Tdata.no column 7",
       "The table did not take the value: no column 7"},
      {"a: b: r_base.Tzip.unzip: the archive \"x.zip\" does not exist",
       "a: b: unzip: the archive \"x.zip\" does not exist"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(userText(c.in), c.shown);
  }
}
