// CSV export of drawings: Tcsv::write.
#include "formats/r_csv.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_csv_internal.h"
#include "formats/r_gpxWords.h"
#include "foundation/r_date.h"
#include "platform/core/pl_save.h"

namespace korvane {

std::function<std::string(double lng, double lat)> csvThreeWords;
std::function<void()> csvThreeWordsReady;
std::function<bool(const std::string& words, double& lng, double& lat)> csvWordsToPosition;

namespace {

// A number in fixed notation with '.' as the decimal point.
std::string csvNum(double v, int decimals) {
  return fixedText(v, decimals);
}

// A field in double quotes, inner double quotes doubled.
std::string csvQuoted(const std::string& s) {
  return csvtext::quoteField(s, true);
}

// An attribute value: quoted when it holds a blank, comma, quote or line break.
std::string csvValue(const std::string& s) {
  return s.find_first_of(" ,\"\r\n") == std::string::npos ? s : csvQuoted(s);
}

// An attribute value of column `c` as the object stores it (getcol rounds
// reals to the column's places): dates as ISO 8601, else as csvValue.
std::string csvCell(Tcolumns& cols, int32_t c, const Tgob& ob) {
  const std::string v = ob.storedText(c);
  const int32_t type = cols.getitem(c)->datatype();
  TdateValue d;
  if ((type == ftDate || type == ftDateTime) && readDateValue(v, d))
    return isoDateValue(v, type == ftDateTime || d.hasTime);
  return csvValue(v);
}

const char* csvHjust(int32_t code) {
  switch (code) {
  case 0:
    return "left";
  case 2:
    return "right";
  case 6:
    return "centre";
  case 32:
    return "stretch";
  default:
    return "";
  }
}

const char* csvVjust(int32_t code) {
  switch (code) {
  case 0:
    return "top";
  case 6:
    return "centre";
  case 8:
    return "bottom";
  default:
    return "";
  }
}

// Whether a drawing's coordinates are longitude and latitude: its own
// projection says so, or the caller named a longitude and latitude system.
bool csvLatLong(const TgobArray& g, int32_t projType) {
  if (projType == p_latlong || projType == p_latlong_wgs84) return true;
  if (g.projectionDef.empty()) return false;
  TProjParams p(false);
  p.setdef(g.projectionDef);
  return p.projection == p_latlong || p.projection == p_latlong_wgs84;
}

} // namespace

bool Tcsv::write(TgobArray& g, const std::string& filename) {
  setproc("write");
  ProcGuard guard(*this);
  bool textForm = false;
  for (int32_t i = 0; i < g.count() && !textForm; i++)
    if (Tgob* ob = g.getItem(i)) textForm = ob->obType() == o_text;

  // the address service is asked at most once per object and 1,000 times a file
  if (projType >= 0 && threeWords && g.count() > 1000) {
    seterr("the drawing has " + std::to_string(g.count()) +
           " objects; three-word addresses are written for at most 1,000");
    return guard.fail();
  }
  std::unique_ptr<TlatLong2> ll;
  if (projType >= 0) {
    ll = std::make_unique<TlatLong2>();
    ll->setProj(projType);
    if (projType == p_epsg) ll->setEpsg(epsgcode);
  }

  // The position a line gives: the first point in the text form, else the
  // label point (a point's own).
  auto placeOf = [&g, textForm](Tgob& ob, double& x, double& y) {
    x = y = 0;
    if (textForm) {
      if (!ob.xy.empty() && !ob.xy[0].empty()) x = ob.xy[0].front().x, y = ob.xy[0].front().y;
    } else {
      g.getseed(ob);
      x = ob.seedx, y = ob.seedy;
    }
  };
  // The addresses are found before anything is written, each at the
  // position its line gives: one question, then the requests on a worker
  // thread while this one shows progress and watches for Escape.
  TexportWords words;
  if (ll && threeWords) {
    words.service = threeWords;
    words.ask = ask ? ask : [](const std::string&) { return true; };
    words.placeOf = [&placeOf](Tgob& ob, double& x, double& y) {
      placeOf(ob, x, y);
      return true;
    };
    if (!words.lookUp(g, ll.get(), true)) {
      seterr(words.err());
      return guard.fail();
    }
  }

  // degrees need 8 decimals for the millimetre that 3 give in metres
  const int dec = degrees || csvLatLong(g, projType) ? 8 : 3;
  Tcolumns& cols = g.columns();
  std::string text = textForm ? "\"caption\",\"id\",\"x\",\"y\",\"txt_x2\",\"txt_y2\",\"style "
                                "num\",\"txt_hjust\",\"txt_vjust\",\"txt_rot\",\"txt_ht\""
                              : "\"caption\",\"id\",\"x\",\"y\",\"style num\"";
  if (ll) text += ",\"what3words\"";
  for (int32_t c = 0; c < cols.getcount(); c++) text += "," + csvQuoted(cols.getName(c));
  text += "\r\n";

  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    std::string line = csvQuoted(ob->getcaption()) + "," + csvQuoted(ob->getid());
    double x = 0, y = 0;
    placeOf(*ob, x, y);
    if (textForm) {
      double x2 = 0, y2 = 0;
      if (!ob->xy.empty() && !ob->xy[0].empty()) x2 = ob->xy[0].back().x, y2 = ob->xy[0].back().y;
      line += "," + csvNum(x, dec) + "," + csvNum(y, dec) + "," + csvNum(x2, dec) + "," +
              csvNum(y2, dec) + "," + std::to_string(ob->styleNumber);
      if (ob->obType() == o_text) {
        line += ",\"" + std::string(csvHjust(ob->fHjustify)) + "\",\"" + csvVjust(ob->fVjustify) +
                "\"," + csvNum(ob->textrotation.get(), 2) + "," + csvNum(ob->textheight, 2);
      } else {
        line += ",\"\",\"\",0,0";
      }
    } else {
      line += "," + csvNum(x, dec) + "," + csvNum(y, dec) + "," + std::to_string(ob->styleNumber);
    }
    if (ll) line += "," + csvQuoted(words.wordsOf(i));
    for (int32_t c = 0; c < cols.getcount(); c++) line += "," + csvCell(cols, c, *ob);
    text += line + "\r\n";
  }

  // Saved by rename: a failed write leaves an existing file whole.
  std::string why;
  if (!platform::saveFileBytes(filename, text, why)) {
    seterr("cannot write " + filename + ": " + why);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
