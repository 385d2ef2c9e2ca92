#pragma once
// Recent files, folders, fonts and EPSG codes remembered from one run to the
// next (the global `recent`), and the per-file column settings and default
// attribute columns kept in the column settings file. Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"

namespace korvane {

// The time of use of one entry of a recent list, as a Julian date.
struct Ttime {
  double jd = 0;
};

// One existence check, run on the caller's thread.
class Texist {
public:
  int32_t option = 0; // 0 checks a file, 1 a folder
  std::string filename;
  bool result = false;
  void execute();
};

class Trecent : public TzqObject {
public:
  // Opens the recent-files file and the column settings file of the
  // application folder (see recentFileName), tidies the column settings and
  // builds the built-in column set.
  Trecent();
  // Stores the fonts, saves both files.
  ~Trecent() override;
  const char* moduleName() const override { return "r_File"; }

  // The application folder's file for `name` ("recent.ini", "columns.ini"):
  // in the sub-folder named after the executable when it exists, otherwise
  // the executable's name + "-" + name beside it.
  static std::string settingsFileName(const std::string& name);

  // ---- folders and files of groups ----
  // The folder last used for a group; defaultdir (or the current folder)
  // when it is unknown or no longer exists. Ends with '/'.
  std::string getrecent(const std::string& group);
  void setRecent(const std::string& group, const std::string& folder);
  // Records a use of a file now (its folder becomes the group's folder).
  // Never fails openly.
  void add(const std::string& group, const std::string& filename);
  // "folder|file|file...": each file in the folder recorded with add.
  void addMultifile(const std::string& group, const std::string& list);
  void remove(const std::string& group, const std::string& filename);
  bool groupExists(const std::string& group) const;
  // The group's files, newest first, at most `limit`: entries beyond it are
  // erased from the file. With a non-empty type set only files of those
  // file types (Tos::getFileType) are answered; the others stay stored.
  // The answer is this object's `list`, valid until the next query.
  const TStrings& getGroup(const std::string& group) { return getGroupEx(group, {}); }
  const TStrings& getGroupEx(const std::string& group, const std::set<int32_t>& types);
  const TStrings& recentFilesOfType(const std::string& group, int32_t type) {
    return getGroupEx(group, {type});
  }
  const TStrings& recentFilesOfType(const std::string& group, const std::set<int32_t>& types) {
    return getGroupEx(group, types);
  }
  // The time of use of each entry of `list`.
  const std::vector<Ttime>& times() const { return ftimes; }

  // ---- fonts and EPSG codes ----
  void addfont(const std::string& name);
  void addEPSG(int32_t code);
  // The codes used in the last 30 days, at most `limit`, in descending text
  // order; older codes are erased.
  const TStrings& recentEPSG(int32_t limit = 12);

  // ---- paths ----
  void getMappedDrives();
  std::string MappedPath(const std::string& filename) const;
  std::string MyDocPath(const std::string& filename) const;
  std::string UnMyDocPath(const std::string& filename) const;
  const std::string& MyDocuments() const { return fdocuments; }
  void clear();
  // False for an empty name; the time-out (ms, 0 = 500) does not change the answer.
  bool fileExistsEx(const std::string& filename, int32_t timeout = 0);
  bool DirectoryExistsEx(const std::string& folder, int32_t timeout = 0);

  // ---- column settings and default attributes (r_File_columns.cpp) ----
  TZQini& dataSettings() { return *dataIni; }
  // The built-in column set of drawings with its stored visibility.
  Tcolumns& getDefaultCols();
  Tcolumns& draColumns() { return getDefaultCols(); }
  bool want(const Tcolumn* column);
  bool ColVisible(const std::string& filename, const std::string& name) {
    return ColVisible(nullptr, filename, name);
  }
  bool ColVisible(TStrings* list, const std::string& filename, const std::string& name);
  void updateCol(const Tcolumn& column) { updateCol(nullptr, column); }
  void updateCol(TStrings* list, const Tcolumn& column);
  void updateCol(TStrings* list, const std::string& filename, const std::string& name,
                 int32_t dataType, int32_t width, bool visible);
  void getcolumns(const std::string& filename, Tcolumns& columns) {
    getcolumns(nullptr, filename, columns);
  }
  void getcolumns(TStrings* list, const std::string& filename, Tcolumns& columns);
  void getDefaultAttributes(TZQini& ini, const std::string& section, Tcolumns& columns,
                            TStrings& options);
  void getExistingDefaultAttributes(TZQini& ini, const std::string& section, Tcolumns& columns,
                                    TStrings& options);
  // False (logged, nothing written) when there is no column.
  bool saveDefaultAttributes(TZQini& ini, const std::string& section, const Tcolumns* columns,
                             const TStrings& options);
  void getVisibleFields(TZQini& ini, const std::string& section, TiList& list);
  // The default display width of a data type: 200 text, 50 logical, 110
  // date-time, 80 others.
  static int32_t defaultWidth(int32_t dataType);
  // Erases sections of one line or last viewed more than 180 days ago and
  // dates the others; the program's own sections are kept.
  void tidyColumns();
  // Dates the sections of the files viewed this run and saves the file.
  void finishColumns();

  std::unique_ptr<TZQini> ini;     // the recent-files file
  std::unique_ptr<TZQini> dataIni; // the column settings file
  TStrings list;                   // answer of the last group or EPSG query
  TStrings viewed;                 // data files whose column settings were used this run
  int32_t limit = 12;              // length of the recent lists
  std::string defaultdir;          // offered when a group has no folder
  TStrings fonts;                  // recent font names, most recent first, at most 6
  TStrings mappedDrives;           // "network path/=X:/" lines
  std::string lastLiveLayer;       // drawing last loaded into or saved from the live layer
  bool checkExist = false;         // group queries drop files that no longer exist

private:
  void noteViewed(const std::string& filename);
  std::string defaultVisibility(const std::string& name);
  std::vector<Ttime> ftimes;
  std::string fdocuments;
  std::unique_ptr<Tcolumns> fDefaultCols;
};

// The process-wide recent store; none until made with createRecent.
extern std::unique_ptr<Trecent> recent;
// Makes `recent` when it does not exist yet, and answers it.
Trecent& createRecent();
// Frees `recent`, saving its files.
void freeRecent();

// The help texts: "help.ini" of the program folder (Tos::basedir), read only.
// A key "section|name" gives "title;body". None until openHelpIni finds the
// file; a program without it shows no help texts.
extern std::unique_ptr<TZQini> helpIni;
// Opens `helpIni` when it is not open and the program folder holds
// "help.ini"; true when it is open afterwards. A missing file is no error.
bool openHelpIni();
// Frees `helpIni` (it never writes its file).
void freeHelpIni();

} // namespace korvane
