// The Page tab's design panel in the assembled program: a new page with the
// default map collar, a rich-text box added and typed into, its arrow and
// position, the map's collar, compass word and edge text, the exit dialog
// asking about the unsaved page, and the saved page read back the same.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The page sections of a saved project, line for line, as configparser reads them.
std::string pageDesignMenuSections(const std::string& file) {
  const char* const script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
for s in c.sections():
    if s == "page" or s.startswith("furniture-"):
        print("[" + s + "]")
        for k, v in c[s].items():
            print(k, "=", v)
)PY";
  return kvtest::runTool({"python3", "-c", script, file}).out;
}

} // namespace

TEST(XvfbPageDesignMenu, ANewPageItsBoxesAndTheExitQuestion) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programpagemenu");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(pageDesignMakeProject(dir, "[page]\npaper width=297\npaper height=210\n\n"));
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
typein() { read -r X Y <<< "$(placexy "$1")"; click $X $Y; key ctrl+a; typetext "$2"; }
step start
start "$D/work/p.geo"
pagetab
step new page with the default map collar
submenu 46 350 47 'page new 20'
step add a rich text box and type three lines
submenu 136 330 191 'page command 4 4'
waitfor "grep -q 'page place rich text' \"\$log\""
read X Y <<< "$(placexy 'rich text')"
# The click that closes the quick menu may be taken by it on a loaded machine:
# the editor is clicked again until what is typed reaches the box.
waitfor "grep -q 'classname: TrtfPage' \"\$log\" || { click $X $Y; typetext 'First line'; false; }"
key Return; typetext "Second line"; key Return; typetext "Third line"
shot "$D/richtext.png"
step an arrow on the text box
opentab Arrow
read X Y <<< "$(placexy 'show arrow')"
# A click that is not taken (seen once in CI, the program idle after it) is
# given again; one taken twice would clear the box, which the saved page shows.
waitfor "grep -q 'classname: TarrowPage' \"\$log\" || { click 16 $Y; logsoon 'classname: TarrowPage'; }"
step the text box moved by typing left and top
opentab Panel
typein left 40
logged 'panel typed 40'
typein top 150
logged 'panel typed 150'
shot "$D/moved.png"
step select the map box
read X Y <<< "$(pg 30 30)"
xdotool mousemove --window "$wid" $X $Y; settle
click $X $Y
waitfor "grep 'page tabs' \"\$log\" | tail -1 | grep -q Collar@"
step the collar: full frame with lat/long, Nord for North
opentab Collar
droprow 'collar type' last
logged 'classname: TcollarPage'
typein 'north word' Nord
waitfor "grep -rqs '^North=Nord' \"\$HOME\""
shot "$D/collar.png"
step an edge text with a token
opentab Edge_text
typein 'top left text' 'Sheet '
logged 'edge text 0 Sheet'
droprow tokens 28
logged 'edge text 0 Sheet <'
shot "$D/edge.png"
step save as template and import it again through the recent files
click 240 100
name '^Select or name new "template" file$' design
logged 'template saved .*design.template'
tpl=$(grep -o 'template saved .*design.template' "$log" | tail -1 | sed 's/template saved //')
[ "$tpl" -ef "$D/work/design.template" ] || cp "$tpl" "$D/work/design.template"
submenu 64 350 83 'page command 1 2'
shot "$D/imported.png"
step closing asks about saving
click 1268 11
dlg=$(win '^The project has not been saved$')
[ -n "$dlg" ]
geom "$dlg"
clickin "$dlg" $((WIDTH/2)) 52
waitfor '! kill -0 $pid 2>/dev/null'
cp "$D/work/p.geo" "$D/work/saved.geo"
step the saved page shows again
start "$D/work/p.geo"
pagetab
shot "$D/again.png"
save again.geo
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string saved = pageDesignMenuSections(work + "saved.geo");
  // The template holds the page the project saved.
  const std::string tpl = pageDesignMenuSections(work + "design.template");
  EXPECT_NE(tpl.find("collar type = 5"), std::string::npos) << tpl;
  EXPECT_NE(tpl.find("type = rtf"), std::string::npos) << tpl;
  EXPECT_EQ(saved, pageDesignMenuSections(work + "again.geo"));
  // The page as the user left it.
  EXPECT_NE(saved.find("type = rtf"), std::string::npos) << saved;
  EXPECT_NE(saved.find("collar type = 5"), std::string::npos) << saved;
  EXPECT_NE(saved.find("arrow used = yes"), std::string::npos) << saved;
  EXPECT_NE(saved.find("top left text = Sheet <"), std::string::npos) << saved;
  // The rich-text box: its three lines, and 40 mm from the paper's left and
  // 60 mm from its top (150 mm up from the bottom) inside the map box.
  const char* const rich = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
boxes = {c[s]["id"]: c[s] for s in c.sections() if s.startswith("furniture-")}
for b in boxes.values():
    if b.get("type") == "rtf":
        p = boxes.get(b["parent"])
        left = float(b["left mm"]) + (float(p["left mm"]) if p else 0)
        top = float(b["top mm"]) + (float(p["top mm"]) if p else 0)
        text = bytes.fromhex(b["data"]).decode("latin-1")
        print(left, top, all(l in text for l in ["First line", "Second line", "Third line"]))
)PY";
  const kvtest::ToolResult box = kvtest::runTool({"python3", "-c", rich, work + "saved.geo"});
  EXPECT_EQ(box.out, "40.0 60.0 True\n") << box.err << saved;
}
