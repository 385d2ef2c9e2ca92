// TlineMan construction and destruction; the shells of TpolyIntersect, Tsinuous
// and Tclipper; the globals lineman and clipper; geom::report.
#include <exception>

#include "foundation/r_messages.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

std::unique_ptr<TlineMan> lineman;
std::unique_ptr<Tclipper> clipper;

TlineMan& getLineman() {
  if (!lineman) lineman = std::make_unique<TlineMan>();
  return *lineman;
}

namespace geom {
void report(const std::string& text) {
  yo(text);
}
} // namespace geom

Tsinuous::Tsinuous() = default;

Tclipper::Tclipper() : li(std::make_unique<TlinesIntersect>()), box(std::make_unique<Tbox>()) {}
Tclipper::~Tclipper() = default;

TlineMan::TlineMan() {
  const char* step = "b1";
  try {
    fhit = std::make_unique<Thitrec>();
    step = "b2";
    polyIntersect = std::make_unique<TpolyIntersect>();
    step = "b3";
    curve = std::make_unique<Tsinuous>();
    step = "b4";
    if (!clipper) clipper = std::make_unique<Tclipper>();
  } catch (const std::exception&) {
    geom::report(step);
  }
}

TlineMan::~TlineMan() = default;

} // namespace korvane

namespace korvane {

Thitrec& TlineMan::hit() {
  if (!fhit) fhit = std::make_unique<Thitrec>();
  return *fhit;
}

} // namespace korvane
