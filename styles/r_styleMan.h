#pragma once
// The words of the older style engine that the converters of older files in
// this subsystem need: colour names by value, symbol alignments along lines
// and object types. The legacy style engine's manager builds on these
// tables; they are pure and keep no state.
#include <cstdint>
#include <string>

namespace korvane {

class TstyleMan {
public:
  // The name of the named colour (codes 2001 to 2023) with exactly that
  // value, the highest code when several share it; else the value in decimal.
  static std::string colourNameFromRGB(int32_t colour);
  // 0 "upright", 1 "vertical axis follows line", 2 "horizontal axis follows
  // line"; empty for other codes.
  static std::string alignmentName(int32_t code);
  // The code of an alignment name (exact); 0 for other names, "upright" among them.
  static int32_t alignmentCode(const std::string& name);
  // The object or style type name of a drawing-model object type ("point",
  // "line", "polygon", "text", ...); empty for other codes.
  static std::string ObjectName(int32_t code);
  // The code of an object type name (exact); "fill" also gives 6; 6 for other names.
  static int32_t ObjectCode(const std::string& name);
};

} // namespace korvane
