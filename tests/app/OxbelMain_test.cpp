// The script entry: how doMacros cuts scripts into blocks (any case, comments,
// one-line forms), where each command number goes, the single redraw at the
// end, the failing line, and channel text cut at line breaks and "|".
#include "app/OxbelMain.h"

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A form over an empty project whose targets record what reached them.
struct ScriptForm {
  Tview view;
  Tproject* proj = nullptr; // the program's `project`, which the executor acts on
  TOxbelForm form;
  std::vector<int32_t> markers, furniture;
  int32_t redraws = 0, liveRedraws = 0, captions = 0, projectChanges = 0, closes = 0;
  std::vector<int32_t> executed; // command numbers that reached the executor

  ~ScriptForm() { project.reset(); }
  ScriptForm() {
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&view, nullptr);
    proj = project.get();
    proj->onNeedRedrawlive = [this](TzqObject*) { ++liveRedraws; };
    form.project = proj;
    form.view = &view;
    form.macroHub->mapWindow.redraw = [this] { ++redraws; };
    form.macroHub->onPostMacro = [this](TzqObject*) {
      executed.push_back(form.macroHub->lastCommand);
    };
    form.drawManMacro = [this](TmacroRec& mr) {
      markers.push_back(mr.command);
      return true;
    };
    form.furnitureMacro = [this](TmacroRec& mr) {
      furniture.push_back(mr.command);
      return true;
    };
    form.onCaption = [this] { ++captions; };
    form.onProjectChanged = [this] { ++projectChanges; };
    form.onClose = [this] { ++closes; };
  }
};

TEST(OxbelMain, BlocksFollowTheParser) {
  struct Case {
    const char* id;
    TStrings lines;
    std::vector<int32_t> executed;
    bool ok;
  } cases[] = {
      {"blocks-1.1 three gotos",
       {"command=goto", "x=1", "y=2", "command=goto", "x=3", "y=4", "command=goto", "x=5", "y=6"},
       {1, 1, 1},
       true},
      {"blocks-1.2 any case",
       {"Command=Goto", "x=1", "y=2", "COMMAND=ZOOM RELATIVE", "factor=2"},
       {1, 3},
       true},
      {"blocks-1.3 one-line form", {"goto=100,200"}, {1}, true},
      {"blocks-1.4 comments and blanks",
       {"// a note", "", "command=goto", "// x=9", "x=0", "y=0", "   ", "//command=redraw"},
       {1},
       true},
      {"blocks-1.5 no-parameter commands",
       {"command=redraw", "command=refresh", "command=save project"},
       {11, 12, 63},
       true},
      {"blocks-1.6 unknown keyword",
       {"command=goto", "x=1", "y=1", "command=fly", "x=1"},
       {1},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ScriptForm f;
    const TscriptResult r = f.form.doMacros(c.lines);
    EXPECT_EQ(r.ok, c.ok);
    // What the parser's script check accepts is what runs here.
    Tmacro check;
    EXPECT_EQ(check.ValidScript(c.lines), c.ok);
    // "save project" of a new project writes nothing and succeeds or fails
    // by the executor's rule; only the dispatch is judged here.
    EXPECT_EQ(f.executed, c.executed);
    // Many commands, one redraw at the end.
    EXPECT_EQ(f.redraws, c.executed.empty() ? 0 : 1);
  }
}

TEST(OxbelMain, FailingLineAndStop) {
  const TStrings lines = {"// header", "command=goto", "x=1",   "y=2",
                          "",          "command=goto", "name=", "command=redraw"};
  {
    ScriptForm f;
    f.form.stopAtFailure = true;
    const TscriptResult r = f.form.doMacros(lines);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 6);
    EXPECT_NE(r.error.find("goto"), std::string::npos) << r.error;
    EXPECT_EQ(f.executed, (std::vector<int32_t>{1}));
  }
  {
    ScriptForm f; // the window's own runs go on past a bad block
    const TscriptResult r = f.form.doMacros(lines);
    EXPECT_EQ(r.line, 6);
    EXPECT_EQ(f.executed, (std::vector<int32_t>{1, 11}));
  }
}

TEST(OxbelMain, DispatchByNumber) {
  {
    ScriptForm f; // markers only: the live layer is redrawn, once
    f.form.doMacros({"command=add marker", "x=1", "y=2", "name=a", "command=show markers"});
    EXPECT_EQ(f.markers, (std::vector<int32_t>{20, 25}));
    EXPECT_TRUE(f.executed.empty());
    EXPECT_EQ(f.redraws, 0);
    EXPECT_EQ(f.liveRedraws, 1);
  }
  {
    ScriptForm f; // "new project" is not run, but the side bar and caption follow
    const TscriptResult r = f.form.doMacros({"command=new project", "command=print"});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(f.executed.empty());
    EXPECT_EQ(f.projectChanges, 1);
    EXPECT_EQ(f.captions, 1);
    EXPECT_EQ(f.furniture, (std::vector<int32_t>{101}));
  }
  {
    ScriptForm f; // "exit" lets the rest of the script run first, then closes once
    const TscriptResult r = f.form.doMacros({"command=exit", "command=goto", "x=1", "y=1"});
    EXPECT_TRUE(r.exitAsked);
    EXPECT_EQ(f.executed, (std::vector<int32_t>{1}));
    EXPECT_EQ(f.closes, 1);
  }
  {
    ScriptForm f; // a target not built yet fails its command clearly
    f.form.drawManMacro = nullptr;
    const TscriptResult r = f.form.doMacros({"command=hide markers"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the drawing manager is not available");
  }
}

TEST(OxbelMain, ChannelTextSplitsAtBreaksAndBars) {
  struct Case {
    const char* id;
    std::string text;
    std::vector<int32_t> executed;
  } cases[] = {
      {"channel-1.1 bars", "command=zoom relative|factor=2", {3}},
      {"channel-1.2 line breaks", "command=goto\r\nx=1\r\ny=2\ncommand=redraw", {1, 11}},
      // a comma belongs to the value: "goto" keeps its x,y pair
      {"channel-1.3 comma in a value", "goto=100,200", {1}},
      {"channel-1.4 empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ScriptForm f;
    f.form.doChannelText(c.text);
    EXPECT_EQ(f.executed, c.executed);
  }
  // A comma is never a line break: this is one unknown keyword.
  ScriptForm f;
  EXPECT_FALSE(f.form.doChannelText("command=zoom relative,factor=2").ok);
  EXPECT_TRUE(f.executed.empty());
  // Text naming a file runs that file's lines.
  const std::string file = kvtest::freshDir("channel") + "macro.txt";
  ASSERT_TRUE(kvtest::writeFile(file, "command=goto\nx=5\ny=6\n"));
  ScriptForm g;
  EXPECT_TRUE(g.form.doChannelText(file).ok);
  EXPECT_EQ(g.executed, (std::vector<int32_t>{1}));
}

TEST(OxbelMain, StartupScript) {
  const std::string dir = kvtest::freshDir("startup");
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script", "command=redraw\n"));
  struct Case {
    const char* id;
    std::string param;
    bool taken;
    size_t lines;
  } cases[] = {
      {"start-1.1 script", dir + "run.script", true, 1},
      {"start-1.2 missing script", dir + "gone.script", true, 0},
      {"start-1.3 project", dir + "map.geo", false, 0},
      {"start-1.4 empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string p = c.param;
    TStrings lines;
    EXPECT_EQ(takeStartupScript(p, lines), c.taken);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(p.empty(), c.taken || c.param.empty());
  }
}

} // namespace
