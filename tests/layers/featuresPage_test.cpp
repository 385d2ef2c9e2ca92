// The features page: the rows a GeoPackage layer's feature lists give (one
// per distinct text, checked while on), nothing for other layers or files
// without a list, and a click in the check column writing the on/off state
// into every file that lists the feature.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/ui/r_layerPageFeatures.h"
#include "tests/layers/page_host.h"

using namespace korvane;

namespace {

// The page is dormant in the layer editor (its tab stays disabled), so it is
// driven on the test desktop only, with no real-window run.
class FeaturesPageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    host = std::make_unique<kvpage::PageHost>(
        [](Tcontrol* owner) { return new TfeaturesPage(owner); }, 320, 240, "Features");
    page = &host->pageAs<TfeaturesPage>();
    page->onChange = [this](void* sender) {
      ++changes;
      EXPECT_EQ(sender, page);
    };
  }
  void TearDown() override {
    host.reset();
    kvpage::PageTest::TearDown();
  }
  // Adds a file (none on disk: it opens as an empty table) with the feature
  // list given; no list at all when `features` is null.
  static TlayerFile& addFile(Tlayer& layer, const TlayerFeatures* features) {
    layer.a.push_back(
        std::make_unique<TlayerFile>("missing-" + std::to_string(layer.a.size()) + ".gpkg", "t"));
    if (features) layer.a.back()->ffeatures = std::make_unique<TlayerFeatures>(*features);
    return *layer.a.back();
  }
  static int32_t idOf(const TlayerFile& f, const std::string& name, int32_t type) {
    for (const TlayerFeature& e : *f.ffeatures)
      if (e.name == name && e.id % 1000 == type) return e.id;
    return -1;
  }
  // Clicks the check column of a row.
  void clickCheck(int32_t row) {
    const int32_t before = changes;
    TlistBox& lb = *page->listBox;
    kvui::click(host->form(), lb.Left() + 10,
                lb.Top() + row * lb.ItemHeight() + lb.ItemHeight() / 2);
    EXPECT_TRUE(kvui::pumpUntil([&] { return changes > before; }));
  }
  std::unique_ptr<kvpage::PageHost> host;
  TfeaturesPage* page = nullptr;
  int32_t changes = 0;
};

const TlayerFeatures featuresA{{"roads", o_line}, {"parks", o_polyGon + 1000}};
const TlayerFeatures featuresB{
    {"roads", o_line}, {"parks", o_polyGon}, {"wells", o_point}, {"notes", 99}};

} // namespace

TEST_F(FeaturesPageTest, ListsEachFeatureOnceCheckedWhileOn) {
  Tlayer layer;
  layer.ftype = file_gpkg;
  addFile(layer, &featuresA);
  addFile(layer, nullptr); // no feature list: adds nothing
  addFile(layer, &featuresB);
  page->setLayer(&layer);
  host->show();
  const struct {
    const char* id;
    const char* text;
    int32_t itemId;
    bool checked;
  } rows[] = {
      {"row-1 line on", "lines - roads", o_line, true},
      {"row-2 polygon off in the first file", "polygons - parks", o_polyGon + 1000, false},
      {"row-3 point", "points - wells", o_point, true},
      {"row-4 unknown type has no type name", " - notes", 99, true},
  };
  TlistBox& lb = *page->listBox;
  ASSERT_EQ(lb.Count(), int32_t(std::size(rows)));
  for (int32_t i = 0; i < lb.Count(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(lb.Strings(i), rows[i].text);
    EXPECT_EQ(lb.getID(i), rows[i].itemId);
    EXPECT_EQ(lb.Selected(i), rows[i].checked);
  }
  EXPECT_EQ(changes, 0);

  // Only GeoPackage layers list features; loading another layer empties the list.
  const struct {
    const char* id;
    int32_t ftype;
  } kinds[] = {
      {"kind-1 drawing file", file_dra}, {"kind-2 shapefile", file_shp}, {"kind-3 none", 0}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.id);
    layer.ftype = k.ftype;
    page->setLayer(&layer);
    EXPECT_EQ(lb.Count(), 0);
  }
}

TEST_F(FeaturesPageTest, ClickStoresTheStateInEveryFileListingTheFeature) {
  Tlayer layer;
  layer.ftype = file_gpkg;
  TlayerFile& a = addFile(layer, &featuresA);
  TlayerFile& none = addFile(layer, nullptr);
  TlayerFile& b = addFile(layer, &featuresB);
  page->setLayer(&layer);
  host->show();
  // Unchecking the polygon row stores 1006 in both files; the row was already
  // unchecked from the first file, so a click checks it and stores 6 first.
  clickCheck(1);
  EXPECT_EQ(idOf(a, "parks", o_polyGon), o_polyGon);
  EXPECT_EQ(idOf(b, "parks", o_polyGon), o_polyGon);
  clickCheck(1);
  EXPECT_EQ(idOf(a, "parks", o_polyGon), o_polyGon + 1000);
  EXPECT_EQ(idOf(b, "parks", o_polyGon), o_polyGon + 1000);
  // Unchecking the line row reaches both files and leaves the others alone.
  clickCheck(0);
  EXPECT_EQ(idOf(a, "roads", o_line), o_line + 1000);
  EXPECT_EQ(idOf(b, "roads", o_line), o_line + 1000);
  EXPECT_EQ(idOf(b, "wells", o_point), o_point);
  EXPECT_EQ(idOf(b, "notes", 99), 99);
  EXPECT_FALSE(none.ffeatures);
  EXPECT_EQ(changes, 3);
}

// A row writes only the entries of its own name and type: a name listed with
// two types keeps both types, and a name with blanks around it or a '-' in
// it is still found.
TEST_F(FeaturesPageTest, ARowReachesOnlyItsOwnEntries) {
  Tlayer layer;
  layer.ftype = file_gpkg;
  const TlayerFeatures points{{"sites", o_point}, {" ponds ", o_polyGon}, {"a-b", o_line}};
  const TlayerFeatures polygons{{"sites", o_polyGon}};
  TlayerFile& a = addFile(layer, &points);
  TlayerFile& b = addFile(layer, &polygons);
  page->setLayer(&layer);
  host->show();
  TlistBox& lb = *page->listBox;
  ASSERT_EQ(lb.Count(), 4);
  EXPECT_EQ(lb.Strings(3), "polygons - sites");
  clickCheck(3);
  clickCheck(1);
  clickCheck(2);
  EXPECT_EQ(idOf(a, "sites", o_point), o_point);
  EXPECT_EQ(idOf(b, "sites", o_polyGon), o_polyGon + 1000);
  EXPECT_EQ(idOf(a, " ponds ", o_polyGon), o_polyGon + 1000);
  EXPECT_EQ(idOf(a, "a-b", o_line), o_line + 1000);
}
