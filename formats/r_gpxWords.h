#pragma once
// The three-word column of the GPX, KML and CSV exports: `TexportWords` asks the
// user once, then looks up the what3words address of every object the export
// will write, off the main thread, before the file is written. The writers
// take the addresses it found (TgpxWrite::words, TkmlWrite::words, Tcsv's
// column). Reading a file asks for addresses only in the CSV import, when
// the user chose its three-word column; it sends them through the same
// worker (runWordRequests). Callers offer the column only while the user has
// a what3words key (what3wordsOffered), and only when asked for it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"

namespace korvane {

class Tgob;
class TgobArray;
class TlatLong2;

class TexportWords : public TzqObject {
public:
  TexportWords();
  ~TexportWords() override;
  const char* moduleName() const override { return "r_gpxWords"; }

  // Requests are capped per export: a drawing with more objects is refused
  // before anything is sent.
  static constexpr int32_t maxRequests = 1000;

  // The question asked before any request: it names the service and the
  // number of positions that will be sent to it.
  static std::string question(int32_t objects);

  // Looks up one address per object that the export writes: points and
  // lines, and polygons too when `withPolygons` (KML). A point's position is
  // its point, a line's or polygon's its label point; with `LL` set the
  // drawing is in that grid and positions are converted to longitude and
  // latitude, else they are taken as degrees. Asks `ask` once with
  // `question`; then runs the requests on a worker thread while this thread
  // reports progress (progressAlone) and watches for Escape.
  // False (cause in err(), nothing sent unless said) when the service is not
  // set up, the drawing has more than maxRequests objects, the user says no,
  // Escape stops the requests, or not one address came back. True otherwise;
  // objects left without an address are counted in `missing` and described
  // in `warnings`.
  bool lookUp(TgobArray& g, TlatLong2* LL, bool withPolygons);

  // The address of object i of the drawing; empty when none was found.
  const std::string& wordsOf(int32_t i) const;

  // Where an object's address is asked (grid or degrees as above); false
  // leaves the object out. Unset: as lookUp says.
  std::function<bool(Tgob& ob, double& x, double& y)> placeOf;
  // The address service (degrees in, words out; empty for none). Starts
  // from the process-wide lookup of the web services (csvThreeWords).
  std::function<std::string(double lng, double lat)> service;
  // Asks the user a yes/no question; the program's confirm dialog.
  std::function<bool(const std::string& question)> ask = [](const std::string& q) {
    return confirm(q);
  };

  std::vector<std::string> words; // by object index of the drawing
  int32_t asked = 0;              // requests sent
  int32_t missing = 0;            // objects for which none came back
  TStrings warnings;              // what the last lookUp left out, a line each
};

// Runs job(0) .. job(n - 1) on a worker thread, in order, while this thread
// reports progress (progressAlone) and watches for Escape, which stops the
// run once the request under way ends. `done`: the jobs finished. False when
// Escape stopped it. The jobs must not touch a drawing or the window; `who`
// logs the stop.
bool runWordRequests(int32_t n, const std::function<void(int32_t)>& job, TzqObject& who,
                     int32_t& done);

} // namespace korvane
