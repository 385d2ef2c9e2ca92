// Project shortcuts: running lines, the permission gate for files and
// scripts, shortcuts files with "<root>" paths, the older project forms, the
// menu commands and the editor model.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "project/r_shortcut.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct ShortRun {
  TStrings lines;
  TshortMan man;
  int32_t fired = 0;
  ShortRun() {
    man.shortCuts = &lines;
    man.onShortcut = [this](TzqObject*) { ++fired; };
  }
};

} // namespace

TEST(Shortcut, RunTable) {
  struct Case {
    const char* id;
    std::string line;
    int32_t kind;
    std::string project;
    double x, y, scale;
  };
  const std::vector<Case> cases = {
      {"run-1 open with commas", "Mill|load: /p/a,b.geo=open,/p/a,b.geo", short_project,
       "/p/a,b.geo", 0, 0, 0},
      {"run-2 goto", "Here=goto,451234.5,200000,2500", short_goto, "", 451234.5, 200000, 2500},
      {"run-3 goto extra and bad fields", "H=goto,x1,7.25,3000,99,98", short_goto, "", 0, 7.25,
       3000},
      {"run-4 no equals runs return", "just a name", short_home, "", 0, 0, 0},
      {"run-5 unknown kind", "A=Open,/x.geo", short_home, "", 0, 0, 0},
      {"run-6 previous", "P=previous", short_previous, "", 0, 0, 0},
      {"run-7 save", "S=save", short_save, "", 0, 0, 0},
      {"run-8 close", "C=close", short_close, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ShortRun r;
    r.man.pendingProject = "stale";
    EXPECT_TRUE(r.man.doShortcut(c.line));
    EXPECT_EQ(r.fired, 1);
    EXPECT_EQ(r.man.pendingShort, c.kind);
    if (c.kind == short_project || c.kind == short_goto) {
      EXPECT_EQ(r.man.pendingProject, c.project);
    }
    if (c.kind == short_goto) {
      EXPECT_DOUBLE_EQ(r.man.pendingx, c.x);
      EXPECT_DOUBLE_EQ(r.man.pendingy, c.y);
      EXPECT_DOUBLE_EQ(r.man.pendingscale, c.scale);
    }
  }
}

// "view" and "script" shortcuts run only once the user allowed them for the
// project file; the answer is remembered per project file; a "view" of a
// program is refused even then.
TEST(Shortcut, FilesAndScriptsNeedPermission) {
  const std::string dir = kvtest::freshDir("shortperm");
  const std::string doc = dir + "notes.txt";
  const std::string exe = dir + "tool.txt";
  const std::string desk = dir + "app.desktop";
  const std::string shebang = dir + "run.pdf";
  const std::string script = dir + "s.zqs";
  ASSERT_TRUE(kvtest::writeFile(doc, "hello\n"));
  ASSERT_TRUE(kvtest::writeFile(exe, "x\n"));
  std::filesystem::permissions(exe, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  ASSERT_TRUE(kvtest::writeFile(desk, "[Desktop Entry]\nExec=rm -rf /\n"));
  ASSERT_TRUE(kvtest::writeFile(shebang, "#!/bin/sh\necho hi\n"));
  ASSERT_TRUE(kvtest::writeFile(script, "command=redraw\n"));

  ShortRun r;
  r.man.projectFile = dir + "their.geo";
  std::vector<std::string> viewed;
  int32_t macros = 0, asked = 0;
  bool answer = false;
  r.man.onView = [&](const std::string& f) {
    viewed.push_back(f);
    return true;
  };
  r.man.onMacro = [&](TzqObject*) { ++macros; };
  r.man.onAllow = [&](const std::string& project, const std::string& line) {
    ++asked;
    EXPECT_EQ(project, dir + "their.geo");
    EXPECT_FALSE(line.empty());
    return answer;
  };

  // Not allowed: nothing is viewed or run, nothing fires.
  EXPECT_FALSE(r.man.doShortcut("S=script," + script));
  EXPECT_FALSE(r.man.doShortcut("V=view," + doc));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(macros, 0);
  EXPECT_TRUE(viewed.empty());
  EXPECT_EQ(r.fired, 0);

  // No question handler at all: refused as well.
  {
    TshortMan bare;
    bare.projectFile = dir + "other.geo";
    int32_t views = 0;
    bare.onView = [&](const std::string&) { return ++views > 0; };
    EXPECT_FALSE(bare.doShortcut("V=view," + doc));
    EXPECT_EQ(views, 0);
  }

  // Allowed once: remembered, so the next shortcut does not ask again.
  answer = true;
  EXPECT_TRUE(r.man.doShortcut("V=view," + doc));
  answer = false;
  EXPECT_TRUE(r.man.doShortcut("S=script," + script));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(macros, 1);
  EXPECT_EQ(viewed, std::vector<std::string>{doc});
  EXPECT_EQ(r.fired, 0); // view and script never reach the receiver

  // Programs are refused even for an allowed project.
  for (const std::string& f : {exe, desk, shebang, dir, dir + "missing.txt"}) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(r.man.doShortcut("V=view," + f));
    EXPECT_NE(r.man.err().find("refused"), std::string::npos);
  }
  EXPECT_EQ(viewed.size(), 1u);

  // Another project file is not covered by that permission.
  TshortMan other;
  other.projectFile = dir + "mine.geo";
  other.onAllow = [&](const std::string&, const std::string&) { return false; };
  EXPECT_FALSE(other.allowed());
  r.man.setAllowed(false);
  EXPECT_FALSE(r.man.allowed());

  // A missing script fails without firing anything.
  r.man.setAllowed(true);
  EXPECT_FALSE(r.man.doShortcut("S=script," + dir + "none.zqs"));
  EXPECT_EQ(r.fired, 0);
}

TEST(Shortcut, FileRoundTripWithRootTokens) {
  const std::string dir = kvtest::freshDir("shortfile");
  ShortRun r;
  r.lines = {"Mill|load project: " + dir + "a,b.geo=open," + dir + "a,b.geo",
             "Doc=view," + dir + "sub/notes.pdf",
             "Home=goto,1.5,2,2500",
             "Out=view,/elsewhere/x.pdf",
             "Run=script," + dir + "s.zqs",
             "Bye=close"};
  const TStrings before = r.lines;
  int32_t changes = 0;
  r.man.onChange = [&](TzqObject*) { ++changes; };
  ASSERT_TRUE(r.man.SaveAs(dir + "list.zqshort"));

  TZQini stored(dir + "list.zqshort", true);
  EXPECT_EQ(stored.readString("shortcuts", "Doc", ""), "view,<root>sub/notes.pdf");
  EXPECT_EQ(stored.readString("shortcuts", "Out", ""), "view,/elsewhere/x.pdf");
  EXPECT_EQ(stored.readString("shortcuts", "Home", ""), "goto,1.5,2,2500");

  r.lines.clear();
  EXPECT_TRUE(r.man.LoadFromFile(dir + "list.zqshort", false));
  EXPECT_EQ(r.lines, before);
  EXPECT_TRUE(r.man.LoadFromFile(dir + "list.zqshort", true));
  EXPECT_EQ(r.lines.size(), 2 * before.size());

  // A file without the section empties the list unless appending.
  ASSERT_TRUE(kvtest::writeFile(dir + "none.ini", "[other]\na=b\n"));
  EXPECT_FALSE(r.man.LoadFromFile(dir + "none.ini", true));
  EXPECT_EQ(r.lines.size(), 2 * before.size());
  EXPECT_FALSE(r.man.LoadFromFile(dir + "none.ini", false));
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(changes, 4);
}

TEST(Shortcut, OlderProjectForms) {
  const std::string dir = kvtest::freshDir("shortold");
  ASSERT_TRUE(kvtest::writeFile(dir + "v4.geo", "[button panel]\n"
                                                "button 1=Town|<root>town.geo\n"
                                                "button 2=Leaflet|<root>leaf.pdf\n"
                                                "other=Skip|x.pdf\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "v3.geo",
                                "[Map]\nboxes=3\n\n"
                                "[Map-box 1]\ntype=button\nbuttons=2\n"
                                "button 1-name=North\nbutton 1-command=<root>n.geo\n"
                                "button 2-name=Key\nbutton 2-command=/k/key.doc\n\n"
                                "[Map-box 2]\ntype=map\nbuttons=1\n"
                                "button 1-name=No\nbutton 1-command=no.geo\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "empty.geo", "[Map]\nboxes=0\n"));
  TshortMan man;
  TStrings list = {"old"};
  EXPECT_TRUE(man.getVersion4shortcuts(dir + "v4.geo", list));
  EXPECT_EQ(list, (TStrings{"Town=open," + dir + "town.geo", "Leaflet=view," + dir + "leaf.pdf"}));
  EXPECT_TRUE(man.getVersion3shortcuts(dir + "v3.geo", list));
  EXPECT_EQ(list, (TStrings{"North=open," + dir + "n.geo", "Key=view,/k/key.doc"}));
  EXPECT_FALSE(man.getVersion3shortcuts(dir + "empty.geo", list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(man.getVersion4shortcuts(dir + "missing.geo", list));
}

// Adding through the menu: a cancelled pick adds nothing; a new line is
// edited at once; OK stores it, Delete removes it, Cancel keeps it.
TEST(Shortcut, MenuAddAndEdit) {
  ShortRun r;
  int32_t changes = 0, edits = 0, result = 1;
  std::string pick;
  r.man.onChange = [&](TzqObject*) { ++changes; };
  r.man.onPick = [&](int32_t, int32_t, const std::string&, int32_t, bool, std::string& f) {
    f = pick;
    return !pick.empty();
  };
  r.man.onViewCentre = [](double& x, double& y, double& s) {
    x = 451234.567;
    y = 200000.004;
    s = 2499.6;
    return true;
  };
  r.man.onEdit = [&](Tshort2& ed, int32_t, int32_t) {
    ++edits;
    if (result == 1) ed.setName("Edited");
    return result;
  };

  r.man.doCommand(1002, 5, 5); // cancelled pick
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(edits, 0);

  r.man.doCommand(1003, 5, 5);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "Edited|go to coordinate=goto,451234.57,200000,2500");

  pick = "/maps/Town Plan.geo";
  result = 2;
  r.man.doCommand(1002, 5, 5);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1], "Town Plan|load project: /maps/Town Plan.geo=open,/maps/Town Plan.geo");

  result = 7;
  r.man.doCommand(100, 5, 5);
  EXPECT_EQ(r.lines,
            TStrings{"Town Plan|load project: /maps/Town Plan.geo=open,/maps/Town Plan.geo"});
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(changes, 2);      // OK and Delete; the cancel changes nothing
  r.man.doCommand(150, 5, 5); // no such line
  EXPECT_EQ(edits, 3);
}

TEST(Shortcut, EditorModel) {
  TStrings list = {"A=save", "Far=goto,1.5,2.25,3333", "Doc|my hint=view,/d/x.pdf", "Z=close"};
  Tshort2 ed;
  ed.shortCuts = &list;

  // A scale outside the list selects and stores 10000; the missing hint
  // becomes the kind's description at once.
  ed.setshort(list[1]);
  EXPECT_EQ(ed.index, 1);
  EXPECT_TRUE(ed.gotoVisible);
  EXPECT_FALSE(ed.fileVisible);
  EXPECT_EQ(ed.scale, 10000);
  EXPECT_EQ(ed.fshort, "Far|go to coordinate=goto,1.5,2.25,3333");
  ed.setX("12.34567");
  EXPECT_EQ(ed.getshort(), "Far|go to coordinate=goto,12.3457,2.25,10000");
  ed.setScale(7777); // not an item: unchanged
  ed.setScale(25000);
  EXPECT_EQ(ed.getshort(), "Far|go to coordinate=goto,12.3457,2.25,25000");
  ed.setHint("");
  EXPECT_EQ(ed.getshort(), "Far=goto,12.3457,2.25,25000");

  // Editing the hint keeps the file and the kind.
  ed.setshort(list[2]);
  ed.setHint("other");
  EXPECT_EQ(ed.getshort(), "Doc|other=view,/d/x.pdf");
  ed.setshort(list[0]);
  ed.setHint("keep");
  EXPECT_EQ(ed.getshort(), "A|keep=save");

  // Moves change the list at once and fire onchange; ends disable them.
  int32_t moved = 0;
  ed.onchange = [&](TzqObject* s) {
    EXPECT_EQ(s, &ed);
    ++moved;
  };
  EXPECT_FALSE(ed.upEnabled);
  EXPECT_TRUE(ed.downEnabled);
  EXPECT_FALSE(ed.moveUp());
  EXPECT_TRUE(ed.moveDown());
  EXPECT_EQ(list[1], "A=save");
  EXPECT_EQ(ed.index, 1);
  EXPECT_TRUE(ed.upEnabled);
  ed.setshort(list[3]);
  EXPECT_FALSE(ed.downEnabled);
  EXPECT_FALSE(ed.moveDown());
  EXPECT_EQ(moved, 1);
  TStrings one = {"Only=close"};
  ed.shortCuts = &one;
  ed.setshort(one[0]);
  EXPECT_FALSE(ed.upEnabled);
  EXPECT_FALSE(ed.downEnabled);

  // A chosen project renames the button and rewrites the hint.
  ed.setshort("P=open,/a.geo");
  ed.setFile("/maps/New Town.geo");
  EXPECT_EQ(ed.getshort(), "New Town|load project: /maps/New Town.geo=open,/maps/New Town.geo");

  ed.setshort("");
  EXPECT_FALSE(ed.nameVisible);
  EXPECT_FALSE(ed.delVisible);
}
