#pragma once
// Gazetteers: named lists of places. A place is an entry line
// "name=x,y,scale[,bearing,fov]" (numbers with '.'; x and y in the project's
// world units, scale a denominator). `Tgaz` holds a set of named gazetteers,
// reads and writes them as the sectioned gazetteer file ("[gazetteers]" with
// a count, then one "[gazetteer:name]" section of entry lines each), finds
// places by name or exact position, and imports and exports one gazetteer as
// a drawing, shapefile, CSV ("item,x,y,scale") or gazetteer file. The
// process-wide set `sysGaz` is loaded from and saved to "gazetteers.gaz" by
// its owner.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TZQini;

class Tgaz : public TzqObject {
public:
  Tgaz() = default;
  // Writes the set to originalFile when it changed and that name is set.
  ~Tgaz() override;
  const char* moduleName() const override { return "r_gaz"; }

  // Empties the set; the changed flag keeps its value.
  void clear();
  bool changed() const { return fchanged; }
  // Sets the flag; also marks the linked settings file changed.
  void setchanged(bool value);
  // The settings file the set was loaded from (borrowed; none to unlink).
  void setIni(TZQini* ini) { fini = ini; }

  // Index of the gazetteer `name` (case ignored), appended as a copy of
  // `list` (and the set marked changed) when there is none yet.
  int32_t addGazetteer(const std::string& name, const TStrings* list = nullptr);
  // Writes name=x,y,scale (2, 2 and 0 decimals) into gazetteer `group`
  // (made when missing), replacing the first entry of that name (case
  // ignored) or appending; marks the set changed.
  void add(const std::string& group, const std::string& name, double x, double y, double scale);
  void addToDefault(const std::string& name, double x, double y, double scale) {
    add("default", name, x, y, scale);
  }
  // Removes a gazetteer; false for an index outside the set. The caller marks
  // the set changed.
  bool remove(int32_t index);
  // Gives gazetteer `index` a new name (not checked for uniqueness); false
  // for a bad index. Does not mark the set changed.
  bool rename(int32_t index, const std::string& name);

  int32_t getCount() const { return int32_t(fitems.size()); }
  int32_t count() const { return getCount(); }
  // The entry lines of a gazetteer, owned by the set (index not checked).
  TStrings& getgaz(int32_t index) { return fitems[size_t(index)].entries; }
  const std::string& getname(int32_t index) const { return fitems[size_t(index)].name; }
  // Index of a gazetteer by name (case ignored); -1 when none.
  int32_t indexOf(const std::string& name) const;

  // Replaces the set by the gazetteers of a settings file whose section
  // `group` has a "gazetteers" count above 0; links the set to `ini`.
  void loadfromIni(const std::string& group, TZQini& ini);
  // Appends the gazetteer-file text of the set; false, nothing added, when empty.
  bool savetoList(TStrings& list) const;

  // The place `name` of gazetteer `group` with the entry defaults (scale
  // 10000 and fov 30 when not positive, bearing 0); false, outputs untouched,
  // when either does not exist.
  bool find(const std::string& group, const std::string& name, double& x, double& y, double& scale,
            double& bearing, double& fov) const;
  bool find(const std::string& group, const std::string& name, double& x, double& y,
            double& scale) const;
  // Index of the entry of `group` whose value text is exactly x,y,scale as
  // `add` writes it; -1 when none.
  int32_t find(const std::string& group, double x, double y, double scale) const;
  // First place of any gazetteer with exactly these values (scale compared
  // unless 0 in the three-value forms); false, outputs untouched, when none.
  bool find(double x, double y, double scale, double bearing, double fov, std::string& group,
            std::string& name) const;
  bool find(double x, double y, double scale, std::string& group, std::string& name) const;
  bool find(double x, double y, std::string& group, std::string& name) const {
    return find(x, y, 0, group, name);
  }

  // Writes one gazetteer by the file's extension: drawing or shapefile
  // (points with caption and a "scale" column), CSV or gazetteer file.
  // False, nothing written, for a bad index, an empty gazetteer, another
  // extension or a failed write (cause in err()).
  bool exportGaz(int32_t index, const std::string& filename);
  // Adds gazetteers read from a drawing, shapefile, CSV or gazetteer file;
  // draColumn names the column that gives place names (col_caption -10,
  // col_id -4 or an attribute index). Other file types add nothing.
  void importGaz(const std::string& filename, int32_t draColumn = -10);

  std::string lastGaz;      // gazetteer named "last gazetteer" at loading
  std::string originalFile; // rewritten on release when changed; empty: none

private:
  struct TgazItem {
    std::string name;
    TStrings entries; // entry lines
  };
  std::string uniqueName(const std::string& raw) const;
  void importDrawing(const std::string& filename, int32_t draColumn, bool shapefile);
  void importCsv(const std::string& filename);
  void importGazFile(const std::string& filename);

  std::vector<TgazItem> fitems;
  bool fchanged = false;
  TZQini* fini = nullptr; // borrowed
};

// The system gazetteers; none until the process-wide resources make it.
extern Tgaz* sysGaz;

} // namespace korvane
