// The sessions' window waits, on an Xvfb screen of their own without the
// program: a window a session needs and never sees ends the session at that
// step, saying which window it was, while a window that may rightly stay away
// is asked for without failing. Every real-window session leans on these.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramSessionHelpers, AMissingWindowEndsTheSessionAndAnOptionalOneDoesNot) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("display");
  struct Case {
    const char* what;
    const char* steps;
    bool ok;
    const char* says;    // a line the report holds
    const char* notSays; // a line it must not hold
    bool shot;           // the screen kept as no-window.png
  };
  const Case cases[] = {
      {"an assignment", "f=$(win '^Nowhere$' 2)\nstep went on\n", false,
       "step: no window: ^Nowhere$", "step: went on", true},
      {"inside a function",
       "pickit() { local f; f=$(win '^Nowhere$' 2); echo \"$f\"; }\npickit\nstep went on\n", false,
       "step: no window: ^Nowhere$", "step: went on", true},
      {"a plain call", "win '^Nowhere$' 2 >/dev/null\nstep went on\n", false,
       "step: no window: ^Nowhere$", "step: went on", true},
      {"optional", "f=$(winmaybe '^Nowhere$' 1) || step none as expected\nstep went on\n", true,
       "step: none as expected", "step: no window", false},
      // A window that shows is found by both; gone, the optional wait says so.
      {"found",
       "convert -size 80x60 xc:gray \"$D/grey.png\"\n"
       "display -title 'Probe window' \"$D/grey.png\" &\nshown=$!\n"
       "f=$(win '^Probe window$')\ng=$(winmaybe '^Probe window$' 30)\n"
       "[ -n \"$f\" ] && [ \"$f\" = \"$g\" ] && step found \"$f\"\n"
       "kill $shown; wait $shown || true\n"
       "if winmaybe '^Probe window$' 1 >/dev/null; then step still there; fi\n",
       true, "step: found ", "step: still there", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = kvtest::freshDir("sessionhelpers");
    const kvprog::SessionResult r = kvprog::runProgramSession(dir, c.steps, 240);
    EXPECT_EQ(r.ok, c.ok) << r.report;
    EXPECT_NE(r.report.find(c.says), std::string::npos) << r.report;
    EXPECT_EQ(r.report.find(c.notSays), std::string::npos) << r.report;
    EXPECT_EQ(fs::exists(dir + "no-window.png"), c.shot) << r.report;
  }
}
