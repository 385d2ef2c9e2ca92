// The Resources tab's System tokens section in the assembled program: the
// custom tokens' page (add, name, value, delete; names no token can carry
// refused), the fixed tokens shown and never selected, "system.tokens"
// rewritten at the end, and token files exported and imported through the
// side menu (Python writes and reads the lines). Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const kTokensConfig = "home/Documents/Korvane/configuration/korvane5/";

const char* const tokensHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
# The section's band (the seventh, from row 149) and its page.
# The reason a name was refused: dark red in the strip above the value box.
redin() { [ "$(convert "$1" -crop 560x20+440+22 +repage -fuzz 15% -fill black \
  +opaque 'rgb(192,0,0)' -format '%[fx:mean>0.001]' info:)" = 1 ]; }
others() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$" | head -1; }
# Rows of 20 pixels from row 86 of the window; the selection colour.
row() { echo $((96 + 20 * $1)); }
sel="60 80 128"
fife="204 255 204"
tokens() {
  click 100 157
  waitfor 'grep -q "resource page 41 made" "$log"'
}
)SH";

// One "r g b" of a picture's pixel.
std::string tokensPixel(const std::string& png, int x, int y) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"convert", png, "-format",
       "%[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) +
           "}.r)] %[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) +
           "}.g)] %[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]",
       "info:"});
  return r.out;
}

// Whether the strip above the value box holds the reason's dark red.
bool tokensRedIn(const std::string& png) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", png, "-crop", "560x20+440+22", "+repage", "-fuzz", "15%", "-fill",
                       "black", "+opaque", "rgb(192,0,0)", "-format", "%[fx:mean>0.001]", "info:"});
  return r.out == "1";
}

// The lines of a text file as Python reads them, each ended by "\n".
std::string tokensLines(const std::string& file) {
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import sys\nprint(''.join(l.rstrip('\\r\\n')+'\\n' for l in "
                       "open(sys.argv[1],encoding='utf-8-sig')),end='')\n",
                       file});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

} // namespace

TEST(ProgramResourcesTokens, CustomTokensAddedNamedAndDeletedThenWrittenAtTheEnd) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programrestokens");
  fs::create_directories(dir + kTokensConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kTokensConfig + "system.tokens", "county=Fife\r\n"));
  const std::string steps = std::string(tokensHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
resources
tokens
step a fixed token cannot be selected
waitfor '[ "$(pixel_at 400 $(row 5))" = "192 192 192" ]'
click 500 $(row 5)
steadygrab "$D/fixed.png" 560x200+440+86
step add a token, name it, refuse names no token can carry
click 720 67
waitfor '[ "$(pixel_at 400 $(row 1))" = "$sel" ]'
click 360 65
key ctrl+a
typetext "a=b"
waitfor 'shot "$D/refused.png"; redin "$D/refused.png"'
key ctrl+a
typetext "town"
click 540 65
key ctrl+a
typetext "Hightown"
step delete county
click 500 $(row 0)
waitfor '[ "$(pixel_at 400 $(row 0))" = "$sel" ]'
click 720 91
waitfor '[ "$(pixel_at 400 $(row 0))" = "$fife" ]'
shot "$D/deleted.png"
step export
click 220 174
name '"ZQtokens" file' exported
waitfor '[ -n "$(find "$HOME" "$D/work" -name "exported*" 2>/dev/null)" ]'
find "$HOME" "$D/work" -name "exported*" > "$D/exported.txt"
step the program closed through its window
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null'
wait "$pid" || true
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The fixed "scale" row kept its own grey: never selected.
  EXPECT_EQ(tokensPixel(dir + "fixed.png", 400, 196), "192 192 192");
  // "a=b" was refused with its reason above the value box; the reason went
  // once a name was taken.
  EXPECT_TRUE(tokensRedIn(dir + "refused.png"));
  EXPECT_FALSE(tokensRedIn(dir + "deleted.png"));
  EXPECT_EQ(tokensLines(dir + kTokensConfig + "system.tokens"), "town=Hightown\n");
  const std::string exported = kvtest::readFile(dir + "exported.txt");
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(tokensLines(exported.substr(0, exported.find('\n'))), "town=Hightown\n");
}

// A token file written by Python replaces the custom tokens; its line
// naming no token is skipped and counted; the page shows the new list.
TEST(ProgramResourcesTokens, AnImportReplacesTheCustomTokensAndCountsWhatItSkipped) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programrestokens-import");
  fs::create_directories(dir + kTokensConfig);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + kTokensConfig + "system.tokens", "county=Fife\r\n"));
  const kvtest::ToolResult w = kvtest::runTool(
      {"python3", "-c",
       "import sys\nopen(sys.argv[1],'w',newline='').write('town=Newtown\\r\\nbad<name=1\\r\\n"
       "ridge = Lomond Hills\\r\\n')\n",
       dir + "work/more.ZQtokens"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const std::string steps = std::string(tokensHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
resources
tokens
step import
click 220 191
f=$(win '^Choose file')
pickfile "$f" 300 88
waitfor '[ -n "$(others)" ]'
q=$(others)
# The message is read once its window has drawn it.
skipped() {
  timeout 30 import -window "$q" "$D/skipped.png" &&
  convert "$D/skipped.png" -resize 300% -blur 0x1 "$D/skipped-big.png" &&
  tesseract "$D/skipped-big.png" stdout 2>/dev/null | tr '\n' ' ' > "$D/skipped.txt" &&
  grep -q "no token" "$D/skipped.txt"
}
waitfor skipped
geom "$q"
clickin "$q" $((WIDTH-24)) $((HEIGHT-15))
waitfor '[ -z "$(others)" ]'
waitfor '[ "$(pixel_at 400 $(row 1))" = "$fife" ]'
shot "$D/imported.png"
step the program closed through its window
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null'
wait "$pid" || true
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_NE(kvtest::readFile(dir + "skipped.txt").find("name no token: 1"), std::string::npos)
      << kvtest::readFile(dir + "skipped.txt");
  EXPECT_EQ(tokensLines(dir + kTokensConfig + "system.tokens"),
            "town=Newtown\nridge = Lomond Hills\n");
}
