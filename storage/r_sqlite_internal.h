#pragma once
// Helpers shared by the SQLite layer's sources; not for other modules.
#include <string>
#include <vector>

#include "platform/core/text_case.h"

namespace korvane {

class TliteDB;

std::string upperAscii(std::string s);
// A table of the file the layer attaches ("newdb") for one operation,
// named apart from every table name: attachedName gives the form the
// layer's functions take, which no name read from a file or typed can
// take, whatever dots and quotes it holds. splitQualified gives the schema
// and the table of that form; false (parts untouched) for any other name.
std::string attachedName(const std::string& table);
bool splitQualified(const std::string& name, std::string& schema, std::string& table);
bool isQualified(const std::string& name);
// The table name as it goes into SQL: the schema and the table of a
// qualified name each quoted as an identifier, any other name quoted whole.
std::string tableRef(const std::string& name);
// A number with at most maxdec decimals, trailing zeros dropped, '.' as separator.
std::string numberText(double d, int32_t maxdec);
// The local time as "yyyy-mm-dd hh:mm:ss".
std::string nowStamp();
// True for 1 to 8 ASCII letters and digits.
bool safeExtension(const std::string& ext);
void sqliteTraceText(TliteDB* db, const char* text);

// One table definition split into its parts.
struct TtableDef {
  struct Item {
    std::string text; // the definition as written, trimmed
    std::string name; // column name, unquoted; empty for a table constraint
  };
  std::vector<Item> items; // columns and table constraints in written order
  std::string tail;        // what follows the closing parenthesis (WITHOUT ROWID, STRICT)
};
// Splits a CREATE TABLE text at its top-level commas, respecting quotes,
// brackets, nested parentheses and comments. False when the text has no
// balanced definition list.
bool parseCreateTable(const std::string& sql, TtableDef& def);
// The first token of a definition, unquoted.
std::string firstIdentifier(const std::string& text);

} // namespace korvane
