// "amend labels" -> "set labels to what3words values" on a live selection,
// against the loopback server's what3words answers through the web
// services' client, as the program binds it: the entry follows the key and
// the service, one question before any request, captions equal to the
// served words as one undo step, and the refusals and failures (no, the
// cap, Escape, a refused key, a cut reply) that leave every caption as it
// was. The key reaches the server only: no log line or settings file holds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backup/r_backUp.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_progress.h"
#include "formats/r_csv.h"
#include "formats/r_gpxWords.h"
#include "platform/shell/sh_secrets.h"
#include "platform/vcl/controls.h"
#include "project/r_navKeys.h"
#include "selection/ui/r_selPage.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "web/r_webInstall.h"

using namespace korvane;

namespace {

constexpr const char* kSelWordsServed = "filled.count.soap";

// Escape pressed as the environment reports progress.
kvweb::EscapeOnProgressSink escapeSink;

class SelThreeWords : public kvweb::WebTest {
protected:
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Application().Initialize();
    Application().ResetTerminated();
    Application().ProcessMessages();
    installWeb();
    // Two points, a line, a polygon and a text in longitude and latitude.
    live = std::make_unique<TgobArray>();
    const struct {
      int32_t type;
      Txyvalues pts;
    } obs[] = {
        {o_point, Txyvalues{{-0.1, 51.5}}},
        {o_point, Txyvalues{{-0.2, 51.6}}},
        {o_line, Txyvalues{{-0.3, 51.5}, {-0.25, 51.52}}},
        {o_polyGon, Txyvalues{{0, 52}, {0, 52.01}, {0.01, 52.01}, {0.01, 52}, {0, 52}}},
        {o_text, Txyvalues{{-0.1, 51.5}}},
    };
    for (const auto& o : obs) {
      Tgob* ob = live->getItem(live->add(o.type, o.pts));
      ob->fcaption = "was " + std::to_string(live->count());
    }
    live->updateBounds();
    bul = std::make_unique<TbackUpLive>(out + "backUpLive.db");
    bul->setG(live.get());
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 600);
    page = new TselPage2(form.get(), &ini);
    page->SetBounds(0, 0, 300, 600);
    page->fLive = live.get();
    page->ap->bul = bul.get();
    page->ap->onMessage = [this](const std::string& text) { messages.push_back(text); };
    bul->onNeedRedraw = [this](TzqObject*) { page->liveReloaded(); };
    // As the program binds the page.
    page->ap->threeWordsOffered = [] { return bool(csvThreeWords) && what3wordsOffered(); };
    page->ap->projectSystem = [](int32_t& type, int32_t& code) {
      type = p_latlong_wgs84;
      code = 4326;
    };
    page->ap->onAsk = [this](const std::string& q) {
      questions.push_back(q);
      requestsAtQuestion = asked();
      return answer;
    };
    page->setlayer("live");
    keepLog = std::move(r_log::log);
    r_log::log = std::make_unique<Tlog>(testing::TempDir());
  }
  void TearDown() override {
    if (r_log::log && keepLog) {
      r_log::log->abandon();
      r_log::log = std::move(keepLog);
    }
    form.reset();
    releaseWeb();
    setProgressSink(nullptr);
    os.setabort(false);
    platform::deleteSecret("what3words key");
    kvweb::WebTest::TearDown();
  }
  // Picks every object of the live layer.
  void pickAll() {
    TgobArray picked;
    picked.owned = false;
    for (Tgob* ob : live->a) picked.a.push_back(ob);
    page->setmanual(&picked);
    page->ap->reenter();
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> c;
    for (Tgob* ob : live->a) c.push_back(ob->caption());
    return c;
  }
  int asked() const { return srv.requests("/v3/convert-to-3wa"); }
  TmenuItem3* entry() const { return page->ap->sm->find(9)->menu->find(1110); }
  // The log lines written since SetUp.
  std::string logText() const {
    std::string all;
    for (const std::string& l : *r_log::log->lines()) all += l + "\n";
    return all;
  }

  TZQini ini;
  std::unique_ptr<TgobArray> live;
  std::unique_ptr<TbackUpLive> bul;
  std::unique_ptr<Tform> form;
  TselPage2* page = nullptr;
  std::unique_ptr<Tlog> keepLog;
  std::vector<std::string> messages, questions;
  bool answer = true;
  int requestsAtQuestion = -1;
};

// The entry is enabled only with the service set up and a key stored; then
// one question naming the service and the four objects that have a
// position, no request before it, one request per object, captions equal to
// the served words (the text keeps its own), one undo step that undo takes
// back; the key goes to the server and nowhere else.
TEST_F(SelThreeWords, CaptionsBecomeTheServedWordsAfterOneQuestionAsOneUndoStep) {
  pickAll();
  ASSERT_TRUE(page->ap->rowEnabled(9));
  struct State {
    const char* what;
    bool key, service, enabled;
  };
  for (const State& s :
       {State{"no key", false, true, false}, State{"service gone", true, false, false},
        State{"key and service", true, true, true}}) {
    SCOPED_TRACE(s.what);
    if (s.key)
      ASSERT_TRUE(platform::storeSecret("what3words key", "K3Y-test"));
    else
      platform::deleteSecret("what3words key");
    if (s.service)
      installWeb();
    else
      releaseWeb();
    // The sub-menu's entry is brought up to date as it opens.
    page->ap->sm->find(9)->onPopulate(page->ap->sm->find(9));
    EXPECT_EQ(entry()->enabled, s.enabled);
    EXPECT_EQ(entry()->hint.empty(), s.enabled) << entry()->hint;
    if (!s.enabled) {
      // Clicked all the same, it sends nothing and says what it needs.
      messages.clear();
      page->ap->doClick(9, 0, 0, 1110);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("what3words key"), std::string::npos) << messages[0];
      EXPECT_TRUE(questions.empty());
      EXPECT_EQ(asked(), 0);
    }
  }
  EXPECT_NE(entry()->caption.find("\"what3words\""), std::string::npos) << entry()->caption;

  ASSERT_TRUE(bul->save("setup"));
  const std::vector<std::string> before = captions();
  const int32_t steps = bul->position();
  messages.clear();
  page->ap->doClick(9, 0, 0, 1110);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(requestsAtQuestion, 0) << "nothing is sent before the answer";
  EXPECT_NE(questions[0].find("what3words"), std::string::npos) << questions[0];
  EXPECT_NE(questions[0].find("4 objects"), std::string::npos) << questions[0];
  EXPECT_EQ(asked(), 4) << srv.requestLog();
  // The first point's own position, latitude first, went out.
  EXPECT_NE(srv.requestLog().find("coordinates=51.500000%2C-0.100000 "), std::string::npos)
      << srv.requestLog();
  EXPECT_EQ(captions(), (std::vector<std::string>{kSelWordsServed, kSelWordsServed, kSelWordsServed,
                                                  kSelWordsServed, "was 5"}));
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(bul->position(), steps + 1);
  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(captions(), before) << "undo gives the captions back";

  EXPECT_EQ(logText().find("K3Y"), std::string::npos) << logText();
  EXPECT_EQ(programFiles().find("K3Y-test"), std::string::npos);
}

// Whatever stops the run leaves every caption and the undo history as they
// were and, unless the user said no, says why: the answer no and more
// objects than the cap send nothing; Escape stops the requests; a refused key and a reply cut short
// keep the captions of the objects they failed for.
TEST_F(SelThreeWords, RefusalsAndFailuresLeaveEveryCaption) {
  struct Case {
    const char* what;
    int extraPoints;    // points added beyond the five objects
    bool answer;        // the user's answer
    bool escape;        // Escape at the first progress report
    const char* key;    // the stored key
    const char* server; // the deployment's what3words server under the base ("": the API)
    const char* says;   // in the message; none: no message
    bool asks;          // whether the question comes
    bool sends;         // whether requests may go out
  };
  const Case cases[] = {
      {"answered no", 0, false, false, "K3Y-test", "", nullptr, true, false},
      {"over the cap", TexportWords::maxRequests - 3, true, false, "K3Y-test", "", "at most 1000",
       false, false},
      {"Escape", 0, true, true, "K3Y-test", "", "Escape", true, true},
      {"a refused key", 0, true, false, "K3Y-wrong", "", "no three-word address", true, true},
      {"a cut reply", 0, true, false, "K3Y-test", "/cut", "no three-word address", true, true},
  };
  // A reply that ends in the middle of its words.
  ASSERT_TRUE(srv.serve("cut/v3/convert-to-3wa", "{\"country\":\"GB\",\"words\":\"filled.co"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh client each time: a failure stops the kept one asking.
    releaseWeb();
    installWeb();
    ASSERT_TRUE(platform::storeSecret("what3words key", c.key));
    deploy(std::string("what3words = ") + srv.base + c.server + "\n");
    while (live->count() > 5) live->delete_(live->count() - 1);
    for (int i = 0; i < c.extraPoints; ++i) live->add(o_point, Txyvalues{{-0.1 + i * 1e-5, 51.5}});
    live->updateBounds();
    pickAll();
    page->ap->updateThreeWordsEntry();
    ASSERT_TRUE(entry()->enabled);
    answer = c.answer;
    if (c.escape) setProgressSink(&escapeSink);
    questions.clear();
    messages.clear();
    ASSERT_TRUE(bul->save(c.what));
    const std::vector<std::string> before = captions();
    const int32_t steps = bul->position();
    const int sentBefore = srv.requests("/");
    page->ap->doClick(9, 0, 0, 1110);
    setProgressSink(nullptr);
    os.setabort(false);
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(bul->position(), steps) << "no undo step";
    EXPECT_EQ(questions.size(), c.asks ? 1u : 0u);
    if (!c.sends) {
      EXPECT_EQ(srv.requests("/") - sentBefore, 0) << srv.requestLog();
    }
    if (!c.says) {
      EXPECT_TRUE(messages.empty()) << "the user's no needs no message";
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("K3Y"), std::string::npos) << messages[0];
  }
  // The refused key reached the server in a header, in no request line and
  // no log line.
  EXPECT_EQ(srv.requestLog().find("K3Y"), std::string::npos);
  EXPECT_EQ(logText().find("K3Y"), std::string::npos) << logText();
  EXPECT_EQ(programFiles().find("K3Y"), std::string::npos);
}

} // namespace
