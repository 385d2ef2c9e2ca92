// The Legends section without a window: styles dropped into a legend land
// where the drop says, in source order; a legend file loads with its items
// only and saves back equal (read by Python's configparser); item settings
// reach every selected item; the title adds its room to the first row;
// leaving the tab saves only a legend box's legend; the
// image export's arithmetic, its white margins (read back by gdalinfo and
// ImageMagick) and its limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "page/model/r_legend.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"
#include "utilities/tabs/r_resLegend.h"

namespace fs = std::filesystem;

namespace korvane {

namespace {

// A style set of `n` polygon styles named "S1".. with uids 1..n.
std::string resLegendSet(const std::string& dir, int32_t n, bool withDefaults,
                         const std::string& title = "") {
  std::string s = "[legend]\ncolumn width=60\npatch width=15\nfont size=2.5\n";
  if (!title.empty()) s += "title=" + title + "\n";
  s += "\n";
  int32_t k = 0;
  if (withDefaults) {
    const char* types[] = {"polygon", "line", "point", "text"};
    const uint32_t uids[] = {0, 1000000000u, 2000000000u, 3000000000u};
    for (int32_t t = 0; t < 4; ++t, ++k)
      s += "[" + std::to_string(k) + "]\ntype=" + types[t] + "\nuid=" + std::to_string(uids[t]) +
           "\nname=default " + types[t] + "\ncodes=\n\n";
  }
  for (int32_t i = 1; i <= n; ++i, ++k)
    s += "[" + std::to_string(k) + "]\ntype=polygon\nuid=" + std::to_string(i) + "\nname=S" +
         std::to_string(i) + "\nheight=" + std::to_string(10 + i) + "\ncodes=100,255,\n\n";
  const std::string path = dir + "set" + std::to_string(n) + (withDefaults ? "d" : "") + ".legend";
  EXPECT_TRUE(kvtest::writeFile(path, s));
  return path;
}

std::vector<std::string> resLegendNames(const TmicroLibrary& lib) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < lib.count(); ++i) out.push_back(lib.getItem(i)->name);
  return out;
}

} // namespace

TEST(LegendDrop, ItemsLandInSourceOrderWhereDropped) {
  createOs();
  const std::string dir = kvtest::freshDir("legenddrop");
  TmicroStyle ms(resLegendSet(dir, 5, false));
  TmicroLibrary& src = ms.library();
  auto named = [&src](const std::string& name) {
    const int32_t at = src.find(name);
    EXPECT_GE(at, 0) << name;
    return at >= 0 ? src.getItem(at) : nullptr;
  };
  std::vector<const TmicroLibraryItem*> three = {named("S2"), named("S3"), named("S5")};
  const struct {
    const char* id;
    int32_t existing;
    int32_t position;
    std::vector<std::string> want;
  } cases[] = {
      {"drop-1 onto the second row", 3, 1, {"S1", "S2", "S3", "S5", "S2", "S3"}},
      {"drop-2 below the last row", 3, 99, {"S1", "S2", "S3", "S2", "S3", "S5"}},
      {"drop-3 onto an empty legend", 0, 0, {"S2", "S3", "S5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroLibrary legend("", &ms);
    legend.clearDefaults();
    std::vector<const TmicroLibraryItem*> firsts;
    for (int32_t i = 1; i <= c.existing; ++i) firsts.push_back(named("S" + std::to_string(i)));
    legendDropItems(legend, 0, firsts, "first.styles");
    const int32_t end = legendDropItems(legend, c.position, three, "/x/source.styles");
    EXPECT_EQ(resLegendNames(legend), c.want);
    const int32_t at = std::min(c.position, c.existing);
    EXPECT_EQ(end, at + 3);
    for (int32_t i = at; i < at + 3; ++i) {
      const TmicroLibraryItem* s = legend.getItem(i);
      EXPECT_EQ(s->legStylefile, "/x/source.styles");
      EXPECT_TRUE(s->legAutoUpdate);
      EXPECT_EQ(s->heightmm, three[size_t(i - at)]->heightmm);
    }
    // Every uid stays unique within the legend.
    for (int32_t i = 0; i < legend.count(); ++i)
      for (int32_t j = i + 1; j < legend.count(); ++j)
        EXPECT_NE(legend.getItem(i)->uid, legend.getItem(j)->uid);
  }
}

// A dropped item takes its source style's property pairs whole, and the
// saved legend writes them as the source has them. A "codes" value with a
// comma after its last value ("100,40,") is not the file's form: its value
// "40," is no whole number and reads 0 already in the source set, so the
// legend takes (100, 0) from there.
TEST(LegendDrop, ItemsKeepTheirSourcesPropertyPairs) {
  createOs();
  const std::string dir = kvtest::freshDir("legendcodes");
  const std::string set = dir + "system.styles";
  ASSERT_TRUE(kvtest::writeFile(set, "[legend]\n\n[0]\ntype=polygon\nuid=1\nname=Wood\n"
                                     "codes=100,40 10007,255\n\n[1]\ntype=polygon\nuid=2\n"
                                     "name=Field\ncodes=100,40,\n\n"));
  TmicroStyle ms(set);
  TmicroLibrary& src = ms.library();
  ASSERT_GE(src.find("Wood"), 0);
  ASSERT_GE(src.find("Field"), 0);
  const TmicroLibraryItem* wood = src.getItem(src.find("Wood"));
  const TmicroLibraryItem* field = src.getItem(src.find("Field"));
  EXPECT_EQ(field->codes, (Tpoints{TPoint{100, 0}}));
  TmicroLibrary legend("", &ms);
  legend.clearDefaults();
  legendDropItems(legend, 0, {wood, field}, set);
  EXPECT_EQ(legend.getItem(0)->codes, wood->codes);
  std::string why;
  const std::string saved = dir + "dropped.legend";
  ASSERT_TRUE(legendSaveFile(legend, saved, why)) << why;
  const auto r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\n"
       "print([(c.get(s,'name'),c.get(s,'codes')) for s in c.sections() if s!='legend'])",
       saved});
  EXPECT_EQ(r.out, "[('Wood', '100,40 10007,255'), ('Field', '100,0')]\n") << r.err;
}

// A legend file beginning with the four defaults loads as its items only,
// and a save as then a load gives equal items and settings.
TEST(LegendFile, LoadsItemsOnlyAndSavesBackEqual) {
  createOs();
  const std::string dir = kvtest::freshDir("legendfile");
  TmicroStyle ms("");
  TmicroLibrary legend("", &ms);
  std::string why;
  ASSERT_TRUE(legendLoadFile(legend, resLegendSet(dir, 3, true, "Key"), why)) << why;
  EXPECT_FALSE(legend.withDefaults());
  EXPECT_EQ(resLegendNames(legend), (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_EQ(legend.legTitle, "Key");
  EXPECT_EQ(legend.legColumnWidth, 60);
  legend.getItem(1)->withBreak = true;
  legend.getItem(2)->legLabel = "Xy";
  legend.legSpace = 1.5;
  // One style shown twice keeps its number in both items.
  legend.getItem(0)->UserStyleNum = 7;
  legend.getItem(2)->UserStyleNum = 7;
  const std::string saved = dir + "saved.legend";
  ASSERT_TRUE(legendSaveFile(legend, saved, why)) << why;
  TmicroLibrary again("", &ms);
  ASSERT_TRUE(legendLoadFile(again, saved, why)) << why;
  EXPECT_EQ(resLegendNames(again), resLegendNames(legend));
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again.getItem(i)->withBreak, legend.getItem(i)->withBreak);
    EXPECT_EQ(again.getItem(i)->legLabel, legend.getItem(i)->legLabel);
    EXPECT_EQ(again.getItem(i)->heightmm, legend.getItem(i)->heightmm);
    EXPECT_EQ(again.getItem(i)->uid, legend.getItem(i)->uid);
    EXPECT_EQ(again.getItem(i)->UserStyleNum, legend.getItem(i)->UserStyleNum);
  }
  EXPECT_EQ(again.legSpace, 1.5);
  // configparser reads the file: the legend section and each item's keys.
  const auto r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\nprint(c.get('legend','title'),float(c.get('legend','vertical "
       "space')))\n"
       "print([c.get(s,'name') for s in c.sections() if s!='legend' and c.has_option(s,'name')])",
       saved});
  EXPECT_EQ(r.out, "Key 1.5\n['S1', 'S2', 'S3']\n") << r.err;

  // An unreadable file says why and leaves an empty legend.
  EXPECT_FALSE(legendLoadFile(again, dir + "none.legend", why));
  EXPECT_NE(why.find("none.legend"), std::string::npos) << why;
  EXPECT_EQ(again.count(), 0);
}

// The panel's item settings change every selected item; a title typed into
// an empty one makes the first row taller by 1.7 title heights.
TEST(LegendPanel, ItemSettingsReachEverySelectedItemAndTheTitleTakesRoom) {
  createOs();
  const std::string dir = kvtest::freshDir("legendpanel");
  TmicroStyle ms("");
  TZQcontrol host(nullptr);
  host.SetBounds(0, 0, 1200, 800);
  auto* page = new TlegendPage(&host, &ms);
  auto* panel = new TlegendPanel(&host);
  panel->legendpage = page;
  page->onChange = [panel](void* s) { panel->doClick(s); };
  page->onItem = [panel](void* s) { panel->doClick(s); };
  page->SetBounds(0, 0, 900, 700);
  ASSERT_TRUE(panel->loadfile(resLegendSet(dir, 4, true)));
  ASSERT_EQ(page->listBox->Count(), 4);
  EXPECT_FALSE(panel->heiBox->enabled()); // nothing selected

  page->listBox->SetItemIndex(1);
  page->listBox->SetSelected(3, true);
  panel->doClick(page->listBox);
  EXPECT_TRUE(panel->heiBox->enabled());
  EXPECT_EQ(panel->heiBox->getPos(), 12); // the focused item's: S2 is 12 mm
  panel->heiBox->setPos(30);
  panel->doClick(panel->heiBox);
  TmicroLibrary& lib = *page->target;
  EXPECT_EQ(lib.getItem(0)->heightmm, 11);
  EXPECT_EQ(lib.getItem(1)->heightmm, 30);
  EXPECT_EQ(lib.getItem(2)->heightmm, 13);
  EXPECT_EQ(lib.getItem(3)->heightmm, 30);
  EXPECT_TRUE(page->listBox->Selected(1) && page->listBox->Selected(3));

  // The title: bold, italic, height and font only with a title.
  EXPECT_FALSE(panel->boldBox->enabled());
  const int32_t before = page->listBox->RowHeight(0), second = page->listBox->RowHeight(1);
  panel->titleEdit->setText("K");
  panel->doClick(panel->titleEdit);
  EXPECT_TRUE(panel->boldBox->enabled());
  const int32_t want = int32_t(std::lround(lib.legTitleSize * 1.7 * page->ppmm()));
  EXPECT_EQ(page->listBox->RowHeight(0) - before, want);
  EXPECT_EQ(page->listBox->RowHeight(1), second);
  panel->titleEdit->setText("");
  panel->doClick(panel->titleEdit);
  EXPECT_FALSE(panel->boldBox->enabled());
  EXPECT_EQ(page->listBox->RowHeight(0), before);

  // Leaving the tab saves the legend of the legend box that asked for it,
  // and loading another file points the box at that one.
  TZQcontrol box(nullptr);
  const std::string boxFile = resLegendSet(dir, 2, false);
  box.key = "elsewhere.legend";
  panel->legendControl = &box;
  ASSERT_TRUE(panel->loadfile(boxFile));
  EXPECT_EQ(box.key, boxFile);
  page->target->legTitle = "Saved on leaving";
  panel->leave();
  EXPECT_NE(kvtest::readFile(boxFile).find("title=Saved on leaving"), std::string::npos);
  box.key = "elsewhere.legend";
  page->target->legTitle = "Not saved";
  panel->leave();
  EXPECT_EQ(kvtest::readFile(boxFile).find("Not saved"), std::string::npos);
  panel->legendControl = nullptr;

  // "Save" waits for a file name.
  panel->fname.clear();
  panel->updateMenu();
  EXPECT_FALSE(panel->sidemenu->find(3)->enabled());
  EXPECT_TRUE(panel->sidemenu->find(4)->enabled());
}

// Rows are drawn once and kept: painting again or scrolling back draws
// nothing new until an item or the layout changes.
TEST(LegendPage, RowsAreDrawnAgainOnlyWhenTheyChange) {
  createOs();
  const std::string dir = kvtest::freshDir("legendrows");
  TmicroStyle ms("");
  TZQcontrol host(nullptr);
  auto* page = new TlegendPage(&host, &ms);
  page->SetBounds(0, 0, 900, 700);
  std::string why;
  ASSERT_TRUE(legendLoadFile(*page->target, resLegendSet(dir, 6, false), why)) << why;
  page->updatelegend(false);
  Tbitmap bm(900, 700);
  page->listBox->Paint(bm.Canvas());
  const int64_t first = page->rowsDrawn;
  EXPECT_GT(first, 0);
  page->listBox->SetItemIndex(2);
  page->listBox->Paint(bm.Canvas());
  EXPECT_EQ(page->rowsDrawn, first); // a selection only frames the kept row
  page->forgetRows({page->target->getItem(2)});
  page->listBox->Paint(bm.Canvas());
  EXPECT_EQ(page->rowsDrawn, first + 1);
}

// A source list without rows says why: no style file chosen, no style of
// the type in the set, or none matching the search; the note is drawn in
// the empty list and gone once rows show.
TEST(LegendPage, AnEmptySourceListSaysWhy) {
  createOs();
  TmicroStyle ms("");
  TmicroLibraryItem* s = ms.library().getItem(ms.library().add(o_polyGon));
  s->name = "Heath";
  TZQcontrol host(nullptr);
  auto* page = new TlegendPage(&host, &ms);
  page->SetBounds(0, 0, 900, 700);
  struct Case {
    const char* id;
    int32_t tab, type;
    const char* search;
    int32_t rows;
    const char* note;
  };
  const Case cases[] = {
      {"empty-1 rows", 1, o_polyGon, "", 1, ""},
      {"empty-2 no lines", 1, o_line, "", 0, "The system style set has no line styles."},
      {"empty-3 search", 1, o_polyGon, "moor", 0, "No polygon style matches the search."},
      {"empty-4 no file", 3, o_polyGon, "", 0,
       "No style file chosen: \"Choose style file\" opens one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->tabs->setid(c.tab);
    page->subTabs->setid(c.type);
    page->doClick(page->subTabs);
    page->search->nameEdit->setText(c.search);
    page->search->doClick(page->search->nameEdit);
    ASSERT_EQ(page->listBox2->Count(), c.rows);
    Tbitmap bm(page->listBox2->Width(), page->listBox2->Height());
    page->listBox2->Paint(bm.Canvas());
    int32_t ink = 0; // the note's text inside the list's frame, above any row
    const TColor ground = TColor(page->listBox2->Color());
    for (int32_t y = 3; y < 20; ++y)
      for (int32_t x = 3; x < page->listBox2->Width() - 3; ++x)
        ink += bm.Canvas().Pixel(x, y) != ground;
    if (c.rows == 0) {
      EXPECT_EQ(page->listBox2->emptyNote, c.note);
      EXPECT_GT(ink, 20);
    }
  }
}

// Each object type keeps its own search: a name typed on "Point" narrows the
// points, "Line" lists every line with an empty search, and "Point" again
// shows the kept text with the points it found. The range works the same.
TEST(LegendPage, EachObjectTypeKeepsItsSearchAcrossSubTabs) {
  createOs();
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  const struct {
    int32_t type;
    const char* name;
    int32_t number;
  } styles[] = {{o_point, "Well", 5}, {o_point, "Spring", 12}, {o_point, "Wellhead", 40},
                {o_line, "Wall", 7},  {o_line, "Fence", 8},    {o_polyGon, "Well yard", 1}};
  for (const auto& st : styles) {
    TmicroLibraryItem* s = lib.getItem(lib.add(st.type));
    s->name = st.name;
    s->UserStyleNum = st.number;
  }
  TZQcontrol host(nullptr);
  auto* page = new TlegendPage(&host, &ms);
  page->SetBounds(0, 0, 900, 700);
  page->tabs->setid(1);
  auto show = [&](int32_t type) {
    page->subTabs->setid(type);
    page->doClick(page->subTabs);
    std::vector<std::string> names;
    for (int32_t i = 0; i < page->listBox2->Count(); ++i)
      names.push_back(reinterpret_cast<TmicroLibraryItem*>(page->listBox2->Objects(i))->name);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(show(o_point), (Names{"Well", "Spring", "Wellhead"}));
  page->search->nameEdit->setText("WELL");
  page->search->doClick(page->search->nameEdit);
  EXPECT_EQ(show(o_point), (Names{"Well", "Wellhead"}));
  page->search->maxEdit->setText("20");
  page->search->doClick(page->search->maxEdit);
  EXPECT_EQ(show(o_point), (Names{"Well"}));
  EXPECT_EQ(show(o_line), (Names{"Wall", "Fence"}));
  EXPECT_EQ(page->search->nameEdit->text(), "");
  EXPECT_EQ(page->search->max, 9999);
  EXPECT_EQ(show(o_polyGon), (Names{"Well yard"}));
  EXPECT_EQ(show(o_point), (Names{"Well"}));
  EXPECT_EQ(page->search->nameEdit->text(), "well");
  EXPECT_EQ(page->search->maxEdit->text(), "20");
  // Showing the kept values sets off the boxes' delayed change: it changes
  // nothing and keeps the selected row.
  page->listBox2->SetSelected(0, true);
  page->search->doClick(page->search->memo);
  ASSERT_EQ(page->listBox2->Count(), 1);
  EXPECT_TRUE(page->listBox2->Selected(0));
  // The search sits between the sub-tabs and the list.
  EXPECT_TRUE(page->search->Visible());
  EXPECT_EQ(page->search->Top(), page->subTabs->Top() + page->subTabs->Height() - 1);
  EXPECT_EQ(page->listBox2->Top(), page->search->Top() + page->search->Height() - 2);
}

TEST(LegendImage, SizeArithmeticAndLimits) {
  createOs();
  const TlegendImageSize d = legendImageSize(80, 5, 1000, 400);
  ASSERT_TRUE(d.valid);
  EXPECT_DOUBLE_EQ(d.ppmm, 12.5);
  EXPECT_DOUBLE_EQ(d.legendMM, 70);
  EXPECT_EQ(d.inset, 62); // 62.5 halves to even
  EXPECT_EQ(d.width, 1000);
  EXPECT_EQ(d.height, 525);
  const struct {
    const char* id;
    double widmm, margin;
    int32_t widpix;
  } refused[] = {
      {"image-1 30 mm", 30, 5, 1000},
      {"image-2 a negative margin", 80, -1, 1000},
      {"image-3 3001 pixels", 80, 5, 3001},
      {"image-4 50 pixels", 80, 5, 50},
      {"image-5 margins wider than the paper", 80, 40, 1000},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    EXPECT_FALSE(legendImageSize(c.widmm, c.margin, c.widpix, 400).valid);
  }
  EXPECT_TRUE(legendImageSize(80, 5, 3000, 400).valid);
  EXPECT_TRUE(legendImageSize(80, 5, 51, 400).valid);
}

// The default export: gdalinfo reads 1000 pixels by the legend's height plus
// 125; the margins are white and the ink lies between them; an existing file
// is replaced only by a complete one.
TEST(LegendImage, TheExportIsWhereGdalAndPilReadIt) {
  createOs();
  if (!kvtest::haveTool("gdalinfo")) GTEST_SKIP() << "gdalinfo is not installed";
  const std::string dir = kvtest::freshDir("legendimage");
  TmicroStyle ms("");
  TmicroLibrary legend("", &ms);
  std::string why;
  ASSERT_TRUE(legendLoadFile(legend, resLegendSet(dir, 4, true, "Key to the map"), why)) << why;
  Tbitmap bm;
  ASSERT_TRUE(legendRenderImage(legend, 80, 5, 1000, bm, why)) << why;
  const std::string file = dir + "legend.tif";
  ASSERT_TRUE(kvtest::writeFile(file, "old"));
  ASSERT_TRUE(legendSaveImage(bm, file, why)) << why;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".legend-"), std::string::npos) << e.path();

  Tlegend leg(&ms);
  Tbitmap probe(8, 8);
  const int32_t h = leg.NaturalHeight(probe.Canvas(), 70, 12.5, legend);
  ASSERT_GT(h, 0);
  const auto info = kvtest::runTool({"gdalinfo", file});
  EXPECT_NE(info.out.find("Size is 1000, " + std::to_string(h + 125)), std::string::npos)
      << info.out;
  // ImageMagick: columns 0-61 and 939-999 hold only white, 62-938 some ink.
  if (kvtest::haveTool("convert")) {
    auto minima = [&](int32_t x, int32_t w) {
      const auto r = kvtest::runTool(
          {"convert", file, "-crop",
           std::to_string(w) + "x" + std::to_string(h + 125) + "+" + std::to_string(x) + "+0",
           "-format", "%[fx:minima]", "info:"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      return std::atof(r.out.c_str());
    };
    EXPECT_EQ(minima(0, 62), 1.0);
    EXPECT_EQ(minima(939, 61), 1.0);
    EXPECT_LT(minima(62, 877), 0.5);
  }

  // Over the pixel limit: refused with the size in the message, image kept.
  TmicroLibrary tall("", &ms);
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t at = tall.add(o_polyGon);
    tall.getItem(at)->heightmm = 40;
    tall.getItem(at)->name = "T" + std::to_string(i);
  }
  tall.clearDefaults();
  const int32_t w = bm.Width(), hh = bm.Height();
  EXPECT_FALSE(legendRenderImage(tall, 31, 0, 3000, bm, why));
  EXPECT_NE(why.find("3000 x "), std::string::npos) << why;
  EXPECT_EQ(bm.Width(), w);
  EXPECT_EQ(bm.Height(), hh);

  // A folder that cannot be written leaves the old file whole.
  if (::geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(legendSaveImage(bm, file, why));
    EXPECT_FALSE(why.empty());
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(kvtest::runTool({"gdalinfo", file}).exitCode, 0);
  }
}

} // namespace korvane
