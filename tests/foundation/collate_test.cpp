// The locale order of texts: the keys made for sorting order texts exactly as
// the comparison does, and the sort keeps equal texts in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/r_collate.h"

using namespace korvane;

TEST(Collate, KeysOrderTextsAsTheComparisonDoes) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "A",
                                          "ab",
                                          "aB",
                                          "b",
                                          "Caf\xc3\xa9",
                                          "cafe",
                                          "Cafe",
                                          "caf\xe9",
                                          "\xc5\xb5yn",
                                          "wyn",
                                          "Ll\xc5\xb7n",
                                          "llyn",
                                          "z",
                                          "\xff",
                                          "\xc3",
                                          "a\xf0\x9f\x97\xba",
                                          "a b",
                                          "a-b",
                                          "10",
                                          "9",
                                          "\xe2\x80\x93"};
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const int want = localeCompareText(a, b);
      const int got = sign(localeSortKey(a).compare(localeSortKey(b)));
      EXPECT_EQ(got, want) << '"' << a << "\" vs \"" << b << '"';
    }
}

TEST(Collate, SortKeepsEqualTextsInTheirOrder) {
  std::vector<std::string> v = {"b", "a", "B", "a", "A"};
  localeSortTexts(v);
  std::vector<std::string> want = v;
  std::stable_sort(want.begin(), want.end(), localeLessText);
  EXPECT_EQ(v, want);
  EXPECT_EQ(v.front(), localeLessText("a", "A") ? "a" : "A");
}
