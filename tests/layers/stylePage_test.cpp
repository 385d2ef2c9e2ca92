// The style page: the style choice's option shown and stored (0 and 5 as one
// style per type), the one style of each type with its fallback to the
// type's default, the data-field lists for drawing files, other files and
// linked tables, the "Change style set" menu and the style file's hot area.
// The style editors' picker is stood in for by a picker that records what it
// is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageStyle.h"
#include "layers/r_layers_stack.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

// The picker: what it was last shown, and a pick by the user.
class SpFakePick : public TstylePickBox {
public:
  explicit SpFakePick(Tcontrol* owner) : box(new TZQcontrol(owner)) {}
  Tcontrol* control() override { return box; }
  void setEnabled(bool on) override { enabled = on; }
  void show(int32_t t, TmicroLibrary* l, TmicroLibraryItem* s) override {
    type = t;
    ml = l;
    shown = s;
  }
  TmicroLibraryItem* selected() override { return picked; }
  void pick(TmicroLibraryItem* item) {
    picked = item;
    if (onResult) onResult();
  }
  TZQcontrol* box;
  bool enabled = true;
  int32_t type = 0;
  TmicroLibrary* ml = nullptr;
  TmicroLibraryItem *shown = nullptr, *picked = nullptr;
};

// A recent-files store holding lists per group.
class SpRecent : public TrecentFiles {
public:
  std::vector<std::string> getGroup(const std::string& g) override { return groups[g]; }
  void add(const std::string& g, const std::string& f) override {
    auto& l = groups[g];
    l.erase(std::remove(l.begin(), l.end(), f), l.end());
    l.insert(l.begin(), f);
  }
  void addMultifile(const std::string&, const std::string&) override {}
  std::map<std::string, std::vector<std::string>> groups;
};

class StylePageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    makeStylePick = [this](Tcontrol* owner) {
      auto p = std::make_unique<SpFakePick>(owner);
      pick = p.get();
      return std::unique_ptr<TstylePickBox>(std::move(p));
    };
    setRecentFiles(&recent);
    dir = kvtest::freshDir("style-page");
    stack.projectStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = stack.projectStyles->library();
    auto add = [&](int32_t type, const char* name) {
      TmicroLibraryItem* it = lib.getItem(lib.add(type));
      it->name = name;
      return it;
    };
    wood = add(o_polyGon, "Wood");
    path = add(o_line, "Path");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 560, 300);
    form->Show();
    kvpage::pump();
  }
  void TearDown() override {
    makeStylePick = nullptr;
    pickStyleFile = nullptr;
    setRecentFiles(nullptr);
    form.reset();
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  // A drawing file with the columns given.
  std::string drawing(const std::string& name, const std::vector<std::string>& cols) {
    TgobArray g;
    for (const std::string& c : cols) g.addColumn(c, "", ftString);
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
    EXPECT_TRUE(SaveDraFile(g, dir + name));
    return dir + name;
  }
  // A layer of the project's stack with one drawing file.
  Tlayer& layerWith(const std::vector<std::string>& cols) {
    Tlayer& l = *stack.getLayer(stack.add());
    EXPECT_GE(l.add(drawing("f" + std::to_string(stack.count()) + ".dra", cols)), 0);
    EXPECT_TRUE(l.styleChoice);
    return l;
  }
  TstylePage2* makePage() {
    auto* p = new TstylePage2(form.get());
    p->SetBounds(0, 0, 560, 300);
    p->onChange = [this](void*) { ++changes; };
    return p;
  }
  static std::vector<std::pair<std::string, int32_t>> items(const TcomboBox& c) {
    std::vector<std::pair<std::string, int32_t>> r;
    for (int32_t i = 0; i < c.Count(); ++i) r.emplace_back(c.Strings(i), c.getID(i));
    return r;
  }
  std::unique_ptr<Tform> form;
  Tlayers stack;
  SpRecent recent;
  SpFakePick* pick = nullptr;
  TmicroLibraryItem *wood = nullptr, *path = nullptr;
  std::string dir;
  int32_t changes = 0;
};

using Items = std::vector<std::pair<std::string, int32_t>>;

} // namespace

// Each option checks its box; 0 and 5 show and store one style per type,
// which the layer then writes.
TEST_F(StylePageTest, OptionShownAndStored) {
  const struct {
    const char* id;
    int32_t option, stored;
    TcheckBox* TstylePage2::*box;
    bool tabs, num, name;
  } cases[] = {
      {"opt-0 internal", style_internal, style_one, &TstylePage2::oneBox, true, false, false},
      {"opt-1 one style", style_one, style_one, &TstylePage2::oneBox, true, false, false},
      {"opt-2 number", style_datanum, style_datanum, &TstylePage2::numBox, false, true, false},
      {"opt-3 name", style_dataname, style_dataname, &TstylePage2::nameBox, false, false, true},
      {"opt-4 own number", style_stylenumber, style_stylenumber, &TstylePage2::defBox, false, false,
       false},
      {"opt-5 default", style_default, style_one, &TstylePage2::oneBox, true, false, false},
  };
  Tlayer& layer = layerWith({"kind"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    layer.styleChoice->option = c.option;
    TstylePage2* page = makePage();
    page->setLayer(&layer);
    EXPECT_EQ(layer.styleChoice->option, c.stored);
    for (TcheckBox* TstylePage2::*b :
         {&TstylePage2::defBox, &TstylePage2::oneBox, &TstylePage2::numBox, &TstylePage2::nameBox})
      EXPECT_EQ((page->*b)->checked(), b == c.box);
    EXPECT_EQ(page->tabs->enabled(), c.tabs);
    EXPECT_EQ(pick->enabled, c.tabs);
    EXPECT_EQ(page->numCombo->enabled(), c.num);
    EXPECT_EQ(page->nameCombo->enabled(), c.name);
    if (c.stored == style_one) {
      EXPECT_NE(kvpage::layerGroup(layer).find("style option=one style:"), std::string::npos)
          << kvpage::layerGroup(layer);
    }
    delete page;
  }

  // Clicking the boxes: the option, the lists' enabling, the events.
  TstylePage2* page = makePage();
  int32_t choices = 0;
  page->onStyleChoice = [&](void*) { ++choices; };
  page->setLayer(&layer);
  page->numCombo->SetItemIndex(2); // after the caption and id of a drawing file
  page->numBox->setchecked(true);
  page->doClick(page->numBox);
  EXPECT_EQ(layer.styleChoice->option, style_datanum);
  EXPECT_EQ(layer.styleChoice->fieldid, 0);
  EXPECT_FALSE(page->oneBox->checked());
  EXPECT_FALSE(page->tabs->enabled());
  EXPECT_TRUE(page->numCombo->enabled());
  EXPECT_NE(kvpage::layerGroup(layer).find("style option=number by data:kind"), std::string::npos)
      << kvpage::layerGroup(layer);
  page->defBox->setchecked(true);
  page->doClick(page->defBox);
  EXPECT_EQ(layer.styleChoice->option, style_stylenumber);
  EXPECT_FALSE(page->numCombo->enabled());
  EXPECT_FALSE(page->numBox->checked());
  EXPECT_EQ(choices, 2);
  EXPECT_EQ(changes, 2);
  delete page;
}

// One style per type: the tab's style is shown; a type whose uid the set
// lacks, or any type while the option is not 1, goes back to its default
// uid; a pick stores the uid and the style.
TEST_F(StylePageTest, OneStyleOfEachType) {
  Tlayer& layer = layerWith({});
  TstyleChoice& sc = *layer.styleChoice;
  sc.option = style_stylenumber;
  sc.onePoly = wood->uid;
  sc.oneLine = path->uid;
  TstylePage2* page = makePage();
  page->setLayer(&layer);
  EXPECT_EQ(sc.onePoly, 0u);
  EXPECT_EQ(pick->type, o_polyGon);
  ASSERT_NE(pick->shown, nullptr);
  EXPECT_EQ(pick->shown->uid, 0u);
  EXPECT_EQ(pick->ml, &stack.projectStyles->library());
  page->tabs->setid(o_line);
  page->doClick(page->tabs);
  EXPECT_EQ(page->obType, o_line);
  EXPECT_EQ(sc.oneLine, 1000000000u);

  sc.option = style_one;
  sc.onePoly = wood->uid;
  sc.oneLine = path->uid;
  sc.onePoint = 2000000123u; // not in the set
  page->setLayer(&layer);
  EXPECT_EQ(pick->shown, path); // the line tab stays selected
  page->tabs->setid(o_polyGon);
  page->doClick(page->tabs);
  EXPECT_EQ(pick->shown, wood);
  page->tabs->setid(o_point);
  page->doClick(page->tabs);
  EXPECT_EQ(sc.onePoint, 2000000000u);
  ASSERT_NE(pick->shown, nullptr);
  EXPECT_EQ(pick->shown->uid, 2000000000u);

  page->tabs->setid(o_polyGon);
  page->doClick(page->tabs);
  const int32_t before = changes;
  TmicroLibrary& lib = stack.projectStyles->library();
  TmicroLibraryItem* other = lib.getItem(lib.add(o_polyGon));
  pick->pick(other);
  EXPECT_EQ(sc.onePoly, other->uid);
  EXPECT_EQ(sc.mliPoly, other);
  EXPECT_EQ(changes, before + 1);
  EXPECT_NE(kvpage::layerGroup(layer).find("one style:" + std::to_string(other->uid) + ":"),
            std::string::npos)
      << kvpage::layerGroup(layer);
  delete page;
}

// The lists of data fields: drawing files add the caption and id, then the
// first file's columns, then the linked table's; the stored field is
// selected, else the caption (no columns) or the first column.
TEST_F(StylePageTest, DataFieldLists) {
  KV_NEED_TOOL("sqlite3");
  const std::string db = dir + "owners.db";
  ASSERT_EQ(
      std::system(("sqlite3 '" + db + "' \"create table owners(ref text, owner text);\"").c_str()),
      0);
  const struct {
    const char* id;
    std::vector<std::string> cols;
    int32_t ftype;
    bool link;
    int32_t fieldid;
    Items want;
    int32_t selected;
  } cases[] = {
      {"df-1 drawing without columns",
       {},
       file_dra,
       false,
       -2,
       Items{{"default caption", -10}, {"default id", -4}},
       -10},
      {"df-2 drawing with columns",
       {"kind", "age"},
       file_dra,
       false,
       -2,
       Items{{"default caption", -10}, {"default id", -4}, {"kind", 0}, {"age", 1}},
       0},
      {"df-3 stored column",
       {"kind", "age"},
       file_dra,
       false,
       1,
       Items{{"default caption", -10}, {"default id", -4}, {"kind", 0}, {"age", 1}},
       1},
      {"df-4 other file type", {"kind"}, file_shp, false, -4, Items{{"kind", 0}}, 0},
      {"df-5 linked table",
       {"kind"},
       file_shp,
       true,
       1001,
       Items{{"kind", 0}, {"external: ref", 1000}, {"external: owner", 1001}},
       1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tlayer& layer = layerWith(c.cols);
    layer.ftype = c.ftype;
    if (c.link) {
      layer.dataLink->setfname(db);
      ASSERT_TRUE(layer.dataLink->data) << layer.dataLink->err();
      layer.dataLink->data->setTable("owners");
    }
    layer.styleChoice->fieldid = c.fieldid;
    TstylePage2* page = makePage();
    page->setLayer(&layer);
    EXPECT_EQ(items(*page->numCombo), c.want);
    EXPECT_EQ(items(*page->nameCombo), c.want);
    EXPECT_EQ(page->numCombo->getselId(), c.selected);
    delete page;
  }

  // A field chosen in one list is selected in the other; the option stays.
  Tlayer& layer = layerWith({"kind", "age"});
  layer.styleChoice->option = style_dataname;
  TstylePage2* page = makePage();
  page->setLayer(&layer);
  page->nameCombo->SetItemIndex(3);
  page->doClick(page->nameCombo);
  EXPECT_EQ(layer.styleChoice->fieldid, 1);
  EXPECT_EQ(page->numCombo->ItemIndex(), 3);
  EXPECT_EQ(layer.styleChoice->option, style_dataname);
  EXPECT_NE(kvpage::layerGroup(layer).find("style option=name by data:age"), std::string::npos)
      << kvpage::layerGroup(layer);
  delete page;
}

// "Change style set": the own set entry named for the project or system,
// browse, and the recent files after a separator; each choice sets the
// style file and raises the events, a cancelled browse keeps the file.
TEST_F(StylePageTest, ChangeStyleSetMenu) {
  Tlayer& layer = layerWith({});
  TstylePage2* page = makePage();
  int32_t setChanges = 0;
  page->onStyleSetChange = [&](Tlayer* l) {
    EXPECT_EQ(l, &layer);
    ++setChanges;
  };
  page->setLayer(&layer);
  auto captions = [](TpopUpMenu3& m) {
    std::vector<std::string> r;
    for (const auto& it : m.root->items) r.push_back(it->caption);
    return r;
  };
  {
    TpopUpMenu3 menu(nullptr);
    page->buildSetMenu(menu);
    EXPECT_EQ(captions(menu),
              (std::vector<std::string>{"Use project style set", "Browse for style file"}));
  }
  Tlayer loose; // no project: the system set
  ASSERT_GE(loose.add(drawing("loose.dra", {})), 0);
  page->setLayer(&loose);
  {
    TpopUpMenu3 menu(nullptr);
    page->buildSetMenu(menu);
    EXPECT_EQ(captions(menu).front(), "Use system style set");
  }
  page->setLayer(&layer);

  recent.groups["stylesets"] = {"/sets/a.zqs", "/sets/b.zqs"};
  TpopUpMenu3 menu(nullptr);
  page->buildSetMenu(menu);
  EXPECT_EQ(captions(menu),
            (std::vector<std::string>{"Use project style set", "Browse for style file", "-",
                                      "a.zqs", "b.zqs"}));
  EXPECT_EQ(menu.root->items[4]->hint, "/sets/b.zqs");
  page->chooseSet(4);
  EXPECT_EQ(layer.styleChoice->stylefile(), "/sets/b.zqs");
  EXPECT_EQ(recent.groups["stylesets"].front(), "/sets/b.zqs");
  EXPECT_EQ(setChanges, 1);
  EXPECT_NE(kvpage::layerGroup(layer).find("styles="), std::string::npos);

  page->chooseSet(0); // a cancelled menu
  EXPECT_EQ(setChanges, 1);
  pickStyleFile = [](Tcontrol*, std::string&) { return false; };
  page->chooseSet(2); // a cancelled browse refreshes all the same
  EXPECT_EQ(layer.styleChoice->stylefile(), "/sets/b.zqs");
  EXPECT_EQ(setChanges, 2);
  pickStyleFile = [](Tcontrol*, std::string& f) {
    f = "/sets/c.zqs";
    return true;
  };
  page->chooseSet(2);
  EXPECT_EQ(layer.styleChoice->stylefile(), "/sets/c.zqs");
  page->chooseSet(1);
  EXPECT_EQ(layer.styleChoice->stylefile(), "");
  EXPECT_EQ(kvpage::layerGroup(layer).find("styles="), std::string::npos);
  EXPECT_EQ(changes, 4);
  delete page;
}

// The style file's dotted box is the hot area: the hint and hand cursor
// over it, a click there asks to edit the set; without a file no box.
struct SpPage : TstylePage2 {
  using TstylePage2::MouseMove;
  using TstylePage2::TstylePage2;
};

TEST_F(StylePageTest, StyleFileHotArea) {
  Tlayer& layer = layerWith({});
  auto* page = new SpPage(form.get());
  page->SetBounds(0, 0, 560, 300);
  Tlayer* edited = nullptr;
  page->onStyleSetEdit = [&](Tlayer* l) { edited = l; };
  page->setLayer(&layer);
  form->Repaint();
  kvpage::pump();
  EXPECT_TRUE(page->setBox.isEmpty());
  page->MouseMove(0, 300, page->setBut->Top() + 5);
  EXPECT_EQ(page->hit, 0);

  layer.styleChoice->setFile(dir + "none.zqs");
  page->Invalidate();
  form->Repaint();
  kvpage::pump();
  ASSERT_FALSE(page->setBox.isEmpty());
  const TRect b = page->setBox;
  page->MouseMove(0, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  EXPECT_EQ(page->hit, 1);
  EXPECT_EQ(page->Hint(), "edit style set");
  EXPECT_TRUE(page->ShowHint());
  page->doClick(page);
  EXPECT_EQ(edited, &layer);
  edited = nullptr;
  page->MouseMove(0, b.left - 2, b.bottom + 20);
  EXPECT_EQ(page->hit, 0);
  EXPECT_FALSE(page->ShowHint());
  page->doClick(page);
  EXPECT_EQ(edited, nullptr);
  delete page;
}
