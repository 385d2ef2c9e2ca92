// Conversions of the older-version section on hand-made fixtures, judged by
// cmp-style byte comparison, Python's configparser and our own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "page/model/r_furniture.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"
#include "utilities/tabs/r_legacyPanel.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Section "shortcuts" of a file as configparser reads it: "key=value" lines.
std::string legacyTestShortcuts(const std::string& file) {
  const auto r = kvtest::runTool({"python3", "-c",
                                  "import configparser,sys\n"
                                  "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                                  "c.optionxform=str\n"
                                  "c.read(sys.argv[1],encoding='utf-8')\n"
                                  "for k,v in c['shortcuts'].items(): print(k+'='+v)\n",
                                  file});
  return r.exitCode == 0 ? r.out : "error: " + r.err;
}

const char* const kV4Project = "[version 4 project]\r\npin=4004\r\ntitle=Fourth\r\n\r\n"
                               "[map 1]\r\ncentre x=300000\r\ncentre y=700000\r\nscale=25000\r\n"
                               "layers=0\r\n\r\n[button panel]\r\n"
                               "button 1=Next|<root>sub/next.geo\r\n"
                               "button 2=Plan|<root>plans/a.pdf\r\n";
const char* const kV3Project = "[Project]\r\ntype=Korvane project\r\npin=3001\r\ntitle=Old\r\n\r\n"
                               "[Map]\r\nprojection=Great Britain National Grid\r\n"
                               "centre x=300000\r\ncentre y=700000\r\nlayers=0\r\nboxes=1\r\n\r\n"
                               "[Map-box 1]\r\ntype=button\r\nbuttons=2\r\n"
                               "button 1-name=Next\r\nbutton 1-command=<root>sub/next.geo\r\n"
                               "button 2-name=Plan\r\nbutton 2-command=<root>plans/a.pdf\r\n";

class LegacyImport : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("legacyimport");
    // The user's own files (custom symbols, the system style set) in a
    // configuration folder of this test.
    os.setconfig(dir + "config/");
  }
  std::string dir;
};

// Projects of each form: version 5 copied byte for byte; versions 4 and 3
// saved in the current form with their shortcut buttons as "open," and
// "view," values whose paths below the target's folder carry "<root>".
TEST_F(LegacyImport, ProjectsOfEachFormBecomeCurrentProjects) {
  KV_NEED_TOOL("python3");
  const std::string v5 = "[Project]\r\ntitle=Now\r\n\r\n[Map]\r\nlayers=0\r\n\r\n[shortcuts]\r\n"
                         "A=goto,1,2,3\r\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "v5.geo", v5));
  std::string why;
  ASSERT_TRUE(legacyConvertProject(dir + "v5.geo", dir + "v5 copy.geo", why)) << why;
  EXPECT_EQ(kvtest::readFile(dir + "v5 copy.geo"), v5);

  struct {
    const char* id;
    const char* text;
  } const cases[] = {{"v4", kV4Project}, {"v3", kV3Project}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string src = dir + c.id + ".geo", out = dir + c.id + " new.geo";
    ASSERT_TRUE(kvtest::writeFile(src, c.text));
    ASSERT_TRUE(legacyConvertProject(src, out, why)) << why;
    TZQini back(out, true);
    EXPECT_FALSE(back.sectionExists("version 4 project"));
    EXPECT_FALSE(back.valueExists("Project", "type"));
    EXPECT_TRUE(back.sectionExists("Map"));
    const std::string sc = legacyTestShortcuts(out);
    EXPECT_NE(sc.find("Next=open,<root>sub/next.geo\n"), std::string::npos) << sc;
    EXPECT_NE(sc.find("Plan=view,<root>plans/a.pdf\n"), std::string::npos) << sc;
    // The source is read, never written.
    EXPECT_EQ(kvtest::readFile(src), c.text);
  }
}

// A target that is the source, by its name or through a link, is refused
// before anything is read or written; a source that is no project leaves
// the shared coordinate system as it was.
TEST_F(LegacyImport, RefusalsLeaveEverythingAsItWas) {
  ASSERT_TRUE(kvtest::writeFile(dir + "v4.geo", kV4Project));
  std::error_code ec;
  fs::create_symlink(dir + "v4.geo", dir + "link.geo", ec);
  ASSERT_FALSE(ec);
  std::string why;
  for (const std::string& target : {dir + "v4.geo", dir + "link.geo", dir + "./v4.geo"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(legacyConvertProject(dir + "v4.geo", target, why));
    EXPECT_NE(why.find("the target is the source"), std::string::npos) << why;
    EXPECT_FALSE(legacyImportStyles(dir + "v4.geo", target, why));
    EXPECT_FALSE(legacyImportSymbols(dir + "v4.geo", target, false, why));
    EXPECT_EQ(kvtest::readFile(dir + "v4.geo"), kV4Project);
  }
  TlatLong2& ll = getProjection().LL();
  ll.setProj(p_irish);
  const int32_t before = ll.projType();
  ASSERT_TRUE(kvtest::writeFile(dir + "junk.geo", std::string("\x01\x02\x00zz", 5)));
  EXPECT_FALSE(legacyConvertProject(dir + "junk.geo", dir + "out.geo", why));
  EXPECT_FALSE(legacyConvertProject(dir + "missing.geo", dir + "out.geo", why));
  EXPECT_FALSE(fs::exists(dir + "out.geo"));
  EXPECT_EQ(ll.projType(), before);
  // A conversion that runs gives the type back too.
  ASSERT_TRUE(legacyConvertProject(dir + "v4.geo", dir + "out.geo", why)) << why;
  EXPECT_EQ(ll.projType(), before);
  ll.setProj(p_UKgrid);
}

// Styles of a version 4 style file become a style library our reader lists;
// symbols of a version 4 style file and of a version 3 symbol file become a
// symbol file, the metafile twice as high as wide with radius 50, and the
// program's own custom symbols are not touched. A file without symbols says so.
TEST_F(LegacyImport, StylesAndSymbolsIntoCurrentFiles) {
  ASSERT_TRUE(kvtest::writeFile(dir + "old.ZQstyles",
                                "[styles]\n10003.name=lane\n10003.line.width=0.4\n"
                                "40001.id=2000001\n40001.name=flag\n40001.count=1\n"
                                "40001.element.0.metafile=abc\n"));
  std::string why;
  ASSERT_TRUE(legacyImportStyles(dir + "old.ZQstyles", dir + "new.styles", why)) << why;
  {
    TmicroStyle back("");
    ASSERT_TRUE(back.library().loadfromfile(dir + "new.styles"));
    bool lane = false;
    for (int32_t i = 0; i < back.library().getcount(); ++i)
      lane = lane || back.library().getItem(i)->name == "lane";
    EXPECT_TRUE(lane);
  }
  const std::string own = os.configdir() + "custom symbols.txt";
  const std::string ownBefore = kvtest::readFile(own);
  ASSERT_TRUE(legacyImportSymbols(dir + "old.ZQstyles", dir + "v4.symbols", false, why)) << why;
  EXPECT_EQ(TcustomSymbols(dir + "v4.symbols").count(), 1);

  using namespace zq3test;
  const Bytes tall = Emf(20, 40).rectangle(1, 1, 19, 39).bytes();
  const Bytes wide = Emf(40, 20).rectangle(1, 1, 39, 19).bytes();
  SybEntry a, b;
  a.name = "tall";
  a.code = 7;
  a.metafile = tall;
  b.name = "wide";
  b.code = 8;
  b.metafile = wide;
  const Bytes syb = sybFile({a, b});
  ASSERT_TRUE(kvtest::writeFile(dir + "old.syb", std::string(syb.begin(), syb.end())));
  ASSERT_TRUE(legacyImportSymbols(dir + "old.syb", dir + "v3.symbols", true, why)) << why;
  TcustomSymbols got(dir + "v3.symbols");
  ASSERT_EQ(got.count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TsymbolElements* s = got.getItem(i);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count(), 1);
    EXPECT_EQ(s->getitem(0)->obType, o_metafile);
    EXPECT_DOUBLE_EQ(s->getitem(0)->radius, s->name == "tall" ? 50 : 100) << s->name;
  }
  EXPECT_EQ(kvtest::readFile(own), ownBefore);

  const Bytes empty = sybFile({});
  ASSERT_TRUE(kvtest::writeFile(dir + "empty.syb", std::string(empty.begin(), empty.end())));
  ASSERT_TRUE(kvtest::writeFile(dir + "plain.ZQstyles", "[styles]\n10003.name=lane\n"));
  EXPECT_FALSE(legacyImportSymbols(dir + "empty.syb", dir + "e.symbols", true, why));
  EXPECT_EQ(why, "no symbols found");
  EXPECT_FALSE(legacyImportSymbols(dir + "plain.ZQstyles", dir + "e.symbols", false, why));
  EXPECT_EQ(why, "no symbols found");
  EXPECT_FALSE(fs::exists(dir + "e.symbols"));
}

// Shortcut buttons of version 4 and 3 projects into a shortcut file; a
// project without any has none to offer.
TEST_F(LegacyImport, ShortcutButtonsIntoAShortcutFile) {
  KV_NEED_TOOL("python3");
  ASSERT_TRUE(kvtest::writeFile(dir + "v4.geo", kV4Project));
  ASSERT_TRUE(kvtest::writeFile(dir + "v3.geo", kV3Project));
  ASSERT_TRUE(kvtest::writeFile(dir + "none.geo", "[version 4 project]\r\ntitle=x\r\n"));
  TStrings lines;
  EXPECT_FALSE(legacyShortcuts(dir + "none.geo", 4, lines));
  EXPECT_TRUE(lines.empty());
  for (int32_t v : {3, 4}) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(legacyShortcuts(dir + "v" + std::to_string(v) + ".geo", v, lines));
    ASSERT_TRUE(kvtest::writeFile(dir + "old.shortcuts", "[shortcuts]\r\nstale=goto,1,1,1\r\n"));
    std::string why;
    ASSERT_TRUE(legacyWriteShortcuts(dir + "old.shortcuts", lines, why)) << why;
    const std::string sc = legacyTestShortcuts(dir + "old.shortcuts");
    EXPECT_NE(sc.find("Next=open,"), std::string::npos) << sc;
    EXPECT_NE(sc.find("Plan=view,"), std::string::npos) << sc;
    EXPECT_EQ(sc.find("stale"), std::string::npos) << sc;
  }
}

} // namespace

// Page templates of version 4 (a ".ZQpage" file, a project) and version 3 (a
// project) become current templates that configparser and the page model
// read with their boxes; an existing target is replaced, not merged, and
// only by a complete template: a source without a page layout, or the
// target itself, leaves it byte for byte. A converted version 4 project
// gets its page layout beside its shortcut buttons.
TEST_F(LegacyImport, PageTemplatesReplaceTheirTargetOnlyWhenComplete) {
  KV_NEED_TOOL("python3");
  const std::string zqpage = "[Page]\r\npaper width=200\r\npaper height=100\r\n"
                             "[furniture-1]\r\ntype=scale bar\r\n[furniture-2]\r\ntype=north\r\n";
  std::string v4 = kV4Project;
  v4.replace(v4.find("layers=0\r\n"), 10, "layers=0\r\nboxes=2\r\n");
  v4 += "\r\n[furniture 1]\r\ntype=map\r\n\r\n[furniture 2]\r\ntype=north\r\n";
  const std::string v3 = "[Project]\r\ntype=project\r\n[Map]\r\nboxes=2\r\n"
                         "[Map-box 1]\r\ntype=title\r\ntitle=Old\r\n[Map-box 2]\r\ntype=map\r\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "a.ZQpage", zqpage));
  ASSERT_TRUE(kvtest::writeFile(dir + "p4.geo", v4));
  ASSERT_TRUE(kvtest::writeFile(dir + "p3.geo", v3));
  const std::string old = "[page]\r\npaper width=1\r\n\r\n[stale]\r\nkey=value\r\n";
  const struct {
    const char* id;
    const char* source;
    int32_t version;
    size_t boxes;
  } cases[] = {{"page-1.1 ZQpage", "a.ZQpage", 4, 2},
               {"page-1.2 v4 project", "p4.geo", 4, 2},
               {"page-1.3 v3 project", "p3.geo", 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string target = dir + c.id + ".template";
    ASSERT_TRUE(kvtest::writeFile(target, old));
    std::string why;
    ASSERT_TRUE(legacyImportPage(dir + c.source, target, c.version, why)) << why;
    const auto r = kvtest::runTool({"python3", "-c",
                                    "import configparser,sys\n"
                                    "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                                    "c.read(sys.argv[1],encoding='utf-8')\n"
                                    "print(' '.join(s for s in c.sections()))\n",
                                    target});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("stale"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("page"), std::string::npos) << r.out;
    Tfurniture back;
    ASSERT_TRUE(back.LoadFromFile(target)) << back.err();
    EXPECT_EQ(back.preorder(back.root.get()).size(), c.boxes);
  }
  // No layout in the source, or the target itself: the target stays.
  const std::string target = dir + "kept.template";
  ASSERT_TRUE(kvtest::writeFile(target, old));
  ASSERT_TRUE(kvtest::writeFile(dir + "none.geo", "[something]\r\nkey=value\r\n"));
  std::string why;
  EXPECT_FALSE(legacyImportPage(dir + "none.geo", target, 4, why));
  EXPECT_NE(why.find("cannot read a page layout"), std::string::npos) << why;
  EXPECT_FALSE(legacyImportPage(dir + "missing.ZQpage", target, 4, why));
  EXPECT_FALSE(legacyImportPage(target, target, 4, why));
  EXPECT_NE(why.find("the target is the source"), std::string::npos) << why;
  EXPECT_EQ(kvtest::readFile(target), old);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // The converted project holds the page and its shortcut buttons.
  ASSERT_TRUE(legacyConvertProject(dir + "p4.geo", dir + "p4 new.geo", why)) << why;
  Tfurniture page;
  ASSERT_TRUE(page.LoadFromFile(dir + "p4 new.geo")) << page.err();
  EXPECT_EQ(page.preorder(page.root.get()).size(), 2u);
  const std::string sc = legacyTestShortcuts(dir + "p4 new.geo");
  EXPECT_NE(sc.find("Next=open,<root>sub/next.geo\n"), std::string::npos) << sc;
}
