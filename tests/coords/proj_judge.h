#pragma once
// PROJ as the judge of our projections: one operation from an explicit PROJ
// string (network off), converting degrees <-> metres or degrees <-> degrees.
#include <string>

struct PJconsts;

namespace kvcoords {

class ProjOp {
public:
  // angularOut: the operation gives longitude/latitude (radians) rather than metres.
  explicit ProjOp(const std::string& definition, bool angularOut = false);
  ~ProjOp();
  ProjOp(const ProjOp&) = delete;
  ProjOp& operator=(const ProjOp&) = delete;
  bool ok() const { return fop != nullptr; }
  // Longitude and latitude in degrees in; metres (or degrees) out.
  bool fwd(double Long, double lat, double& x, double& y) const;
  // Metres (or degrees) in; degrees out.
  bool inv(double x, double y, double& Long, double& lat) const;
  PJconsts* op() const { return fop; }

private:
  PJconsts* fop = nullptr;
  bool fangular = false;
};

} // namespace kvcoords
