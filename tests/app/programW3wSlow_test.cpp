// The go-to dialog's what3words lookup against the test's own loopback
// server that sends one byte a second: while the lookup waits, a click on
// the Page tab is answered (its sections show), and the lookup ends at the
// deployment file's lookup limit with the server's name and the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

TEST(XvfbProgramW3wSlow, TheWindowAnswersDuringALookupThatEndsAtItsLimit) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programw3wslow");
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini",
                                "[page]\npaper width=210.000000\npaper height=297.000000\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "work/p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini", "[settings]\nw3w key=K3Y-test\n"));
  // 100 bytes at one a second: only the lookup limit ends the request.
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "what3words = " + srv.base +
                                                               "/drip/100\nca file = " + srv.cert +
                                                               "\nlookup limit = 20\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
# True when (X, Y) of the screen is tinted red (a highlighted menu row).
rootpink() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.r>p{$1,$2}.g+0.02]" info:)" = 1 ]
}
# True when (X, Y) of the screen is a light blue-grey (the go-to dialog's face).
rootbox() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.02]" info:)" = 1 ]
}
lineof() { grep -n "$1" "$log" | head -1 | cut -d: -f1; }
step start
start "$D/work/p.geo"
settle
step go to what3words location on the go-to menu of the scale bar
waitfor 'rootpink 400 689 || { xdotool mousemove --window "$wid" 282 707 mousemove --window "$wid" 283 708; sleep 1; false; }'
xdotool mousemove 340 401 click 1
waitfor 'rootbox 350 700'
xdotool mousemove 560 658 click 1
typetext index.home.raft
xdotool mousemove 688 706 click 1
waitfor 'grep -q "/drip/100/v3/convert-to-coordinates" "$SRVLOG"'
step a click on the Page tab while the lookup waits
click 352 13
waitfor "grep -q 'page print section\|did not answer' \"\$log\""
step the lookup ends at its limit
waitfor "grep -q 'did not answer in 20 s' \"\$log\""
shown=$(lineof 'page print section')
ended=$(lineof 'did not answer in 20 s')
[ -n "$shown" ] && [ "$shown" -lt "$ended" ] ||
  { echo "the Page tab showed only after the lookup ended" >&2; exit 1; }
grep 'did not answer' "$log" | tr -d '\r' > "$D/ended.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_NE(kvtest::readFile(dir + "ended.txt").find("127.0.0.1"), std::string::npos)
      << kvtest::readFile(dir + "ended.txt");
  EXPECT_EQ(srv.requests("/drip/100/v3/convert-to-coordinates"), 1);
}
