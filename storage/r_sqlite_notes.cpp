// Tnotes: named text notes, stored files and links kept in a small SQLite
// database of their own; and the moves of a notes database into and out of
// NOTEBLOB columns.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "storage/r_sqlite.h"
#include "platform/core/pl_save.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

namespace {

constexpr int32_t kMinNotesBytes = 2000; // a smaller blob is no notes database
const std::string kByName = "`name` = ?";

void addSorted(TStrings& list, const std::string& s) {
  const auto it =
      std::lower_bound(list.begin(), list.end(), s, [](const std::string& a, const std::string& b) {
        return upperAscii(a) < upperAscii(b);
      });
  if (it != list.end() && *it == s) return;
  list.insert(it, s);
}

bool removeFrom(TStrings& list, const std::string& s) {
  const auto it = std::find(list.begin(), list.end(), s);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Saved by rename, so a full disk is reported, never a part of the notes read.
bool writeBytes(const std::string& file, const TmemStream& mem) {
  std::string why;
  return platform::saveFileBytes(
      file, std::string_view(reinterpret_cast<const char*>(mem.data()), mem.size()), why);
}

} // namespace

Tnotes::Tnotes() {
  db = std::make_unique<TliteDB>();
}

Tnotes::~Tnotes() {
  clear();
  lr.reset();
  db.reset();
}

void Tnotes::clear() {
  setproc("clear");
  ProcGuard g(*this);
  if (lr) lr->finishRead();
  if (db) db->setfile("");
  if (!preserveFile && !fdatabase.empty()) std::remove(fdatabase.c_str());
  fdatabase.clear();
  for (const auto& line : tempnames) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) std::remove(line.substr(eq + 1).c_str());
  }
  tempnames.clear();
  fusernames.clear();
  fsysnames.clear();
  fchanged = false;
}

void Tnotes::setdata(const std::string& filename) {
  clear();
  fdatabase = filename;
  if (filename.empty()) return;
  db->suppressErrorMessages = true;
  db->setfile(filename);
  if (!db->valid()) {
    fdatabase.clear();
    return;
  }
  if (!db->tableExists("notes")) {
    db->startTable("notes");
    for (const char* c : {"name", "date", "is system", "type", "text", "filename"})
      db->addField(c, 1);
    db->addField("file", 15);
    db->finishTable();
  }
  if (lr)
    lr->refresh("notes");
  else
    lr = std::make_unique<TliteRead>(db.get(), "notes");
  if (!lr->StartPartialRead("`name`, `is system`", "")) return;
  while (lr->nextRow()) {
    const std::string name = lr->getrawItem(0)->gets();
    if (lr->getrawItem(1)->gets() == "yes")
      addSorted(fsysnames, name);
    else
      addSorted(fusernames, name);
  }
}

bool Tnotes::LoadFromMem(const TmemStream& mem) {
  const std::string file = osExists() ? osFiles().tempfilename("ZQnotes") : "";
  if (file.empty()) return false;
  setdata(writeBytes(file, mem) ? file : "");
  // the copy of a blob that is no notes database is not kept
  if (fdatabase.empty()) std::remove(file.c_str());
  return !fdatabase.empty();
}

bool Tnotes::ensureDB() {
  if (!fdatabase.empty()) return true;
  const std::string file = osExists() ? osFiles().tempfilename("notes") : "";
  if (file.empty()) return false;
  setdata(file);
  return !fdatabase.empty();
}

bool Tnotes::lastRow(const std::string& name) {
  if (fdatabase.empty() || !lr) return false;
  lr->clearvalues();
  if (!lr->StartRead(kByName, "ROWID DESC LIMIT 1", {TsqlParam::Text(name)})) return false;
  const bool found = lr->nextRow();
  if (found) lr->getvalues(true);
  lr->finishRead();
  return found;
}

void Tnotes::addSystemKey(const std::string& name) {
  if (!ensureDB()) return;
  lr->clearvalues();
  lr->getnamed("is system")->sets("yes");
  if (lr->exists(kByName, {TsqlParam::Text(name)})) {
    lr->doUpdate(kByName, true, {TsqlParam::Text(name)});
  } else {
    lr->getnamed("name")->sets(name);
    lr->insertNew();
  }
  addSorted(fsysnames, name);
  fchanged = true;
}

std::string Tnotes::gettext(const std::string& name) {
  if (!lastRow(name)) return "";
  return lr->getnamed("text")->gets();
}

void Tnotes::settext(const std::string& name, const std::string& text) {
  if (!ensureDB()) return;
  lr->clearvalues();
  lr->getnamed("text")->sets(text);
  if (lr->exists(kByName, {TsqlParam::Text(name)})) {
    lr->doUpdate(kByName, true, {TsqlParam::Text(name)});
  } else {
    lr->getnamed("name")->sets(name);
    lr->getnamed("is system")->sets("yes");
    lr->insertNew();
    addSorted(fsysnames, name);
  }
  fchanged = true;
}

void Tnotes::setfname(const std::string& name, const std::string& file) {
  if (!osExists() || !osFiles().FileExists(file)) return;
  const std::string ext = osFileTypes().getEXT(osFileTypes().getFileType(file));
  if (!ensureDB()) return;
  lr->clearvalues();
  lr->getnamed("type")->sets(ext);
  lr->getnamed("date")->sets(nowStamp());
  lr->getnamed("file")->storeFile(file);
  lr->getnamed("filename")->sets(file);
  if (lr->exists(kByName, {TsqlParam::Text(name)})) {
    lr->doUpdate(kByName, true, {TsqlParam::Text(name)});
  } else {
    lr->getnamed("name")->sets(name);
    lr->insertNew();
  }
  fchanged = true;
}

std::string Tnotes::getfname(const std::string& name) {
  if (fdatabase.empty()) return "";
  if (osExists()) {
    const std::string known = osNumbers().ReadS(tempnames, name, "\x01");
    if (known != "\x01") return known;
  }
  if (!lastRow(name)) return "";
  const std::string type = lr->getnamed("type")->gets();
  std::string path;
  if (!lr->getnamed("file")->openFile(path, type)) return "";
  tempnames.push_back(name + "=" + path);
  return path;
}

void Tnotes::add(const std::string& file) {
  if (!osExists() || !osFiles().FileExists(file)) return;
  const std::string key = osFiles().ExtractFileName(file);
  setfname(key, file);
  addSorted(fusernames, key);
}

void Tnotes::setLink(const std::string& name, const std::string& file) {
  if (!osExists() || !osFiles().FileExists(file) || !ensureDB()) return;
  lr->clearvalues();
  lr->getnamed("type")->sets("link");
  lr->getnamed("filename")->sets(file);
  if (lr->exists(kByName, {TsqlParam::Text(name)})) {
    lr->doUpdate(kByName, true, {TsqlParam::Text(name)});
  } else {
    lr->getnamed("name")->sets(name);
    lr->insertNew();
  }
  fchanged = true;
}

void Tnotes::addAsLink(const std::string& file) {
  if (!osExists() || !osFiles().FileExists(file)) return;
  const std::string key = osFiles().ExtractFileName(file);
  setLink(key, file);
  addSorted(fusernames, key);
}

std::string Tnotes::getLink(const std::string& name) {
  if (fdatabase.empty() || !lr) return "";
  lr->clearvalues();
  if (!lr->StartRead(kByName + " AND `type` = 'link'", "ROWID DESC LIMIT 1",
                     {TsqlParam::Text(name)}))
    return "";
  std::string r;
  if (lr->nextRow()) r = lr->getnamed("filename")->gets();
  lr->finishRead();
  return r;
}

std::string Tnotes::getOriginal(const std::string& name) {
  return lastRow(name) ? lr->getnamed("filename")->gets() : "";
}

bool Tnotes::isLink(const std::string& name) {
  return lastRow(name) && lr->getnamed("type")->gets() == "link";
}

bool Tnotes::deleteKey(const std::string& name) {
  if (fdatabase.empty() || !lr) return false;
  const bool had = lr->exists(kByName, {TsqlParam::Text(name)});
  if (had) {
    lr->delete_(kByName, {TsqlParam::Text(name)});
    removeFrom(fusernames, name);
    removeFrom(fsysnames, name);
  }
  fchanged = true;
  return had;
}

void Tnotes::deleteAll() {
  if (fdatabase.empty() || !lr) return;
  lr->deleteAll();
  fusernames.clear();
  fsysnames.clear();
  for (const auto& line : tempnames) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) std::remove(line.substr(eq + 1).c_str());
  }
  tempnames.clear();
  fchanged = true;
}

bool Tnotes::rename(const std::string& oldname, const std::string& newname) {
  if (fdatabase.empty() || !lr || newname.empty()) return false;
  if (!lr->exists(kByName, {TsqlParam::Text(oldname)}) ||
      lr->exists(kByName, {TsqlParam::Text(newname)}))
    return false;
  if (!db->ExecSQL("UPDATE `notes` SET `name` = ? WHERE `name` = ?",
                   {TsqlParam::Text(newname), TsqlParam::Text(oldname)}, true))
    return false;
  if (removeFrom(fusernames, oldname))
    addSorted(fusernames, newname);
  else if (removeFrom(fsysnames, oldname))
    addSorted(fsysnames, newname);
  fchanged = true;
  return true;
}

// ---------------------------------------------------------------------------
// notes in columns

void TLiteColumn::writeNotes(Tnotes& notes) {
  if (!notes.database().empty() && notes.db && notes.db->db() && notes.getcount() > 0) {
    notes.db->vacuum();
    storeFile(notes.database());
  } else {
    ftoNull = true;
  }
}

bool TLiteColumn::readNotes(Tnotes& notes) {
  if (!notes.database().empty()) notes.clear();
  std::string file;
  if (!openFile(file, "ZQnotes")) return false;
  notes.setdata(file);
  return true;
}

bool TliteDB::getColumnNotes(const std::string& table, const std::string& column,
                             const std::string& where, Tnotes& notes) {
  TmemStream mem;
  if (!getColumnBlob(table, column, where, mem) || int32_t(mem.size()) < kMinNotesBytes)
    return false;
  notes.clear();
  if (!notes.LoadFromMem(mem)) {
    if (!suppressErrorMessages) yo("The notes stored in the table could not be read");
  }
  return true;
}

bool TliteDB::setColumnNotes(const std::string& table, const std::string& column,
                             const std::string& where, Tnotes* notes) {
  if (!notes || !notes->db || !notes->db->db() || notes->database().empty()) return false;
  notes->db->vacuum();
  std::ifstream f(notes->database(), std::ios::binary);
  if (!f) return false;
  TmemStream mem{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  return setColumnBlob(table, column, where, &mem);
}

} // namespace korvane
