// The MasterMap Topography reader, its code table and catalogue lists (see
// r_gml.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_xmlLite.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/core/text_case.h"
#include "uk/r_gml.h"
#include "uk/r_gml_internal.h"

namespace korvane {

namespace {

struct TmmKey {
  int32_t code;
  const char *group, *term, *presence, *make;
};

// First matching row wins: later rows that repeat a key never answer.
const TmmKey kMmKeys[] = {
    {1, "Building", "", "", "Manmade"},
    {2, "Building", "Archway", "", "Manmade"},
    {3, "General Surface", "", "", "Manmade"},
    {4, "General Surface", "", "", "Multiple"},
    {5, "General Surface", "", "", "Natural"},
    {6, "General Surface", "", "", "Unknown"},
    {7, "General Surface", "Multi Surface", "", "Multiple"},
    {8, "General Surface", "Step", "", "Manmade"},
    {9, "Glasshouse", "", "", "Manmade"},
    {10, "Inland Water", "", "", "Natural"},
    {11, "Landform", "", "", "Manmade"},
    {12, "Landform", "", "", "Natural"},
    {13, "Landform", "Cliff", "", "Natural"},
    {14, "Landform", "Slope", "", "Manmade"},
    {15, "Natural Environment", "Boulders", "", "Natural"},
    {16, "Natural Environment", "Boulders (Scattered)", "", "Natural"},
    {17, "Natural Environment", "Coniferous Trees", "", "Natural"},
    {18, "Natural Environment", "Coniferous Trees (Scattered)", "", "Natural"},
    {19, "Natural Environment", "Coppice Or Osiers", "", "Natural"},
    {20, "Natural Environment", "Heath", "", "Natural"},
    {21, "Natural Environment", "Marsh Reeds Or Saltmarsh", "", "Natural"},
    {22, "Natural Environment", "Nonconiferous Trees", "", "Natural"},
    {23, "Natural Environment", "Nonconiferous Trees (Scattered)", "", "Natural"},
    {24, "Natural Environment", "Orchard", "", "Natural"},
    {25, "Natural Environment", "Rock", "", "Natural"},
    {26, "Natural Environment", "Rock (Scattered)", "", "Natural"},
    {27, "Natural Environment", "Rough Grassland", "", "Natural"},
    {28, "Natural Environment", "Scree", "", "Natural"},
    {29, "Natural Environment", "Scrub", "", "Natural"},
    {30, "Path", "", "", "Manmade"},
    {31, "Path", "Step", "", "Manmade"},
    {32, "Rail", "", "", "Manmade"},
    {33, "Rail", "", "", "Unknown"},
    {34, "Rail", "", "", "Natural"},
    {35, "Road Or Track", "", "", "Manmade"},
    {36, "Road Or Track", "Traffic Calming", "", "Manmade"},
    {37, "Roadside", "", "", "Manmade"},
    {38, "Roadside", "", "", "Unknown"},
    {39, "Roadside", "", "", "Natural"},
    {40, "Structure", "", "", ""},
    {41, "Structure", "", "", "Manmade"},
    {42, "Structure", "Overhead Construction", "", "Manmade"},
    {43, "Structure", "Pylon", "", "Manmade"},
    {44, "Structure", "Upper Level Of Communication", "", "Manmade"},
    {45, "Tidal Water", "", "", "Natural"},
    {46, "Tidal Water", "Foreshore", "", "Natural"},
    {47, "Building", "Outline", "Obstructing", "Manmade"},
    {48, "Building", "Outline", "Overhead", "Manmade"},
    {49, "Building", "Division", "Obstructing", "Manmade"},
    {50, "General Feature", "", "Obstructing", ""},
    {51, "General Feature", "Overhead Construction", "", ""},
    {52, "General Feature", "", "Edge / Limit", ""},
    {53, "General Feature", "", "Minor", "Detail"},
    {54, "General Feature", "Tunnel Edge", "Edge / Limit", ""},
    {55, "General Surface", "", "Edge / Limit", "Natural"},
    {56, "General Surface", "Step", "Edge / Limit", "Manmade"},
    {57, "General Surface", "Step", "", "Manmade"},
    {58, "Historic Interest", "Course Of Heritage", "", ""},
    {59, "Historic Interest", "", "Minor", "Detail"},
    {60, "Inland Water", "Tunnel Edge", "Edge / Limit", ""},
    {61, "Inland Water", "", "Minor Detail", "Manmade"},
    {62, "Inland Water", "Culvert", "", "Manmade"},
    {63, "Inland Water", "", "Edge / Limit", ""},
    {64, "Landform", "Top Of Slope", "Edge / Limit", "Manmade"},
    {65, "Landform", "", "Edge / Limit", "Natural"},
    {66, "Landform", "", "Edge / Limit", "Manmade"},
    {67, "Landform", "Bottom Of Cliff", "Edge / Limit", "Natural"},
    {68, "Landform", "Ridge Or Rock Line", "", "Natural"},
    {69, "Landform", "Top Of Cliff", "Edge / Limit", "Natural"},
    {70, "Landform", "Bottom Of Slope", "Edge / Limit", "Manmade"},
    {71, "Network Or Polygon Closing Geometry", "Inferred Property Closing Link", "Closing", ""},
    {72, "Network Or Polygon Closing Geometry", "Polygon Closing Link", "Closing", ""},
    {73, "Path", "Tunnel Edge", "Edge / Limit", "Manmade"},
    {74, "Political Or Administrative", "District", "Boundary", ""},
    {75, "Political Or Administrative", "Electoral", "Boundary", ""},
    {76, "Political Or Administrative", "Parliamentary", "Boundary", ""},
    {77, "Political Or Administrative", "County", "Boundary", ""},
    {78, "Political Or Administrative", "Parish", "Boundary", ""},
    {79, "Rail", "Narrow Gauge", "Network", ""},
    {80, "Rail", "Standard Gauge Track", "", ""},
    {81, "Rail", "Buffer", "", "Manmade"},
    {82, "Rail", "", "Minor", "Detail"},
    {83, "Rail", "Tunnel Edge", "Edge / Limit", ""},
    {84, "Road Or Track", "Tunnel Edge", "Edge / Limit", "Manmade"},
    {85, "Road Or Track", "Public", "Edge / Limit", "Manmade"},
    {86, "Road Or Track", "Traffic Calming", "Edge / Limit", "Manmade"},
    {87, "Roadside", "", "Minor", "Detail"},
    {88, "Structure", "", "Minor Detail", "Manmade"},
    {89, "Structure", "Pylon", "Edge / Limit", "Manmade"},
    {90, "Tidal Water", "Mean High Water (Springs)", "Edge / Limit", "Natural"},
    {91, "Tidal Water", "Mean Low Water (Springs)", "Edge / Limit", "Natural"},
    {92, "General Feature", "Positioned Nonconiferous Tree", "", "Natural"},
    {93, "General Feature", "Positioned Coniferous Tree", "", "Natural"},
    {94, "General Feature", "Positioned Boulder", "", "Natural"},
    {95, "Historic Interest", "Site Of Heritage", "", ""},
    {96, "Historic Interest", "Structure", "", ""},
    {97, "Inland Water", "", "", "Manmade"},
    {98, "Landform", "", "", "Manmade"},
    {99, "Landform", "Disused Feature", "", "Natural"},
    {100, "Landform", "", "", "Natural"},
    {101, "Political Or Administrative", "Boundary Post Or Stone", "", ""},
    {102, "Rail", "Structure", "", ""},
    {103, "Roadside", "", "", ""},
    {104, "Structure", "", "", "Manmade"},
    {105, "Structure", "Structure", "", "Manmade"},
    {106, "Structure", "Triangulation Point Or Pillar", "", "Manmade"},
    {107, "Terrain And Height", "Spot Height", "", ""},
    {108, "Tidal Water", "", "", ""},
    {109, "Height Control", "Bench Mark", "", ""},
    {110, "Inland Water", "Culvert", "", ""},
    {111, "Inland Water", "Direction Of Flow", "", ""},
    {112, "Political Or Administrative", "Boundary Half Mereing", "", ""},
    {113, "Road Or Track", "Road Related Flow", "", ""},
    {114, "Rail", "Switch", "", ""},
};

struct TmmFeature {
  const char* name;
  int32_t code;
};

const TmmFeature kMmFeatures[] = {
    {"Building (Polygon)", 10021},
    {"Building (Line)", 10017},
    {"Building (Point)", 10022},
    {"Building - Symbol (Point)", 10016},
    {"Building (Text)", 10020},
    {"Building - Division (Line)", 10018},
    {"Building - Out (Line|Line)", 10019},
    {"Glasshouse (Polygon)", 10062},
    {"Glasshouse (Line)", 10064},
    {"Glasshouse (Point)", 10063},
    {"Glasshouse - Symbol (Point)", 10061},
    {"Glasshouse (Text)", 10060},
    {"Structure (Polygon)", 10185},
    {"Structure (Line)", 10195},
    {"Structure (Point)", 10186},
    {"Structure - Symbol (Point)", 10194},
    {"Structure (Text)", 10184},
    {"Structure - Archway (Polygon)", 10190},
    {"Structure - Network Closing Link (Line)", 10188},
    {"Structure - Pylon (Polygon)", 10193},
    {"Structure - Pylon (Line)", 10189},
    {"Structure (Point)", 10192},
    {"Structure - Structure (Point)", 10191},
    {"Structure - Upper Level Of Communication (Polygon)", 10187},
    {"Buildings Or Structure (Polygon)", 10025},
    {"Buildings Or Structure (Line)", 10023},
    {"Buildings Or Structure (Point)", 10024},
    {"Buildings Or Structure - Symbol (Point)", 10027},
    {"Buildings Or Structure (Text)", 10026},
    {"Buildings Or Structure - Compound (Text)", 10028},
    {"Road Or Track (Polygon)", 10172},
    {"Road Or Track (Line)", 10175},
    {"Road Or Track (Point)", 10176},
    {"Road Or Track - Symbol (Point)", 10170},
    {"Road Or Track (Text)", 10171},
    {"Road Or Track - Public (Line)", 10168},
    {"Road Or Track - Road Name Or Classification (Text)", 10169},
    {"Road Or Track - Road Related Flow - Symbol (Point)", 10177},
    {"Road Or Track - Tunnel Edge (Line)", 10173},
    {"Rail (Polygon)", 10167},
    {"Rail (Line)", 10155},
    {"Rail (Point)", 10159},
    {"Rail - Symbol (Point)", 10161},
    {"Rail (Text)", 10166},
    {"Rail - Buffer (Line)", 10160},
    {"Rail - Compound (Text)", 10156},
    {"Rail - Narrow Gauge (Line)", 10164},
    {"Rail - Standard Gauge (Line)", 10162},
    {"Rail - Standard Gauge Track (Line)", 10163},
    {"Rail - Structure (Point)", 10158},
    {"Rail - Switch - Symbol (Point)", 10165},
    {"Rail - Tunnel Edge (Line)", 10157},
    {"Path (Polygon)", 10123},
    {"Path (Line)", 10124},
    {"Path (Point)", 10120},
    {"Path - Symbol (Point)", 10121},
    {"Path (Text)", 10122},
    {"Path - Step (Polygon)", 10119},
    {"Path - Tunnel Edge (Line)", 10125},
    {"Roadside (Polygon)", 10183},
    {"Roadside (Line)", 10180},
    {"Roadside (Point)", 10182},
    {"Roadside - Symbol (Point)", 10181},
    {"Roadside (Text)", 10178},
    {"Roadside - Structure (Point)", 10179},
    {"Landform (Polygon)", 10093},
    {"Landform (Line)", 10095},
    {"Landform (Point)", 10094},
    {"Landform - Symbol (Point)", 10106},
    {"Landform (Text)", 10102},
    {"Landform - Bottom Of Cliff (Line)", 10103},
    {"Landform - Bottom Of Slope (Line)", 10097},
    {"Landform - Cliff (Polygon)", 10099},
    {"Landform - Compound (Text)", 10105},
    {"Landform - Disused Feature (Point)", 10100},
    {"Landform - Ridge Or Rock (Line|Line)", 10101},
    {"Landform - Slope (Polygon)", 10096},
    {"Landform - Top Of Cliff (Line)", 10104},
    {"Landform - Top Of Slope (Line)", 10098},
    {"Inland Water (Polygon)", 10089},
    {"Inland Water (Line)", 10087},
    {"Inland Water (Point)", 10088},
    {"Inland Water - Symbol (Point)", 10084},
    {"Inland Water (Text)", 10090},
    {"Inland Water - Compound (Text)", 10086},
    {"Inland Water - Culvert (Line)", 10092},
    {"Inland Water - Culvert (Point)", 10085},
    {"Inland Water- Culvert - Symbol (Point)", 10091},
    {"Inland Water - Direction Of Flow - Symbol (Point)", 10082},
    {"Inland Water - Tunnel Edge (Line)", 10083},
    {"Tidal Water (Polygon)", 10210},
    {"Tidal Water (Line)", 10208},
    {"Tidal Water (Point)", 10209},
    {"Tidal Water - Symbol (Point)", 10206},
    {"Tidal Water (Text)", 10204},
    {"Tidal Water - Compound (Text)", 10207},
    {"Tidal Water (Polygon Foreshore)", 10203},
    {"Tidal Water (Text Foreshore)", 10205},
    {"Tidal Water - Mean High Water (Springs) (Line)", 10211},
    {"Tidal Water - Mean Low Water (Springs) (Line)", 10212},
    {"Political Or Administrative (Polygon)", 10126},
    {"Political Or Administrative (Line)", 10137},
    {"Political Or Administrative (Point)", 10132},
    {"Political Or Administrative - Symbol (Point)", 10134},
    {"Political Or Administrative (Text)", 10133},
    {"Political Or Administrative - Boundary Half Mereing - Symbol (Point)", 10130},
    {"Political Or Administrative - Boundary Post Or Stone (Point)", 10129},
    {"Political Or Administrative - County (Line)", 10127},
    {"Political Or Administrative - District (Line)", 10131},
    {"Political Or Administrative - Electoral (Line)", 10128},
    {"Political Or Administrative - Parish (Line)", 10136},
    {"Political Or Administrative - Parliamentary (Line)", 10135},
    {"Built Environment (Polygon)", 10031},
    {"Built Environment (Line)", 10032},
    {"Built Environment (Point)", 10029},
    {"Built Environment - Symbol (Point)", 10030},
    {"Built Environment (Text)", 10034},
    {"Built Environment - Compound (Text)", 10033},
    {"Natural Environment (Polygon)", 10111},
    {"Natural Environment (Line)", 10110},
    {"Natural Environment (Point)", 10109},
    {"Natural Environment - Symbol (Point)", 10108},
    {"Natural Environment (Text)", 10107},
    {"Historic Interest (Polygon)", 10076},
    {"Historic Interest (Line)", 10075},
    {"Historic Interest (Point)", 10080},
    {"Historic Interest - Symbol (Point)", 10073},
    {"Historic Interest (Text)", 10074},
    {"Historic Interest - Compound (Text)", 10077},
    {"Historic Interest - Site Of Heritage (Point)", 10072},
    {"Terrain And Height (Polygon)", 10199},
    {"Terrain And Height (Line)", 10201},
    {"Terrain And Height (Point)", 10200},
    {"Terrain And Height - Symbol (Point)", 10196},
    {"Terrain And Height (Text)", 10198},
    {"Terrain And Height - Air Height (Point)", 10202},
    {"Terrain And Height - Spot Height (Point)", 10197},
    {"General Surface (Polygon)", 10056},
    {"General Surface (Line)", 10052},
    {"General Surface (Point)", 10057},
    {"General Surface - Symbol (Point)", 10055},
    {"General Surface (Text)", 10059},
    {"General Surface - Multi Surface (Polygon)", 10053},
    {"General Surface - Step (Polygon)", 10054},
    {"General Surface - Step (Line)", 10058},
    {"General Feature (Polygon)", 10044},
    {"General Feature (Line)", 10046},
    {"General Feature (Point)", 10045},
    {"General Feature - Symbol (Point)", 10042},
    {"General Feature (Text)", 10043},
    {"General Feature - Positioned Boulder (Point)", 10051},
    {"General Feature - Positioned Coniferous Tree (Point)", 10050},
    {"General Feature - Positioned Nonconiferous Tree (Point)", 10048},
    {"General Feature - Tunnel Edge (Line)", 10041},
    {"Height Control (Polygon)", 10065},
    {"Height Control (Line)", 10071},
    {"Height Control (Point)", 10068},
    {"Height Control - Symbol (Point)", 10070},
    {"Height Control (Text)", 10069},
    {"Height Control - Benchmark (Point)", 10067},
    {"Height Control - Benchmark - Symbol (Point)", 10066},
    {"Network Or Polygon Closing Geometry (Polygon)", 10116},
    {"Network Or Polygon Closing Geometry (Line)", 10115},
    {"Network Or Polygon Closing Geometry (Point)", 10118},
    {"Network Or Polygon Closing Geometry - Symbol (Point)", 10117},
    {"Network Or Polygon Closing Geometry (Text)", 10112},
    {"Network Or Polygon Closing Geometry - Inferred Property Closing Link (Line)", 10114},
    {"Network Or Polygon Closing Geometry - Polygon closing link (Line)", 10113},
    {"Unclassified (Polygon)", 10217},
    {"Unclassified (Line)", 10216},
    {"Unclassified (Point)", 10215},
    {"Unclassified - Symbol (Point)", 10214},
    {"Unclassified (Text)", 10213},
};

const char* const kMmThemes[] = {
    "Administrative boundaries", "Buildings",  "Heritage and antiquities", "Land", "Rail",
    "Roads, tracks and paths",   "Structures", "Terrain and height",       "Water"};

const char* const kMmGroups[] = {"A Road",
                                 "B Road",
                                 "Building",
                                 "Buildings Or Structure",
                                 "Built Environment",
                                 "Ferry Connection",
                                 "General Feature",
                                 "General Surface",
                                 "Glasshouse",
                                 "Height Control",
                                 "Historic Interest",
                                 "Information Point",
                                 "Inland Water",
                                 "Landform",
                                 "Motorway",
                                 "Named Road",
                                 "Natural Environment",
                                 "Network Connection",
                                 "Network Or Polygon Closing Geometry",
                                 "Path",
                                 "Political Or Administrative",
                                 "Rail",
                                 "Road Or Track",
                                 "Road Routing Information",
                                 "Road Topology",
                                 "Roadside",
                                 "Structure",
                                 "Terrain And Height",
                                 "Tidal Water",
                                 "Unclassified"};

bool mmInList(const TStrings* list, const std::string& v) {
  if (!list || list->empty()) return true;
  // Letter case does not count, as in the filter lists' own look-ups.
  for (const std::string& s : *list)
    if (sameTextIgnoringCase(s, v)) return true;
  return false;
}

// Feature element names and the object type they give.
int32_t mmFeatureKind(const std::string& name) {
  if (name.size() < 6 || name.compare(0, 5, "osgb:") != 0) return 0;
  const char* n = name.c_str() + 5;
  if (!strcmp(n, "TopographicArea")) return o_polyGon;
  if (!strcmp(n, "TopographicLine") || !strcmp(n, "BoundaryLine")) return o_line;
  if (!strcmp(n, "TopographicPoint") || !strcmp(n, "CartographicPoint")) return o_point;
  if (!strcmp(n, "CartographicText")) return o_text;
  return 0;
}

} // namespace

TMasterMap::TMasterMap() : TzqObject("masterMap") {}
TMasterMap::~TMasterMap() = default;

int32_t TMasterMap::codeOf(const std::string& group, const std::string& term,
                           const std::string& presence, const std::string& make) {
  for (const TmmKey& k : kMmKeys)
    if (sameTextIgnoringCase(k.group, group) && sameTextIgnoringCase(k.term, term) &&
        sameTextIgnoringCase(k.presence, presence) && sameTextIgnoringCase(k.make, make))
      return k.code;
  return 0;
}

void TMasterMap::getThemes(TidStrings& list) {
  list.clear();
  for (const char* t : kMmThemes) list.push_back({t, 0});
}

void TMasterMap::getDescriptiveGroups(TidStrings& list) {
  list.clear();
  for (const char* t : kMmGroups) list.push_back({t, 0});
}

void TMasterMap::getFeatures(TidStrings& list) {
  list.clear();
  for (const TmmFeature& f : kMmFeatures) list.push_back({f.name, f.code});
}

bool TMasterMap::setName(const std::string& filename) {
  return read(filename, nullptr);
}

bool TMasterMap::read(const std::string& filename, TwriteDra* wr) {
  fg.reset();
  fname.clear();
  ffeatures.clear();
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    return false;
  }
  fname = filename;
  auto g = std::make_unique<TgobArray>();
  for (const char* c : {"toid", "theme", "feature", "featurenum"}) g->addColumn(c, "", ftString);
  std::unique_ptr<Tgob> gob;
  if (wr) gob = std::make_unique<Tgob>();

  int32_t kind = 0, code = 0, anchor = -1, geomDim = 0;
  bool bad = false;
  double height = 0, orient = 0;
  std::string toid, theme, group, term, presence, make, textString;
  TpolyXyValues parts;
  const auto reset = [&] {
    kind = 0;
    code = 0;
    anchor = -1;
    height = 0;
    orient = 0;
    bad = false;
    geomDim = 0;
    parts.clear();
    toid.clear();
    theme.clear();
    group.clear();
    term.clear();
    presence.clear();
    make.clear();
    textString.clear();
  };
  const auto complete = [&]() -> bool {
    if (bad || parts.empty() || parts[0].empty()) return true;
    if ((filter && !filter->empty() &&
         std::find(filter->begin(), filter->end(), code) == filter->end()) ||
        !mmInList(themeFilter, theme) || !mmInList(groupFilter, group) ||
        !mmInList(termFilter, term))
      return true;
    if (kind == o_text) {
      const double a = orient * M_PI / 180;
      const xyrec p0 = parts[0][0];
      parts[0].resize(1);
      parts[0].push_back({p0.x + 2 * height * std::cos(a), p0.y + 2 * height * std::sin(a)});
    }
    Tgob* ob;
    if (wr) {
      ob = gob.get();
      ob->clear();
      ob->g = g.get();
      ob->setType(kind);
      ob->xy = parts;
      ob->updateBounds();
    } else {
      ob = g->getItem(g->add(kind, parts));
    }
    ob->dataid = uint32_t(codeOf(group, term, presence, make));
    ob->setcol(0, toid);
    ob->setcol(1, theme);
    if (onNeedStyle) {
      pendingName = std::to_string(code);
      pendingStyle = 0;
      onNeedStyle(this);
      int32_t st = pendingStyle;
      if (kind == o_point)
        st += 20000;
      else if (kind == o_line)
        st += 10000;
      else if (kind == o_text)
        st += 30000;
      ob->styleNumber = st;
    }
    if (kind == o_point) ob->textrotation = orient;
    if (kind == o_text) {
      // The tokenizer has decoded the text's references already.
      ob->fcaption = textString;
      ob->textheight = height;
      if (anchor >= 0 && anchor <= 8) {
        ob->setHjustify(anchor <= 2 ? 0 : anchor <= 5 ? 6 : 2);
        const int32_t r = anchor % 3;
        ob->setVjustify(r == 0 ? 8 : r == 1 ? 6 : 0);
      }
    }
    const std::string desc =
        std::to_string(code) + " (" + theme + " - " + group + " - " + term + ")";
    ob->setcol(2, desc);
    ob->setcol(3, std::to_string(code));
    if (wr && !wr->writeGob(*ob) && wr->abort) {
      seterr(wr->err());
      return false;
    }
    bool found = false;
    for (const TidItem& f : ffeatures)
      if (sameTextIgnoringCase(f.text, desc)) {
        found = true;
        break;
      }
    if (!found) ffeatures.push_back({desc, code});
    return true;
  };

  std::string s, text;
  bool ok = true;
  while (ok && xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    if (t != xml_Start && t != xml_complete && t != xml_End) continue;
    const std::string& name = xml.tag();
    if (t == xml_End) {
      if (kind && mmFeatureKind(name) == kind) {
        ok = complete();
        reset();
      }
      continue;
    }
    if (const int32_t k = mmFeatureKind(name)) {
      reset();
      kind = k;
      toid = "0";
      std::string v;
      if (xml.hasAtt("fid", v)) toid = v;
      if (t == xml_complete) reset();
      continue;
    }
    if (t != xml_Start || name.size() < 5) continue;
    if (name.compare(0, 4, "gml:") == 0) {
      if (!kind) continue;
      const bool isList = name == "gml:posList", isCoords = name == "gml:coordinates",
                 isPos = name == "gml:pos";
      if (!isList && !isCoords && !isPos) {
        // A geometry element may give the dimension of its lists.
        const int32_t d = gmlgeo::srsDimension(xml);
        if (!gmlgeo::dimensionOk(d))
          bad = true;
        else if (d)
          geomDim = d;
        continue;
      }
      int32_t dim = gmlgeo::srsDimension(xml);
      if (!gmlgeo::dimensionOk(dim)) bad = true;
      if (dim == 0) dim = geomDim;
      if (!gmlgeo::nextText(xml, text)) break;
      Txyvalues pts;
      const bool good = isList     ? gmlgeo::posList(text, dim, pts)
                        : isCoords ? gmlgeo::coordinates(text, pts)
                                   : gmlgeo::pos(text, pts);
      if (!good || pts.empty()) continue;
      if (kind == o_line || kind == o_polyGon) std::reverse(pts.begin(), pts.end());
      parts.push_back(std::move(pts));
      continue;
    }
    if (name.compare(0, 5, "osgb:") != 0) continue;
    const char* n = name.c_str() + 5;
    std::string* target = nullptr;
    if (!strcmp(n, "theme"))
      target = &theme;
    else if (!strcmp(n, "descriptiveGroup"))
      target = &group;
    else if (!strcmp(n, "descriptiveTerm"))
      target = &term;
    else if (!strcmp(n, "physicalPresence"))
      target = &presence;
    else if (!strcmp(n, "make"))
      target = &make;
    else if (!strcmp(n, "textString"))
      target = &textString;
    const bool isCode = !strcmp(n, "featureCode"), isAnchor = !strcmp(n, "anchorPosition"),
               isHeight = !strcmp(n, "height"), isOrient = !strcmp(n, "orientation");
    if (!target && !isCode && !isAnchor && !isHeight && !isOrient) continue;
    if (!gmlgeo::nextText(xml, text)) break;
    if (target)
      *target = text;
    else if (isCode)
      code = gmlgeo::integer(text);
    else if (isAnchor)
      anchor = gmlgeo::integer(text);
    else {
      double d = 0;
      if (!gmlgeo::number(text, d)) d = 0;
      if (isHeight)
        height = d;
      else
        orient = d / 10;
    }
  }
  if (!ok || xml.failed()) {
    if (ok) seterr(xml.err());
    fname.clear();
    ffeatures.clear();
    return false;
  }
  if (wr) {
    g->x1 = wr->x1;
    g->y1 = wr->y1;
    g->x2 = wr->x2;
    g->y2 = wr->y2;
  } else {
    g->updateBounds();
  }
  std::stable_sort(ffeatures.begin(), ffeatures.end(), [](const TidItem& a, const TidItem& b) {
    return osText().CompareText(a.text, b.text) < 0;
  });
  fg = std::move(g);
  return true;
}

bool TMasterMap::saveAs(const std::string& filename) {
  return gmlgeo::saveDrawing(*this, fg.get(), filename);
}

bool TMasterMap::convert(const std::string& source, const std::string& target) {
  return gmlgeo::streamToDrawing(
      *this, target, [&](TwriteDra* wr) { return read(source, wr); }, fg);
}

} // namespace korvane
