// The what3words client against the loopback server's version 3 answers.
#include "web/r_what3words.h"

#include <chrono>

#include "foundation/r_base.h"
#include "platform/shell/sh_secrets.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "web/r_webInstall.h"

namespace korvane {
namespace {

using W3wWeb = kvweb::WebTest;

TEST_F(W3wWeb, AnswersOfTheService) {
  Twhat3words w("K3Y-test");
  EXPECT_EQ(w.getThreeWords(-0.5, 51.25), "filled.count.soap") << w.lastError;
  // The key travels in a header, never in the address.
  EXPECT_NE(srv.requestLog().find("coordinates=51.250000%2C-0.500000 "), std::string::npos)
      << srv.requestLog();
  EXPECT_EQ(srv.requestLog().find("K3Y"), std::string::npos) << srv.requestLog();
  double lng = 0, lat = 0;
  std::string nearest;
  ASSERT_TRUE(w.getCoords("///index.home.raft", lng, lat, nearest)) << w.lastError;
  EXPECT_DOUBLE_EQ(lng, -0.195543);
  EXPECT_DOUBLE_EQ(lat, 51.520833);
  EXPECT_EQ(nearest, "Bayswater, London") << "a comma inside the name";
  // Words holding '&' arrive encoded and cannot rewrite the query.
  ASSERT_TRUE(w.getCoords("a.b.c&key=other", lng, lat));
  EXPECT_NE(srv.requestLog().find("words=a.b.c%26key%3Dother "), std::string::npos)
      << srv.requestLog();
  // An answer other than 200, and words that are not three words.
  EXPECT_FALSE(w.getCoords("no.such.place", lng, lat));
  EXPECT_NE(w.lastError.find("400"), std::string::npos) << w.lastError;
  const int asked = srv.requests("/v3/");
  for (const char* bad : {"two.words", "a..b", "a.b.c.d", "a b.c.d", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(w.getCoords(bad, lng, lat));
  }
  EXPECT_EQ(srv.requests("/v3/"), asked);
  // A bad key: refused by the server, in no request line and no message.
  Twhat3words wrong("S3CRET-wrong-key");
  EXPECT_EQ(wrong.getThreeWords(1, 2), "");
  EXPECT_NE(wrong.lastError.find("401"), std::string::npos) << wrong.lastError;
  EXPECT_EQ(wrong.lastError.find("S3CRET"), std::string::npos) << wrong.lastError;
  EXPECT_EQ(srv.requestLog().find("S3CRET"), std::string::npos);
  EXPECT_EQ(programFiles().find("S3CRET"), std::string::npos);
  EXPECT_EQ(programFiles().find("K3Y-test"), std::string::npos);
}

// The window's lookup of a position against a server that sends one byte a
// second ends at the lookup limit, or on Escape long before it.
TEST_F(W3wWeb, APositionLookupEndsAtItsLimitOrOnEscape) {
  ASSERT_TRUE(platform::storeSecret("what3words key", "K3Y-test"));
  deploy("what3words = " + srv.base + "/drip/100\nlookup limit = 2\n");
  double lng = 0, lat = 0;
  EXPECT_FALSE(webWordsToPosition("index.home.raft", lng, lat));
  EXPECT_EQ(srv.requests("/drip/100/v3/convert-to-coordinates"), 1);

  deploy("what3words = " + srv.base + "/drip/100\nlookup limit = 600\n");
  const auto start = std::chrono::steady_clock::now();
  os.setabort(true); // Escape pressed
  EXPECT_FALSE(webWordsToPosition("index.home.raft", lng, lat));
  os.setabort(false);
  // Generous bound: without Escape this waits the 100 s of the body.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  platform::deleteSecret("what3words key");
}

// A second lookup asked for while the first waits (the window keeps
// answering meanwhile) is refused at once without a request, so the first
// still ends at its own limit.
TEST_F(W3wWeb, ALookupAskedDuringAnotherIsRefusedAtOnce) {
  ASSERT_TRUE(platform::storeSecret("what3words key", "K3Y-test"));
  deploy("what3words = " + srv.base + "/drip/100\nlookup limit = 2\n");
  int nested = 0;
  bool nestedOk = true;
  webWindowTurn() = [&] {
    if (nested++ > 0) return;
    double lo = 0, la = 0;
    nestedOk = webWordsToPosition("filled.count.soap", lo, la);
  };
  double lng = 0, lat = 0;
  EXPECT_FALSE(webWordsToPosition("index.home.raft", lng, lat));
  webWindowTurn() = nullptr;
  EXPECT_GT(nested, 0);
  EXPECT_FALSE(nestedOk);
  EXPECT_EQ(srv.requests("/drip/100/v3/convert-to-coordinates"), 1);
  // Once the first has ended, the next is asked again.
  deploy("what3words = " + srv.base + "\n");
  EXPECT_TRUE(webWordsToPosition("index.home.raft", lng, lat));
  platform::deleteSecret("what3words key");
}

TEST_F(W3wWeb, WithoutAKeyOrAfterAFailureNothingIsAsked) {
  platform::deleteSecret("what3words key");
  Twhat3words none;
  EXPECT_TRUE(none.key.empty());
  double lng = 0, lat = 0;
  EXPECT_EQ(none.getThreeWords(1, 2), "");
  EXPECT_FALSE(none.getCoords("index.home.raft", lng, lat));
  EXPECT_EQ(srv.requests("/v3/"), 0);
  // A client for many objects stops after its first transport failure.
  Twhat3words batch("K3Y-test");
  batch.stopOnTransportFailure = true;
  srv.stop();
  EXPECT_EQ(batch.getThreeWords(1, 2), "");
  EXPECT_TRUE(batch.transportFailed);
  EXPECT_EQ(batch.getThreeWords(1, 2), "");
  EXPECT_NE(batch.lastError.find("failed earlier"), std::string::npos) << batch.lastError;
}

TEST(W3wRead, AnswerShapes) {
  struct Case {
    const char* id;
    const char* json;
    bool ok;
    double lng, lat;
  };
  const Case cases[] = {
      {"r-1 words last", R"({"coordinates":{"lat":1.5,"lng":-2.25},"words":"a.b.c"})", true, -2.25,
       1.5},
      {"r-2 names, not order", R"({"coordinates":{"lat":10,"lng":20}})", true, 20, 10},
      {"r-3 not an object", R"(["words"])", false, 0, 0},
      {"r-4 cut short", R"({"coordinates":{"lng":1,)", false, 0, 0},
      {"r-5 text for a number", R"({"coordinates":{"lng":"1","lat":2}})", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    double lng = 0, lat = 0;
    std::string nearest;
    EXPECT_EQ(readW3wCoords(c.json, lng, lat, nearest), c.ok);
    if (c.ok) {
      EXPECT_EQ(lng, c.lng);
      EXPECT_EQ(lat, c.lat);
    }
  }
  std::string words;
  EXPECT_TRUE(readW3wWords(R"({"x":{"words":"no"},"words":"filled.count.soap"})", words));
  EXPECT_EQ(words, "filled.count.soap");
  EXPECT_FALSE(readW3wWords("}{", words));
}

} // namespace
} // namespace korvane
