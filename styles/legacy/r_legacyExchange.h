#pragma once
// Moving styles of the older engine between sets and files: copying chosen
// styles with the symbol styles they use, comma-separated style tables (one
// row a style, one column a key; written in Windows-1252 when every
// character fits, else UTF-8 with a byte-order mark), the default style
// lines and the chart kinds. Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {
class TZQini;
}

namespace korvane::r_style {

class Tstylesetrec;
class Tstylerec;

// Copies the styles of `names` (uids) from source into target, with the
// symbol styles they name, and those these name, each once per call. A
// target style of the same uid is replaced only with overwrite.
void Importstyles(Tstylesetrec& source, Tstylesetrec& target, const TStrings& names,
                  bool overwrite);
// The table of the styles whose types are in obtypes (all when empty).
// False, cause in err, when the file cannot be written.
bool ExportStyles(Tstylesetrec& ssr, const std::string& filename, const std::set<int32_t>& obtypes,
                  std::string& err);
// Reads a whole table, checked before anything changes: the set's styles
// become the table's. False, set untouched, with the failing line in err.
bool importStyles(const std::string& source, Tstylesetrec& target, std::string& err);
// The same into a style file, which changes only when the whole table reads.
bool importStyles(const std::string& source, const std::string& targetFile, std::string& err);
// Section [styles] of the file becomes the default style lines, taken whole
// from [styles] of the manager's defaultStylefile when that file exists,
// else of "default styles.ZQstyles" in the program folder when that exists,
// else the four built-in pairs under the uids 0, 10000, 20000 and 30000.
void SaveDefaultStyles(TZQini& ini);
// The same into a named settings file, saved; false, cause in err, when it
// cannot be written.
bool SaveDefaultStyles(const std::string& filename, std::string& err);

// The uid and style of every style of the type (or of the types), in set
// order; an empty list without a set.
void getTypeList(int32_t obType, const Tstylesetrec* ssr,
                 std::vector<std::pair<std::string, Tstylerec*>>& list);
void getTypeList(const std::set<int32_t>& obTypes, const Tstylesetrec* ssr,
                 std::vector<std::pair<std::string, Tstylerec*>>& list);
// The "name" value and type of every style in set order; a list without a
// set is left as it was.
void getStyleList(const Tstylesetrec* ssr, std::vector<std::pair<std::string, int32_t>>& list);
// A new style of the type named typestr ("polygon", "line", ...) appended to
// the set, its lines those of definition (split at line ends, empty lines
// left out).
Tstylerec* addRange(const std::string& typestr, Tstylesetrec& ssr, const std::string& definition);

// Chart kinds 1 "table" to 8 "split circle"; other codes "single pie",
// other names 3.
std::string ChartName(int32_t code);
int32_t ChartCode(const std::string& name);

// The text of a table file as UTF-8: a byte-order mark or valid UTF-8 as
// UTF-8, anything else as Windows-1252.
std::string tableTextToUtf8(const std::string& bytes);
// Windows-1252 when every character fits, else UTF-8 with a byte-order mark.
std::string tableTextFromUtf8(const std::string& text);

} // namespace korvane::r_style
