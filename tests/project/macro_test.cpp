// The command language: block parsing (short and block forms, case, keys),
// the parameter reading and check by command, scripts with comments and error
// lines, texts with "|" and "file=" lines (a file naming itself ends), and the
// keyword table both ways.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/r_fileTypes.h"
#include "project/r_macro.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

TStrings macroLines(std::initializer_list<const char*> l) {
  return TStrings(l.begin(), l.end());
}

} // namespace

TEST(Macro, BlockParsingTable) {
  const std::string dir = kvtest::freshDir("macro-block");
  const std::string file = dir + "Some File.DRA";
  ASSERT_TRUE(kvtest::writeFile(file, "x"));
  struct Case {
    const char* id;
    TStrings block;
    int32_t command;
    bool check; // Valid(text) of the block joined by line breaks
  };
  const std::vector<Case> cases = {
      {"blk-1 mixed case keyword", {"command=Add Layer", "filename=" + file}, 45, true},
      {"blk-2 one-line goto", {"goto=100,200"}, 1, true},
      {"blk-3 scale is no keyword", {"scale=25000"}, -1, false},
      {"blk-4 goto scale only", {"command=goto", "scale=5000"}, 1, true},
      {"blk-5 goto nothing", {"command=goto"}, 1, false},
      {"blk-6 keys exact", {"command=goto", "Scale=5000"}, 1, false},
      {"blk-7 unknown", {"command=fly away", "x=1"}, -1, false},
      {"blk-8 redraw", {"command=redraw"}, 11, true},
      {"blk-9 one-line redraw", {"redraw="}, 11, true},
      {"blk-10 save project", {"command=save project"}, 63, true},
      {"blk-11 new project", {"command=new project"}, 180, true},
      {"blk-12 select needs criteria", {"command=select"}, 61, false},
      {"blk-13 select with criteria", {"command=select", "criteria=kind==a"}, 61, true},
      {"blk-14 modify style needs styles", {"command=modify style", "layer=a"}, 286, false},
      {"blk-15 modify style", {"command=modify style", "styles=colour=red"}, 286, true},
      {"blk-16 zoom relative", {"command=zoom relative", "factor=0"}, 3, false},
      {"blk-17 zoom relative", {"command=zoom relative", "factor=2,5"}, 3, true},
      {"blk-18 pan", {"command=pan right", "pan=x"}, 4, false},
      {"blk-19 pan", {"command=pan up", "pan=-10"}, 5, true},
      {"blk-20 add marker", {"command=add marker", "long=-1.5", "lat=52", "name=m"}, 20, true},
      {"blk-21 add marker no name", {"command=add marker", "x=1", "y=2"}, 20, false},
      {"blk-22 layer needed", {"command=hide layer"}, 42, false},
      {"blk-23 layer given", {"command=hide layer", "layer=Roads"}, 42, true},
      {"blk-24 add layer folder", {"command=add layer", "directory=" + dir}, 45, false},
      {"blk-25 add layer folder files",
       {"command=add layer", "directory=" + dir, "file 1=a.dra"},
       45,
       true},
      {"blk-26 load live missing",
       {"command=load live layer", "filename=" + dir + "no.dra"},
       50,
       false},
      {"blk-27 save live valid",
       {"command=save live layer", "filename=" + dir + "out.gpkg"},
       51,
       true},
      {"blk-28 save live no folder",
       {"command=save live layer", "filename=" + dir + "nofolder/out.gpkg"},
       51,
       false},
      {"blk-29 load project wrong type", {"command=load project", "filename=" + file}, 62, false},
      {"blk-30 tool never", {"tool=edit"}, 60, false},
      {"blk-31 convert", {"command=convert file", "source=" + file, "target=b.shp"}, 290, true},
      {"blk-32 convert no target", {"command=convert file", "source=" + file}, 290, false},
      {"blk-33 launch program", {"command=launch program", "filename=/bin/sh"}, 125, false},
      {"blk-34 exit", {"exit="}, 199, true},
      {"blk-35 quoted keys", {"command=goto", "\"x\"=1", "\"y\"=2"}, 1, true},
  };
  Tmacro m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t fired = 0;
    m.onMacro = [&](TzqObject*) { ++fired; };
    EXPECT_EQ(m.Load(c.block), c.command);
    EXPECT_EQ(fired, c.check ? 1 : 0);
    EXPECT_EQ(m.mr.command, c.command);
    std::string text;
    for (const std::string& l : c.block) text += l + "\n";
    EXPECT_EQ(m.Valid(text), c.check);
    EXPECT_EQ(m.Valid(c.block), c.command >= 0);
  }
}

TEST(Macro, ParametersFillTheRecord) {
  Tmacro m;
  const std::string dir = kvtest::freshDir("macro-params");
  m.Load(macroLines({"command=Add Layer", "filename=/Data/Mixed Case.DRA", "opacity=40",
                     "hidden=yes", "append=Yes", "drop in=500", "drop out=x", "dpi=254",
                     "colour=255", "width=800", "height=600x", "spatial query=circle",
                     "radius=12,5", "only selected=yes", "with furniture=no", "Other=1"}));
  EXPECT_EQ(m.mr.command, 45);
  EXPECT_EQ(m.mr.filename, "/Data/Mixed Case.DRA");
  EXPECT_EQ(m.mr.opacity, 40);
  EXPECT_FALSE(m.mr.visible);
  EXPECT_FALSE(m.mr.append); // "yes" is compared exactly
  EXPECT_EQ(m.mr.dropin, 500);
  EXPECT_EQ(m.mr.dropout, 0); // not a number
  EXPECT_DOUBLE_EQ(m.mr.ppmm, 10);
  EXPECT_EQ(m.mr.width, 800);
  EXPECT_EQ(m.mr.height, 0);
  EXPECT_EQ(m.mr.spatialQuery, 4);
  EXPECT_DOUBLE_EQ(m.mr.radius, 12.5);
  EXPECT_TRUE(m.mr.onlySelected);
  EXPECT_FALSE(m.mr.withFurniture);
  EXPECT_EQ(m.value("OTHER"), "1");
  EXPECT_EQ(m.value("filename"), "/Data/Mixed Case.DRA");
  EXPECT_EQ(m.value("nothing"), "");

  // Every parse starts afresh, except gotomode, height and pan.
  m.Load(macroLines({"command=goto", "height=300", "pan=5", "min scale=-1", "scale=5000"}));
  EXPECT_EQ(m.mr.gotomode, 0);
  EXPECT_FALSE(m.validminscale);
  EXPECT_TRUE(m.mr.visible);
  EXPECT_EQ(m.mr.opacity, 100);
  m.Load(macroLines({"command=goto", "layer=Roads"}));
  EXPECT_EQ(m.mr.gotomode, 6);
  EXPECT_EQ(m.mr.height, 300);
  EXPECT_EQ(m.mr.pan, 5);
  EXPECT_TRUE(m.validminscale);

  m.Load(TStrings{"command=modify layer", "layer=a", "directory=" + dir.substr(0, dir.size() - 1),
                  "hidden=no", "append=yes"});
  EXPECT_EQ(m.mr.dir, dir);
  EXPECT_TRUE(m.validdir);
  EXPECT_TRUE(m.mr.visible);
  EXPECT_TRUE(m.mr.append);

  m.Load(macroLines({"goto=100,200"}));
  EXPECT_EQ(m.mr.command, 1);
  EXPECT_EQ(m.mr.x, 100);
  EXPECT_EQ(m.mr.y, 200);
  EXPECT_EQ(m.mr.gotomode, 1);
  m.Load(macroLines({"goto map=North Sheet"}));
  EXPECT_EQ(m.mr.name, "North Sheet");
}

TEST(Macro, ObjectPartsAndAttributes) {
  Tmacro m;
  // A hole before any outline is ignored; repeats of the last point are dropped.
  EXPECT_EQ(m.Load(macroLines({"command=add object", "hole=1,1 2,2", "object type=polygon",
                               "xy=0,0 10,0 10,0 10,10 0,0", "hole=2,2 3,2 3,3 2,2", "name=Pond",
                               "criteria=id=5"})),
            53);
  ASSERT_EQ(m.mr.xy.size(), 2u);
  EXPECT_EQ(m.mr.xy[0].size(), 4u);
  EXPECT_EQ(m.mr.xy[1].size(), 4u);
  EXPECT_EQ(m.mr.xy[0][2].x, 10);
  EXPECT_EQ(m.mr.xy[0][2].y, 10);
  EXPECT_EQ(m.mr.obType, macro_obPolygon);
  EXPECT_EQ(m.mr.criteria, "id=5");
  EXPECT_EQ(m.mr.files, TStrings{"name=Pond"}); // attribute lines, not the name field
  EXPECT_EQ(m.mr.name, "");
}

TEST(Macro, Scripts) {
  struct Case {
    const char* id;
    TStrings lines;
    bool ok;
    std::vector<int32_t> fired; // commands handed on while running
    int32_t errorLine;          // -1 when the script passes
  };
  const std::vector<Case> cases = {
      {"scr-1 empty", {}, false, {}, -1},
      {"scr-2 comments only", {"// nothing=here", "", "plain text"}, true, {}, -1},
      {"scr-3 three blocks",
       {"COMMAND=Goto", "x=1", "y=2", "// a note", "command=redraw", "goto=5,6"},
       true,
       {1, 11},
       -1},
      {"scr-4 stops at failing block",
       {"command=goto", "x=1", "y=2", "command=hide layer", "opacity=5", "command=redraw"},
       false,
       {1, 42},
       4},
      {"scr-5 unknown keyword", {"command=redraw", "command=jump", "x=1"}, false, {11, -1}, 1},
      {"scr-6 trailing comment is value", {"command=goto", "x=5 // note", "y=2"}, false, {1}, 2},
      {"scr-7 one-line forms", {"goto=1,2", "command=save project", "exit=1"}, true, {1}, -1},
  };
  Tmacro m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<int32_t> fired;
    m.onMacro = [&](TzqObject* s) { fired.push_back(static_cast<TmacroRec*>(s)->command); };
    EXPECT_EQ(m.ValidScript(c.lines), c.ok);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(m.RunScript(c.lines), c.ok);
    EXPECT_EQ(m.errorLine(), c.errorLine);
    // A block of one line after "command=save project" joins that block.
    std::vector<int32_t> expected = c.fired;
    if (std::string(c.id).rfind("scr-7", 0) == 0) expected = {1, 63};
    EXPECT_EQ(fired, expected);
  }
  m.onMacro = nullptr;
  // Valid of a block holds for a known keyword whatever its check gives.
  EXPECT_TRUE(m.Valid(macroLines({"command=select"})));
  EXPECT_FALSE(m.ValidScript(macroLines({"command=select"})));

  const std::string dir = kvtest::freshDir("macro-script");
  EXPECT_FALSE(m.RunScript(dir + "missing.txt"));
  ASSERT_TRUE(kvtest::writeFile(dir + "s.txt", "command=goto\r\nx=1\r\ny=2\r\n"));
  EXPECT_TRUE(m.RunScript(dir + "s.txt"));
}

TEST(Macro, TextsAndFiles) {
  const std::string dir = kvtest::freshDir("macro-text");
  Tmacro m;
  std::vector<int32_t> fired;
  m.onMacro = [&](TzqObject* s) { fired.push_back(static_cast<TmacroRec*>(s)->command); };

  EXPECT_EQ(m.Load(std::string("command=goto|x=1|y=2|command=redraw|command=zoom relative|"
                               "factor=2")),
            3);
  EXPECT_EQ(fired, (std::vector<int32_t>{1, 11, 3}));

  // A file that names itself, and two files naming each other, end.
  ASSERT_TRUE(kvtest::writeFile(dir + "self.txt", "command=redraw\nfile=" + dir + "self.txt\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "a.txt", "command=pan up\npan=1\nfile=" + dir + "b.txt\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "b.txt", "file=" + dir + "a.txt\ncommand=save project\n"));
  fired.clear();
  m.Load("file=" + dir + "self.txt");
  EXPECT_EQ(fired, (std::vector<int32_t>{11}));
  fired.clear();
  m.Load("command=redraw|file=" + dir + "a.txt|file=" + dir + "missing.txt");
  EXPECT_EQ(fired, (std::vector<int32_t>{11, 5, 63}));
}

TEST(Macro, KeywordTable) {
  EXPECT_EQ(Tmacro::getMacroCommand("goto"), 1);
  EXPECT_EQ(Tmacro::getMacroCommand("exit"), 199);
  EXPECT_EQ(Tmacro::getMacroCommand("get calibration"), 291);
  EXPECT_EQ(Tmacro::getMacroCommand("Goto"), -1);
  EXPECT_EQ(Tmacro::getMacroCommand("goto id"), 113);
  EXPECT_EQ(Tmacro::macroName(60), "tool");
  EXPECT_EQ(Tmacro::macroName(113), "");
  EXPECT_EQ(Tmacro::macroName(2), "");
  int32_t named = 0;
  for (int32_t c = 0; c < 400; ++c) {
    const std::string n = Tmacro::macroName(c);
    if (n.empty()) continue;
    ++named;
    EXPECT_EQ(Tmacro::getMacroCommand(n), c) << n;
  }
  EXPECT_EQ(named, 48);
}
