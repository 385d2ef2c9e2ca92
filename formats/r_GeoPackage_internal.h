#pragma once
// Helpers shared by the GeoPackage sources only.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/r_types.h"
#include "platform/core/text_case.h"

struct sqlite3_stmt;

namespace korvane {

// The object type of a table's geometry type name (any case): o_point,
// o_line or o_polyGon for the point, curve and surface types and their multi
// forms; 0 for GEOMETRY, GEOMETRYCOLLECTION and names not known, whose rows
// may hold any type.
int32_t gpkgTableKind(const std::string& typeName);

class TliteDB;
class Tgob;
// The declared type of each column of a table, in column order.
TStrings gpkgDeclaredTypes(TliteDB& db, const std::string& table);
// The drawing column type of a GeoPackage column's declared type: BOOLEAN,
// DATE, DATETIME (or TIMESTAMP), the integer and real types and TEXT;
// `code` (the SQLite layer's reading of it) for types the standard does not
// name, a blob type as text.
int32_t gpkgFieldType(const std::string& declared, int32_t code);
// Stores column c of the current row as attribute a of the object: a
// boolean (column type ftBoolean) as "yes" or "no", a real number in the
// shortest form that reads back as the same number, NULL as empty, anything
// else as its text. Gives the decimals a fixed-point text of that real
// needs (at most 20), -1 for a value that is no real.
int32_t gpkgSetValue(TliteDB& db, sqlite3_stmt* st, int32_t c, int32_t type, Tgob& ob, int32_t a);
// The text gpkgSetValue stores for column c, without storing it: `v` views
// `buf` (a number, "yes" or "no") or the statement's own text, valid until
// the statement steps or the buffer is reused. Gives the same decimals.
int32_t gpkgValueText(TliteDB& db, sqlite3_stmt* st, int32_t c, int32_t type, char (&buf)[64],
                      std::string_view& v);
// Whether a value text must go through Tgob::setcol (a comma or a line break).
bool gpkgNeedsSetcol(std::string_view v);

} // namespace korvane
