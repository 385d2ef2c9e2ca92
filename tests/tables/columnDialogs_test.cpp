// The column pop-ups' rules: which names they accept for a source and
// which defaults suit a type, and the new-column dialog's type choices.
#include <gtest/gtest.h>

#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/gdi/canvas.h"
#include "tables/ui/r_columnDialogs.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

class ColumnDialogsTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    cols.Add(ftString, "population_2011");
    cols.Add(ftString, "Owner");
  }
  Tcolumns cols;
};

// Names compared as the source stores them: a dBase table cuts to ten
// upper-case characters with blanks as "_".
TEST_F(ColumnDialogsTest, NamesAsTheSourceStoresThem) {
  const struct {
    const char* name;
    int32_t fileType;
    bool free;
  } cases[] = {
      {"population_2021", file_dbf, false},
      {"population_2021", file_csv, true},
      {"OWNER", file_csv, false},
      {"owner name", file_dbf, true},
      {"?", 0, false},
      {"", 0, false},
      {"  ", 0, false},
      {"height", file_dbf, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(columnNameFree(c.name, &cols, c.fileType), c.free) << c.name << " " << c.fileType;
  EXPECT_EQ(storedColumnName("owner name x", file_dbf), "OWNER_NAME");
}

TEST_F(ColumnDialogsTest, DefaultsSuitTheirType) {
  const struct {
    const char* text;
    int32_t type;
    bool fits;
  } cases[] = {
      {"abc", ftInteger, false}, {"12", ftInteger, true}, {"1.5", ftInteger, false},
      {"1.5", ftFloat, true},    {"x1", ftFloat, false},  {"2000-01-01", ftDate, true},
      {"soon", ftDate, false},   {"", ftInteger, true},   {"anything", ftString, true},
  };
  for (const auto& c : cases) EXPECT_EQ(columnDefaultFits(c.text, c.type), c.fits) << c.text;
}

// The new-column dialog starts with an empty name and OK disabled; a type choice sets
// its default and the places box; a default that does not suit keeps OK
// disabled.
TEST_F(ColumnDialogsTest, NewColumnDialog) {
  TnewCol d(nullptr, &cols);
  EXPECT_EQ(d.edit->text(), "");
  EXPECT_FALSE(d.valid());
  EXPECT_EQ(d.typeBox->Count(), 5);
  d.edit->setText("height");
  d.doChange(d.edit);
  EXPECT_TRUE(d.valid());
  d.typeBox->setselid(ftBoolean);
  d.doChange(d.typeBox);
  EXPECT_EQ(d.defEdit->text(), "no");
  d.typeBox->setselid(ftFloat);
  d.doChange(d.typeBox);
  EXPECT_TRUE(d.placesBox->enabled());
  EXPECT_EQ(d.placesBox->getIndex(), 2);
  d.typeBox->setselid(ftInteger);
  d.doChange(d.typeBox);
  d.defEdit->setText("abc");
  d.doChange(d.defEdit);
  EXPECT_FALSE(d.valid());
  d.fileType = file_csv;
  d.prepare();
  EXPECT_EQ(d.typeBox->Count(), 3) << "no yes/no or date columns in a CSV file";

  TnameCol n(&cols, file_dbf);
  n.edit->setText("POPULATION_2099");
  n.doChange();
  EXPECT_FALSE(n.valid());
}

namespace {

// Pixels of the strip left of `box` (from x 4 to 2 pixels before it) that
// differ from the pop-up's colour: its caption's ink.
int inkLeftOf(Tcanvas& c, const Tcontrol& box) {
  const TRect r = box.BoundsRect();
  const TColor back = c.Pixel(2, r.top + r.height() / 2);
  int ink = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = 4; x < r.left - 2; ++x) ink += c.Pixel(x, y) != back;
  return ink;
}

} // namespace

// Every box of the column pop-ups has its caption drawn to its left.
TEST_F(ColumnDialogsTest, EveryBoxOfThePopUpsHasItsCaption) {
  TnewCol d(nullptr, &cols);
  TnameCol n(&cols, file_dbf);
  TplacesCol p;
  const struct {
    const char* id;
    Tform* popUp;
    Tcontrol* box;
  } cases[] = {
      {"new-name", &d, d.edit},       {"new-type", &d, d.typeBox}, {"new-places", &d, d.placesBox},
      {"new-default", &d, d.defEdit}, {"rename", &n, n.edit},      {"places", &p, p.placesBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tbitmap bm(c.popUp->Width(), c.popUp->Height(), pf24bit);
    c.popUp->Paint(bm.Canvas());
    EXPECT_GT(inkLeftOf(bm.Canvas(), *c.box), 20);
  }
  EXPECT_EQ(n.edit->text(), "");
  EXPECT_FALSE(n.valid());
}
