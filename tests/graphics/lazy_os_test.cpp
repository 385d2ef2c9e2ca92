// Making the environment object does not open the display: SDL is loaded only
// when something asks about monitors or screen sizes, and the answers are then
// the ones an environment object gives in a process that has the display open.
#include "tests/common/kvtest.h"
#include "tests/graphics/helper/screen_answers.h"

TEST(LazyDisplay, EnvironmentObjectOpensSdlOnlyWhenAsked) {
  // this process's answers, from an environment object of its own
  korvane::createOs();
  const std::string answers = kvscreen::screenAnswers();
  korvane::freeOs();
  ASSERT_NE(answers.find("monitors="), std::string::npos);
  EXPECT_EQ(answers.find("monitors=none"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("desktop=none"), std::string::npos) << answers;

  const struct {
    const char* id;
    const char* arg;
    std::string expected;
  } cases[] = {
      {"lazy-os-1 nothing asked", "quiet", "made=0 freed=0\n"},
      {"lazy-os-2 monitors and sizes asked", "ask", "made=0 " + answers + " freed=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto r = kvtest::runTool({KV_LAZY_OS_HELPER, c.arg});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}
