// Older page layouts: version 4 projects and page templates and version 3
// projects come in as the current box tree; version 4 legend boxes become
// marked legend files, and a later import deletes only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A style set with polygon styles 3 and 7, line style 4 and point style 5
// beside the four defaults.
struct LegacyStyles {
  TmicroStyle ms{""};
  LegacyStyles() {
    TmicroLibrary& lib = ms.library();
    const int32_t types[][2] = {{6, 3}, {2, 4}, {1, 5}, {6, 7}};
    for (const auto& t : types) {
      const int32_t i = lib.add(t[0]);
      lib.a[size_t(i)]->UserStyleNum = t[1];
      lib.a[size_t(i)]->name = "style " + std::to_string(t[1]);
    }
  }
};

std::vector<int32_t> legacyTypes(Tfurniture& f) {
  std::vector<int32_t> out;
  for (Tpageitem* b : f.preorder(f.root.get())) out.push_back(b->ftype);
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(PageLegacy, VersionFourAndThreeCasesAsATable) {
  createOs();
  const std::string dir = kvtest::freshDir("page-legacy");
  ASSERT_TRUE(kvtest::writeFile(dir + "pic.png", "not really a picture"));
  struct Case {
    const char* id;
    const char* name;
    std::string text;
    bool ok;
    std::vector<int32_t> types;
  };
  const std::string v4 = "[version 4 project]\npaper width=420\npaper height=297\n";
  const Case cases[] = {
      {"v4-boxes-0", "a.geo", v4 + "[map 1]\nboxes=0\n[furniture 1]\ntype=map\n", false, {}},
      {"v4-text-data",
       "b.geo",
       v4 + "[map 1]\nboxes=1\n[furniture 1]\ntype=text\nmargin mm=3\ndata=7B5C727466317D\n",
       true,
       {t_rtf}},
      {"v4-every-type",
       "c.geo",
       v4 +
           "[map 1]\nboxes=9\n[furniture 1]\ntype=map\n[furniture 2]\ntype=text\ntext=x\n"
           "[furniture 3]\ntype=scale bar\n[furniture 4]\ntype=north\n"
           "[furniture 5]\ntype=image\nfilename=" +
           dir + "pic.png\n[furniture 6]\ntype=image\nfilename=" + dir +
           "gone.png\n[furniture 7]\ntype=word\nfilename=" + dir +
           "pic.png\n[furniture 8]\ntype=wibble\n[furniture 9]\ntype=rtf\nfilename=" + dir +
           "pic.png\n",
       true,
       {t_map, t_text, t_scale, t_north, t_image, t_doc, t_rtf}},
      {"v4-sections-not-counted",
       "d.geo",
       v4 + "[map 1]\nboxes=2147483647\n[furniture 7]\ntype=north\n[furniture 2]\ntype=map\n",
       true,
       {t_map, t_north}},
      {"v4-boxes-limit",
       "e.geo",
       v4 + "[map 1]\nboxes=1\n[furniture 1]\ntype=map\n[furniture 2]\ntype=north\n",
       true,
       {t_map}},
      {"v3-title-and-missing-bmp",
       "f.geo",
       "[Project]\ntype=project\n[Map]\nboxes=3\n[Map-box 1]\ntype=title\ntitle=Old\n"
       "[Map-box 2]\ntype=bmp\nfilename=" +
           dir + "missing.bmp\n[Map-box 3]\ntype=map\n",
       true,
       {t_text, t_map}},
      {"v3-boxes-0", "g.geo", "[Project]\ntype=project\n[Map]\nboxes=0\n", false, {}},
      {"neither", "h.geo", "[something]\nkey=value\n", false, {}},
      {"zqpage",
       "i.ZQpage",
       "[Page]\npaper width=200\npaper height=100\n[furniture-1]\ntype=scale bar\n"
       "[furniture-2]\ntype=north\n",
       true,
       {t_scale, t_north}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = dir + c.name;
    ASSERT_TRUE(kvtest::writeFile(file, c.text));
    Tfurniture f;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = f.LoadFromV4(file);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(ok, c.ok) << f.err();
    std::vector<int32_t> want = c.types;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(legacyTypes(f), want);
  }
  // The rich text of a text box with "data" has no margin; the box without
  // "opacity" no panel, one with it keeps the value.
  {
    Tfurniture f;
    ASSERT_TRUE(f.LoadFromV4(dir + "b.geo"));
    EXPECT_EQ(f.root->getItem(0)->marginmm, 0);
    EXPECT_EQ(f.root->getItem(0)->opacity, 0);
    EXPECT_EQ(f.root->fwidth, 420);
    ASSERT_TRUE(kvtest::writeFile(
        dir + "o.geo", v4 + "[map 1]\nboxes=1\n[furniture 1]\ntype=north\nopacity=40\n"));
    ASSERT_TRUE(f.LoadFromV4(dir + "o.geo"));
    EXPECT_EQ(f.root->getItem(0)->opacity, 40);
  }
  // Version 3 keys: colour names, border style and width.
  {
    ASSERT_TRUE(kvtest::writeFile(
        dir + "v3.geo",
        "[Project]\ntype=project\npaper width=300\npaper height=200\n[Map]\nboxes=1\n"
        "[Map-box 1]\ntype=title\ncolour=red\nborder style=thick line\n"
        "border width mm=2.5\nleft mm=12\npanel opacity=10\n"));
    Tfurniture f;
    ASSERT_TRUE(f.LoadFromV3(dir + "v3.geo"));
    const Tpageitem& b = *f.root->getItem(0);
    EXPECT_EQ(b.colour, 0x0000FF);
    EXPECT_EQ(b.linewidth, 0.6);
    EXPECT_EQ(b.marginmm, 2.5);
    EXPECT_EQ(b.leftmm, 12);
    EXPECT_EQ(b.opacity, 100); // a current key the older form does not have
    EXPECT_EQ(f.root->fwidth, 300);
  }
}

TEST(PageLegacy, ParentIndexesAreFollowedOnlyToEarlierBoxes) {
  createOs();
  const std::string dir = kvtest::freshDir("page-legacy-parent");
  const std::string file = dir + "p.geo";
  ASSERT_TRUE(kvtest::writeFile(
      file,
      "[version 4 project]\n[map 1]\nboxes=5\n"
      "[furniture 1]\ntype=map\nleft mm=10\ntop mm=10\nwidth mm=200\nheight mm=150\n"
      "[furniture 2]\ntype=north\nparent=0\nleft mm=5\ntop mm=5\nwidth mm=20\nheight mm=20\n"
      "[furniture 3]\ntype=north\nparent=1\nleft mm=250\ntop mm=5\nwidth mm=20\nheight mm=20\n"
      "[furniture 4]\ntype=north\nparent=99\nleft mm=250\ntop mm=50\nwidth mm=20\nheight mm=20\n"
      "[furniture 5]\ntype=north\nparent=-1\nleft mm=250\ntop mm=90\nwidth mm=20\nheight mm=20\n"));
  Tfurniture f;
  ASSERT_TRUE(f.LoadFromV4(file)) << f.err();
  // Box 2 went under the map; 3 named itself (the paper then held the map
  // and itself), 4 and 5 named no box: all three stay on the paper.
  ASSERT_EQ(f.root->getCount(), 4);
  Tpageitem* map = f.root->getItem(0);
  ASSERT_EQ(map->getCount(), 1);
  EXPECT_EQ(map->getItem(0)->ftype, t_north);
  for (Tpageitem* b : f.preorder(f.root.get())) EXPECT_NE(b->parent, b);
}

TEST(PageLegacy, DocumentBoxesGetIdentitiesNoBoxOrCachedPictureUses) {
  createOs();
  const std::string dir = kvtest::freshDir("page-legacy-uid");
  ASSERT_TRUE(kvtest::writeFile(dir + "d.doc", "document"));
  fs::create_directories(os.configdir() + "cache");
  ASSERT_TRUE(kvtest::writeFile(os.configdir() + "cache/1.emf", "cached"));
  ASSERT_TRUE(kvtest::writeFile(
      dir + "p.geo", "[version 4 project]\n[map 1]\nboxes=3\n"
                     "[furniture 1]\ntype=word\nfilename=" +
                         dir + "d.doc\n[furniture 2]\ntype=word\nfilename=" + dir +
                         "d.doc\n[furniture 3]\ntype=word\nfilename=" + dir + "d.doc\n"));
  Tfurniture f;
  ASSERT_TRUE(f.LoadFromV4(dir + "p.geo"));
  std::vector<int32_t> uids;
  for (Tpageitem* b : f.preorder(f.root.get())) uids.push_back(b->uid);
  std::sort(uids.begin(), uids.end());
  EXPECT_EQ(uids, (std::vector<int32_t>{2, 3, 4}));
}

TEST(PageLegacy, LegendBoxesBecomeMarkedLegendFilesAndOnlyThoseAreReplaced) {
  createOs();
  const std::string dir = kvtest::freshDir("page-legacy-legend");
  const std::string file = dir + "harbour.geo";
  ASSERT_TRUE(kvtest::writeFile(
      file, "[version 4 project]\n[map 1]\nboxes=2\n"
            "[furniture 1]\ntype=legend\ntitle=Key\noption=all\npolygons=yes\nlines=no\n"
            "left mm=10\nwidth mm=50\n"
            "[furniture 2]\ntype=legend\noption=chosen\nstyles=10004,20005\nleft mm=100\n"
            "width mm=50\n"));
  // The user's own files beside it, one named like the import's.
  ASSERT_TRUE(kvtest::writeFile(dir + "harbourV4 final.legend", "[legend]\ntitle=mine\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "harbourV4 notes.legend", "[legend]\ntitle=notes\n"));
  LegacyStyles styles;
  Tfurniture f;
  f.projectStyles = &styles.ms.library();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(f.LoadFromV4(file)) << f.err();
    ASSERT_EQ(f.root->getCount(), 2);
    const std::string a = f.root->getItem(0)->filename, b = f.root->getItem(1)->filename;
    // The numbering starts again: the first import's files went first.
    EXPECT_EQ(a, dir + "harbourV4.legend");
    EXPECT_EQ(b, dir + "harbourV41.legend");
    // Read back by the style library: the polygon styles, then line 4 and point 5.
    TmicroStyle ms2(a);
    std::vector<int32_t> numbers;
    for (const auto& s : ms2.library().a)
      if (s->UserStyleNum > 0) numbers.push_back(s->UserStyleNum);
    EXPECT_EQ(numbers, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(ms2.library().legTitle, "Key");
    TmicroStyle ms3(b);
    numbers.clear();
    for (const auto& s : ms3.library().a)
      if (s->UserStyleNum > 0) numbers.push_back(s->UserStyleNum);
    EXPECT_EQ(numbers, (std::vector<int32_t>{4, 5}));
    EXPECT_NE(kvtest::readFile(a).find("project=" + file), std::string::npos);
  }
  EXPECT_EQ(kvtest::readFile(dir + "harbourV4 final.legend"), "[legend]\ntitle=mine\n");
  EXPECT_EQ(kvtest::readFile(dir + "harbourV4 notes.legend"), "[legend]\ntitle=notes\n");
}

// Numbers no integer holds (style numbers, the title colour, the predefined
// kind) read as absent: the legend keeps the styles it can find.
TEST(PageLegacy, NumbersNoIntegerHoldsReadAsAbsent) {
  createOs();
  const std::string dir = kvtest::freshDir("page-legacy-huge");
  const std::string file = dir + "huge.geo";
  ASSERT_TRUE(
      kvtest::writeFile(file, "[version 4 project]\n[map 1]\nboxes=1\n"
                              "[furniture 1]\ntype=legend\noption=chosen\nstyles=1e40,-5e20,10004\n"
                              "title colour=1e40\npredefined=-1e300\nleft mm=10\nwidth mm=50\n"));
  LegacyStyles styles;
  Tfurniture f;
  f.projectStyles = &styles.ms.library();
  ASSERT_TRUE(f.LoadFromV4(file)) << f.err();
  ASSERT_EQ(f.root->getCount(), 1);
  TmicroStyle ms(f.root->getItem(0)->filename);
  std::vector<int32_t> numbers;
  for (const auto& s : ms.library().a)
    if (s->UserStyleNum > 0) numbers.push_back(s->UserStyleNum);
  EXPECT_EQ(numbers, (std::vector<int32_t>{4}));
}
