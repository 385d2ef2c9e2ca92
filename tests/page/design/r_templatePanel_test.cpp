// The page design panel in a window of its own: the command menu's rows and
// their enabling, new boxes sized from the canvas, the paper list, zoom,
// templates written by rename and read by Python's configparser, the work
// marked changed, and the hostile sizes the paper and panel boxes refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "page/design/r_collarPage.h"
#include "page/design/r_panelPage.h"
#include "page/design/r_papers.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_textBox.h"
#include "platform/vcl/application.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

// The panel beside its canvas in one form, over an A4 landscape page.
struct PanelFixture {
  Tfurniture page;
  Tform form;
  TtemplatePage* tp = nullptr;
  TtemplatePanel* panel = nullptr;
  std::vector<std::string> failures;
  explicit PanelFixture(bool asTemplate = false) {
    createOs();
    Application().Initialize();
    page.root->fwidth = 297;
    page.root->fheight = 210;
    form.SetBounds(0, 0, 1200, 800);
    panel = new TtemplatePanel(&form, asTemplate);
    panel->SetBounds(0, 0, 300, 580);
    tp = new TtemplatePage(&form);
    tp->SetBounds(300, 0, 820, 620);
    tp->tv->setFurniture(&page, false);
    tp->tv->supressredraw = false;
    tp->doResize();
    panel->setTp(tp);
    panel->doResize();
    panel->onFailure = [this](const std::string& what, const std::string&) {
      failures.push_back(what);
    };
    settings().writestring("settings", "changed", "no");
    settle();
  }
  // Lets a layout's delayed click (a zoom to the page) run now, so that it
  // cannot change the canvas's scale in the middle of a step.
  void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (panel->layoutPending() && std::chrono::steady_clock::now() < end)
      Application().ProcessMessages();
  }
  Tsidemenuitem* row(int32_t id) { return panel->sidemenu->find(id); }
  bool enabled(int32_t id) { return row(id) && row(id)->enabled(); }
  std::vector<std::string> sub(int32_t id) {
    Tsidemenuitem* r = row(id);
    if (r->onPopulate) r->onPopulate(r);
    std::vector<std::string> out;
    for (const auto& mi : r->menu->items) out.push_back(mi->caption);
    return out;
  }
  Tpageitem* add(int32_t type, double l, double t, double w, double h, Tpageitem* in = nullptr) {
    Tpageitem* p = in ? in : page.root.get();
    Tpageitem* b = p->getItem(p->add(type));
    b->leftmm = l;
    b->topmm = t;
    b->fwidth = w;
    b->fheight = h;
    page.renumber();
    return b;
  }
  bool changed() { return settings().readString("settings", "changed", "no") == "yes"; }
  void pump(const std::function<bool()>& done, uint32_t ms = 20000) {
    Tapplication& app = Application();
    const uint32_t until = app.TickCount() + ms;
    while (!done() && app.TickCount() < until) app.HandleMessage();
  }
};

} // namespace

TEST(PageMenu, RowsFollowThePageAndTheSelectedBox) {
  PanelFixture f;
  // An empty page: nothing to save as a template, no box to change.
  for (int32_t id : {pm_saveAs, pm_delete, pm_retype, pm_order}) EXPECT_FALSE(f.enabled(id)) << id;
  EXPECT_EQ(f.sub(pm_select), std::vector<std::string>{"page"});
  EXPECT_EQ(f.row(pm_save)->caption(), "Save project");
  Tpageitem* outer = f.add(t_blank, 10, 10, 100, 80);
  f.add(t_text, 150, 10, 40, 20);
  f.add(t_north, 20, 20, 20, 20, outer);
  f.panel->updatemenu();
  EXPECT_TRUE(f.enabled(pm_saveAs));
  EXPECT_FALSE(f.enabled(pm_delete));
  // Depth first, the page numbered 1.
  EXPECT_EQ(f.sub(pm_select),
            (std::vector<std::string>{"page", "blank panel 2", "north point 3", "text 4"}));
  f.panel->command(pm_select, 2, "");
  EXPECT_EQ(f.page.selected(), outer);
  for (int32_t id : {pm_delete, pm_retype, pm_order}) EXPECT_TRUE(f.enabled(id)) << id;
  EXPECT_EQ(f.sub(pm_retype).size(), 7u); // every type but its own
  // The order moves: the first child can only come forward.
  struct Order {
    int32_t select;
    std::vector<bool> enabled; // to back, to top, back one, up one
  } orders[] = {{2, {false, true, false, true}},
                {4, {true, false, true, false}},
                {3, {false, false, false, false}}};
  for (const Order& o : orders) {
    f.panel->command(pm_select, o.select, "");
    f.sub(pm_order);
    std::vector<bool> got;
    for (const auto& mi : f.row(pm_order)->menu->items) got.push_back(mi->enabled);
    EXPECT_EQ(got, o.enabled) << o.select;
  }
}

TEST(PageMenu, NewBoxesTakeAQuarterOfTheCanvas) {
  PanelFixture f;
  f.tp->tv->SetBounds(0, 0, 800, 600);
  f.tp->tv->doResize();
  // 0.25 mm a pixel, set again before each box once any zoom a layout left
  // pending has run.
  const auto quarterMillimetre = [&f] {
    f.settle();
    f.tp->tv->view->setscale(0.25 / f.tp->tv->view->ppmm() / 1000 * 1000);
    f.tp->tv->view->setscale(f.tp->tv->view->scale() * 0.00025 / f.tp->tv->view->mp());
  };
  quarterMillimetre();
  ASSERT_NEAR(f.tp->tv->view->mp(), 0.00025, 1e-12);
  struct Case {
    int32_t type;
    double w, h;
  } cases[] = {{t_legend, 50, 35}, {t_north, 12.5, 12.5}, {t_scale, 50, 6.25}};
  for (const Case& c : cases) {
    quarterMillimetre();
    f.panel->command(pm_add, c.type, "");
    Tpageitem* b = f.page.selected();
    ASSERT_NE(b, f.page.root.get());
    EXPECT_EQ(b->ftype, c.type);
    EXPECT_DOUBLE_EQ(b->fwidth, c.w) << c.type;
    EXPECT_DOUBLE_EQ(b->fheight, c.h) << c.type;
    EXPECT_EQ(f.panel->fp, b);
  }
  // The property area shows the legend's own tab; the tab strip stands.
  EXPECT_TRUE(f.panel->tabs->Visible());
  EXPECT_FALSE(f.panel->paperBox->Visible());
}

TEST(PageMenu, TheWorkIsMarkedChangedByEditsNotByANewPage) {
  PanelFixture f;
  f.panel->command(pm_new, 20, "");
  EXPECT_FALSE(f.changed());
  ASSERT_EQ(f.page.root->getCount(), 1);
  EXPECT_EQ(f.page.root->getItem(0)->mapData->collarType, c_simple);
  f.panel->command(pm_new, 21, "");
  EXPECT_EQ(f.page.root->getItem(0)->mapData->collarType, c_none);
  f.panel->command(pm_new, 22, "");
  EXPECT_EQ(f.page.root->getCount(), 0);
  EXPECT_FALSE(f.changed());
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"add", [&] { f.panel->command(pm_add, t_map, ""); }},
      {"retype", [&] { f.panel->command(pm_retype, t_blank, ""); }},
      {"delete", [&] { f.panel->command(pm_delete, 0, ""); }},
      {"panel page",
       [&] {
         f.panel->command(pm_add, t_blank, "");
         f.panel->panelPage->centreH->setchecked(true);
         f.panel->panelPage->doClick(f.panel->panelPage->centreH);
       }},
      {"anchor corner",
       [&] {
         TpanelPage& pp = *f.panel->panelPage;
         pp.MouseMove(0, pp.anchorBox.right, pp.anchorBox.top);
         ASSERT_EQ(pp.hit, 2);
         pp.MouseDown(TMouseButton::mbLeft, 0, pp.anchorBox.right, pp.anchorBox.top);
         EXPECT_EQ(f.page.selected()->fanchor, anchor_tl | anchor_tr);
       }},
      {"moved on the canvas", [&] { f.tp->tv->onChanged(f.tp->tv); }},
  };
  for (Step& s : steps) {
    settings().writestring("settings", "changed", "no");
    s.run();
    EXPECT_TRUE(f.changed()) << s.what;
  }
}

TEST(PageMenu, DeletingAMapBoxFreesTheSharedMapSettings) {
  PanelFixture f;
  f.panel->command(pm_add, t_map, "");
  Tpageitem* map = f.page.selected();
  f.panel->tabs->setSel(f.panel->collarT);
  ASSERT_NE(f.panel->collarPage, nullptr);
  ASSERT_NE(f.page.mapBox, nullptr);
  f.panel->command(pm_delete, 0, "");
  EXPECT_EQ(f.page.mapBox, nullptr);
  EXPECT_EQ(f.page.selected(), f.page.root.get());
  EXPECT_FALSE(map == f.panel->fp);
  f.panel->command(pm_add, t_map, "");
  f.panel->tabs->setSel(f.panel->gridT);
  EXPECT_NE(f.page.mapBox, nullptr);
}

TEST(PageMenu, PapersZoomAndRecentTemplates) {
  PanelFixture f;
  // The printer's paper: US Letter.
  Tfurniture::paperWidthMM = [] { return 215.9; };
  Tfurniture::paperHeightMM = [] { return 279.4; };
  Tpapers& papers = pagePapers();
  EXPECT_EQ(papers.indexfromsize(279.4, 215.9), 2); // before ANSI A landscape
  EXPECT_EQ(papers.indexfromsize(296, 211), papers.indexfromsize(297, 210));
  EXPECT_GT(papers.indexfromsize(297, 210), 2);
  EXPECT_EQ(papers.indexfromsize(123, 45), 0);
  EXPECT_EQ(papers.names[0], "Custom  (123 x 45mm)");
  f.panel->setP(f.page.root.get());
  f.panel->paperBox->setIndex(2);
  f.panel->doClick(f.panel->paperBox);
  EXPECT_DOUBLE_EQ(f.page.root->fwidth, 279.4);
  EXPECT_DOUBLE_EQ(f.page.root->fheight, 215.9);
  EXPECT_FALSE(f.panel->widedit->enabled());
  f.panel->paperBox->setIndex(0);
  f.panel->doClick(f.panel->paperBox);
  EXPECT_TRUE(f.panel->widedit->enabled());
  Tfurniture::paperWidthMM = nullptr;
  Tfurniture::paperHeightMM = nullptr;

  f.panel->command(pm_zoom, 100, "");
  EXPECT_EQ(f.row(pm_zoom)->caption(), "Zoom: 100%");
  EXPECT_DOUBLE_EQ(f.tp->tv->view->scale(), 1);

  // No recent template: the row browses at once; with some, "Browse" and the files.
  if (!recent) recent = std::make_unique<Trecent>();
  f.panel->refreshFileList();
  const bool none = f.panel->openSmi->menu->count() == 0;
  const std::string dir = kvtest::freshDir("pagemenurecent");
  ASSERT_TRUE(kvtest::writeFile(dir + "a.template", "[page]\npaper width=100\n"));
  recent->add("template", dir + "a.template");
  f.panel->refreshFileList();
  if (none) {
    ASSERT_EQ(f.panel->openSmi->menu->count(), 2);
  }
  EXPECT_EQ(f.panel->openSmi->menu->getMi(0)->caption, "Browse");
  EXPECT_EQ(f.panel->openSmi->menu->getMi(1)->caption, dir + "a.template");
}

TEST(PageMenu, TemplatesAreWrittenWholeAndReadBack) {
  PanelFixture f(true);
  const std::string dir = kvtest::freshDir("pagetemplates");
  const std::string pics = dir + "pics/";
  ASSERT_EQ(kvtest::runTool({"mkdir", "-p", pics}).exitCode, 0);
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "40x30", "xc:red", pics + "pic.png"}).exitCode, 0);
  f.page.snapGrid = 2.5;
  f.add(t_blank, 10, 10, 100, 80);
  Tpageitem* img = f.add(t_image, 150, 20, 40, 30);
  img->filename = pics + "pic.png";
  img->rtfData->fname = pics + "pic.png";
  const std::string first = dir + "first.template", second = dir + "second.template";
  ASSERT_TRUE(f.panel->saveTemplateAs(first));
  const auto r = kvtest::runTool({"python3", "-c", R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
p = c["page"]
print(c.sections()[0], *(p[k] for k in ["paper width", "paper height", "snap grid", "max trim", "min overlap"]))
print(len([s for s in c.sections() if s != "page"]))
for s in c.sections():
    if c[s].get("type") == "image": print(c[s].get("filename"))
)PY",
                                  first});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> lines;
  for (size_t a = 0, b; (b = r.out.find('\n', a)) != std::string::npos; a = b + 1)
    lines.push_back(r.out.substr(a, b - a));
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].substr(0, 4), "page");
  EXPECT_NE(lines[0].find("297."), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("2.50"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find(','), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "2");
  EXPECT_EQ(lines[2].find(dir), std::string::npos) << "relative to the template's folder";
  EXPECT_NE(lines[2].find("pic.png"), std::string::npos) << lines[2];
  // "Save template as" makes the new file current: "Save template" writes it.
  const std::string before = kvtest::readFile(first);
  ASSERT_TRUE(f.panel->saveTemplateAs(second));
  f.page.root->getItem(0)->leftmm = 33;
  ASSERT_TRUE(f.panel->saveTemplate());
  EXPECT_EQ(kvtest::readFile(first), before);
  EXPECT_NE(kvtest::readFile(second), before);
  // SaveToList, load and SaveToList again give the same text.
  Tfurniture other;
  ASSERT_TRUE(other.LoadFromFile(first));
  TStrings a, b;
  other.SaveToList(other.root.get(), dir, a);
  Tfurniture third;
  std::string text;
  for (const std::string& l : a) text += l + "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "again.template", text));
  ASSERT_TRUE(third.LoadFromFile(dir + "again.template"));
  third.SaveToList(third.root.get(), dir, b);
  EXPECT_EQ(a, b);
  // Opened from another folder, the image still finds its picture.
  const std::string moved = kvtest::freshDir("pagetemplatesmoved");
  ASSERT_EQ(kvtest::runTool({"cp", "-r", pics, moved + "pics"}).exitCode, 0);
  ASSERT_EQ(kvtest::runTool({"cp", first, moved + "first.template"}).exitCode, 0);
  ASSERT_TRUE(f.panel->openTemplate(moved + "first.template"));
  Tpageitem* back = nullptr;
  for (Tpageitem* p : f.page.preorder(f.page.root.get()))
    if (p->ftype == t_image) back = p;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->filename, moved + "pics/pic.png");
  // A save that cannot be written leaves the file and says why.
  EXPECT_FALSE(f.panel->saveTemplateAs(dir + "missing/folder/x.template"));
  EXPECT_FALSE(f.panel->err().empty());
  ASSERT_EQ(f.failures.size(), 1u);
  EXPECT_NE(f.failures[0].find("x.template"), std::string::npos);
}

TEST(PageMenu, HostileSizesAreRefused) {
  PanelFixture f;
  Tpageitem* box = f.add(t_blank, 10, 10, 50, 40);
  Tpageitem* child = f.add(t_blank, 5, 5, 10, 10, box);
  (void)child;
  f.panel->setP(f.page.root.get());
  const char* texts[] = {"0", "-5", "5081", "1e308", "nan", "inf", "", "abc"};
  for (const char* t : texts) {
    f.panel->widedit->setText(t);
    f.panel->doSizeTyped(f.panel->widedit);
    EXPECT_DOUBLE_EQ(f.page.root->fwidth, 297) << t;
    f.panel->setP(box);
    TpanelPage& pp = *f.panel->panelPage;
    for (Tedit* e : {pp.widthEdit, pp.heightEdit, pp.leftEdit, pp.topEdit}) {
      e->setText(t);
      e->onChange(e);
      pp.flush();
    }
    EXPECT_DOUBLE_EQ(box->fwidth, 50) << t;
    EXPECT_DOUBLE_EQ(box->fheight, 40) << t;
    // "0", "-5" and "5081" are positions within 10 m of the paper; the rest are no position.
    if (std::string(t) != "0" && std::string(t) != "-5" && std::string(t) != "5081") {
      EXPECT_DOUBLE_EQ(box->getx(), 10) << t;
    }
    box->leftmm = 10;
    box->topmm = 10;
    f.panel->setP(f.page.root.get());
  }
  // A position far off the paper, a size within the limit.
  f.panel->setP(box);
  TpanelPage& pp = *f.panel->panelPage;
  pp.leftEdit->setText("20000");
  pp.leftEdit->onChange(pp.leftEdit);
  pp.widthEdit->setText("5080");
  pp.widthEdit->onChange(pp.widthEdit);
  pp.flush();
  EXPECT_DOUBLE_EQ(box->getx(), 10);
  EXPECT_DOUBLE_EQ(box->fwidth, 5080);
  // A template box whose paper is 0 wide takes 100 mm.
  const std::string dir = kvtest::freshDir("pagehostile");
  ASSERT_TRUE(kvtest::writeFile(dir + "zero.template",
                                "[page]\npaper width=0\npaper height=nan\n\n[furniture-1]\n"
                                "parent=0\nid=1\nwidth mm=10\nheight mm=10\ntype=blank\n"));
  const int32_t before = f.page.root->getCount();
  ASSERT_TRUE(f.panel->addTemplateBox(dir + "zero.template"));
  ASSERT_EQ(f.page.root->getCount(), before + 1);
  Tpageitem* t = f.page.root->getItem(before);
  EXPECT_EQ(t->ftype, t_template);
  EXPECT_DOUBLE_EQ(t->fwidth, 100);
  EXPECT_DOUBLE_EQ(t->fheight, 100);
  EXPECT_EQ(f.page.selected(), f.page.root.get());
  // The page itself read with paper width 0 keeps a paper.
  Tfurniture other;
  ASSERT_TRUE(other.LoadFromFile(dir + "zero.template"));
  EXPECT_GE(other.root->fwidth, 1);
  EXPECT_GE(other.root->fheight, 1);
}

TEST(PageMenu, ATemplateReadOverTheShownBoxLeavesNothingPointingAtIt) {
  PanelFixture f(true);
  const std::string dir = kvtest::freshDir("pagetemplatefreed");
  Tpageitem* box = f.add(t_blank, 10, 10, 100, 80);
  ASSERT_TRUE(f.panel->saveTemplateAs(dir + "one.template"));
  f.panel->setP(box);
  TpanelPage& pp = *f.panel->panelPage;
  ASSERT_EQ(pp.box, box);
  // A value still waiting for the box when a template read frees it.
  pp.leftEdit->setText("42");
  pp.leftEdit->onChange(pp.leftEdit);
  ASSERT_TRUE(f.panel->openTemplate(dir + "one.template"));
  // The pointer enters and leaves the canvas: the panel's page neither shows
  // nor writes the freed box (the sanitizer build reports any touch).
  f.panel->doEnter();
  f.panel->doLeave();
  pp.flush();
  EXPECT_TRUE(pp.box == nullptr || pageHoldsBox(&f.page, pp.box));
  Tpageitem* read = f.page.root->getCount() > 0 ? f.page.root->getItem(0) : nullptr;
  ASSERT_NE(read, nullptr);
  EXPECT_DOUBLE_EQ(read->getx(), 10) << "the value typed for the freed box went nowhere";
}
