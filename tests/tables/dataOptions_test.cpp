// The data options: what each group reads with nothing stored and with its
// fall-backs, and what a click in the dialog sets and stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "platform/vcl/controls.h"
#include "storage/r_File.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_dataOptions.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class DataOptionsTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    if (!recent) recent = std::make_unique<Trecent>();
    ini().EraseAll();
    host = std::make_unique<Tform>();
    host->SetBounds(0, 0, 300, 600);
  }
  void TearDown() override { host.reset(); }
  TZQini& ini() { return recent->dataSettings(); }
  // A click on a box as the user makes it: the box flips, then its event.
  void click(TdataOptions& d, TcheckBox* b) {
    b->setchecked(!b->checked());
    d.doClick(b);
  }
  std::unique_ptr<Tform> host;
};

} // namespace

// With nothing stored: the live layer's group and a file's group read every
// key on but the style name (and, for a file, "user fields first"); a file
// group falls back to section "data options".
TEST_F(DataOptionsTest, DefaultsAndFallBacks) {
  const struct {
    const char* group;
    const char* key;
    bool on;
  } cases[] = {
      {"data options", "ZQ:obtype", true},     {"data options", "ZQ:stylename", false},
      {"data options", "ZQ:datafirst", false}, {"data options", "ZQ:multicaption", true},
      {"roads.dbf", "ZQ:caption", true},       {"roads.dbf", "ZQ:stylename", false},
      {"roads.dbf", "ZQ:datafirst", false},    {"roads.dbf", "ZQ:acres", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dataOption(c.group, c.key), c.on) << c.group << " " << c.key;
  ini().writestring("data options", "ZQ:acres", "no,80");
  EXPECT_FALSE(dataOption("roads.dbf", "ZQ:acres"));
  ini().writestring("roads.dbf", "ZQ:acres", "yes,80");
  EXPECT_TRUE(dataOption("roads.dbf", "ZQ:acres"));
}

// The live layer's options and its default fields in section "live" (what
// the Resources tab keeps) stand for each other: an option of its own comes
// first, then the default field, then the default. Storing an option writes
// the default field too, all nine at once when there were none.
TEST_F(DataOptionsTest, TheLiveOptionsFollowTheDefaultFields) {
  ini().writestring("live", "field:ZQ:10", "no,200");
  ini().writestring("live", "field:ZQ:16", "yes,80");
  EXPECT_FALSE(dataOption("data options", "ZQ:caption"));
  EXPECT_TRUE(dataOption("data options", "ZQ:stylename"));
  EXPECT_TRUE(dataOption("data options", "ZQ:area")); // no entry: the default
  ini().writestring("live field options", "ZQ:caption", "yes");
  EXPECT_TRUE(dataOption("data options", "ZQ:caption"));
  EXPECT_EQ(liveFieldOption(ini(), 10), "yes");
  EXPECT_EQ(liveFieldOption(ini(), 7), "");
  mirrorLiveFieldOption(ini(), 16, false);
  EXPECT_EQ(ini().readString("live field options", "ZQ:stylename", ""), "no");

  ini().EraseAll();
  storeDataOption("data options", "ZQ:id", false);
  const char* const want[][2] = {{"3", "yes,80"}, {"4", "no,80"},  {"10", "yes,200"},
                                 {"2", "yes,80"}, {"16", "no,80"}, {"5", "yes,80"},
                                 {"8", "yes,80"}, {"9", "yes,80"}, {"6", "yes,80"}};
  for (const auto& w : want)
    EXPECT_EQ(ini().readString("live", std::string("field:ZQ:") + w[0], ""), w[1]) << w[0];
  storeDataOption("data options", "ZQ:caption", false);
  EXPECT_EQ(ini().readString("live", "field:ZQ:10", ""), "no,200");
  EXPECT_EQ(ini().readString("live", "field:ZQ:4", ""), "no,80");
  // An option without a default field leaves the section alone.
  storeDataOption("data options", "ZQ:multicaption", false);
  EXPECT_EQ(ini().readString("live", "field:ZQ:0", "none"), "none");
}

// The boxes a dialog has with and without a form and columns, and its two
// heights.
TEST_F(DataOptionsTest, BoxesAndHeights) {
  Tcolumns cols;
  cols.Add(ftString, "name");
  TdataEntry* form = new TdataEntry(host.get());
  TdataOptions withForm(form, nullptr, "", nullptr);
  EXPECT_EQ(withForm.fgroup, "data options");
  EXPECT_TRUE(withForm.multiBox && withForm.haBox && withForm.acreBox);
  EXPECT_EQ(withForm.beforeBox, nullptr);
  EXPECT_EQ(withForm.listBox, nullptr);
  EXPECT_EQ(withForm.Height(), os.gp(188));
  EXPECT_TRUE(withForm.typeBox->checked());
  EXPECT_FALSE(withForm.stylenameBox->checked());
  TdataOptions noForm(nullptr, nullptr, "roads.dbf", &cols);
  EXPECT_EQ(noForm.multiBox, nullptr);
  EXPECT_NE(noForm.beforeBox, nullptr);
  EXPECT_NE(noForm.listBox, nullptr);
  EXPECT_EQ(noForm.Height(), os.gp(308));
}

// A click sets the form's flag and stores the key: for the live layer's
// group in both stores, for a file's group only as its column setting.
// Unticking the caption or the area disables the boxes that depend on it.
TEST_F(DataOptionsTest, ClicksSetTheFormAndAreStored) {
  TdataEntry* form = new TdataEntry(host.get());
  TdataOptions live(form, nullptr, "data options", nullptr);
  click(live, live.typeBox);
  EXPECT_FALSE(form->withType);
  EXPECT_EQ(ini().readString("live field options", "ZQ:obtype", ""), "no");
  EXPECT_FALSE(dataOption("data options", "ZQ:obtype"));
  click(live, live.capBox);
  EXPECT_FALSE(live.multiBox->enabled());
  click(live, live.areaBox);
  EXPECT_FALSE(live.haBox->enabled());
  EXPECT_FALSE(live.acreBox->enabled());

  ini().EraseAll();
  TdataOptions file(nullptr, nullptr, "roads.dbf", nullptr);
  click(file, file.lenBox);
  EXPECT_FALSE(dataOption("roads.dbf", "ZQ:length"));
  EXPECT_FALSE(ini().sectionExists("live field options"));
  EXPECT_TRUE(dataOption("data options", "ZQ:length"));
}

// Unticking a column in the list hides it and stores the choice, so that a
// later rebuild of the columns keeps it.
TEST_F(DataOptionsTest, AColumnUntickedIsStored) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("height", "", ftInteger);
  g.columns().setname = "roads.dbf";
  TdataOptions d(nullptr, nullptr, "", &g.columns());
  d.onPreShow(&d);
  ASSERT_EQ(d.listBox->Count(), 2);
  d.listBox->SetSelected(1, false);
  d.doClick(d.listBox);
  EXPECT_TRUE(g.columns().getitem(1)->hidden);
  Tcolumns again;
  again.Add(ftString, "name");
  again.Add(ftInteger, "height");
  recent->getcolumns(nullptr, "roads.dbf", again);
  EXPECT_TRUE(again.getitem(1)->hidden) << ini().asText();
  d.doClick(d.allBut);
  EXPECT_FALSE(g.columns().getitem(1)->hidden);
}
