// TzipProject: saveas (the private working folder, the layer, page-box and
// shortcut copies with their rewritten references, the zip) and showMessage.
#include "project/r_zipProject.h"

#include <algorithm>
#include <filesystem>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "foundation/r_zip.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/core/pl_random.h"
#include "raster/r_imageMan.h"
#include "storage/r_dataLinks.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Paths from Windows files hold '\'.
std::string zpSlashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string zpBaseName(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// A relative entry that stays inside the folder it is taken against: not
// empty, not absolute (no leading '/', no drive letter) and no ".." part.
bool zpStaysInside(const std::string& entry) {
  if (entry.empty() || entry[0] == '/') return false;
  if (entry.size() >= 2 && entry[1] == ':') return false;
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find('/', start);
    if (end == std::string::npos) end = entry.size();
    if (entry.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A new folder only this user can enter, below the temporary folder; empty
// when none can be made.
std::string zpPrivateFolder(std::string& cause) {
  std::error_code ec;
  // $TMPDIR, else the system's temporary folder.
  std::string base = fs::temp_directory_path(ec).string();
  if (base.empty()) {
    cause = "no temporary folder";
    return "";
  }
  if (base.back() != '/') base += '/';
  for (int attempt = 0; attempt < 20; attempt++) {
    const std::string dir = base + "zip-" + std::to_string(uint32_t(platform::randomWord())) + "/";
    if (fs::create_directory(dir, ec)) {
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
      return dir;
    }
  }
  cause = "cannot make a working folder in " + base + (ec ? ": " + ec.message() : "");
  return "";
}

// Every file below `dir`, as "path|entry name" lines for Tzip (entry names
// relative to dir, '/'-separated).
void zpListFiles(const std::string& dir, TStrings& out) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string path = it->path().string();
    out.push_back(path + "|" + path.substr(dir.size()));
  }
}

// The real path of a folder, ending with '/'; empty when it has none.
std::string zpRealFolder(const std::string& folder) {
  if (folder.empty()) return "";
  std::error_code ec;
  std::string real = fs::weakly_canonical(fs::absolute(folder, ec), ec).string();
  if (ec || real.empty()) return "";
  if (real.back() != '/') real += '/';
  return real;
}

// True when the file's real path (links followed) lies below one of the
// real folders `roots`.
bool zpInsideRoots(const std::string& file, const TStrings& roots) {
  std::error_code ec;
  const std::string real = fs::weakly_canonical(fs::absolute(file, ec), ec).string();
  if (ec || real.empty()) return false;
  for (const std::string& r : roots)
    if (real.size() > r.size() && real.compare(0, r.size(), r) == 0) return true;
  return false;
}

// Removes the working folder when the packing ends, however it ends.
struct ZpFolderGuard {
  std::string dir;
  ~ZpFolderGuard() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

} // namespace

bool TzipProject::saveas(const std::string& zipname) {
  setproc("TzipProject.saveas");
  ProcGuard guard(*this);
  skipped.clear();
  if (!project) {
    seterr("no project");
    return guard.fail();
  }
  std::string firstCause;
  const auto report = [&](const std::string& file, const std::string& cause) {
    skipped.push_back(file + ": " + cause);
    log("not packed: " + file + ": " + cause);
    if (firstCause.empty()) firstCause = file + ": " + cause;
  };
  // The folders whose files may be packed: the project file's own and those
  // the user added.
  TStrings roots;
  {
    const std::string own = zpSlashes(project->originalFileName());
    const size_t slash = own.find_last_of('/');
    if (slash != std::string::npos) roots.push_back(zpRealFolder(own.substr(0, slash + 1)));
    for (const std::string& f : packFolders) roots.push_back(zpRealFolder(zpSlashes(f)));
    roots.erase(std::remove(roots.begin(), roots.end(), std::string()), roots.end());
  }
  // Copies `source` to work + rel, making folders; reports a failure.
  std::string work;
  const auto copyTo = [&](const std::string& source, const std::string& rel) {
    std::error_code ec;
    const fs::path target = fs::path(work + rel);
    if (!osFiles().FileExists(source)) {
      report(source, "missing");
      return false;
    }
    if (!zpInsideRoots(source, roots)) {
      report(source, "outside the project's folder and the folders added for packing");
      return false;
    }
    fs::create_directories(target.parent_path(), ec);
    if (!osFiles().copyfile(source, target.string())) {
      report(source, "cannot be copied");
      return false;
    }
    return true;
  };

  seterr("working folder");
  std::string cause;
  work = zpPrivateFolder(cause);
  if (work.empty()) {
    seterr(cause);
    return guard.fail();
  }
  ZpFolderGuard cleanup{work};

  std::string P = zpBaseName(zpSlashes(zipname));
  const size_t dot = P.find_last_of('.');
  if (dot != std::string::npos && dot > 0) P.erase(dot);
  const std::string filesDir = P + " files/";
  std::error_code ec;
  fs::create_directories(work + filesDir, ec);

  seterr("save");
  const std::string original = project->originalFileName();
  const bool saved = project->saveAs(work + P + ".geo");
  project->setOriginalFileName(original);
  if (!saved) {
    seterr("the project cannot be saved: " + project->err());
    return guard.fail();
  }

  seterr("references");
  {
    TZQini ini(work + P + ".geo");
    if (!ini.valid) {
      seterr("the saved project cannot be read: " + ini.err());
      return guard.fail();
    }
    Tlayers* stack = project->layerStack();
    const int32_t layerCount = stack ? stack->count() : 0;
    for (int32_t n = 1; n <= layerCount; n++) {
      Tlayer* layer = stack->getLayer(n - 1);
      const std::string group = "Map-layer " + std::to_string(n);
      const std::string folder = filesDir + group + "/";
      fs::create_directories(work + folder, ec);
      if (layer && layer->imageDir) {
        TimageDir& d = *layer->imageDir;
        std::string root = zpSlashes(d.directory());
        if (!root.empty() && root.back() != '/') root += '/';
        for (int32_t i = 0; i < d.count(); i++) {
          const std::string entry = zpSlashes(d.fileName(i));
          if (!zpStaysInside(entry))
            report(entry, "outside the layer's folder");
          else
            copyTo(root + entry, folder + entry);
        }
      } else {
        std::string dir = zpSlashes(ini.readFilename(group, "directory", ""));
        if (!dir.empty() && dir.back() != '/') dir += '/';
        const bool shp = ini.readString(group, "file type", "") == "shp";
        const int32_t files = ini.readInteger(group, "files", 0);
        for (int32_t i = 1; i <= files; i++) {
          std::string entry = zpSlashes(ini.readString(group, "file " + std::to_string(i), ""));
          const size_t bar = entry.find('|'); // a GeoPackage file and its table
          if (bar != std::string::npos) entry.erase(bar);
          if (!zpStaysInside(entry)) {
            report(entry.empty() ? group + " file " + std::to_string(i) : entry,
                   "outside the layer's folder");
            continue;
          }
          if (!copyTo(dir + entry, folder + entry)) continue;
          if (shp && entry.size() > 3) {
            const std::string stem = entry.substr(0, entry.size() - 3);
            for (const char* ext : {"dbf", "shx"})
              if (osFiles().FileExists(dir + stem + ext))
                copyTo(dir + stem + ext, folder + stem + ext);
          }
        }
      }
      ini.writestring(group, "directory", "<root>" + folder);
      if (!layer) continue;
      if (layer->styleChoice && !layer->styleChoice->stylefile().empty() &&
          osFiles().FileExists(layer->styleChoice->stylefile())) {
        const std::string sf = layer->styleChoice->stylefile();
        if (copyTo(sf, folder + zpBaseName(zpSlashes(sf))))
          ini.writestring(group, "styles", "<root>" + folder + zpBaseName(zpSlashes(sf)));
      }
      if (layer->dataLink && layer->dataLink->data) {
        std::string file = zpSlashes(layer->dataLink->filename()), table;
        const size_t br = file.find('[');
        if (br != std::string::npos && file.back() == ']') {
          table = file.substr(br + 1, file.size() - br - 2);
          file.erase(br);
        }
        if (copyTo(file, folder + zpBaseName(file))) {
          std::string text = "file=<root>" + folder + zpBaseName(file);
          if (!table.empty()) text += ",table=" + table;
          if (!layer->dataLink->serialOrder())
            text += ",ext field=" + layer->dataLink->externalField() +
                    ",field=" + layer->dataLink->internalField();
          ini.writestring(group, "external data", text);
        }
      }
      if (layer->clickChoice) ini.writestring(group, "click option", "attributes");
    }

    if (project->pageHasBoxes()) {
      TStrings sections;
      ini.ReadSections(sections);
      for (const std::string& section : sections) {
        if (section.rfind("furniture", 0) != 0 || !ini.valueExists(section, "filename")) continue;
        const std::string file = zpSlashes(ini.readFilename(section, "filename", ""));
        if (!osFiles().FileExists(file)) continue;
        const std::string rel = filesDir + section + "/" + zpBaseName(file);
        if (copyTo(file, rel)) ini.writestring(section, "filename", "<root>" + rel);
      }
    }

    const TStrings shortcuts = project->shortcutLines();
    for (size_t i = 0; i < shortcuts.size(); i++) {
      const std::string& line = shortcuts[i];
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
      if (value.rfind("script,", 0) != 0 && value.rfind("view", 0) != 0) continue;
      const size_t comma = value.find(',');
      if (comma == std::string::npos) continue;
      const std::string first = value.substr(0, comma);
      const std::string file = zpSlashes(ini.detoken(value.substr(comma + 1)));
      const std::string rel = filesDir + "shortcut " + std::to_string(i) + "/" + zpBaseName(file);
      if (copyTo(file, rel)) ini.writestring("shortcuts", name, first + ",<root>" + rel);
    }

    if (ini.changed && !ini.save()) {
      seterr("the packed project cannot be written: " + ini.err());
      return guard.fail();
    }
  }

  seterr("zip");
  TStrings entries;
  zpListFiles(work, entries);
  Tzip zip;
  if (!zip.zipList(entries, zipname)) {
    seterr("the zip cannot be written: " + zip.err());
    return guard.fail();
  }
  if (!firstCause.empty()) {
    seterr(firstCause);
    return guard.fail();
  }
  return true;
}

void TzipProject::showMessage() {
  yo(osText().wd("project", "Note that a zipped project will not include") + ":\n" + "  - " +
     osText().wd("project", "other projects linked to by project shortcut buttons") + "\n" +
     "  - " + osText().wd("project", "layer click options other than default attributes"));
}

} // namespace korvane
