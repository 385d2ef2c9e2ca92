// The design panel's box property pages, each bound through the panel to a
// box of a real page model: the map box page (project file, centre and
// scale, gazetteer places, anchors), the scale bar page (steps and maxima,
// binding that changes nothing), the north point page (what each style
// shows, inked characters), the image page and the document page with its
// conversion to a metafile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "graphics/r_view.h"
#include "page/design/r_furniturePages.h"
#include "page/design/r_mapBoxPage.h"
#include "page/design/r_templatePanel.h"
#include "ui/controls/r_edit_tabs.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_scaleBar.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/frame/r_pick_buttons.h"

using namespace korvane;

namespace {

std::string boxPagesDir() {
  const std::string d = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                        "/boxpages-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(d);
  return d;
}

void boxPagesWrite(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A minimal enhanced metafile: its header (a 40 x 20 mm frame) and the
// end-of-file record.
std::string boxPagesEmf() {
  std::string b(88 + 20, '\0');
  const auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
  };
  put(0, 1);
  put(4, 88);
  put(16, 150);
  put(20, 75);
  put(32, 4000);
  put(36, 2000);
  put(40, 0x464D4520);
  put(44, 0x10000);
  put(48, int32_t(b.size()));
  put(52, 2);
  put(72, 1024);
  put(76, 768);
  put(80, 320);
  put(84, 240);
  put(88, 14);
  put(92, 20);
  return b;
}

// A page of one box of `type` bound to a design panel over its canvas.
struct FurniturePanelFixture {
  Tfurniture page;
  std::unique_ptr<TtemplatePage> host;
  std::unique_ptr<TtemplatePanel> panel;
  Tpageitem* box = nullptr;
  explicit FurniturePanelFixture(int32_t type) {
    createOs();
    Application().Initialize();
    page.root->fwidth = 297;
    page.root->fheight = 210;
    page.root->add(type);
    box = page.root->getItem(0);
    box->leftmm = 20;
    box->topmm = 20;
    box->fwidth = 120;
    box->fheight = 80;
    host = std::make_unique<TtemplatePage>(nullptr);
    host->SetBounds(0, 0, 800, 600);
    host->tv->setFurniture(&page, false);
    host->tv->supressredraw = false;
    host->tv->doResize();
    panel = std::make_unique<TtemplatePanel>(nullptr, false);
    panel->SetBounds(0, 0, 300, 700);
    panel->setTp(host.get());
    redraws = host->tv->pageDraws;
  }
  void select() { page.setsel(box); }
  // Whole-page redraws since the fixture was made.
  int32_t newDraws() const { return host->tv->pageDraws - redraws; }
  int32_t redraws = 0;
};

// A project over a small view, for its gazetteer list.
struct GazProject {
  Tview view;
  std::unique_ptr<Tproject> pr;
  GazProject() {
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    pr = std::make_unique<Tproject>(&view, nullptr);
  }
};

} // namespace

TEST(MapBoxPage, AProjectFileGivesTheCentreAndScaleAndTheDefaultShowsItAgain) {
  FurniturePanelFixture f(t_map);
  Tmapdata& md = *f.box->mapData;
  md.centrex = 1000;
  md.centrey = 2000;
  md.scale = 10000;
  f.select();
  TmapPage* mp = f.panel->mappage;
  ASSERT_NE(mp, nullptr);
  EXPECT_TRUE(mp->Visible());
  EXPECT_TRUE(mp->projectBox->checked());
  EXPECT_FALSE(mp->openBut->enabled());
  EXPECT_GE(f.panel->Height(), mp->Top() + mp->Height());
  const std::string geo = boxPagesDir() + "other.geo";
  boxPagesWrite(geo, "[Map]\ncentre x=451000.5\ncentre y=206000.25\nscale=25000\n");
  mp->fileBox->setchecked(true);
  mp->doClick(mp->fileBox);
  EXPECT_TRUE(mp->openBut->enabled());
  mp->openBut->setFilename(geo);
  mp->doClick(mp->openBut);
  EXPECT_EQ(f.box->filename, geo);
  EXPECT_TRUE(md.specifyCentre);
  EXPECT_TRUE(mp->specifyBox->checked());
  EXPECT_FALSE(mp->defaultBox->checked());
  EXPECT_EQ(md.centrex, 451000.5);
  EXPECT_EQ(md.centrey, 206000.25);
  EXPECT_EQ(md.scale, 25000);
  EXPECT_EQ(mp->xedit->text(), os.DoubleToString(451000.5, 2));
  EXPECT_GT(f.newDraws(), 0);
  // Moved by hand, then back to "use current main map centre": the file's.
  mp->xedit->setText("1");
  mp->doClick(mp->xedit);
  EXPECT_EQ(md.centrex, 1);
  mp->defaultBox->setchecked(true);
  mp->doClick(mp->defaultBox);
  EXPECT_FALSE(md.specifyCentre);
  EXPECT_EQ(mp->xedit->text(), os.DoubleToString(451000.5, 2));
  EXPECT_EQ(md.centrex, 451000.5);
}

TEST(MapBoxPage, TypedScalesAndCentresThatAreNoNumbersChangeNothing) {
  FurniturePanelFixture f(t_map);
  Tmapdata& md = *f.box->mapData;
  md.specifyCentre = md.specifyScale = true;
  md.scale = 25000;
  md.centrex = 412000;
  f.select();
  TmapPage* mp = f.panel->mappage;
  ASSERT_NE(mp, nullptr);
  ASSERT_TRUE(mp->scaleEdit->enabled());
  struct Case {
    const char* id;
    Tedit* edit;
    const char* text;
    double* value;
    double expected;
  } cases[] = {
      {"scale-text", mp->scaleEdit, "abc", &md.scale, 25000},
      {"scale-0", mp->scaleEdit, "0", &md.scale, 25000},
      {"scale-negative", mp->scaleEdit, "-5", &md.scale, 25000},
      {"scale-typed", mp->scaleEdit, "30000", &md.scale, 30000},
      {"centre-text", mp->xedit, "east", &md.centrex, 412000},
      {"centre-typed", mp->xedit, "413000.5", &md.centrex, 413000.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    c.edit->setText(c.text);
    mp->doClick(c.edit);
    EXPECT_EQ(*c.value, c.expected);
  }
}

TEST(MapBoxPage, TheGazetteerMenuListsTwentyOnePlacesThenMore) {
  FurniturePanelFixture f(t_map);
  GazProject gp;
  Tproject& pr = *gp.pr;
  for (int i = 0; i < 25; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "place%02d=%d,%d,%d", i, 1000 + i, 2000 + i, 5000);
    pr.gaz.push_back(line);
  }
  f.panel->fproject = &pr;
  f.select();
  TmapPage* mp = f.panel->mappage;
  ASSERT_NE(mp, nullptr);
  EXPECT_TRUE(mp->gazBut->enabled());
  TmenuItem3 root;
  mp->buildGazMenu(root);
  ASSERT_EQ(root.count(), 23);
  EXPECT_EQ(root.getMi(0)->caption, "place00");
  EXPECT_EQ(root.getMi(0)->id, 300);
  EXPECT_EQ(root.getMi(0)->hint, "1000,2000,5000");
  EXPECT_EQ(root.getMi(20)->caption, "place20");
  EXPECT_EQ(root.getMi(21)->caption, "-");
  EXPECT_EQ(root.getMi(22)->id, 99);
  EXPECT_EQ(root.getMi(22)->caption, os.wd("navigate", "more locations") + "...");
  // A place of more than three fields still gives its third as the scale.
  mp->gazChosen(305, "place05", "1005.5,2005,7500,extra");
  EXPECT_EQ(mp->gazName, "place05");
  EXPECT_EQ(mp->xedit->text(), os.DoubleToString(1005.5, 2));
  EXPECT_EQ(mp->scaleEdit->text(), "7500");
  EXPECT_FALSE(mp->saveGazBut->enabled());
  f.panel->fproject = nullptr;
}

TEST(MapBoxPage, SavingALocationRefusesNamesTheListWouldMisread) {
  FurniturePanelFixture f(t_map);
  GazProject gp;
  Tproject& pr = *gp.pr;
  pr.gaz = {"Alpha=1.000000,2.000000,3.000000", "Zulu=1.000000,2.000000,3.000000"};
  f.panel->fproject = &pr;
  Tmapdata& md = *f.box->mapData;
  md.specifyCentre = md.specifyScale = true;
  md.centrex = 412000.125;
  md.centrey = 301000;
  md.scale = 25000;
  f.select();
  TmapPage* mp = f.panel->mappage;
  ASSERT_NE(mp, nullptr);
  struct Case {
    const char* id;
    const char* name;
    bool ok;
    const char* names; // the character the refusal names
  } cases[] = {
      {"equals", "Quay=1", false, "\"=\""},
      {"comma", "Quay, north", false, "\",\""},
      {"line-break", "Quay\nnorth", false, "line break"},
      {"return", "Quay\r", false, "line break"},
      {"empty", "", false, ""},
      {"plain", "Harbour", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TStrings before = pr.gaz;
    std::string why;
    EXPECT_EQ(mp->saveLocation(c.name, why), c.ok);
    if (!c.ok) {
      EXPECT_EQ(pr.gaz, before);
      EXPECT_FALSE(why.empty());
      EXPECT_NE(why.find(c.names), std::string::npos) << why;
    }
  }
  const TStrings expected = {"Alpha=1.000000,2.000000,3.000000",
                             "Harbour=412000.125000,301000.000000,25000.000000",
                             "Zulu=1.000000,2.000000,3.000000"};
  EXPECT_EQ(pr.gaz, expected);
  EXPECT_EQ(mp->gazName, "Harbour");
  f.panel->fproject = nullptr;
}

TEST(MapBoxPage, TheAnchorSquaresCornersToggleTheBoxsAnchors) {
  FurniturePanelFixture f(t_map);
  f.select();
  TmapPage* mp = f.panel->mappage;
  ASSERT_NE(mp, nullptr);
  mp->doResize();
  // The square lies on the page its tab shows, clear of the gazetteer buttons.
  EXPECT_GT(mp->ClientHeight(), 0);
  EXPECT_LE(mp->box.bottom, mp->ClientHeight());
  EXPECT_LT(mp->box.right, mp->gazBut->Left());
  ASSERT_EQ(f.box->fanchor, 15);
  mp->doMouseMove(mp->box.right + 3, mp->box.top - 2);
  EXPECT_EQ(mp->fhit, 2);
  mp->doMouseDown(0, 0);
  EXPECT_EQ(f.box->fanchor, 13);
  mp->doMouseDown(0, 0);
  EXPECT_EQ(f.box->fanchor, 15);
  mp->doMouseMove(mp->box.left + 20, mp->box.top + 20);
  EXPECT_EQ(mp->fhit, 0);
}

TEST(ScaleBarPage, StepsOfferTheirMaximaAndKeepThePosition) {
  FurniturePanelFixture f(t_scale);
  TscaleData& d = *f.box->scaleData;
  d.step = 1000;
  d.max = 20000;
  f.select();
  TscalePage* sp = f.panel->scalepage;
  ASSERT_NE(sp, nullptr);
  EXPECT_TRUE(sp->Visible());
  // Bound to a 1 km bar of 20 km: shown, nothing changed.
  EXPECT_EQ(sp->stepBox->gettext(), "1km");
  EXPECT_EQ(sp->maxBox->gettext(), "20km");
  EXPECT_EQ(d.step, 1000);
  EXPECT_EQ(d.max, 20000);
  sp->stepBox->setselid(10000);
  sp->doClick(sp->stepBox);
  EXPECT_EQ(sp->maxBox->getbartext(), "20km|30km|40km|50km|100km|200km|300km|400km|500km|");
  EXPECT_EQ(d.step, 10000);
  sp->maxBox->setselid(20000);
  sp->doClick(sp->maxBox);
  EXPECT_EQ(d.max, 20000);
  // The fourth maximum stays the fourth: 5 m at step 1 becomes 5 km at 1000.
  sp->stepBox->setselid(1);
  sp->doClick(sp->stepBox);
  sp->maxBox->setIndex(3);
  sp->doClick(sp->maxBox);
  EXPECT_EQ(d.max, 5);
  sp->stepBox->setselid(1000);
  sp->doClick(sp->stepBox);
  EXPECT_EQ(d.max, 5000);
  EXPECT_EQ(sp->maxBox->gettext(), "5km");
  EXPECT_GT(f.newDraws(), 0);
}

TEST(ScaleBarPage, BindingNeverChangesABox) {
  FurniturePanelFixture f(t_scale);
  // A second bar of an imperial step: no step shown, no maxima.
  f.page.root->add(t_scale);
  Tpageitem* imperial = f.page.root->getItem(1);
  imperial->scaleData->step = 1609.344;
  imperial->scaleData->max = 8046.72;
  TscaleData& d = *f.box->scaleData;
  d.step = 100;
  d.max = 700; // not among the maxima
  f.select();
  TscalePage* sp = f.panel->scalepage;
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->stepBox->gettext(), "100m");
  EXPECT_EQ(sp->maxBox->getIndex(), -1);
  EXPECT_EQ(d.max, 700);
  f.page.setsel(imperial);
  EXPECT_EQ(sp->stepBox->getIndex(), -1);
  EXPECT_EQ(sp->maxBox->Count(), 0);
  EXPECT_EQ(imperial->scaleData->step, 1609.344);
  EXPECT_EQ(imperial->scaleData->max, 8046.72);
}

TEST(NorthPointPage, EachStyleShowsItsOwnControls) {
  FurniturePanelFixture f(t_north);
  f.page.root->add(t_north);
  Tpageitem* arrow = f.page.root->getItem(1);
  arrow->northData->option = n_arrow3;
  f.box->northData->option = 7; // a compass rose
  f.select();
  TnorthPage* np = f.panel->northpage;
  ASSERT_NE(np, nullptr);
  EXPECT_TRUE(np->trueBox->Visible());
  f.page.setsel(arrow);
  EXPECT_FALSE(np->trueBox->Visible());
  EXPECT_FALSE(np->openBut->Visible());
  EXPECT_FALSE(np->charBox->Visible());
  struct Case {
    int32_t style;
    bool symbols, image, trueNorth;
  } cases[] = {{n_font, true, false, false},
               {n_bmp, false, true, false},
               {n_arrow3, false, false, false},
               {n_rose0, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    np->northBox->setselid(c.style);
    np->doClick(np->northBox);
    EXPECT_EQ(arrow->northData->option, c.style);
    EXPECT_EQ(np->fontPick2->Visible(), c.symbols);
    EXPECT_EQ(np->charBox->Visible(), c.symbols);
    EXPECT_EQ(np->openBut->Visible(), c.image);
    EXPECT_EQ(np->trueBox->Visible(), c.trueNorth);
  }
}

TEST(NorthPointPage, AChosenPictureMakesTheStyleAnImageAndShowsBesideTheButton) {
  FurniturePanelFixture f(t_north);
  const std::string bmp = boxPagesDir() + "north.bmp";
  TdibSection red;
  ASSERT_TRUE(red.create(60, 90, 24));
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 60; ++x) os.setPixel24(red, x, y, 255, 0, 0);
  ASSERT_TRUE(writeBmp(bmp, red));
  f.select();
  TnorthPage* np = f.panel->northpage;
  ASSERT_NE(np, nullptr);
  np->northBox->setselid(n_bmp);
  np->doClick(np->northBox);
  ASSERT_TRUE(np->openBut->Visible());
  np->openBut->setFilename(bmp);
  np->doClick(np->openBut);
  EXPECT_EQ(f.box->northData->option, n_bmp);
  EXPECT_EQ(f.box->northData->filename, bmp);
  ASSERT_TRUE(f.box->northData->fbm);
  Tbitmap bm(np->Width(), np->Height());
  np->Paint(bm.Canvas());
  int32_t reds = 0;
  for (int32_t y = np->openBut->Top() + np->openBut->Height(); y < np->Height(); ++y)
    for (int32_t x = np->openBut->Left() + np->openBut->Width(); x < np->Width(); ++x)
      reds += bm.Canvas().Pixel(x, y) == TColor(0x0000FF);
  EXPECT_GT(reds, 100);
}

TEST(NorthPointPage, TheSymbolListHoldsOnlyCharactersWithInk) {
  const std::vector<uint32_t> chars = inkedFontCharacters("DejaVu Sans", 400);
  ASSERT_FALSE(chars.empty());
  EXPECT_LE(chars.size(), 400u);
  for (uint32_t c : {0x20u, 0xA0u, 0x09u})
    EXPECT_EQ(std::count(chars.begin(), chars.end(), c), 0) << c;
  EXPECT_EQ(std::count(chars.begin(), chars.end(), uint32_t('A')), 1);
  FurniturePanelFixture f(t_north);
  f.box->northData->option = n_font;
  f.box->northData->symbolfont = "DejaVu Sans";
  f.box->northData->ch = 'N';
  f.select();
  TnorthPage* np = f.panel->northpage;
  ASSERT_NE(np, nullptr);
  EXPECT_GT(np->charBox->Count(), 50);
  EXPECT_EQ(np->charBox->getselId(), 'N');
  np->charBox->setselid('S');
  np->doClick(np->charBox);
  EXPECT_EQ(f.box->northData->ch, 'S');
}

TEST(ImageBoxPage, TheFileTypeDecidesTheSizeBoxes) {
  FurniturePanelFixture f(t_image);
  const std::string dir = boxPagesDir();
  boxPagesWrite(dir + "pic.emf", boxPagesEmf());
  f.select();
  r_furniturePages::TimagePage* ip = f.panel->imagepage;
  ASSERT_NE(ip, nullptr);
  struct Case {
    const char* file;
    bool original, fixed;
  } cases[] = {{"pic.emf", true, false},
               {"pic.jpg", false, true},
               {"pic.tif", false, true},
               {"pic.png", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ip->loadImage(dir + c.file);
    EXPECT_EQ(f.box->filename, dir + c.file);
    EXPECT_EQ(ip->originalBox->Visible(), c.original);
    EXPECT_EQ(ip->fixedBox->Visible(), c.fixed);
  }
  // The metafile's 40 x 20 mm frame gave the box its aspect.
  ip->loadImage(dir + "pic.emf");
  EXPECT_DOUBLE_EQ(f.box->aspect, 2.0);
  EXPECT_NEAR(f.box->fheight, f.box->fwidth / 2, 1e-9);
  ip->fixedBox->setchecked(true);
  ip->doClick(ip->fixedBox);
  EXPECT_TRUE(f.box->fixedwidth);
}

TEST(DocumentBoxPage, ConvertsOnlyWhenTheCachedMetafileIsCopied) {
  FurniturePanelFixture f(t_doc);
  const std::string dir = boxPagesDir();
  f.select();
  TdocPage* dp = f.panel->docpage;
  ASSERT_NE(dp, nullptr);
  // Without a document both controls are disabled.
  EXPECT_FALSE(dp->originalBox->enabled());
  EXPECT_FALSE(dp->saveBut->enabled());
  dp->chooseDocument(dir + "letter.docx");
  EXPECT_TRUE(dp->originalBox->enabled());
  EXPECT_TRUE(dp->saveBut->enabled());
  EXPECT_EQ(f.box->uid, 0);
  // No cached metafile: the box stays a document box and the page says why.
  const std::string target = dir + "letter.emf";
  std::filesystem::remove(target);
  EXPECT_FALSE(dp->convert(target));
  EXPECT_EQ(f.box->ftype, t_doc);
  EXPECT_EQ(f.box->filename, dir + "letter.docx");
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_NE(dp->message.find("metafile"), std::string::npos);
  // A cached file that is no metafile is refused too.
  f.box->uid = 4242;
  const std::string cache = docBoxCacheFile(*f.box);
  std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
  boxPagesWrite(cache, "not a metafile");
  EXPECT_FALSE(dp->convert(target));
  EXPECT_EQ(f.box->ftype, t_doc);
  EXPECT_TRUE(std::filesystem::exists(cache));
  // An unwritable target leaves everything as it was.
  boxPagesWrite(cache, boxPagesEmf());
  EXPECT_FALSE(dp->convert(dir + "no such folder/letter.emf"));
  EXPECT_EQ(f.box->ftype, t_doc);
  EXPECT_TRUE(std::filesystem::exists(cache));
  // With the cached picture: copied, the box an image box of the copy, the
  // cache removed and the panel showing the image page.
  ASSERT_TRUE(dp->convert(target));
  EXPECT_EQ(f.box->ftype, t_image);
  EXPECT_EQ(f.box->filename, target);
  EXPECT_EQ(f.box->uid, 0);
  EXPECT_FALSE(std::filesystem::exists(cache));
  std::ifstream in(target, std::ios::binary);
  const std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied, boxPagesEmf());
  ASSERT_NE(f.panel->imagepage, nullptr);
  EXPECT_TRUE(f.panel->imageT->enabled);
  EXPECT_FALSE(f.panel->docT->enabled);
  f.panel->tabs->setSel(f.panel->imageT);
  EXPECT_EQ(f.panel->imageT->page(), f.panel->imagepage);
  EXPECT_TRUE(f.panel->imagepage->Visible());
  EXPECT_TRUE(f.panel->imagepage->originalBox->Visible());
}

TEST(BoxPages, APageReadThatFreesTheBoxesLeavesEveryPageSafe) {
  // Each page bound to its box, then the page emptied and filled again, as
  // a page read does: binding the new boxes touches none of the freed ones
  // (the sanitizer build reads any such touch).
  const int32_t types[] = {t_map, t_north, t_scale, t_image, t_doc};
  FurniturePanelFixture f(t_map);
  for (int32_t t : types)
    if (t != t_map) f.page.root->add(t);
  for (int32_t i = 0; i < f.page.root->getCount(); ++i) f.page.setsel(f.page.root->getItem(i));
  ASSERT_NE(f.panel->docpage, nullptr);
  f.page.setsel(f.page.root->getItem(0));
  EXPECT_EQ(f.panel->tabs->selectedTab(), f.panel->mapT);
  EXPECT_EQ(f.panel->mapT->page(), f.panel->mappage);
  f.page.root->clear();
  for (int32_t t : types) f.page.root->add(t);
  for (int32_t i = 0; i < f.page.root->getCount(); ++i) {
    Tpageitem* b = f.page.root->getItem(i);
    f.page.setsel(b);
    SCOPED_TRACE(b->ftype);
    if (b->ftype == t_map) {
      EXPECT_EQ(f.panel->mappage->fp, b);
      EXPECT_TRUE(b->mapData->onChangeCentre);
    }
  }
  f.page.setsel(f.page.root.get());
  EXPECT_FALSE(f.panel->tabs->Visible());
  EXPECT_EQ(f.panel->mappage->fp, nullptr) << "the page lets its box go";
}

// Without LibreOffice (none on the search path) the document box offers no
// document to choose, and says why.
TEST(DocumentBoxPage, OffersNoDocumentWithoutLibreOffice) {
  const char* was = std::getenv("PATH");
  const std::string keep = was ? was : "";
  const std::string empty = kvtest::freshDir("nooffice");
  setenv("PATH", empty.c_str(), 1);
  FurniturePanelFixture f(t_doc);
  f.select();
  TdocPage* dp = f.panel->docpage;
  setenv("PATH", keep.c_str(), 1);
  ASSERT_NE(dp, nullptr);
  EXPECT_FALSE(dp->openBut->enabled());
  EXPECT_NE(dp->openBut->Hint().find("LibreOffice"), std::string::npos);
}
