#pragma once
// The order of texts as the user's locale sorts them (ICU's collation for
// the locale of the environment), without regard to letter case: the order
// of the program's sorted lists of names and values.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// -1, 0 or 1. Texts equal to the collation but not byte for byte (letter
// case only) are ordered by their code points, so the order is total. Bytes
// that are not UTF-8 stand for the Latin-1 characters of their values.
int32_t localeCompareText(const std::string& a, const std::string& b);
inline bool localeLessText(const std::string& a, const std::string& b) {
  return localeCompareText(a, b) < 0;
}
// Bytes that order as localeCompareText orders the texts (compared as
// unsigned bytes, std::string's own order): for sorting many texts, where a
// key made once per text is far cheaper than a collation per comparison.
std::string localeSortKey(const std::string& text);
// Sorts `items` by localeCompareText, equal texts keeping their order.
void localeSortTexts(std::vector<std::string>& items);

} // namespace korvane
