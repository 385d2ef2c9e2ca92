// TliteDB table copies within a database and between files: structure and
// rows, import, replace, export, appends by key, and merges by key columns.
// Other files are attached as "newdb" for the duration of one operation.
#include "storage/r_sqlite.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

namespace {

std::string bareName(const std::string& qualified) {
  std::string schema, table;
  splitQualified(qualified, schema, table);
  return table;
}

std::string attachedRef(const std::string& table) {
  return attachedName(table);
}

} // namespace

bool TliteDB::attach(const std::string& filename) {
  return ExecSQL("ATTACH DATABASE ? AS newdb", {TsqlParam::Text(filename)}, false);
}

void TliteDB::detach() {
  ExecSQL("DETACH DATABASE newdb", TsqlParams{}, false);
}

bool TliteDB::copyTableStructure(const std::string& source, const std::string& newTable,
                                 const TStrings* wanted) {
  if (!isQualified(newTable)) deleteTable(newTable);
  const std::string create = wanted ? TableCreationStr(source, *wanted) : TableCreationStr(source);
  TtableDef def;
  if (create.empty() || !parseCreateTable(create, def)) return false;
  std::string body;
  for (size_t i = 0; i < def.items.size(); ++i) body += (i ? ", " : "") + def.items[i].text;
  const std::string target =
      isQualified(newTable) ? "newdb." + TsqlBase::qn(bareName(newTable)) : TsqlBase::qn(newTable);
  // an attached table that is there already takes the rows as it stands
  if (isQualified(newTable) && tableExists("newdb.sqlite_master", bareName(newTable))) return true;
  if (!ExecSQL("CREATE TABLE " + target + " (" + body + ")" +
               (def.tail.empty() ? "" : " " + def.tail)))
    return isQualified(newTable); // an existing attached table takes the rows
  if (!isQualified(newTable)) addTableName(newTable);
  return true;
}

bool TliteDB::docopyTable(const std::string& source, const std::string& newTable,
                          const std::string& where, const TStrings* wanted, bool addToList) {
  if (!copyTableStructure(source, newTable, wanted)) return false;
  std::string cols = "*";
  if (wanted) {
    cols.clear();
    for (const auto& w : *wanted) cols += (cols.empty() ? "" : ", ") + TsqlBase::qn(w);
  }
  const std::string src = tableRef(source);
  const std::string dst =
      isQualified(newTable) ? "newdb." + TsqlBase::qn(bareName(newTable)) : TsqlBase::qn(newTable);
  const bool ok = ExecSQL("INSERT INTO " + dst + (wanted ? " (" + cols + ")" : "") + " SELECT " +
                          cols + " FROM " + src + (where.empty() ? "" : " WHERE " + where));
  if (addToList && !isQualified(newTable)) addTableName(newTable);
  return ok;
}

void TliteDB::ImportTables(const std::string& filename, const TStrings& names) {
  for (const auto& n : names) deleteTable(n);
  if (!attach(filename)) return;
  for (const auto& n : names) copyTable(attachedRef(n), n);
  detach();
}

void TliteDB::Replace(const std::string& filename) {
  const TStrings old = ftables;
  for (auto it = old.rbegin(); it != old.rend(); ++it) deleteTable(*it);
  TStrings names;
  {
    TliteDB other;
    other.suppressErrorMessages = suppressErrorMessages;
    other.setfile(filename);
    names = other.tables();
  }
  ImportTables(filename, names);
}

void TliteDB::ImportTable(const std::string& local, const std::string& filename,
                          const std::string& table, const std::string& where,
                          const TStrings* wanted) {
  const bool same = sameTextIgnoringCase(local, table);
  const std::string work = same ? "x-" + local : local;
  if (!same && tableExists(local)) deleteTable(local);
  if (tableExists(work)) deleteTable(work);
  if (!attach(filename)) return;
  const bool ok = docopyTable(attachedRef(table), work, where, wanted, false);
  detach();
  if (!ok) {
    deleteTable(work);
    return;
  }
  if (same) {
    // the local table is replaced only once the import is complete
    if (!savepoint("kv_importtable")) return;
    bool done = ExecSQL("DROP TABLE IF EXISTS " + TsqlBase::qn(local), TsqlParams{}, false);
    done =
        done && ExecSQL("ALTER TABLE " + TsqlBase::qn(work) + " RENAME TO " + TsqlBase::qn(table),
                        TsqlParams{}, false);
    release("kv_importtable", done);
    removeTableName(work);
    if (done) addTableName(table);
  } else {
    addTableName(local);
  }
}

void TliteDB::ExportTable(const std::string& local, const std::string& filename,
                          const std::string& table, const std::string& where,
                          const TStrings* wanted) {
  const bool same = sameTextIgnoringCase(local, table);
  const std::string target = same ? "x-" + table : table;
  if (!attach(filename)) return;
  const bool ok = docopyTable(local, attachedRef(target), where, wanted, false);
  detach();
  if (!same || !ok) return;
  TliteDB other;
  other.suppressErrorMessages = true;
  other.setfile(filename);
  if (!other.valid()) return;
  if (!other.savepoint("kv_export")) return;
  bool done = other.ExecSQL("DROP TABLE IF EXISTS " + TsqlBase::qn(table), TsqlParams{}, false);
  done = done &&
         other.ExecSQL("ALTER TABLE " + TsqlBase::qn(target) + " RENAME TO " + TsqlBase::qn(table),
                       TsqlParams{}, false);
  other.release("kv_export", done);
}

bool TliteDB::AppendRecords(const std::string& local, const std::string& filename,
                            const std::string& table, const std::string& keyColumn,
                            const std::string& where, bool overwrite) {
  TStrings localKeys, otherKeys;
  getColumnValues(local, keyColumn, "", localKeys);
  if (!attach(filename)) return false;
  getColumnValues(attachedRef(table), keyColumn, where, otherKeys);
  int32_t copied = 0;
  if (savepoint("kv_append")) {
    bool ok = true;
    const std::string k = TsqlBase::qn(keyColumn);
    for (const auto& v : otherKeys) {
      bool have = false;
      for (const auto& l : localKeys) have = have || l == v;
      if (have && !overwrite) continue;
      if (have)
        ok = ok && ExecSQL("DELETE FROM " + TsqlBase::qn(local) + " WHERE " + k + " = ?",
                           {TsqlParam::Text(v)}, false);
      ok = ok && ExecSQL("INSERT INTO " + TsqlBase::qn(local) + " SELECT * FROM newdb." +
                             TsqlBase::qn(table) + " WHERE " + k + " = ?",
                         {TsqlParam::Text(v)}, false);
      if (ok) ++copied;
      localKeys.push_back(v);
    }
    release("kv_append", ok);
    if (!ok) copied = 0;
  }
  detach();
  return copied > 0;
}

bool TliteDB::AppendRecords(const std::string& local, const std::string& filename,
                            const std::string& table, const std::string& where) {
  const bool other = !filename.empty() && filename != fname;
  if (other && !attach(filename)) return false;
  const bool ok = ExecSQL("INSERT INTO " + TsqlBase::qn(local) + " SELECT * FROM " +
                          (other ? "newdb." : "") + TsqlBase::qn(table) + " WHERE " + where);
  if (other) detach();
  return ok;
}

bool TliteDB::mergeTables(const std::string& local, const std::string& filename,
                          const std::string& table, const TStrings& keyColumns,
                          const std::string& where) {
  if (!tableExists(local)) return false;
  TliteDB other;
  other.suppressErrorMessages = suppressErrorMessages;
  other.setfile(filename);
  if (!other.valid() || !other.tableExists(table)) return false;
  TliteRead dst(this, local), src(&other, table);
  for (const auto& c : src.fcols) dst.FindOrAddCol(c->fname, c->ftType);
  if (!savepoint("kv_merge")) return true;
  bool ok = src.StartRead(where, "");
  while (ok && src.nextRow()) {
    std::string cond;
    TsqlParams params;
    for (const auto& k : keyColumns) {
      cond += (cond.empty() ? "" : " AND ") + TsqlBase::qn(k) + " = ?";
      params.push_back(TsqlParam::Text(src.getnamed(k)->gets()));
    }
    const bool found = !keyColumns.empty() && dst.exists(cond, params);
    dst.clearvalues();
    for (int32_t i = 0; i < src.colCount(); ++i) {
      TLiteColumn* s = src.getItem(i);
      TLiteColumn* d = dst.getnamed(s->fname);
      if (d == dst.dummycol.get() || d->primary) continue;
      d->assign(*s);
    }
    ok = found ? dst.doUpdate(cond, true, params) : dst.insertNew();
  }
  src.finishRead();
  release("kv_merge", ok);
  return true;
}

} // namespace korvane
