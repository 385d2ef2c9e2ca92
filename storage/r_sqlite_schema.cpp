// TliteDB schema operations: table and column existence, dropping tables,
// the table builder, CREATE texts, and the column changes that rebuild a
// table (insert at a position, reorder, drop) or use ALTER TABLE (rename).
#include <cctype>

#include "storage/r_sqlite.h"

#include "drawing/r_Data.h"
#include "storage/r_sqlite_internal.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Skips a quoted run or comment starting at i; answers the index after it,
// or i when nothing starts there; npos when it never ends.
size_t skipToken(const std::string& s, size_t i) {
  const char c = s[i];
  char close = 0;
  if (c == '\'' || c == '"' || c == '`')
    close = c;
  else if (c == '[')
    close = ']';
  if (close) {
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == close) {
        if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
          ++j;
          continue;
        }
        return j + 1;
      }
    }
    return std::string::npos;
  }
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    const size_t e = s.find('\n', i);
    return e == std::string::npos ? s.size() : e + 1;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const size_t e = s.find("*/", i + 2);
    return e == std::string::npos ? std::string::npos : e + 2;
  }
  return i;
}

bool isConstraintStart(const std::string& text) {
  std::string w;
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    w += asciiRaise(c);
  }
  return w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" || w == "FOREIGN";
}

bool isNumber(const std::string& s) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  bool digit = false, dot = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i])))
      digit = true;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  return digit;
}

// A single SQL string literal: quotes around, every inner quote paired.
bool isStringLiteral(const std::string& s) {
  if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') return false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != '\'') continue;
    if (i + 2 < s.size() && s[i + 1] == '\'')
      ++i;
    else
      return false;
  }
  return true;
}

// A default kept as written: a number, a string literal, NULL, a boolean or
// a current-time keyword. Anything else becomes a string literal.
std::string safeDefault(const std::string& def) {
  const std::string u = upperAscii(def);
  if (isNumber(def) || isStringLiteral(def) || u == "NULL" || u == "TRUE" || u == "FALSE" ||
      u == "CURRENT_TIME" || u == "CURRENT_DATE" || u == "CURRENT_TIMESTAMP")
    return def;
  return TsqlBase::q(def);
}

std::string literalUnlessQuoted(const std::string& def) {
  return isStringLiteral(def) ? def : TsqlBase::q(def);
}

std::string quoteColumnName(const std::string& name) {
  return "'" + TsqlBase::k(name) + "'";
}

} // namespace

// ---------------------------------------------------------------------------
// CREATE TABLE parsing

std::string firstIdentifier(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty()) return "";
  const char c = t[0];
  if (c == '\'' || c == '"' || c == '`' || c == '[') {
    const size_t e = skipToken(t, 0);
    if (e == std::string::npos) return "";
    std::string inner = t.substr(1, e - 2);
    if (c == '[') return inner;
    std::string r;
    for (size_t i = 0; i < inner.size(); ++i) {
      r += inner[i];
      if (inner[i] == c && i + 1 < inner.size() && inner[i + 1] == c) ++i;
    }
    return r;
  }
  size_t e = 0;
  while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e])) && t[e] != '(' &&
         t[e] != ',')
    ++e;
  return t.substr(0, e);
}

bool parseCreateTable(const std::string& sql, TtableDef& def) {
  def = TtableDef{};
  size_t i = 0;
  // find the opening parenthesis outside quotes (the table name may be quoted)
  for (; i < sql.size(); ++i) {
    const size_t j = skipToken(sql, i);
    if (j == std::string::npos) return false;
    if (j != i) {
      i = j - 1;
      continue;
    }
    if (sql[i] == '(') break;
  }
  if (i >= sql.size()) return false;
  int depth = 0;
  size_t pieceStart = i + 1;
  for (size_t p = i + 1; p < sql.size(); ++p) {
    const size_t j = skipToken(sql, p);
    if (j == std::string::npos) return false;
    if (j != p) {
      p = j - 1;
      continue;
    }
    const char c = sql[p];
    if (c == '(')
      ++depth;
    else if (c == ')' && depth > 0)
      --depth;
    else if ((c == ',' || c == ')') && depth == 0) {
      TtableDef::Item item;
      item.text = trim(sql.substr(pieceStart, p - pieceStart));
      if (!item.text.empty()) {
        if (!isConstraintStart(item.text)) item.name = firstIdentifier(item.text);
        def.items.push_back(item);
      }
      pieceStart = p + 1;
      if (c == ')') {
        def.tail = trim(sql.substr(p + 1));
        while (!def.tail.empty() && def.tail.back() == ';') def.tail.pop_back();
        return !def.items.empty();
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------

bool TliteDB::tableExists(const std::string& schemaTable, const std::string& table) {
  // the schema table is our own text: "sqlite_master" or "<schema>.sqlite_master"
  std::string schema;
  if (!sameTextIgnoringCase(schemaTable, "sqlite_master")) {
    const size_t dot = schemaTable.find('.');
    if (dot == std::string::npos ||
        !sameTextIgnoringCase(schemaTable.substr(dot + 1), "sqlite_master"))
      return false;
    schema = schemaTable.substr(0, dot);
  }
  const std::string master =
      schema.empty() ? "sqlite_master" : TsqlBase::qn(schema) + ".sqlite_master";
  sqlite3_stmt* st = start("SELECT TBL_NAME FROM " + master +
                               " WHERE type = 'table' AND TBL_NAME = ?1 COLLATE NOCASE",
                           {TsqlParam::Text(table)});
  const bool found = st && getnext(st);
  finish(st);
  if (found && schema.empty()) addTableName(table);
  return found;
}

bool TliteDB::columnExists(const std::string& table, const std::string& column) {
  if (!fDB || !q || !q->loaded()) return false;
  sqlite3_stmt* st = nullptr;
  const std::string sql =
      "SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " LIMIT 0";
  if (q->pprepare(fDB, sql.c_str(), -1, &st, nullptr) != SQLITE_OK_ || !st) {
    if (st) q->pfinalize(st);
    return false;
  }
  const char* d = q->pcolDeclType(st, 0);
  const bool r = d && *d;
  q->pfinalize(st);
  return r;
}

bool TliteDB::deleteTable(const std::string& table) {
  std::string name = table;
  // a name given in back quotes stands for the name inside, unless a table
  // has the quoted name itself
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`' && !tableExists(name))
    name = name.substr(1, name.size() - 2);
  bool found;
  std::string ref;
  std::string schema, bare;
  if (splitQualified(name, schema, bare)) {
    found = tableExists(schema + ".sqlite_master", bare);
    ref = TsqlBase::qn(schema) + "." + TsqlBase::qn(bare);
  } else {
    found = tableExists(name);
    ref = TsqlBase::qn(name);
  }
  if (!found) return true;
  removeTableName(name);
  if (!beginUpdate()) return true;
  const bool r = ExecSQL("DROP TABLE IF EXISTS " + ref);
  endUpdate();
  return r;
}

int32_t TliteDB::ColumnType(const std::string& table, const std::string& column) {
  const bool keep = suppressErrorMessages;
  suppressErrorMessages = true;
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " LIMIT 0");
  suppressErrorMessages = keep;
  const int32_t r = st ? ColumnType(st, 0) : 0;
  finish(st);
  return r;
}

// ---------------------------------------------------------------------------
// the builder

std::string TliteDB::columnDefinition(const std::string& name, int32_t code, int32_t option,
                                      const std::string& def) {
  static const char* const options[] = {"", " PRIMARY KEY", " UNIQUE", " NOT NULL",
                                        " NOT NULL PRIMARY KEY"};
  std::string d = def;
  const std::string u = upperAscii(def);
  switch (code) {
  case 1:
    if (u == "EMPTY" || u == "NULL")
      d = "''";
    else if (!d.empty())
      d = literalUnlessQuoted(d);
    break;
  case 2:
  case 3:
  case 4:
  case 6:
  case 7:
  case 20:
  case 26:
  case 28:
  case 52:
    d = d.empty() ? "0" : safeDefault(d);
    break;
  case 5:
    d = d.empty() ? "'no'" : literalUnlessQuoted(d);
    break;
  case 11:
    d = d.empty() ? "(strftime('%Y-%m-%dT%H:%M:%fZ','now'))" : TsqlBase::q(d);
    break;
  case 16:
    if (!d.empty()) d = TsqlBase::q(d);
    break;
  case 51:
    d = d.empty() ? "'black:40'" : TsqlBase::q(d);
    break;
  default:
    if (d.empty()) break;
    if (TsqlBase::genericType(code) == 1 && code != 14 && code != 25) {
      d = u == "EMPTY" ? "''" : literalUnlessQuoted(d);
    } else {
      d = safeDefault(d);
    }
  }
  if (upperAscii(d) == "NULL") d.clear();
  std::string r = quoteColumnName(name) + " " + TsqlBase::TypeName(code);
  if (option >= 1 && option <= 4) r += options[option];
  if (!d.empty()) r += " DEFAULT " + d;
  return r;
}

void TliteDB::startTable(const std::string& name) {
  fNewTable = name;
  newfields.clear();
  newfieldnames.clear();
}

void TliteDB::addField(const std::string& table, const std::string& name, int32_t code,
                       const std::string& def) {
  insertField(table, name, code, -1, def, 0);
}

void TliteDB::addPrimaryKeyField(const std::string& table, const std::string& name, int32_t code,
                                 const std::string& def) {
  insertField(table, name, code, -1, def, 1);
}

void TliteDB::addUniqueField(const std::string& table, const std::string& name, int32_t code,
                             const std::string& def) {
  insertField(table, name, code, -1, def, 2);
}

std::string TliteDB::NewTableStr(const std::string& name) {
  if (newfields.empty()) return "";
  std::string r = "CREATE TABLE " + TsqlBase::qn(name) + " (";
  for (size_t i = 0; i < newfields.size(); ++i) r += (i ? ", " : "") + newfields[i].s;
  r += ");";
  newfields.clear();
  newfieldnames.clear();
  return r;
}

int32_t TliteDB::finishTable() {
  const std::string name = fNewTable;
  const std::string sql = NewTableStr(name);
  if (sql.empty() || inTrans) return -1;
  for (const auto& t : ftables)
    if (sameTextIgnoringCase(t, name)) {
      deleteTable(name);
      break;
    }
  if (!beginUpdate()) return -1;
  const bool ok = ExecSQL(sql);
  endUpdate();
  if (!ok) return -1;
  addTableName(name);
  for (size_t i = 0; i < ftables.size(); ++i)
    if (sameTextIgnoringCase(ftables[i], name)) return int32_t(i);
  return -1;
}

void TliteDB::createtable(const std::string& sql) {
  const bool own = beginUpdate();
  ExecSQL(sql);
  if (own) endUpdate();
  gettables();
}

bool TliteDB::createTable(const std::string& table, const TnameCodes& columns) {
  if (columns.empty() || inTrans) return false;
  deleteTable(table);
  std::string sql = "CREATE TABLE IF NOT EXISTS " + TsqlBase::qn(table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    const int32_t c = columns[i].id;
    sql += (i ? ", " : "") + TsqlBase::qn(columns[i].s) + " " +
           (c == 3    ? "INTEGER"
            : c == 6  ? "REAL"
            : c == 15 ? "BLOB"
                      : "TEXT");
  }
  sql += ")";
  const bool ok = ExecSQL(sql);
  if (ok) addTableName(table);
  return ok;
}

void TliteDB::createSettingsTable() {
  if (tableExists("settings")) return;
  startTable("settings");
  addField("group", 1);
  addField("key", 1);
  addField("value", 1);
  addField("blob", 15);
  finishTable();
}

// ---------------------------------------------------------------------------
// CREATE texts

std::string TliteDB::TableCreationStr(const std::string& table) {
  std::string schema, name = table;
  if (!splitQualified(table, schema, name) && name.size() >= 2 &&
      (name[0] == '"' || name[0] == '\'' || name[0] == '`') && name.back() == name[0] &&
      !tableExists(name))
    name = name.substr(1, name.size() - 2); // a quoted name, unless a table is named so
  const std::string schemaTable = schema.empty() ? "sqlite_master" : schema + ".sqlite_master";
  if (!tableExists(schemaTable, name)) return "";
  const std::string master =
      schema.empty() ? "sqlite_master" : TsqlBase::qn(schema) + ".sqlite_master";
  return getstr("SELECT sql FROM " + master + " WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                {TsqlParam::Text(name)});
}

std::string TliteDB::TableCreationStr(const std::string& table, const TStrings& wanted) {
  TtableDef def;
  if (!parseCreateTable(TableCreationStr(table), def)) return "";
  std::vector<std::string> kept;
  for (const auto& w : wanted)
    for (const auto& item : def.items)
      if (!item.name.empty() && sameTextIgnoringCase(item.name, w)) {
        kept.push_back(item.text);
        break;
      }
  if (kept.empty()) return "";
  std::string r = "CREATE TABLE " + TsqlBase::qn(table) + " (";
  for (size_t i = 0; i < kept.size(); ++i) r += (i ? ",\r" : "") + kept[i];
  return r + ")";
}

// ---------------------------------------------------------------------------
// rebuilds

bool TliteDB::rebuildTable(const std::string& table, const std::vector<std::string>& defs,
                           const std::vector<std::string>& copyFrom,
                           const std::vector<std::string>& copyTo) {
  setproc("rebuildTable");
  ProcGuard g(*this);
  if (!fDB || isQualified(table)) {
    seterr(fDB ? "qualified table name" : "no database");
    return g.fail();
  }
  TtableDef old;
  if (!parseCreateTable(TableCreationStr(table), old)) {
    seterr("cannot read the definition of " + table);
    return g.fail();
  }
  // the table's indexes and triggers go with DROP TABLE: keep their texts
  std::vector<std::string> extras;
  sqlite3_stmt* st = start("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE AND "
                           "type IN ('index', 'trigger') AND sql IS NOT NULL",
                           {TsqlParam::Text(table)});
  while (st && getnext(st)) extras.push_back(getstr(st, 0));
  finish(st);

  std::string oldCols, newDefs, from, to;
  for (const auto& item : old.items)
    if (!item.name.empty()) oldCols += (oldCols.empty() ? "" : ", ") + TsqlBase::qn(item.name);
  for (size_t i = 0; i < defs.size(); ++i) newDefs += (i ? ", " : "") + defs[i];
  for (size_t i = 0; i < copyFrom.size(); ++i) {
    from += (i ? ", " : "") + TsqlBase::qn(copyFrom[i]);
    to += (i ? ", " : "") + TsqlBase::qn(copyTo[i]);
  }
  const std::string t = TsqlBase::qn(table);
  // with foreign keys enforced, dropping the table would run the delete
  // actions of the tables that refer to it; they are switched off for the
  // rebuild, which is possible only outside a transaction
  const bool fk = getstr("PRAGMA foreign_keys") == "1";
  if (fk) {
    if (q->pautocommit(fDB) == 0) {
      RaiseError("Cannot rebuild a table with foreign keys on inside a transaction", table);
      seterr("foreign keys on inside a transaction");
      return g.fail();
    }
    RawExecSQL("PRAGMA foreign_keys = OFF");
  }
  const std::string sp = "kv_rebuild";
  if (!savepoint(sp)) {
    if (fk) RawExecSQL("PRAGMA foreign_keys = ON");
    seterr("savepoint");
    return g.fail();
  }
  // the backup columns carry no type, so every value is kept exactly as stored
  bool ok = true;
  seterr("backup");
  ok = ok && ExecSQL("DROP TABLE IF EXISTS t1_backup", TsqlParams{}, false);
  ok = ok && ExecSQL("CREATE TABLE t1_backup (" + oldCols + ")", TsqlParams{}, false);
  ok = ok && ExecSQL("INSERT INTO t1_backup (" + oldCols + ") SELECT " + oldCols + " FROM " + t,
                     TsqlParams{}, false);
  seterr("recreate");
  ok = ok && ExecSQL("DROP TABLE " + t, TsqlParams{}, false);
  ok = ok && ExecSQL("CREATE TABLE " + t + " (" + newDefs + ")" +
                         (old.tail.empty() ? "" : " " + old.tail),
                     TsqlParams{}, false);
  ok = ok && (copyFrom.empty() ||
              ExecSQL("INSERT INTO " + t + " (" + to + ") SELECT " + from + " FROM t1_backup",
                      TsqlParams{}, false));
  ok = ok && ExecSQL("DROP TABLE t1_backup", TsqlParams{}, false);
  if (ok) {
    // an index or trigger on a column that is gone cannot come back
    const bool keep = suppressErrorMessages;
    suppressErrorMessages = true;
    for (const auto& sql : extras) ExecSQL(sql, TsqlParams{}, false);
    suppressErrorMessages = keep;
  }
  release(sp, ok);
  if (fk) RawExecSQL("PRAGMA foreign_keys = ON");
  if (!ok) seterr("rebuild failed, table kept");
  return g.result(ok);
}

bool TliteDB::insertField(const std::string& table, const std::string& name, int32_t code,
                          int32_t position, const std::string& def, int32_t option) {
  const int32_t recorded = (code == 14 || code == 25) ? 3 : code;
  const std::string definition = columnDefinition(name, code, option, def);
  if (table.empty()) {
    newfields.push_back({definition, recorded});
    return true;
  }
  TtableDef old;
  if (!parseCreateTable(TableCreationStr(table), old)) return false;
  std::vector<std::string> defs, cols;
  int32_t col = 0;
  bool placed = false;
  for (const auto& item : old.items) {
    if (!item.name.empty()) {
      if (col == position) {
        defs.push_back(definition);
        placed = true;
      }
      ++col;
      cols.push_back(item.name);
    } else if (!placed) {
      defs.push_back(definition); // columns come before table constraints
      placed = true;
    }
    defs.push_back(item.text);
  }
  if (!placed) defs.push_back(definition);
  return rebuildTable(table, defs, cols, cols);
}

bool TliteDB::ReorderColumns(const std::string& table, const TStrings& wanted) {
  TtableDef old;
  if (!parseCreateTable(TableCreationStr(table), old)) return false;
  std::vector<std::string> defs, cols, oldOrder;
  for (const auto& item : old.items)
    if (!item.name.empty()) oldOrder.push_back(item.name);
  for (const auto& w : wanted)
    for (const auto& item : old.items)
      if (!item.name.empty() && sameTextIgnoringCase(item.name, w)) {
        bool dup = false;
        for (const auto& c : cols) dup = dup || sameTextIgnoringCase(c, item.name);
        if (dup) break;
        defs.push_back(item.text);
        cols.push_back(item.name);
        break;
      }
  if (cols.empty()) return false;
  if (cols == oldOrder) return true;
  for (const auto& item : old.items)
    if (item.name.empty()) defs.push_back(item.text);
  return rebuildTable(table, defs, cols, cols);
}

bool TliteDB::swapColumns(const std::string& table, const std::string& a, const std::string& b) {
  if (!tableExists(table)) return false;
  TStrings names;
  int32_t ia = -1, ib = -1;
  for (const auto& c : columnNames(table)) {
    if (sameTextIgnoringCase(c.s, a)) ia = int32_t(names.size());
    if (sameTextIgnoringCase(c.s, b)) ib = int32_t(names.size());
    names.push_back(c.s);
  }
  if (ia < 0 || ib < 0) return false;
  std::swap(names[size_t(ia)], names[size_t(ib)]);
  return ReorderColumns(table, names);
}

bool TliteDB::renameColumn(const std::string& table, const std::string& oldname,
                           const std::string& newname) {
  if (newname.empty() || !tableExists(table) || columnExists(table, newname)) return false;
  bool have = false;
  for (const auto& c : columnNames(table)) have = have || sameTextIgnoringCase(c.s, oldname);
  if (!have) return false;
  return ExecSQL("ALTER TABLE " + TsqlBase::qn(table) + " RENAME COLUMN " + TsqlBase::qn(oldname) +
                 " TO " + TsqlBase::qn(newname));
}

bool TliteDB::getColumns(const std::string& table, Tcolumns& columns) {
  columns.clear();
  const TnameCodes& names = columnNames(table);
  for (const auto& c : names) columns.Add(c.id, c.s);
  return !names.empty();
}

} // namespace korvane
