// The older style engine's words: colourNameFromRGB, alignmentName,
// alignmentCode, ObjectName and ObjectCode.
#include "styles/r_styleMan.h"

#include "graphics/r_colour.h"

namespace korvane {

namespace {

struct TvocabRow {
  int32_t code;
  const char* name;
};

constexpr TvocabRow kAlignments[] = {
    {0, "upright"}, {1, "vertical axis follows line"}, {2, "horizontal axis follows line"}};

constexpr TvocabRow kObjectNames[] = {
    {0, "empty"},  {1, "point"},           {2, "line"},       {6, "polygon"}, {14, "range"},
    {15, "chart"}, {16, "legend"},         {17, "symbol"},    {18, "atlas"},  {19, "division"},
    {20, "text"},  {53, "compound style"}, {54, "attribute"}, {101, "header"}};

} // namespace

std::string TstyleMan::colourNameFromRGB(int32_t colour) {
  return korvane::colourNameFromRGB(colour);
}

std::string TstyleMan::alignmentName(int32_t code) {
  for (const auto& r : kAlignments)
    if (r.code == code) return r.name;
  return {};
}

int32_t TstyleMan::alignmentCode(const std::string& name) {
  // "upright" is written but not read: it is the answer for other names anyway.
  for (const auto& r : kAlignments)
    if (r.code != 0 && name == r.name) return r.code;
  return 0;
}

std::string TstyleMan::ObjectName(int32_t code) {
  for (const auto& r : kObjectNames)
    if (r.code == code) return r.name;
  return {};
}

int32_t TstyleMan::ObjectCode(const std::string& name) {
  for (const auto& r : kObjectNames)
    if (name == r.name) return r.code;
  if (name == "fill") return 6;
  return 6;
}

} // namespace korvane
