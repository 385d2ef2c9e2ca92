// The script editor in the main window on an X server, used through real
// input. No section of the Utilities tab holds it, so the test adds one
// ("Scripts", code 5) to the tab's side bar, as a host of the panel would;
// everything else is the program's own: the panel and page the Utilities
// page makes for that code, "Run" through the main window's script entry as
// the program binds it at start-up. Screenshots are kept in the test folder.
//
// The page lies right of the side bar; "goto" picked from the command list
// appends its block and shows its help from scripts.htm; typed parameters
// turn the script black and enable Run; Run moves the map (the scale bar's
// centre) and leaves macro.txt in the configuration folder; a script failing
// at its second block has that block's line selected and named in the status
// text; an invalid block disables Run; a script saved and loaded through the
// recent-file sub-menus saves an image whose origin gdalinfo reads, and the
// same file run by `korvane5 --script` without a display gives the same image.
// A section of code 3 gets the style-set utilities panel over the system styles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/OxbelMain.h"
#include "app/r_mapPage.h"
#include "app/r_scaleBar.h"
#include "app/r_system.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/app/oxbel_test_util.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/tabs/r_macroPanel.h"
#include "utilities/tabs/r_stylesPanel.h"
#include "utilities/tabs/r_utilityPage.h"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

class RealXScriptEditor : public kvoxbel::RealXMainWindow {
protected:
  bool clickAt(const Tcontrol& c, int32_t x, int32_t y) { return kvui::xClick(c, x, y); }
  bool clickRow(TmacroPanel& p, int32_t id) {
    Tsidemenuitem* r = p.find(id);
    return r && clickAt(*r, osScreen().gp(30), r->Height() / 2);
  }
  // Rests on a row until its sub-menu opens and clicks the entry whose hint
  // (or caption) is `entry`.
  bool chooseRecent(TmacroPanel& p, int32_t id, const std::string& entry) {
    Tsidemenuitem* r = p.find(id);
    if (!r) return false;
    const TPoint s = r->ClientToScreen({osScreen().gp(40), r->Height() / 2});
    if (!kvui::xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)})) return false;
    if (!kvui::pumpUntil([&] { return r->qm != nullptr && r->qm->Visible(); })) return false;
    for (Tquickmenuitem* q : r->qm->a)
      if (q->mi && (q->mi->hint == entry || q->mi->caption == entry)) {
        const TPoint e = q->ClientToScreen({osScreen().gp(20), q->Height() / 2});
        return kvui::xdo({"mousemove", std::to_string(e.x), std::to_string(e.y)}) &&
               kvui::xdo({"click", "1"});
      }
    return false;
  }
  // Replaces the memo's text by typing: the whole text selected, then typed.
  bool typeScript(TmacroEdit& e, const std::string& text) {
    if (!clickAt(*e.memo, e.memo->Width() / 2, e.memo->Height() / 2)) return false;
    if (!kvui::pumpUntil([&] { return e.memo->Focused(); })) return false;
    if (!kvui::xdo({"key", "ctrl+a"})) return false;
    if (!kvui::xdo({"key", "BackSpace"})) return false;
    if (!kvui::pumpUntil([&] { return e.lines().empty(); })) return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && !kvui::xdo({"type", "--delay", "10", line})) return false;
      if (!kvui::xdo({"key", "Return"})) return false;
    }
    return kvui::pumpUntil([&] { return e.text() == text; });
  }
  void shot(const std::string& file) {
    kvtest::runTool({"import", "-window", std::to_string(kvui::x11WindowOf(*form)), file});
  }
};

// The image's origin (top-left corner) from gdalinfo.
bool gdalOrigin(const std::string& png, double& x, double& y) {
  const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", png});
  const size_t at = r.out.find("Origin = (");
  if (r.exitCode != 0 || at == std::string::npos) return false;
  std::istringstream in(r.out.substr(at + 10));
  char comma = 0;
  in >> x >> comma >> y;
  return bool(in);
}

} // namespace

TEST(XvfbScriptEditor, ScriptsWrittenRunSavedAndLoadedInTheMainWindow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("convert");
  EXPECT_TRUE(kvui::runRealXChild("RealXScriptEditor.*"));
}

TEST_F(RealXScriptEditor, WriteRunFailSaveLoadAndTheHeadlessTwin) {
  const std::string dir = kvtest::freshDir("scripteditor");
  {
    TgobArray g;
    g.add(o_polyGon, Txyvalues{{530000, 180000},
                               {530000, 180400},
                               {530600, 180400},
                               {530600, 180000},
                               {530000, 180000}});
    ASSERT_TRUE(SaveDraFile(g, dir + "square.dra"));
  }
  // a recent script file, so that the load and save-as rows have sub-menus
  const std::string scriptFile = dir + "map.script";
  ASSERT_TRUE(kvtest::writeFile(scriptFile, "command=redraw\n"));

  form = std::make_unique<TOxbelForm>();
  TOxbelForm& f = *form;
  f.beep = [] {};
  appState().onChangedChanged = nullptr;
  ASSERT_TRUE(f.FormCreate("")) << f.ferr;
  createRecent().add("script", scriptFile);
  // the help page where the build puts it beside the program
  osFiles().resourcedir = fs::path(KORVANE5_EXE).parent_path().string() + "/resources/";
  f.setBounds(40, 40, 1200, 800);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing() && bool(appState().onChangedChanged); }));
  ASSERT_TRUE(kvui::settle());
  const unsigned long win = kvui::x11WindowOf(f);
  ASSERT_TRUE(kvui::xdo({"windowfocus", "--sync", std::to_string(win)}));

  // The Utilities tab, with a Scripts section added to its bar.
  TformTab* tab = f.find(tab_utilities);
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(clickAt(*tab, tab->Width() / 2, tab->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] {
    return f.selected() == tab && dynamic_cast<TutilityPage*>(tab->page) && tab->page->Visible();
  }));
  auto* page = static_cast<TutilityPage*>(tab->page);
  TsideBar& bar = *page->sidebar();
  TsideItem* section = bar.add("Scripts", us_scripts);
  bar.refreshHeight();
  ASSERT_TRUE(kvui::settle());
  ASSERT_TRUE(clickAt(*section, section->Width() / 2, section->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return page->macroEdit && page->macroEdit->Visible() && page->macroPanel; }));
  TmacroEdit& e = *page->macroEdit;
  TmacroPanel& p = *page->macroPanel;
  // right of the side bar at the page's full height
  const TPoint pageAt = page->ClientToScreen({0, 0}), editAt = e.ClientToScreen({0, 0});
  EXPECT_EQ(editAt.x - pageAt.x, bar.Width());
  EXPECT_EQ(editAt.y, pageAt.y);
  EXPECT_EQ(e.Width(), page->Width() - bar.Width());
  EXPECT_EQ(e.Height(), page->Height());
  EXPECT_FALSE(p.find(TmacroPanel::mp_run)->enabled());
  ASSERT_TRUE(kvui::settle());
  shot(dir + "editor.png");

  // "goto" from the command list: its block and its help.
  ASSERT_TRUE(clickAt(*e.commandBox, e.commandBox->Width() / 2, e.commandBox->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return e.commandBox->DropDownWindow() && e.commandBox->DropDownWindow()->Visible(); }));
  Tform& drop = *e.commandBox->DropDownWindow();
  ASSERT_TRUE(clickAt(drop, drop.ClientWidth() / 2, e.commandBox->ItemHeight() / 2 + 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !e.lines().empty(); }));
  EXPECT_EQ(e.lines(), (TStrings{"command=goto", ""}));
  EXPECT_EQ(e.browser->Line(0), "goto");
  EXPECT_NE(e.browser->Text().find("command=goto"), std::string::npos) << e.browser->Text();
  EXPECT_FALSE(e.valid());
  EXPECT_EQ(e.memo->Font.Color, clMaroon);

  // Typed parameters: black, Run enabled; Run moves the map.
  Tview& v = *f.map.view;
  auto* mapPage = dynamic_cast<TmapPage2*>(f.map.page);
  ASSERT_NE(mapPage, nullptr);
  const std::string bandBefore = mapPage->scalePanel->bandText();
  // the square's centre, away from where the new project's map starts
  const double cx = 530300, cy = 180200;
  ASSERT_GT(std::hypot(v.centrex - cx, v.centrey - cy), 1000);
  const std::string gotoScript = "command=goto\nx=" + std::to_string(int64_t(cx)) +
                                 "\ny=" + std::to_string(int64_t(cy)) + "\nscale=25000\n";
  ASSERT_TRUE(typeScript(e, gotoScript)) << e.text();
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.valid(); }));
  EXPECT_EQ(e.memo->Font.Color, clBlack);
  EXPECT_TRUE(p.find(TmacroPanel::mp_run)->enabled());
  EXPECT_TRUE(p.find(TmacroPanel::mp_saveAs)->enabled());
  EXPECT_FALSE(p.find(TmacroPanel::mp_save)->enabled()) << "no file name yet";
  ASSERT_TRUE(clickRow(p, TmacroPanel::mp_run));
  ASSERT_TRUE(kvui::pumpUntil([&] {
    return std::fabs(v.centrex - cx) < 1e-6 && std::fabs(v.centrey - cy) < 1e-6;
  })) << v.centrex
      << " " << v.centrey << " " << f.status();
  EXPECT_NEAR(v.scale(), 25000, 1e-6);
  EXPECT_NE(mapPage->scalePanel->bandText(), bandBefore);
  EXPECT_EQ(mapPage->scalePanel->bandText().rfind("map centre: ", 0), 0u);
  EXPECT_EQ(kvtest::readFile(osFiles().configdir() + "macro.txt"), gotoScript);

  // A script that fails at its second block: that block's line selected,
  // the line and the cause in the status text.
  ASSERT_TRUE(typeScript(e, gotoScript + "command=hide layer\nlayer=No such layer\n"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p.find(TmacroPanel::mp_run)->enabled(); }));
  ASSERT_TRUE(clickRow(p, TmacroPanel::mp_run));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.memo->SelLength() > 0; })) << f.status();
  EXPECT_EQ(e.memo->SelText(), "command=hide layer");
  EXPECT_NE(f.status().find("line 5"), std::string::npos) << f.status();
  EXPECT_NE(f.status().find("hide layer"), std::string::npos) << f.status();
  ASSERT_TRUE(kvui::settle());
  shot(dir + "failed.png");

  // An invalid block disables Run.
  ASSERT_TRUE(typeScript(e, gotoScript + "command=show layer\n"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !p.find(TmacroPanel::mp_run)->enabled(); }));
  EXPECT_FALSE(e.valid());
  EXPECT_EQ(e.memo->Font.Color, clMaroon);

  // Saved through "Save script file as" -> the recent file, then run: the image.
  const std::string png = dir + "shot.png";
  const std::string full = "command=add layer\nfilename=" + dir + "square.dra\n" + gotoScript +
                           "command=save screen\nfilename=" + png +
                           "\nwidth=400\nheight=300\nx=" + std::to_string(int64_t(cx)) +
                           "\ny=" + std::to_string(int64_t(cy)) + "\nscale=25000\ndpi=96\n";
  ASSERT_TRUE(typeScript(e, full));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.valid(); }));
  ASSERT_TRUE(chooseRecent(p, TmacroPanel::mp_saveAs, scriptFile));
  ASSERT_TRUE(kvui::pumpUntil([&] { return kvtest::readFile(scriptFile) == full; }));
  EXPECT_EQ(e.filename, scriptFile);
  EXPECT_TRUE(p.find(TmacroPanel::mp_save)->enabled());
  ASSERT_TRUE(clickRow(p, TmacroPanel::mp_run));
  ASSERT_TRUE(kvui::pumpUntil([&] { return fs::exists(dir + "shot.pgw"); })) << f.status();
  double ox = 0, oy = 0;
  ASSERT_TRUE(gdalOrigin(png, ox, oy));
  // 400 x 300 pixels at 1:25,000 and 96 dpi, centred on (cx, cy)
  const double mpp = 25000 * 0.0254 / 96;
  EXPECT_NEAR(ox, cx - 200 * mpp, mpp);
  EXPECT_NEAR(oy, cy + 150 * mpp, mpp);
  // the square is drawn: more than the background's colour
  const kvtest::ToolResult colours = kvtest::runTool({"convert", png, "-format", "%k", "info:"});
  EXPECT_GT(std::atoi(colours.out.c_str()), 1) << colours.out;
  fs::rename(png, dir + "window.png");
  fs::rename(dir + "shot.pgw", dir + "window.pgw");

  // Cleared, then loaded through "Load script file" -> the recent file.
  ASSERT_TRUE(clickRow(p, TmacroPanel::mp_clear));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.lines().empty(); }));
  ASSERT_TRUE(chooseRecent(p, TmacroPanel::mp_load, scriptFile));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e.text() == full; })) << e.text();
  EXPECT_TRUE(e.valid());
  ASSERT_TRUE(kvui::settle());
  shot(dir + "loaded.png");

  // The style-set utilities panel (code 3) the program makes for such a section.
  TsideItem* styles = bar.add("Styles", us_styles);
  bar.refreshHeight();
  ASSERT_TRUE(kvui::settle());
  ASSERT_TRUE(clickAt(*styles, styles->Width() / 2, styles->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return dynamic_cast<TstylesPanel*>(styles->panel()); }));
  auto* sp = static_cast<TstylesPanel*>(styles->panel());
  EXPECT_EQ(sp->ms, sysMs);
  EXPECT_EQ(sp->preview, page->preview);
  EXPECT_EQ(sp->sidepage, page);
  EXPECT_EQ(sp->si, styles);
  EXPECT_FALSE(e.Visible()) << "the script page goes with its section";
  f.SetVisible(false);
  Application().ProcessMessages();

  // The saved file on the headless road gives the same image.
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, scriptFile);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(fs::exists(png)) << r.out;
  EXPECT_EQ(kvtest::differingPixels(png, dir + "window.png"), 0);
  EXPECT_EQ(kvtest::readFile(dir + "shot.pgw"), kvtest::readFile(dir + "window.pgw"));
  double hx = 0, hy = 0;
  ASSERT_TRUE(gdalOrigin(png, hx, hy));
  EXPECT_DOUBLE_EQ(hx, ox);
  EXPECT_DOUBLE_EQ(hy, oy);
}
