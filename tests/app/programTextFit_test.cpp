// Every text of the assembled main window fits its control, at the default
// interface magnification and at 150 %: each tab's side-bar sections opened
// in turn with the quick menus of their rows, the tab strips of their pages
// and the UK library's pages; the layer editor that F3 opens, with each of
// its tabs, for the live layer and for a passive shapefile layer with a date
// column; and the dialogs the rows open, each checked while it is up: the
// table's filter and pick-list dialogs, the file, folder, colour and font
// pickers, the printer set-up dialog and the EPSG chooser among them. Texts
// are measured with the program's own fonts (tests/app/textFit.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/OxbelMain.h"
#include "app/r_exitDlg.h"
#include "app/r_imageSizeDlg.h"
#include "app/r_layerProps.h"
#include "app/r_printerSetup.h"
#include "app/r_system.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/ui/r_projChoose.h"
#include "page/output/r_print.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_dataOptions.h"
#include "tables/ui/r_filterDlg.h"
#include "tables/ui/r_picklistDlg.h"
#include "tests/app/oxbel_test_util.h"
#include "tests/app/textFit.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "uk/ui/r_gbPages.h"
#include "uk/r_ukData.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Every shown control of class T under `root`, depth first.
template <class T> void fitEach(Tcontrol& root, const std::function<void(T&)>& f) {
  if (!root.Visible()) return;
  if (auto* t = dynamic_cast<T*>(&root)) f(*t);
  for (int32_t i = 0; i < root.ControlCount(); ++i)
    if (Tcontrol* c = root.Controls(i)) fitEach<T>(*c, f);
}

void fitSettle() {
  for (int32_t i = 0; i < 3; ++i) Application().ProcessMessages();
}

// Each tab of every tab strip shown under `root`, selected in turn and checked.
void fitTabStrips(kvfit::TextFit& fit, Tcontrol& root, Tcontrol& form, const std::string& where) {
  std::vector<Ttabs*> strips;
  fitEach<Ttabs>(root, [&](Ttabs& t) { strips.push_back(&t); });
  for (Ttabs* strip : strips) {
    Ttab* was = strip->selectedTab();
    for (int32_t i = 0; i < strip->getcount(); ++i) {
      Ttab* tab = strip->gettab(i);
      if (!tab || !tab->enabled || tab->grayed || tab->isMenu) continue;
      strip->setSel(tab);
      fitSettle();
      fit.check(form, where + " / tab \"" + strip->getname(i) + "\"");
    }
    if (was) strip->setSel(was);
  }
}

// The quick menu of every row shown under `root` that opens one.
void fitQuickMenus(kvfit::TextFit& fit, Tcontrol& root, const std::string& where) {
  std::vector<Tsidemenuitem*> rows;
  fitEach<Tsidemenuitem>(root, [&](Tsidemenuitem& r) { rows.push_back(&r); });
  for (Tsidemenuitem* r : rows) {
    if (!r->enabled() || !r->opensSomething() || !r->fileGroup.empty()) continue;
    r->openQuick();
    fitSettle();
    if (r->qm) {
      fit.check(*r->qm, where + " / menu of \"" + r->caption() + "\"");
      closeQuickMenu(r->qm);
      fitSettle();
    }
  }
}

// Runs `open`, which shows a modal dialog and returns once it has closed:
// while the dialog is up its texts are checked, then it is cancelled. A
// pop-up window, which is never the active form, is named by `shown`.
void fitModal(kvfit::TextFit& fit, const std::string& where, const std::function<void()>& open,
              const std::function<Tform*()>& shown = nullptr) {
  bool seen = false;
  uint64_t pending = 0;
  std::function<void()> poll = [&] {
    pending = 0;
    Tform* m = shown ? shown() : Application().ActiveForm();
    if (m && m->Modal() && m->Showing()) {
      fit.check(*m, where);
      seen = true;
      m->SetModalResult(mrCancel);
      return;
    }
    pending = Application().CallLater(20, poll);
  };
  pending = Application().CallLater(20, poll);
  open();
  if (pending) Application().CancelCall(pending);
  EXPECT_TRUE(seen) << where << ": no dialog came up";
}

class ProgramTextFit : public kvui::VclTest {
protected:
  void TearDown() override {
    form.reset();
    project.reset();
    sys.reset();
    osScreen().userFontMagnification = 1;
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
  }

  // The window as the program makes it, at `magnification` percent, with
  // every section of every tab opened in turn.
  void walk(int32_t magnification) {
    kvoxbel::quietStart();
    kvoxbel::flatOstn();
    settings().writestring("preferences", "ui magnification", std::to_string(magnification));
    osFiles().resourcedir = fs::path(KORVANE5_EXE).parent_path().string() + "/resources/";
    sys = std::make_unique<Tsystem>("");
    form = std::make_unique<TOxbelForm>();
    TOxbelForm& f = *form;
    f.beep = [] {};
    appState().onChangedChanged = nullptr;
    ASSERT_TRUE(f.FormCreate("")) << f.ferr;
    ASSERT_DOUBLE_EQ(osScreen().userFontMagnification, magnification / 100.0);
    f.setBounds(0, 0, 1280, 960);
    ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing() && bool(appState().onChangedChanged); }));
    fitSettle();
    // A passive layer whose table has a date column, made by GDAL.
    const std::string dir = kvtest::freshDir("textfit-" + std::to_string(magnification));
    ASSERT_TRUE(kvtest::writeFile(
        dir + "parks.geojson",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
        R"({"name":"Riverside","opened":"2008-09-01"},"geometry":{"type":"Polygon",)"
        R"("coordinates":[[[445000,115000],[445500,115000],[445500,115400],)"
        R"([445000,115000]]]}}]})"));
    const kvtest::ToolResult made = kvtest::runTool(
        {"ogr2ogr", "-a_srs", "EPSG:27700", dir + "parks.shp", dir + "parks.geojson"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(f.doMacros({"command=add layer", "filename=" + dir + "parks.shp"}).ok);
    ASSERT_EQ(project->layers->count(), 1);
    Tlayer* parks = project->layers->getLayer(0);
    fitSettle();
    const std::string at = std::to_string(magnification) + " %";
    fit.check(f, at + " main window");

    for (int32_t i = 0; i < f.tabCount(); ++i) {
      TformTab* tab = f.getTab(i);
      if (!tab || !tab->usable()) continue;
      f.selectTab(i);
      ASSERT_TRUE(kvui::pumpUntil([&] { return tab->page && tab->page->Showing(); })) << tab->fname;
      fitSettle();
      const std::string where = at + " " + tab->fname;
      fit.check(f, where);
      std::vector<TsideBar*> bars;
      fitEach<TsideBar>(*tab->page, [&](TsideBar& b) { bars.push_back(&b); });
      for (TsideBar* bar : bars)
        for (int32_t k = 0; k < bar->count(); ++k) {
          TsideItem* item = bar->getitem(k);
          if (!item || item->hidden || !item->enabled()) continue;
          bar->setSel(item);
          fitSettle();
          const std::string section = where + " / " + item->caption;
          fit.check(f, section);
          fitTabStrips(fit, *tab->page, f, section);
          fitQuickMenus(fit, *tab->page, section);
          // The UK library's rows open their pages beside the bar (all but
          // ZoomStack's, which asks for its file).
          std::vector<TgbPanel*> gb;
          fitEach<TgbPanel>(*item, [&](TgbPanel& p) { gb.push_back(&p); });
          for (TgbPanel* p : gb)
            for (int32_t r = 0; r < p->count(); ++r) {
              Tsidemenuitem* row = p->getitem(r);
              if (!row || row->id == uklib::os_zoomStack) continue;
              p->open(row->id);
              fitSettle();
              fit.check(f, section + " / " + row->caption());
            }
        }
      if (i == 0) {
        // The live layer's properties over the Map tab, each of their tabs.
        kvui::tap(f, SDLK_F3);
        fitSettle();
        fit.check(f, where + " / live layer properties (F3)");
        fitTabStrips(fit, f, f, where + " / live layer properties (F3)");
        // The same editor bound to the passive layer.
        TlayerEdit* editor = nullptr;
        fitEach<TlayerEdit>(f, [&](TlayerEdit& e) { editor = &e; });
        ASSERT_NE(editor, nullptr);
        editor->setlayer(parks);
        fitSettle();
        fitTabStrips(fit, *editor, f, where + " / passive layer properties");
        kvui::tap(f, SDLK_ESCAPE);
        fitSettle();
        kvui::tap(f, SDLK_ESCAPE);
        fitSettle();
      }
    }
    dialogs(at, parks, dir);
  }

  // The dialogs the program's rows and buttons open, each built as they
  // build it, checked while up.
  void dialogs(const std::string& at, Tlayer* parks, const std::string& dir) {
    TOxbelForm& f = *form;
    f.selectTab(0);
    fitSettle();
    askExit(project.get(), [&](TcloseBox& box) {
      box.Show();
      fitSettle();
      fit.check(box, at + " exit dialog");
      box.Hide();
      return false;
    });
    fitModal(fit, at + " question",
             [] { AreYouSure(300, 200, "Delete the 12 selected objects?"); });
    fitModal(fit, at + " image size dialog", [] {
      Tbitmap shown(800, 600); // the map as shown, which the dialog scales
      TimagePage page;
      page.setSourcebm(&shown);
      page.execute(300, 200);
    });
    Tcolumns* cols = parks ? parks->getcols() : nullptr;
    ASSERT_NE(cols, nullptr);
    fitModal(fit, at + " new column dialog", [&] {
      TnewCol dlg(&f, cols);
      dlg.execute(TRect{300, 200, 400, 220});
    });
    fitModal(fit, at + " column name dialog", [&] {
      TnameCol dlg(cols, file_shp);
      dlg.execute(TRect{300, 200, 400, 220});
    });
    fitModal(fit, at + " table options dialog", [&] {
      TdataOptions dlg(nullptr, nullptr, "", cols);
      dlg.execute(300, 200);
    });
    // The table's filter and pick-list dialogs over the layer's own table.
    Tdata table;
    table.setname(dir + "parks.dbf");
    ASSERT_NE(table.dbf(), nullptr);
    TdataFilter filter;
    filter.setData(&table);
    fitModal(fit, at + " filter dialog", [&] {
      TfilterDlg dlg(&filter, 0);
      dlg.addCondition();
      dlg.run(TRect{300, 200, 400, 220});
      dlg.restore();
    });
    fitModal(fit, at + " pick-list dialog", [&] {
      TpicklistDlg dlg(&table, 0);
      dlg.prepare();
      dlg.run(TRect{300, 200, 400, 220});
    });
    // The pickers the program opens: a file to open, a name to save, a
    // folder, a colour, a character of a font.
    const std::string work = kvtest::freshDir("textfit-pick-" + at.substr(0, 3));
    fitModal(fit, at + " open-file picker", [&] {
      Tpick pick;
      pick.setInitialdir(work);
      pick.Open(300, 200, "textfit", file_shp);
    });
    fitModal(fit, at + " save picker", [&] {
      Tpick pick;
      pick.setInitialdir(work);
      pick.setFilename("map");
      pick.Save(300, 200, "textfit", file_geo);
    });
    fitModal(fit, at + " folder picker", [&] {
      Tpick pick;
      pick.setInitialdir(work);
      pick.chooseDir(300, 200, "textfit");
    });
    fitModal(fit, at + " colour picker", [&] {
      TcolourPick pick(nullptr);
      pick.setcolour(0x3060C0);
      pick.execute(TRect{300, 200, 340, 220});
    });
    fitModal(fit, at + " font character picker", [&] {
      TPopFontChar pick(300, 200);
      pick.execute();
    });
    fitModal(fit, at + " printer set-up dialog", [&] { showPrinterSetup(print()); });
    TepsgPopup epsg;
    fitModal(
        fit, at + " EPSG chooser",
        [&] {
          epsg.setCode(27700);
          epsg.execute(&getLL2().getEpsg(), 300, 200);
        },
        [&]() -> Tform* { return epsg.Showing() && epsg.Modal() ? &epsg : nullptr; });
  }

  std::unique_ptr<Tsystem> sys;
  std::unique_ptr<TOxbelForm> form;
  kvfit::TextFit fit;
};

TEST_F(ProgramTextFit, EveryTextFitsAtTheDefaultMagnification) {
  walk(100);
  EXPECT_GT(fit.measured, 500);
  EXPECT_TRUE(fit.found.empty()) << fit.found.size() << " texts do not fit:\n" << fit.report();
}

TEST_F(ProgramTextFit, EveryTextFitsAt150Percent) {
  walk(150);
  EXPECT_GT(fit.measured, 500);
  EXPECT_TRUE(fit.found.empty()) << fit.found.size() << " texts do not fit:\n" << fit.report();
}

} // namespace
