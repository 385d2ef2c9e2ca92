// SDL is opened on first use: a program of the window layer does not map it
// until the application starts, and a missing or broken SDL library is
// reported as the reason there is no display, not a failure to start.
#include "tests/common/kvtest.h"

namespace {

struct LazyCase {
  const char* id;
  bool brokenSdl;       // a library path holding an SDL that cannot be loaded
  const char* expected; // the helper's line, up to its error text
  const char* error;    // the start of the error text
};

} // namespace

TEST(LazySdl, MappedOnlyWhenTheApplicationStarts) {
  static const LazyCase cases[] = {
      {"lazy-1 SDL present", false, "before=0 started=1 after=1 error=", ""},
      {"lazy-2 SDL broken", true, "before=0 started=0 after=0 error=",
       "no display: cannot open the library libSDL2-2.0.so.0: "},
  };
  for (const LazyCase& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> args = {"env"};
    if (c.brokenSdl) {
      // An empty file under SDL's name, found before the system's copy.
      const std::string dir = kvtest::freshDir("lazy-sdl");
      ASSERT_TRUE(kvtest::writeFile(dir + "libSDL2-2.0.so.0", ""));
      args.push_back("LD_LIBRARY_PATH=" + dir);
    }
    args.push_back(KV_LAZY_HELPER);
    const auto r = kvtest::runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string head = c.expected, error = c.error;
    EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
    EXPECT_EQ(r.out.substr(head.size(), error.size()), error) << r.out;
  }
}
