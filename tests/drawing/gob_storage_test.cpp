// How a drawing object keeps its fields: a drawing may hold millions, so an
// object stays small and a plain one (read from a file or made by a tool)
// makes no block for the fields it never sets, while an object that sets
// them keeps every value through copies, files and freeing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {
struct GobStorage : ::testing::Test {
  void SetUp() override { createOs(); }
};

// A line like most objects of a large drawing: one part, one attribute.
int32_t addPlainLine(TgobArray& g, double x) {
  const int32_t i = g.add(o_line, TpolyXyValues{{{x, 0}, {x + 1, 1}, {x + 2, 0}}});
  g.a[size_t(i)]->getDataList()[0] = "n" + std::to_string(i);
  return i;
}

// Sets every field kept in the extra block, and the id and caption.
void setRareFields(Tgob& ob) {
  ob.fid = "id7";
  ob.fcaption = "Caption";
  ob.textrotation = 30;
  ob.labelRotation = 15;
  ob.labelFactor = 2;
  ob.labelx = 3;
  ob.labely = 4;
  ob.tipy = 5;
  ob.notes = "a note";
  ob.category = "cat";
  ob.validTimes = Txyvalues{{44000.5, 45000.25}};
  ob.symbolElements = std::make_unique<TsymbolElements>();
  ob.symbolElements->setdef("12=Tree;circle,0,0,90,255:255,9");
}

// What assign copies of them.
void expectRareFields(const Tgob& ob) {
  EXPECT_EQ(ob.fid, "id7");
  EXPECT_EQ(ob.fcaption, "Caption");
  EXPECT_EQ(ob.textrotation, 30);
  EXPECT_EQ(ob.labelRotation, 15);
  EXPECT_EQ(ob.labelFactor, 2);
  EXPECT_EQ(ob.labelx, 3);
  EXPECT_EQ(ob.labely, 4);
  EXPECT_EQ(ob.tipy, 5);
  ASSERT_EQ(ob.validTimes.size(), 1u);
  EXPECT_EQ(ob.validTimes[0].x, 44000.5);
}
} // namespace

// The figure that keeps a drawing of a million plain lines read from a file
// within about 530 MB: 720 bytes before the rarely set fields moved out. The
// attribute values and the style codes are held through one word each:
// packed values (as readers put them in) cost one block, no list.
TEST_F(GobStorage, anObjectTakesAtMost256Bytes) {
  EXPECT_LE(sizeof(Tgob), 256u);
  EXPECT_LE(sizeof(TzqObject), 32u);
}

// The style codes read as the list they stand for; reading, walking or
// copying none makes none, and emptying the list gives it back.
TEST_F(GobStorage, styleCodesReadAsAListAndMakeNoneUntilGiven) {
  Tgob ob, other;
  int walked = 0;
  for (TPoint& p : ob.microstyle) walked += p.x; // no list: an empty walk
  EXPECT_EQ(walked, 0);
  const Tpoints& none = ob.microstyle;
  EXPECT_TRUE(none.empty());
  other.microstyle = ob.microstyle;
  ob.microstyle.clear();
  EXPECT_EQ(ob.microstyle.get().capacity(), 0u) << "still none";
  EXPECT_EQ(&ob.microstyle.get(), &other.microstyle.get()) << "both read the one empty list";

  ob.microstyle.insert(ob.microstyle.end(), TPoint{3, 4}); // into none
  ob.microstyle.insert(ob.microstyle.begin(), TPoint{1, 2});
  ob.microstyle.push_back({5, 6});
  EXPECT_EQ(ob.microstyle, (Tpoints{{1, 2}, {3, 4}, {5, 6}}));
  ob.microstyle.erase(ob.microstyle.begin() + 1);
  EXPECT_EQ(ob.microstyle.size(), 2u);
  EXPECT_EQ(ob.microstyle[1].y, 6);
  other.assign(ob);
  EXPECT_EQ(other.microstyle, ob.microstyle);
  ob.microstyle = Tpoints{};
  EXPECT_EQ(ob.microstyle.get().capacity(), 0u) << "an empty list given frees it";
  EXPECT_EQ(other.microstyle.size(), 2u) << "copies are their own";
  ob.updateStyle(10001, 40, 0);
  EXPECT_EQ(ob.styleValue(10001, 0), 40);
  ob.updateStyle(10001, 0, 0); // the default removes it
  EXPECT_TRUE(ob.microstyle.empty());
}

TEST_F(GobStorage, plainObjectsMakeNoBlockAndRichOnesKeepEveryValue) {
  Tgob fresh;
  EXPECT_EQ(fresh.labelFactor, 1.0);
  EXPECT_EQ(fresh.fextras, nullptr);
  fresh.clear(); // resets every field to its default, making nothing
  fresh.setType(o_line);
  EXPECT_EQ(fresh.fextras, nullptr);
  EXPECT_EQ(fresh.tipx, 50);

  TgobArray g;
  g.addColumn("name", "", ftString);
  for (int k = 0; k < 20; ++k) addPlainLine(g, k * 10.0);
  const int32_t rich = addPlainLine(g, 500);
  setRareFields(*g.a[size_t(rich)]);
  const std::string file = kvtest::freshDir("gobstore") + "lines.dra";
  ASSERT_TRUE(SaveDraFile(g, file)) << g.err();

  TgobArray back;
  ASSERT_TRUE(ReadDra(back, file)) << back.err();
  ASSERT_EQ(back.getcount(), g.getcount());
  for (int32_t i = 0; i < back.getcount(); ++i) {
    SCOPED_TRACE(i);
    Tgob& ob = *back.a[size_t(i)];
    if (i == rich) {
      EXPECT_NE(ob.fextras, nullptr);
      EXPECT_EQ(ob.fcaption, "Caption");
      EXPECT_EQ(ob.notes, "a note");
      EXPECT_EQ(ob.category, "cat");
      EXPECT_EQ(ob.textrotation, 30);
      EXPECT_NE(ob.symbolElements, nullptr);
    } else {
      EXPECT_EQ(ob.fextras, nullptr);
      EXPECT_TRUE(ob.fid.empty());
      EXPECT_EQ(ob.getDataList()[0], "n" + std::to_string(i));
      EXPECT_EQ(ob.tipx, 50);
    }
  }

  // A copy holds its own values: freeing the source leaves them whole.
  auto source = std::make_unique<Tgob>();
  source->setType(o_line);
  source->xy = {{{0, 0}, {1, 1}}};
  setRareFields(*source);
  Tgob copy, plainCopy;
  copy.assign(*source);
  plainCopy.assign(fresh);
  EXPECT_EQ(plainCopy.fextras, nullptr);
  EXPECT_NE(copy.fextras, source->fextras);
  source.reset();
  expectRareFields(copy);
  // Clearing keeps the notes, as it always has, and resets the label.
  copy.notes = "a note";
  copy.clear();
  EXPECT_EQ(copy.notes, "a note");
  EXPECT_EQ(copy.labelFactor, 1.0);
  EXPECT_TRUE(copy.fcaption.empty());
}

// The values list held inside the object answers as the owning pointer it
// replaced: none until made or filled, made and empty after getDataList,
// none again after reset; copies between objects keep the values.
TEST_F(GobStorage, valuesListAnswersAsAnOwningPointerWould) {
  Tgob ob;
  EXPECT_FALSE(ob.fdataList);
  EXPECT_EQ(ob.fdataList.get(), nullptr);
  EXPECT_TRUE(ob.fdataList->empty()); // reads as an empty list, never a null one
  EXPECT_EQ(ob.getcol(0), "");
  ob.getDataList();
  EXPECT_TRUE(ob.fdataList);
  EXPECT_TRUE(ob.fdataList->empty());
  ob.fdataList.reset();
  EXPECT_FALSE(ob.fdataList);
  ob.fdataList->push_back("a"); // filled without getDataList: made all the same
  EXPECT_TRUE(ob.fdataList);
  EXPECT_EQ(ob.getcol(0), "a");

  Tgob copy;
  copy.assign(ob);
  EXPECT_EQ(*copy.fdataList, TStrings{"a"});
  ob.fdataList.reset();
  EXPECT_TRUE(ob.fdataList->empty());
  EXPECT_EQ(ob.fdataList->capacity(), 0u); // reset gives its storage back
  copy.inherit(ob, true);                  // a source without values empties the copy's
  EXPECT_TRUE(copy.fdataList->empty());
}

// Values put in packed read the same through every door: without unpacking
// (size, at, getcol, queries, the file writer), and as the list, which the
// first use of it makes with the same texts. Copies stay packed; clear keeps
// the list made and reset forgets it.
TEST_F(GobStorage, packedValuesReadAsTheListTheyStandFor) {
  const std::string longText(300, 'x'), nul("a\0b", 3);
  const std::vector<TStrings> cases = {
      {},
      {""},
      {"", "", ""},
      {"one", "", "three"},
      {longText, nul, "\"quoted, text\"", "line\r\nbreak"},
      // the texts together just within and just past the short ends' reach
      {std::string(65534, 'a'), "b", ""},
      {std::string(65535, 'a'), "b", "", "c"},
      {"z", std::string(200000, 'w'), "y"},
      // the texts together just within and just past the byte ends' reach
      {std::string(254, 'a'), "b", ""},
      {std::string(255, 'a'), "b"},
      // blocks either side of 8, 16 and 128 bytes, the pooled blocks' sizes
      {std::string(3, 'p')},
      {std::string(4, 'p')},
      {std::string(11, 'p')},
      {std::string(12, 'p')},
      {std::string(61, 'q'), std::string(61, 'r')},
      {std::string(61, 'q'), std::string(62, 'r')},
  };
  for (const TStrings& values : cases) {
    SCOPED_TRACE(values.size() ? values[0].size() : 0);
    TgobArray g;
    for (size_t i = 0; i < values.size(); ++i) g.addColumn("c" + std::to_string(i), "", ftString);
    Tgob& ob = *g.getItem(g.add(o_point, Txyvalues{{1, 2}}));
    ob.fdataList.pack(values);
    EXPECT_TRUE(ob.fdataList);
    EXPECT_EQ(ob.fdataList.packed(), !values.empty());
    ASSERT_EQ(ob.fdataList.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(ob.fdataList.at(i), values[i]);
      if (values[i] != "\"quoted, text\"") {
        EXPECT_EQ(ob.getcol(int32_t(i)), values[i]);
      }
    }
    if (!values.empty()) {
      EXPECT_EQ(g.FindFromDataValue(0, values[0]), 0);
    }

    Tgob copy;
    copy.assign(ob);
    EXPECT_EQ(copy.fdataList.packed(), !values.empty());
    std::vector<uint8_t> packedFile, listFile;
    TwriteDra w;
    ASSERT_TRUE(w.saveToMem(g, packedFile));
    EXPECT_EQ(ob.fdataList.packed(), !values.empty()) << "the writer read them as they are";

    EXPECT_EQ(*ob.fdataList, values); // unpacked on first use of the list
    EXPECT_FALSE(ob.fdataList.packed());
    EXPECT_EQ(*copy.fdataList, values);
    ASSERT_TRUE(w.saveToMem(g, listFile));
    EXPECT_EQ(packedFile, listFile);

    ob.fdataList.pack(values);
    ob.fdataList.clear();
    EXPECT_TRUE(ob.fdataList);
    EXPECT_EQ(ob.fdataList.size(), 0u);
    ob.fdataList.pack(values);
    ob.fdataList.reset();
    EXPECT_FALSE(ob.fdataList);
  }
}
