#include <gtest/gtest.h>

#include <set>

#include "foundation/r_os_text.h"
#include "styles/legacy/r_legacyVocab.h"
#include "styles/r_styleMan.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

Tvocab legacyVocabAt(int32_t i) {
  return Tvocab(i);
}

} // namespace

// The common rules, for every family from its own table.
TEST(LegacyVocab, EveryFamilyAnswersBothWaysWithItsFallbacks) {
  for (int32_t i = 0; i < vocabFamilies; ++i) {
    const Tvocab f = legacyVocabAt(i);
    SCOPED_TRACE(vocabNameFn(f));
    if (f == Tvocab::tool) {
      EXPECT_EQ(vocabName(f, 3), osText().toolname(3));
      EXPECT_EQ(vocabCode(f, osText().toolname(3)), osText().toolcode(osText().toolname(3)));
      continue;
    }
    const auto rows = vocabRows(f);
    ASSERT_FALSE(rows.empty());
    std::set<int32_t> codes;
    for (const auto& r : rows) {
      codes.insert(r.code);
      if (r.readOnly) {
        EXPECT_NE(vocabName(f, r.code), r.name) << r.name;
        EXPECT_EQ(vocabCode(f, r.name), r.code) << r.name;
      } else {
        EXPECT_EQ(vocabName(f, r.code), r.name);
        if (r.writtenOnly)
          EXPECT_EQ(vocabCode(f, r.name), vocabOtherCode(f)) << r.name;
        else
          EXPECT_EQ(vocabCode(f, r.name), r.code) << r.name;
      }
      if (vocabAnyCase(f) && !r.writtenOnly) {
        std::string upper = r.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(vocabCode(f, upper), r.code) << upper;
      }
    }
    // A code the family lacks, a name it lacks and the empty text.
    int32_t missing = 77777;
    while (codes.count(missing)) ++missing;
    EXPECT_EQ(vocabName(f, missing), vocabOtherName(f));
    EXPECT_EQ(vocabCode(f, "no such word"), vocabOtherCode(f));
    EXPECT_EQ(vocabCode(f, ""), vocabOtherCode(f));
  }
}

TEST(LegacyVocab, FamilyCases) {
  struct {
    const char* id;
    Tvocab f;
    int32_t code;
    const char* name;
  } names[] = {
      {"line-28", Tvocab::line, 28, "none"},
      {"line-31", Tvocab::line, 31, "none"},
      {"choice-17", Tvocab::captionChoice, 17, "default caption"},
      {"mod-3", Tvocab::mod, 3, "fill colour"},
      {"op-2", Tvocab::op, 2, "="},
      {"fill-12", Tvocab::fill, 12, ""},
      {"arrowpath-7", Tvocab::arrowPath, 7, ""},
      {"linejustify-9", Tvocab::lineJustify, 9, ""},
      {"tree-4", Tvocab::tree, 4, ""},
      {"time-8", Tvocab::time, 8, ""},
      {"object-6", Tvocab::object, 6, "polygon"},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(vocabName(c.f, c.code), c.name);
  }
  struct {
    const char* id;
    Tvocab f;
    const char* text;
    int32_t code;
  } codes[] = {
      {"anchor-written-only", Tvocab::anchor, "top left", 1},
      {"anchor-none", Tvocab::anchor, "none", 0},
      {"justify-left", Tvocab::justify, "left", 1},
      {"justify-other", Tvocab::justify, "middle", 1},
      {"border-single", Tvocab::border, "single line", 1},
      {"line-case", Tvocab::line, "Solid", 19},
      {"line-empty", Tvocab::line, "", 19},
      {"symbol-any-case", Tvocab::symbol, "Solid Circle", 1},
      {"symbol-other", Tvocab::symbol, "star", 3},
      {"tree-any-case", Tvocab::tree, "GLOBE", 1},
      {"object-fill", Tvocab::object, "fill", 6},
      {"object-area", Tvocab::object, "area", 6},
      {"choice-data-column", Tvocab::captionChoice, "data:owner", 21},
      {"choice-data", Tvocab::captionChoice, "data", 21},
      {"choice-external", Tvocab::captionChoice, "external data", 22},
      {"choice-external-column", Tvocab::captionChoice, "external data:road", 22},
      {"choice-case", Tvocab::captionChoice, "Data", 1},
      {"relation-all-inside", Tvocab::relation, "all inside", 9},
      {"relation-inside", Tvocab::relation, "inside", 8},
      {"criteria-invalid", Tvocab::criteria, "invalid", -1},
      {"op-equal", Tvocab::op, "=", 4},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(vocabCode(c.f, c.text), c.code);
  }
  EXPECT_FALSE(isHatchFill(1));
  EXPECT_FALSE(isHatchFill(9));
  EXPECT_FALSE(isHatchFill(20));
  EXPECT_TRUE(isHatchFill(2));
  EXPECT_TRUE(isHatchFill(8));
}

// The older-style converter's words are the same as the engine's.
TEST(LegacyVocab, ConverterWordsAgree) {
  for (int32_t code = -2; code < 120; ++code) {
    EXPECT_EQ(korvane::TstyleMan::alignmentName(code), vocabName(Tvocab::alignment, code));
    EXPECT_EQ(korvane::TstyleMan::ObjectName(code), vocabName(Tvocab::object, code));
  }
  for (const char* w : {"upright", "vertical axis follows line", "fill", "text", "x", ""}) {
    EXPECT_EQ(korvane::TstyleMan::alignmentCode(w), vocabCode(Tvocab::alignment, w)) << w;
    EXPECT_EQ(korvane::TstyleMan::ObjectCode(w), vocabCode(Tvocab::object, w)) << w;
  }
}
