// File-type table of the environment object: getFileTypeEx, getEXT,
// fileDescription, FileClass, fileclassName, dataTypeStr, dataTypeFromStr,
// genericType.
#include "foundation/r_base.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <unordered_map>

#include "foundation/r_fileTypes.h"
#include "platform/core/pl_file.h"

namespace korvane {

namespace {

struct FileTypeRow {
  int32_t code;
  const char* ext;  // written for new files and shown in filters; "*" when none
  const char* desc; // file-dialog description; none for a formed description
};

// One row per code that has one, ascending.
constexpr FileTypeRow kFileTypes[] = {
    {0, "*", "Any file (*.*)"},
    {1, "dra", "Korvane Drawing file (*.dra)"},
    {2, "loc", "Korvane 3 Location file (*.loc)"},
    {3, "bmp", "Windows bitmap (*.bmp)"},
    {4, "tif", "Tagged Image File Format (*.tif)"},
    {5, "jpg", "JPEG Image (*.jpg)"},
    {6, "shp", "ArcView Shape file (*.shp)"},
    {7, "dxf", "AutoCAD Data Exchange File (*.dxf)"},
    {8, "mif", "MapInfo Interchage file (*.mif)"},
    {9, "ntf", "Ordnance Survey (*.ntf)"},
    {10, "htm", "Web page (*.htm)"},
    {11, "ter", "Korvane 3 Terrain (*.ter)"},
    {12, "rst", "Idrisi Raster file (*.rst)"},
    {13, "doq", "USGS Digital Orthoquad (*.doq)"},
    {14, "ecw", "Enhanced Compression Wavelet (*.ecw)"},
    {15, "dbf", "dBase/FoxPro data file (*.dbf)"},
    {16, "mdb", "MS Access database (*.mdb)"},
    {17, "geo", "Korvane project file (*.geo)"},
    {18, "emf", "Enhanced Metafile (*.emf)"},
    {19, "rtf", "Rich Text Format (*.rtf)"},
    {20, "txt", "ASCII text file (*.txt)"},
    {21, "*", nullptr},
    {22, "xy", "Korvane survey data (*.xy)"},
    {23, "stl", "Korvane 3 style file (*.stl)"},
    {24, "xls", "Excel spreadsheet (*.xls)"},
    {25, "zip", "Compressed data (*.zip)"},
    {27, "csv", "Comma separated variables (*.csv)"},
    {28, "ntf", "Ordnance Survey Land-Line (*.ntf)"},
    {29, "ntf", "Ordnance Survey Contours (*.ntf)"},
    {30, "ntf", "Ordnance Survey DTM (*.ntf)"},
    {31, "adf", "ArcInfo coverage (*.adf, arc.*)"},
    {32, "doc", "Microsoft Word Document (*.doc)"},
    {33, "pdf", "Adobe Acrobat (*.pdf)"},
    {34, "wpt", nullptr},
    {35, "dll", "Dynamic Link Library (*.dll)"},
    {36, "elk", "External Link (*.elk)"},
    {37, "clp", "Control points (*.clp)"},
    {38, "rub", "Rubber sheet parameters (*.rub)"},
    {39, "syb", "Symbols (*.syb)"},
    {40, "zqs", "Old symbols (*.zqs)"},
    {41, "ntf", "Ordnance Survey Oscar (*.ntf)"},
    {42, "log", "Data log file (*.log)"},
    {43, "mtx", "Transformation matrix (*.mtx)"},
    {44, "grd", "Arc Grid (*.grd)"},
    {45, "srf", "Surfer (*.srf)"},
    {46, "csv", "Address point (*.csv)"},
    {47, "exe", nullptr},
    {48, "e00", "ArcInfo uncompressed Export file (*.e00)"},
    {49, "dlg", "USGS - Digital Line Graph (*.dlg)"},
    {50, "grs", "USGS LULC - Land Use and Land Cover (*.grs)"},
    {51, "ini", "Configuration file (*.ini)"},
    {52, "rt1", "Tiger-Line (*.rt1)"},
    {53, "vxp", "Idrisi vector export (*.vxp)"},
    {54, "zqe", "Korvane export (*.zqe)"},
    {56, "trk", "Garmin PCX5 track (*.trk)"},
    {57, "mst", "Magellan wappoints (*.mst)"},
    {58, "mtk", "Magelland tracks (*.mtk)"},
    {59, "tra", "Tracker file (*.tra)"},
    {61, "xyz", "Surfer surface (*.xyz)"},
    {62, "*", "USGS DEM (*.*)"},
    {63, "ddf", "USGS SDTS (*.ddf)"},
    {64, "tri", "Korvane Triangular Network (*.tri)"},
    {65, "smp", "Idrisi palette (*.smp)"},
    {66, "lin", "ArcInfo UNGEN (*.lin)"},
    {67, "map", "Korvane 2.x map assembly (*.map)"},
    {68, "nes", "USGS Digital Orthoquad (*.nes)"},
    {69, "ses", "USGS Digital Orthoquad (*.ses)"},
    {70, "sws", "USGS Digital Orthoquad (*.sws)"},
    {71, "nws", "USGS Digital Orthoquad (*.nws)"},
    {72, "gpl", nullptr},
    {73, "gml", "Geographic Mark-up Language (*.gml)"},
    {74, "svg", "Scaleable Vector Graphic (*.svg)"},
    {75, "bna", "Atlas GIS (*.bna)"},
    {76, "dat", "Surfer DTM (*.dat)"},
    {77, "apr", "Lotus Approach (*.apr)"},
    {78, "img", "Idrisi image (*.img)"},
    {79, "hgt", "Shuttle Radar DTM (*.hgt)"},
    {80, "ptp", "Korvane Page template (*.ptp)"},
    {81, "mat", "Korvane Materials (*.mat)"},
    {82, "act", "Korvane Action script (*.act)"},
    {83, "sfb", "Filter bands (*.sfb)"},
    {84, "asc", "EDX DEM (*.asc)"},
    {85, "xml", "eXtensible Mark up Language (*.xml)"},
    {86, "zut", "Korvane Zu Script (*.zut)"},
    {87, "zug", "Korvane Zu Drawing (*.zug)"},
    {88, "zud", "Korvane Zu Data (*.zud)"},
    {89, "sdf", "Korvane Spatial Data (*.sdf)"},
    {99, "zul", "Korvane Zu Styles (*.zul)"},
    {100, "jp2", "JPEG 2000 (*.jp2)"},
    {101, "ZQdra", "Korvane 4 Drawing file (*.ZQdra)"},
    {104, "styles", "Korvane styles (*.styles)"},
    {105, "projection", "Korvane projection (*.projection)"},
    {106, "textpanel", "Korvane text panel (*.textpanel)"},
    {107, "scalebar", "Korvane scale bar (*.scalebar)"},
    {108, "north", "Korvane north point (*.north)"},
    {109, "title", "Korvane simple title (*.title)"},
    {110, "legend", "Korvane legend (*.legend)"},
    {111, "word", "Word document panel (*.word)"},
    {112, "image", "Image panel (*.image)"},
    {113, "page", "Korvane Page template (*.page)"},
    {114, "ps", "Postscript lines only (*.ps)"},
    {115, "eps", "Encapsulted Postscript lines only (*.eps)"},
    {116, "vector", "Korvane vectors (*.vector)"},
    {117, "layers", "Korvane 4 layers (*.layers)"},
    {118, "mapproject", "Korvane 4 project (*.mapproject)"},
    {119, "multi", "Multi-point calibration (*.multi)"},
    {120, "surface", "Korvane Surface (*.surface)"},
    {121, "palette", "Korvane data palette (*.palette)"},
    {122, "dsn", "ODBC Data Source (*.dsn)"},
    {123, "datalink", "Korvane data link (*.datalink)"},
    {124, "picklist", "Korvane pick list (*.picklist)"},
    {125, "kml", "Google Earth (*.kml)"},
    {126, "kmz", "Google Earth compressed (*.kmz)"},
    {127, "featurelist", "Feature list (*.featurelist)"},
    {128, "symbol", "Korvane symbol (*.symbol)"},
    {129, "symbols", "Korvane symbols (*.symbols)"},
    {130, "ZQcolour", "Korvane colours (*.ZQcolour)"},
    {131, "sid", "MrSid (*.sid)"},
    {132, "html", "Web page (*.html)"},
    {133, "view", "Korvane view (*.view)"},
    {135, "topo", "Korvane topological polygons (*.topo)"},
    {136, "zqxml", "Korvane XML (*.zqxml)"},
    {137, "mdf", "MS SQL Server"},
    {138, "myd", "MYSQL Server"},
    {139, "oracle", "Oracle database"},
    {140, "png", "Portable Network Graphics (*.png)"},
    {141, "time", "Korvane time file (*.time)"},
    {142, "avi", "Audio Video Interleave (*.avi)"},
    {143, "db", "SQLite database (*.db)"},
    {144, "ado", "ADO data connection"},
    {145, "ZQform", "Korvane form (*.ZQform)"},
    {146, "gpx", "GPS Exchange format (*.gpx)"},
    {147, "ZQbits", "Korvane bitmap (*.ZQbits)"},
    {148, "ZQter", "Korvane terrain (*.ZQter)"},
    {149, "ZQstyle", "Korvane styles (*.ZQstyle)"},
    {150, "ZQtemplate", "Korvane templates (*.ZQtemplate)"},
    {152, "ZQlayer", "Korvane layer settings (*.ZQlayer)"},
    {153, "ZQsymbol", "Korvane symbols (*.ZQsymbol)"},
    {154, "asc", "Arc Grid (*.asc)"},
    {155, "ZQrange", "Korvane range (*.ZQrange)"},
    {156, "ZQnotes", "Korvane notes (*.ZQnotes)"},
    {157, "ZQdatum", "Korvane datum (*.ZQdatum)"},
    {158, "ZQproj", "Korvane projection (*.ZQproj)"},
    {159, "ZQlist", "Korvane lists (*.ZQlist)"},
    {160, "docx", "Word 2007 document (*.docx)"},
    {161, "gif", "Graphics Interchange Format (*.gif)"},
    {162, "xlsx", "Excel 2007 workbook (*.xlsx)"},
    {163, "accdb", "Access 2007 database (*.accdb)"},
    {164, "ZQproject", "Korvane project (*.ZQproject)"},
    {165, "vml", "OS VectorMap Local (*.vml)"},
    {166, "wms", "Web Map Service (*.wms)"},
    {167, "mp3", "Audio file (*.mp3)"},
    {168, "mov", "Movie file (*.mov)"},
    {169, "qt", "Quick Time (*.qt)"},
    {170, "ZQtokens", "Korvane tokens (*.ZQtokens)"},
    {171, "ZQlingua", "Language (*.ZQlingua)"},
    {172, "ZQwebmap", "Korvane web map (*.ZQwebmap)"},
    {173, "ZQprojection", "Korvane projection (*.ZQprojection)"},
    {174, "ZQsight", "Korvane sight lines (*.ZQsight)"},
    {175, "ZQbands", "Korvane bands (*.ZQbands)"},
    {176, "ZQcontext", "Korvane context (*.ZQcontext)"},
    {177, "ZQnet", "Korvane network (*.ZQnet)"},
    {178, "ZQnal", "Korvane nodes and links (*.ZQnal)"},
    {179, "ZQwms", "Web Map Services (*.ZQwms)"},
    {180, "swf", "Flash animation (*.swf)"},
    {181, "ZQstyles", "Korvane Elvar 4 styles (*.ZQstyles)"},
    {182, "osm", "Open Street Map (*.osm)"},
    {183, "zqlegend", "legend template (*.ZQlegend)"},
    {184, "zqcollar", "map collar template (*.ZQcollar)"},
    {185, "zqpage", "Korvane page template (*.ZQpage)"},
    {186, "ZQweb", "Web-based file (*.ZQweb)"},
    {187, "tab", "MapInfo TAB file (*.tab)"},
    {188, "zqscript", "Korvane script (*.ZQscript)"},
    {189, "ZQtri", "Korvane triangles (*.ZQtri)"},
    {190, "wmf", "Windows Metafile (*.wmf)"},
    {191, "ZQtree", "Korvane Tree (*.ZQtree)"},
    {192, "Tarvic", "Korvane Tarvic (*.Tarvic)"},
    {193, "Views", "Korvane view points (*.Views)"},
    {194, "ZQroad", "Korvane road definition (*.ZQroad)"},
    {195, "tvz", "Korvane Tarvic zipped project(*.tvz)"},
    {196, "camera", "Korvane camera file (*.camera)"},
    {197, "ukbase", "UK base map settings (*.ukbase)"},
    {198, "landform", "Korvane Landform (*.landform)"},
    {199, "template", "Korvane Template (*.template)"},
    {200, "tokens", "Korvane Tokens (*.tokens)"},
    {201, "prj", "Projection definition (*.prj)"},
    {202, "basemap", "Korvane Basemap (*.basemap)"},
    {203, "gaz", "Korvane gazetteer (*.gaz)"},
    {204, "obj", "Wavefront 3D geometry (*.obj)"},
    {205, "script", "Korvane script (*.script)"},
    {206, "colours", "Colour definitions (*.colours)"},
    {207, "shortcuts", "Korvane shortcuts (*.shortcuts)"},
    {208, "criteria", "Korvane selection criteria"},
    {209, "gz", "g-Zipped file (*.gz)"},
    {210, "j2k", "JPEG 2000 (*.j2k)"},
    {211, "gpkg", "GeoPackage (*.gpkg)"},
    {212, "analysis", "Korvane Surface analysis (*.analysis)"},
    {213, "terstyle", "Terrain colours (*.terstyle)"},
    {214, "geojson", "GeoJSON (*.geojson)"},
    {215, "ZQtiles", "Korvane raster tileset (*.ZQtiles)"},
    {216, "locations", "Korvane locations (*.locations)"},
    {217, "wmts", "Web Map Tile Service (*.wmts)"},
    {218, "wkt", "Well Known Text (*.wkt)"},
    {219, "trees", "Korvane trees (*.trees)"},
    {220, "tarvicdb", "Korvane Tarvic (*.tarvicdb)"},
    {221, "terdb", "Korvane terrain (*.terdb)"},
    {222, "db", "SQLite database (*.db)"},
    {224, "fields", "Data template (*.fields)"},
    {225, "dradb", "Korvane Drawing 2 (*.draDb)"},
    {254, "", "directory"},
    {255, "*", "Any file (*.*)"},
};

const FileTypeRow* findRow(int32_t code) {
  auto it = std::lower_bound(std::begin(kFileTypes), std::end(kFileTypes), code,
                             [](const FileTypeRow& r, int32_t c) { return r.code < c; });
  return it != std::end(kFileTypes) && it->code == code ? it : nullptr;
}

// Lower-case read keys and their codes. A row reads its extension in lower
// case, except the rows that write a shared extension (they read their
// pseudo-extension instead) and the rows that write "*"; later rows win for
// the extensions that two rows write ("asc" 154, "db" 222).
std::unordered_map<std::string, int32_t> buildReadKeys() {
  std::unordered_map<std::string, int32_t> keys;
  const std::unordered_map<int32_t, const char*> special = {
      {file_unknown, nullptr},   {file_mpk, "mpk"},
      {file_ntf_LL, "ntf_ll"},   {file_ntf_contours, "ntf_contours"},
      {file_ntf_DTM, "ntf_dtm"}, {file_ntf_oscar, "ntf_oscar"},
      {file_ap_csv, "ap_csv"},   {file_dem, "dem"},
      {file_edx, nullptr},       {file_directory, "\\"},
  };
  for (const auto& r : kFileTypes) {
    std::string key;
    auto sp = special.find(r.code);
    if (sp != special.end()) {
      if (!sp->second) continue;
      key = sp->second;
    } else {
      key = r.ext;
      for (char& c : key) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    keys[key] = r.code;
  }
  const std::pair<const char*, int32_t> extra[] = {{"dr$", file_dra},     {"tiff", file_tiff},
                                                   {"jpeg", file_jpeg},   {"ncm", file_ecw},
                                                   {"arcinfo", file_arc}, {"db3", file_sqlite}};
  for (const auto& [k, code] : extra) keys[k] = code;
  return keys;
}

// True when the file begins with the first keyword of a USGS DOQ keyword header.
bool isDoqHeader(const std::string& name) {
  static constexpr std::string_view kHeader = "BEGIN_USGS_DOQ_HEADER";
  std::string head, why;
  return platform::readRegularFile(name, head, why, kHeader.size()) && head == kHeader;
}

bool inList(int32_t code, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  for (const auto& [lo, hi] : ranges)
    if (code >= lo && code <= hi) return true;
  return false;
}

} // namespace

int32_t TosFileTypes::getFileTypeEx(const std::string& name, int32_t def) const {
  if (name.empty()) return file_unknown;
  static const std::unordered_map<std::string, int32_t> readKeys = buildReadKeys();
  std::string lower = name;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  // The extension is looked for in the last path component only, so a
  // folder name with a dot never gives a key.
  const size_t slash = lower.find_last_of("/\\");
  const size_t dot = lower.rfind('.');
  const bool anyDot = dot != std::string::npos;
  std::string key;
  const bool web = lower.rfind("http", 0) == 0;
  if (lower.back() == '\\' || (lower.back() == '/' && !web))
    key = "\\";
  else if (!anyDot)
    key = lower;
  else if (web)
    key = "htm";
  else if (slash == std::string::npos || dot > slash)
    key = lower.substr(dot + 1);
  auto it = readKeys.find(key);
  int32_t result = it != readKeys.end() ? it->second : def;
  if (result == file_unknown && anyDot && isDoqHeader(name)) result = file_doq;
  return result;
}

std::string TosFileTypes::getEXT(int32_t ftype) const {
  const FileTypeRow* r = findRow(ftype);
  return r ? r->ext : "*";
}

std::string TosFileTypes::fileDescription(int32_t code) {
  const FileTypeRow* r = findRow(code);
  std::string text;
  if (r && r->desc) {
    text = r->desc;
  } else {
    std::string ext = r ? r->ext : "*", upper = ext;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    text = upper + " file (*." + ext + ")";
  }
  return envOf(*this).wd("file types", text);
}

int32_t TosFileTypes::FileClass(int32_t fType) const {
  if (inList(fType, {{1, 2},
                     {6, 9},
                     {28, 28},
                     {48, 50},
                     {52, 53},
                     {73, 73},
                     {75, 75},
                     {101, 101},
                     {114, 116},
                     {125, 126},
                     {146, 146},
                     {165, 165},
                     {182, 182},
                     {187, 187},
                     {211, 211},
                     {214, 214},
                     {219, 219}}))
    return file_class_vector;
  if (inList(fType, {{3, 5},
                     {12, 14},
                     {100, 100},
                     {131, 131},
                     {140, 140},
                     {147, 147},
                     {166, 166},
                     {179, 179},
                     {210, 210},
                     {215, 215}}))
    return file_class_bitmap;
  if (inList(fType, {{15, 16}, {24, 24}, {27, 27}, {137, 139}, {143, 143}, {222, 222}}))
    return file_class_data;
  if (inList(fType, {{11, 11},
                     {30, 30},
                     {44, 44},
                     {61, 62},
                     {79, 79},
                     {120, 120},
                     {148, 148},
                     {154, 154},
                     {189, 189},
                     {204, 204},
                     {221, 221}}))
    return file_class_dem;
  if (inList(fType, {{10, 10},
                     {142, 142},
                     {152, 152},
                     {167, 178},
                     {180, 180},
                     {183, 185},
                     {188, 188},
                     {191, 203},
                     {205, 209},
                     {212, 213},
                     {216, 218},
                     {220, 220},
                     {224, 224}}))
    return file_class_resource;
  if (fType == 186) return file_class_remote;
  return file_class_unknown;
}

std::string TosFileTypes::fileclassName(int32_t value) const {
  switch (value) {
  case file_class_vector:
    return "vector";
  case file_class_bitmap:
    return "bitmap";
  case file_class_dem:
    return "terrain";
  default:
    return "";
  }
}

std::string TosFileTypes::dataTypeStr(int32_t ftType) const {
  switch (ftType) {
  case ftString:
  case ftWidestring:
    return "string";
  case ftSmallint:
    return "smallint";
  case ftInteger:
    return "integer";
  case ftWord:
    return "word";
  case ftBoolean:
    return "boolean";
  case ftDouble:
    return "double";
  case ftcardinal:
    return "cardinal";
  case ftDate:
    return "date";
  case ftTime:
    return "time";
  case ftDateTime:
    return "datetime";
  case ftBlob:
    return "blob";
  case ftMemo:
    return "memo";
  case ftGraphic:
    return "image";
  case ftmultistring:
    return "multi-line string";
  case ftCoord:
    return "coordinate";
  case ftLinear:
    return "linear dimension";
  case ftArea:
    return "area";
  case ftPaperLinear:
    return "paper dimension";
  case ftNotes:
    return "notes";
  case ftColour:
    return "colour";
  case ftPercent:
    return "percent";
  case ftFile:
    return "filename";
  case ftLongLat:
    return "long-lat";
  case ftXYvalues:
  case ftPolyXYvalues:
    return "coordinates";
  case ftJpeg:
    return "jpeg image";
  case ftFuzzyBool:
    return "fuzzy";
  case ftFilename:
    return "filepath";
  case ftGroup:
    return "group";
  default:
    return "";
  }
}

int32_t TosFileTypes::dataTypeFromStr(const std::string& s) const {
  if (s == "multi-line string") return ftmultistring;
  if (s == "datetime") return ftDateTime;
  if (s == "date") return ftDate;
  if (s == "double") return ftDouble;
  if (s == "boolean") return ftBoolean;
  if (s == "integer") return ftInteger;
  return ftString;
}

int32_t TosFileTypes::genericType(int32_t ftType) const {
  switch (ftType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftcardinal:
  case ftPercent:
    return ftInteger;
  case ftDouble:
  case ftLinear:
  case ftArea:
  case ftPaperLinear:
    return ftDouble;
  case ftBlob:
  case ftGraphic:
  case ftNotes:
  case ftFile:
  case ftXYvalues:
  case ftPolyXYvalues:
    return ftBlob;
  default:
    return ftString;
  }
}

} // namespace korvane
