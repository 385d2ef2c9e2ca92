// The new attribute column dialog TnewField: the name checked against the
// names in use, the type list and its default controls, and what OK stores
// and adds.
#include <strings.h>

#include <tuple>

#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/controls/r_edit_pickers.h"

using namespace korvane;

namespace {

class NewField : public kvui::UiTest {};

// A schema of a few columns that records what is added to it.
struct FakeSchema : TnewFieldTarget {
  std::vector<std::string> names{"Name", "Area"};
  std::vector<std::tuple<std::string, std::string, int32_t>> added;
  bool hasColumn(const std::string& n) const override {
    for (const auto& s : names)
      if (strcasecmp(s.c_str(), n.c_str()) == 0) return true;
    return false;
  }
  void addColumn(const std::string& n, const std::string& def, int32_t type) override {
    added.emplace_back(n, def, type);
  }
};

constexpr int32_t kPink = 0xF2F2FF;  // #FFF2F2
constexpr int32_t kGreen = 0xF2FFF2; // #F2FFF2

void typeName(TnewField& f, const std::string& s) {
  f.nameedit->setText(s);
  f.nameedit->ForceChange();
}

void chooseType(TnewField& f, int32_t id) {
  f.typeBox->setselid(id);
  f.typeBox->onClick(f.typeBox);
}

} // namespace

TEST_F(NewField, nameIsCheckedAgainstTheColumnsInAnyLetterCase) {
  FakeSchema schema;
  TnewField f(&schema);
  showForm(f, f.Width(), f.Height(), 40, 40);
  EXPECT_FALSE(f.okbut->enabled());
  EXPECT_EQ(f.nameedit->colour, kPink);
  const int px = f.nameedit->Left() + f.nameedit->Width() - 4;
  const int py = f.nameedit->Top() + f.nameedit->Height() / 2;
  EXPECT_EQ(kvui::rgbAt(f, px, py), 0xFFF2F2u);
  EXPECT_EQ(f.typeBox->getselId(), ftString);

  const struct {
    const char* id;
    const char* name;
    bool ok;
  } cases[] = {
      {"name-1 new", "Height", true},        {"name-2 in use, other case", "nAME", false},
      {"name-3 new again", "Heights", true}, {"name-4 in use", "Area", false},
      {"name-5 cleared", "", false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    typeName(f, t.name);
    EXPECT_EQ(f.okbut->enabled(), t.ok);
    EXPECT_EQ(f.nameedit->colour, t.ok ? kGreen : kPink);
  }
  // Built on a list of names, that list is checked.
  const std::vector<std::string> inUse{"Owner", "Date"};
  TnewField l(&inUse);
  typeName(l, "OWNER");
  EXPECT_FALSE(l.okbut->enabled());
  typeName(l, "Name");
  EXPECT_TRUE(l.okbut->enabled());
  // With nothing to compare with, any name but an empty one is taken.
  TnewField n(static_cast<TnewFieldTarget*>(nullptr));
  typeName(n, "Name");
  EXPECT_TRUE(n.okbut->enabled());
  typeName(n, "");
  EXPECT_FALSE(n.okbut->enabled());
  EXPECT_EQ(n.nameedit->colour, kPink);
}

TEST_F(NewField, typeListShowsTheMatchingDefaultControl) {
  TnewField f(static_cast<TnewFieldTarget*>(nullptr));
  f.defEdit->setText("abc");
  const struct {
    const char* id;
    int32_t type;
    const char* text; // of the default box; nullptr when hidden
    bool boolShown, dateShown;
  } cases[] = {
      {"type-1 string keeps its text", ftString, "abc", false, false},
      {"type-2 integer", ftInteger, "0", false, false},
      {"type-3 string keeps 0", ftString, "0", false, false},
      {"type-4 boolean", ftBoolean, nullptr, true, false},
      {"type-5 date", ftDate, nullptr, false, true},
      {"type-6 decimal", ftFloat, "0", false, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    if (t.type == ftFloat) f.defEdit->setText("x");
    chooseType(f, t.type);
    EXPECT_EQ(f.ftype, t.type);
    EXPECT_EQ(f.defEdit->Visible(), t.text != nullptr);
    if (t.text) {
      EXPECT_EQ(f.defEdit->text(), t.text);
    }
    EXPECT_EQ(f.boolBox->Visible(), t.boolShown);
    EXPECT_EQ(f.dateBox->Visible(), t.dateShown);
  }
}

TEST_F(NewField, okStoresTheDefaultAndAddsTheColumn) {
  const struct {
    const char* id;
    int32_t type;
    std::function<void(TnewField&)> set;
    const char* stored;
  } cases[] = {
      {"ok-1 yes", ftBoolean, [](TnewField& f) { f.boolBox->setchecked(true); }, "yes"},
      {"ok-2 no", ftBoolean, [](TnewField& f) { f.boolBox->setchecked(false); }, "no"},
      {"ok-3 date", ftDate,
       [](TnewField& f) {
         f.dateBox->onPick = [](TpickDate& p) {
           p.setDT(createDateMan().EncodeDateTime(2024, 3, 5, 12, 0, 0));
           return true;
         };
         f.dateBox->pick();
       },
       "2024-03-05"},
      {"ok-4 number as typed", ftInteger, [](TnewField& f) { f.defEdit->setText("12x"); }, "12x"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    FakeSchema schema;
    TnewField f(&schema);
    Application().CallLater(20, [&] {
      typeName(f, "Built");
      chooseType(f, t.type);
      t.set(f);
      f.okbut->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
      f.okbut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    EXPECT_TRUE(f.execute(20, 20));
    EXPECT_EQ(f.defaultvalue(), t.stored);
    ASSERT_EQ(schema.added.size(), 1u);
    EXPECT_EQ(schema.added[0],
              std::make_tuple(std::string("Built"), std::string(t.stored), t.type));
  }

  // Cancelled: nothing is added or changed.
  FakeSchema schema;
  TnewField c(&schema);
  c.setName("Kept");
  Application().CallLater(20, [&] {
    typeName(c, "Other");
    c.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(c.execute(20, 20));
  EXPECT_EQ(c.name(), "Kept");
  EXPECT_TRUE(schema.added.empty());
}

// Editing an existing entry of a name list: the preset default goes into the
// control of the preset type, the preset name is accepted unedited, and
// nothing is added anywhere.
TEST_F(NewField, presetEntryOfANameList) {
  const std::vector<std::string> inUse{"Open", "Owner"};
  const struct {
    const char* id;
    int32_t type;
    const char* preset;
    const char* stored;
  } cases[] = {
      {"preset-1 boolean", ftBoolean, "yes", "yes"},
      {"preset-2 date", ftDate, "2021-11-30 00:00:00", "2021-11-30"},
      {"preset-3 text", ftString, "abc", "abc"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TnewField f(&inUse);
    f.setName("Open");
    f.setFieldType(t.type);
    f.setDefaultvalue(t.preset);
    f.setVisibleField(false);
    f.withVisible = true;
    const int h0 = f.Height();
    bool okAtOpen = false;
    int32_t listed = -1;
    int h = 0;
    Application().CallLater(20, [&] {
      okAtOpen = f.okbut->enabled();
      listed = f.typeBox->getselId();
      h = f.Height();
      f.okbut->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
      f.okbut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    EXPECT_TRUE(f.execute(20, 20));
    EXPECT_TRUE(okAtOpen);
    EXPECT_EQ(listed, ftString);
    EXPECT_EQ(h, h0 + osScreen().gp(20));
    EXPECT_EQ(f.name(), "Open");
    EXPECT_EQ(f.fieldType(), t.type);
    EXPECT_EQ(f.defaultvalue(), t.stored);
    EXPECT_FALSE(f.visibleField());
  }
}
