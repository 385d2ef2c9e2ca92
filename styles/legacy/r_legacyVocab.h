#pragma once
// The words of the older style engine: each family of numeric codes (line
// types, fills, arrows, symbols, relations, ...) is one table of (code, name)
// rows, read both ways. A name lookup of a code the family lacks gives the
// family's word for other codes (often empty); a code lookup compares the
// whole text exactly (two families ignore case) and gives the family's code
// for other names. Rows "written only" are named but never read back; rows
// "read only" are read but never named. Pure: any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::r_style {

enum class Tvocab : int32_t {
  arrow,
  arrowPath,
  captionBack,
  captionFill,
  caption,
  captionChoice,
  line,
  alignment,
  fill,
  justify,
  lineJustify,
  text,
  endtype,
  anchor,
  border,
  furniture,
  paper,
  symbol,
  tree,
  object,
  mod,
  label,
  effect,
  textEffect,
  size,
  criteria,
  relation,
  find,
  collar,
  grid,
  time,
  tool,
  op,
  dataRule,
  token
};
constexpr int32_t vocabFamilies = 35;

// The word of a code in a family.
std::string vocabName(Tvocab family, int32_t code);
// The code of a word in a family.
int32_t vocabCode(Tvocab family, const std::string& name);
// The family's lookups as the manager names them ("lineName" / "lineCode").
const char* vocabNameFn(Tvocab family);
const char* vocabCodeFn(Tvocab family);

// One row of a family's table, for listings and checks.
struct TvocabEntry {
  int32_t code;
  std::string name;
  bool writtenOnly; // named, never read back
  bool readOnly;    // read, never named
};
// The rows of a family in table order; empty for the tools, whose words are
// the environment object's.
std::vector<TvocabEntry> vocabRows(Tvocab family);
// The family's word for other codes (empty when none) and code for other names.
std::string vocabOtherName(Tvocab family);
int32_t vocabOtherCode(Tvocab family);
bool vocabAnyCase(Tvocab family);

// Hatch fills, codes 2 to 8.
inline bool isHatchFill(int32_t code) {
  return code >= 2 && code <= 8;
}

} // namespace korvane::r_style
