#pragma once
// GML readers: the import dispatcher `Tgml2`, which tells the Ordnance Survey
// products apart by their root element, the generic reader `TgenericGML`
// (points, lines and polygons of any GML file, captions from "LR:LABEL"),
// and the product readers of MasterMap Topography (`TMasterMap`), VectorMap
// Local (`TVectorMapLocal`) and OpenMap Local (`TOpenMap`).
//
// Every reader streams the file token by token through TxmlLite and keeps no
// document tree. Geometry elements are known by their element name whatever
// attributes they carry; `srsDimension` (on the coordinate list or inherited
// from its geometry) tells how many numbers make a position, x and y being
// kept. The generic reader takes positions in the axis order of the
// nearest srsName around them: latitude first (and so swapped into x =
// longitude) for the EPSG geographic systems named by URN or by the
// opengis.net EPSG address, x first for the short "EPSG:N" form and every
// other name. A position that is not a finite number drops its part; a dimension
// below 2 or above 4 drops the geometry. No reader adds an object without
// coordinates. A file that cannot be opened, or whose markup breaks off,
// ends the read with false and the cause in err(); the conversions
// (`convert`) write through the drawing writer's streaming protocol, so an
// interrupted conversion leaves the target as it was. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class Tgob;
class TwriteDra;
class TxmlLite;

// GML product codes.
constexpr int32_t gml_unknown = 0, gml_openmap = 1, gml_local = 2, gml_master = 3,
                  gml_openroads = 4, gml_openrivers = 5, gml_inspire = 6;

// Small set of product codes; empty accepts every product.
struct TgmlSet {
  uint32_t bits = 0;
  TgmlSet() = default;
  TgmlSet(std::initializer_list<int32_t> codes) {
    for (int32_t c : codes)
      if (c >= 0 && c < 32) bits |= 1u << c;
  }
  bool empty() const { return bits == 0; }
  bool has(int32_t c) const { return c >= 0 && c < 32 && (bits >> c & 1u); }
};

// The product of a GML file from its second start tag; gml_unknown for a
// file without one or one that cannot be opened.
int32_t gmlDetect(const std::string& filename);

// A list of names, each with an integer id (the feature lists).
using TgmlFeatures = TidStrings;

class TgenericGML : public TzqObject {
public:
  TgenericGML();
  ~TgenericGML() override;
  const char* moduleName() const override { return "r_gml"; }
  // Reads the file into a new drawing (the previous one freed first). False
  // with the cause in err() when it cannot be opened or its markup breaks
  // off; then there is no drawing.
  bool setname(const std::string& filename);
  const std::string& filename() const { return fname; }
  // Writes the drawing as a drawing file when it holds an object.
  bool saveAs(const std::string& filename);
  // Reads `source` and writes it to `target` (replaced only when complete).
  bool convert(const std::string& source, const std::string& target);
  TgobArray* g() const { return fg.get(); }
  // The first srsName the file gives; empty when it names none.
  const std::string& srsName() const { return fsrs; }
  std::unique_ptr<TgobArray> fg;
  // What the last read could not keep, a line each: the features (the
  // elements directly inside a featureMember, featureMembers or member)
  // that gave no object, having no geometry or an empty one, and those whose
  // heights vary, drawn flat. A geometry of one height takes it as its
  // object's height.
  int32_t leftOut = 0, flattened = 0;
  TStrings warnings;

private:
  std::string fname, fsrs;
};

class TMasterMap : public TzqObject {
public:
  TMasterMap();
  ~TMasterMap() override;
  const char* moduleName() const override { return "r_gml"; }
  bool setName(const std::string& filename);
  const std::string& filename() const { return fname; }
  bool saveAs(const std::string& filename);
  // Streams `source` into the drawing file `target` holding one object at a
  // time; the target is replaced only when the whole file was read.
  bool convert(const std::string& source, const std::string& target);
  // The MasterMap code of a key (group, term, presence, make), letter case
  // ignored; 0 for a key in no row.
  static int32_t codeOf(const std::string& group, const std::string& term,
                        const std::string& presence, const std::string& make);
  // The catalogue lists: nine themes, thirty groups, 173 features with ids.
  static void getThemes(TidStrings& list);
  static void getDescriptiveGroups(TidStrings& list);
  static void getFeatures(TidStrings& list);
  TgobArray* g() const { return fg.get(); }
  const TgmlFeatures& features() const { return ffeatures; }

  std::unique_ptr<TgobArray> fg;
  TgmlFeatures ffeatures;
  std::function<void(TMasterMap*)> onNeedStyle;
  std::string pendingName;
  int32_t pendingStyle = 0;
  // Filters the caller owns; null or empty keeps every feature.
  const TiList* filter = nullptr;
  const TStrings* themeFilter = nullptr;
  const TStrings* groupFilter = nullptr;
  const TStrings* termFilter = nullptr;

private:
  bool read(const std::string& filename, TwriteDra* wr);
  std::string fname;
};

class TVectorMapLocal : public TzqObject {
public:
  TVectorMapLocal();
  ~TVectorMapLocal() override;
  const char* moduleName() const override { return "r_gml"; }
  bool setName(const std::string& filename);
  const std::string& filename() const { return fname; }
  bool saveAs(const std::string& filename);
  bool convert(const std::string& source, const std::string& target);
  // Copies into `g` the objects of the feature groups whose positions in
  // featureGroups have their bit set in `groups`, meeting the box.
  bool read(TgobArray& g, double x1, double y1, double x2, double y2, uint32_t groups);
  static std::string nameFromCode(int32_t code);
  static int32_t FeatureCodeFromName(const std::string& name);
  TgobArray* g() const { return fg.get(); }
  const TgmlFeatures& features() const { return ffeatures; }
  const TStrings& featureGroups() const { return fgroups; }

  int32_t version = 0;
  std::unique_ptr<TgobArray> fg;
  TgmlFeatures ffeatures;
  TStrings fgroups;

private:
  std::string fname;
};

class TOpenMap : public TzqObject {
public:
  TOpenMap();
  ~TOpenMap() override;
  const char* moduleName() const override { return "r_gml"; }
  bool setName(const std::string& filename);
  const std::string& filename() const { return fname; }
  bool saveAs(const std::string& filename);
  bool convert(const std::string& source, const std::string& target);
  TgobArray* g() const { return fg.get(); }
  const TgmlFeatures& features() const { return ffeatures; }

  double small = 5, medium = 10, large = 20;
  std::unique_ptr<TgobArray> fg;
  TgmlFeatures ffeatures;
  std::function<void(TOpenMap*)> onNeedStyle;
  std::string pendingName;
  int32_t pendingStyle = 0;

private:
  bool read(const std::string& filename, TwriteDra* wr);
  std::string fname;
};

// The GML import: detects the product and reads it with its reader.
class Tgml2 : public TzqObject {
public:
  // Detects the product and, when `allow` accepts it, reads the file. A file
  // that cannot be read leaves ok() false with the cause in err(). With
  // `styleOf`, each MasterMap and OpenMap object takes the style number it
  // gives for the object's feature name (before the type's offset).
  Tgml2(const std::string& filename, TgmlSet allow = {},
        std::function<int32_t(const std::string& featureName)> styleOf = {});
  ~Tgml2() override;
  const char* moduleName() const override { return "r_gml"; }
  int32_t format() const { return fformat; }
  TgmlFeatures* features() const { return ffeatures; }
  TgobArray* g() const { return fg; }
  bool ok() const { return fok; }
  // The first srsName of a file the generic reader read; empty otherwise.
  std::string srsName() const;
  // What the generic reader could not keep (TgenericGML::warnings); empty
  // for the other products.
  TStrings notes() const;
  // Hands the drawing and the feature list to the caller, who frees them.
  void releaseGandFeatures(std::unique_ptr<TgobArray>& g, std::unique_ptr<TgmlFeatures>& features);

private:
  int32_t fformat = gml_unknown;
  bool fok = false;
  TgmlFeatures* ffeatures = nullptr;
  TgobArray* fg = nullptr;
  std::unique_ptr<TOpenMap> openMap;
  std::unique_ptr<TVectorMapLocal> vectorMap;
  std::unique_ptr<TMasterMap> masterMap;
  std::unique_ptr<TgenericGML> generic;
};

} // namespace korvane
