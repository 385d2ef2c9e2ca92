// The OSTN15 link (Tostn15) and our converter behind it (TostnConverter).
// British National Grid: ETRS89 on GRS80 projected with the National Grid's
// transverse Mercator, then the bilinearly interpolated OSTN15 shifts; the
// inverse iterates the shifts to 0.1 mm (Ordnance Survey, "A guide to
// coordinate systems in Great Britain" and the OSTN15 transformation notes).
// Irish Transverse Mercator: transverse Mercator on GRS80. Irish Grid: the
// published Helmert shift ETRS89 -> TM75 (EPSG 1953) and transverse Mercator on
// the Airy modified ellipsoid. The projections use the OS series.
#include "coords/r_OStn15.h"

#include <algorithm>
#include <cmath>

#include "coords/r_LL.h"
#include "coords/r_LL_math.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "geometry/r_trig.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_file.h"

namespace korvane {

std::unique_ptr<Tostn15> ostn;

Tostn15& getOstn() {
  if (!ostn) ostn = std::make_unique<Tostn15>();
  return *ostn;
}

namespace {

constexpr double kOStn15DegToRad = 0.017453292519943295;
constexpr double kOStn15RadToDeg = 57.29577951308232;
constexpr int32_t kColumns = 701;
constexpr int32_t kRows = 1251;
constexpr int32_t kEastBase = 82140;
constexpr int32_t kNorthBase = -84180;
constexpr double kInverseTolerance = 0.0001; // metres, OSTN15 inverse iteration
constexpr int kOStn15InversePasses = 20;
constexpr double kArcTolerance = 0.00001; // metres, footpoint latitude

constexpr int32_t srid_etrs89 = 4937;
constexpr int32_t srid_bng = 27700;
constexpr int32_t srid_irish = 29903;
constexpr int32_t srid_itm = 2157;

// Two doubles in one register: the array form projects two points at once.
using Tpair = double __attribute__((vector_size(16)));

void sinCosOf(double phi, double& s, double& c) {
  coords_math::sinCosLatitude(phi, s, c);
}
double sqrtOf(double x) {
  return std::sqrt(x);
}
// coords_math::sinCosLatitude on each of two latitudes, operation for
// operation, so that each half of the result is what it gives.
void sinCosOf(Tpair phi, Tpair& sx, Tpair& cx) {
  constexpr double kStep = 0.098174770424681038702; // pi / 32
  const Tpair a = {std::fabs(phi[0]), std::fabs(phi[1])};
  const Tpair q = a * (1 / kStep) + 0.5;
  const int k0 = std::min(16, int(q[0])), k1 = std::min(16, int(q[1]));
  const Tpair k = {double(k0), double(k1)};
  const Tpair r = a - k * kStep, u = r * r, u2 = u * u;
  const Tpair sr =
      r * ((1 - u * (1 / 6.0)) + u2 * ((1 / 120.0 - u * (1 / 5040.0)) + u2 * (1 / 362880.0)));
  const Tpair cr = (1 - u * 0.5) +
                   u2 * ((1 / 24.0 - u * (1 / 720.0)) + u2 * (1 / 40320.0 - u * (1 / 3628800.0)));
  const Tpair sk = {coords_math::kSinTable[k0], coords_math::kSinTable[k1]};
  const Tpair ck = {coords_math::kSinTable[16 - k0], coords_math::kSinTable[16 - k1]};
  sx = sk * cr + ck * sr;
  cx = ck * cr - sk * sr;
  if (phi[0] < 0) sx[0] = -sx[0];
  if (phi[1] < 0) sx[1] = -sx[1];
}
Tpair sqrtOf(Tpair x) {
  return Tpair{std::sqrt(x[0]), std::sqrt(x[1])};
}

// A transverse Mercator by the OS series on one ellipsoid.
struct TtmConst {
  double a, b, F0, lat0, lon0, E0, N0;
  double n, e2, aF0, bF0, c1, c2, c3, c4;
  TtmConst(double aa, double bb, double f0, double latDeg, double lonDeg, double e0, double n0)
      : a(aa), b(bb), F0(f0), lat0(latDeg * kOStn15DegToRad), lon0(lonDeg * kOStn15DegToRad),
        E0(e0), N0(n0) {
    n = (a - b) / (a + b);
    e2 = (a * a - b * b) / (a * a);
    aF0 = a * F0;
    bF0 = b * F0;
    const double n2 = n * n, n3 = n2 * n;
    c1 = 1 + n + 5.0 / 4 * n2 + 5.0 / 4 * n3;
    c2 = 3 * n + 3 * n2 + 21.0 / 8 * n3;
    c3 = 15.0 / 8 * n2 + 15.0 / 8 * n3;
    c4 = 35.0 / 24 * n3;
    sinLat0 = std::sin(lat0);
    cosLat0 = std::cos(lat0);
    ie2 = 1 / (1 - e2);
  }
  double ie2 = 1; // 1 / (1 - e2)
  double sinLat0 = 0, cosLat0 = 1;
  // Meridional arc from lat0 to phi (radians) given sin and cos of phi; the
  // multiple angles come from the sum formulas, so no further trigonometry.
  // T is double, or Tpair for two points at once with the same operations in
  // the same order, hence the same results bit for bit.
  template <class T> T arc(T phi, T sp, T cp) const {
    const T d = phi - lat0;
    const T sd = sp * cosLat0 - cp * sinLat0, cd = cp * cosLat0 + sp * sinLat0;
    const T cs = cp * cosLat0 - sp * sinLat0;
    const T s2d = 2 * sd * cd, c2s = 2 * cs * cs - 1;
    const T s3d = sd * (3 - 4 * sd * sd), c3s = cs * (4 * cs * cs - 3);
    return bF0 * (c1 * d - c2 * sd * cs + c3 * s2d * c2s - c4 * s3d * c3s);
  }
  double arc(double phi) const { return arc<double>(phi, std::sin(phi), std::cos(phi)); }
  // Radians in, metres out.
  template <class T> void forward(T lam, T phi, T& E, T& N) const {
    // nu / rho = w / (1 - e2): one square root and two divisions per point;
    // the constant divisors are products by their reciprocals.
    T s, c;
    sinCosOf(phi, s, c);
    const T t = s / c;
    const T w = 1 - e2 * s * s;
    const T isw = 1 / sqrtOf(w);
    const T nu = aF0 * isw;
    const T nuRho = w * ie2, eta2 = nuRho - 1; // nu / rho and eta squared
    const T t2 = t * t, t4 = t2 * t2;
    const T c3p = c * c * c, c5p = c3p * c * c;
    const T I = arc<T>(phi, s, c) + N0;
    const T II = nu * 0.5 * s * c;
    const T III = nu * (1 / 24.0) * s * c3p * (5 - t2 + 9 * eta2);
    const T IIIA = nu * (1 / 720.0) * s * c5p * (61 - 58 * t2 + t4);
    const T IV = nu * c;
    const T V = nu * (1 / 6.0) * c3p * (nuRho - t2);
    const T VI = nu * (1 / 120.0) * c5p * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
    const T dl = lam - lon0, dl2 = dl * dl;
    N = I + dl2 * (II + dl2 * (III + dl2 * IIIA));
    E = E0 + dl * (IV + dl2 * (V + dl2 * VI));
  }
  // Metres in, radians out.
  void inverse(double E, double N, double& lam, double& phi) const {
    double p = (N - N0) / aF0 + lat0;
    double M = arc(p);
    for (int i = 0; i < 20 && std::fabs(N - N0 - M) >= kArcTolerance; ++i) {
      p += (N - N0 - M) / aF0;
      M = arc(p);
    }
    const double s = std::sin(p), c = std::cos(p), t = s / c, sec = 1 / c;
    const double w = 1 - e2 * s * s;
    const double nu = aF0 / std::sqrt(w);
    const double rho = aF0 * (1 - e2) / (w * std::sqrt(w));
    const double eta2 = nu / rho - 1;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double nu3 = nu * nu * nu, nu5 = nu3 * nu * nu, nu7 = nu5 * nu * nu;
    const double VII = t / (2 * rho * nu);
    const double VIII = t / (24 * rho * nu3) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
    const double IX = t / (720 * rho * nu5) * (61 + 90 * t2 + 45 * t4);
    const double X = sec / nu;
    const double XI = sec / (6 * nu3) * (nu / rho + 2 * t2);
    const double XII = sec / (120 * nu5) * (5 + 28 * t2 + 24 * t4);
    const double XIIA = sec / (5040 * nu7) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);
    const double dE = E - E0, d2 = dE * dE;
    phi = p - d2 * (VII - d2 * (VIII - d2 * IX));
    lam = lon0 + dE * (X - d2 * (XI - d2 * (XII - d2 * XIIA)));
  }
};

constexpr double kGrs80A = 6378137.0;
constexpr double kGrs80B = 6356752.314140347;
constexpr double kAiryModA = 6377340.189;
constexpr double kAiryModRf = 299.3249646;

const TtmConst& bngTm() {
  static const TtmConst t(kGrs80A, kGrs80B, 0.9996012717, 49, -2, 400000, -100000);
  return t;
}
const TtmConst& itmTm() {
  static const TtmConst t(kGrs80A, kGrs80B, 0.99982, 53.5, -8, 600000, 750000);
  return t;
}
const TtmConst& irishTm() {
  static const TtmConst t(kAiryModA, kAiryModA * (1 - 1 / kAiryModRf), 1.000035, 53.5, -8, 200000,
                          250000);
  return t;
}
// ETRS89 <-> TM75, position-vector convention (EPSG 1953, TM75 to ETRS89).
const TtoWGS84& tm75() {
  static const TtoWGS84 w = [] {
    TtoWGS84 t;
    t.loadTowgs(kAiryModA, kAiryModRf, "482.5,-130.6,564.6,-1.042,-0.214,-0.631,8.15");
    return t;
  }();
  return w;
}

// Coverage boxes in degrees: west, south, east, north. The British box holds
// the OSTN15 grid (its corners 0 E, 0 N and 700 km E, 1250 km N lie inside);
// points off the grid are refused by the shift look-up itself. The Irish box
// is the area of use of the Irish Grid and Irish Transverse Mercator (Ireland
// and Northern Ireland, onshore).
struct Tbox {
  double west, south, east, north;
};
constexpr Tbox kBngBox = {-11, 49, 5, 62};
constexpr Tbox kIrishBox = {-10.56, 51.39, -5.34, 55.43};

// Longitude and latitude in radians; false for NaN.
bool inCoverage(double Long, double lat, const Tbox& b) {
  const double lo = Long * kOStn15RadToDeg, la = lat * kOStn15RadToDeg;
  return lo >= b.west && lo <= b.east && la >= b.south && la <= b.north;
}

// Reads one shift file into every second slot of `out` from `offset`.
bool readShiftFile(const std::string& name, std::vector<uint16_t>& out, size_t offset) {
  const size_t count = size_t(kColumns) * kRows;
  std::string bytes, why;
  if (!platform::readRegularFile(name, bytes, why, count * 2) || bytes.size() < count * 2)
    return false;
  out.resize(count * 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < count; ++i) out[2 * i + offset] = loadLe16(p + 2 * i);
  return true;
}

// The binding of the entry point to our converter; a named type, so that the
// link can tell its own converter from one put in its place.
struct TostnCall {
  const TostnConverter* cv;
  bool operator()(int32_t s, int32_t t, int32_t sr, int32_t tr, const coords& in, coords& out,
                  int32_t& d) const {
    return cv->ConvertCoordinates(s, t, sr, tr, in, out, d);
  }
};

} // namespace

// ---------------------------------------------------------------------------

bool TostnConverter::load(const std::string& folder) {
  std::vector<uint16_t> g;
  if (!readShiftFile(folder + "ostn_east_shift_82140", g, 0)) return false;
  if (!readShiftFile(folder + "ostn_north_shift_-84180", g, 1)) return false;
  fgrid = std::move(g);
  return true;
}

bool TostnConverter::shifts(double e, double n, double& se, double& sn) const {
  // The range is tested on the doubles: NaN fails both tests, and no value
  // outside the grid reaches the integer conversion.
  const double fx = e * 0.001, fy = n * 0.001; // kilometres: grid nodes
  if (!loaded() || !(fx >= 0 && fx < kColumns - 1) || !(fy >= 0 && fy < kRows - 1)) return false;
  const int32_t ex = int32_t(fx), ny = int32_t(fy);
  const double t = fx - ex, u = fy - ny;
  const uint16_t* p0 = fgrid.data() + 2 * (size_t(ex) + size_t(ny) * kColumns);
  const uint16_t* p3 = p0 + 2 * kColumns;
  const double w0 = (1 - t) * (1 - u), w1 = t * (1 - u), w2 = t * u, w3 = (1 - t) * u;
  se = (kEastBase + (w0 * p0[0] + w1 * p0[2] + w2 * p3[2] + w3 * p3[0])) * 0.001;
  sn = (kNorthBase + (w0 * p0[1] + w1 * p0[3] + w2 * p3[3] + w3 * p3[1])) * 0.001;
  return true;
}

bool TostnConverter::etrsToBng(double Long, double lat, double& e, double& n) const {
  if (!inCoverage(Long, lat, kBngBox)) return false;
  double E = 0, N = 0, se = 0, sn = 0;
  bngTm().forward(Long, lat, E, N);
  if (!shifts(E, N, se, sn)) return false;
  e = E + se;
  n = N + sn;
  return true;
}

size_t TostnConverter::etrsToBngArray(size_t count, const double* Long, const double* lat,
                                      double* e, double* n, uint8_t* ok) const {
  // Runs of kRun points: the first pass projects each point and asks for the
  // two grid rows its cell spans (with the node pair that may cross into the
  // next cache line), the second interpolates once the reads are on their way.
  // The arithmetic is etrsToBng's, so the results are the same bit for bit.
  constexpr size_t kRun = 32;
  double E[kRun], N[kRun];
  bool in[kRun];
  size_t converted = 0;
  for (size_t first = 0; first < count; first += kRun) {
    const size_t m = std::min(kRun, count - first);
    // Two points at a time; a point outside the coverage is projected from
    // the grid's origin in its place, and its result is not used.
    const TtmConst& tm = bngTm();
    for (size_t i = 0; i < m; ++i)
      in[i] = loaded() && inCoverage(Long[first + i], lat[first + i], kBngBox);
    for (size_t i = 0; i < m; i += 2) {
      const size_t k = first + i;
      const bool two = i + 1 < m;
      const bool in1 = two && in[i + 1];
      const Tpair lam = {in[i] ? Long[k] : tm.lon0, in1 ? Long[k + 1] : tm.lon0};
      const Tpair phi = {in[i] ? lat[k] : tm.lat0, in1 ? lat[k + 1] : tm.lat0};
      Tpair pe, pn;
      tm.forward(lam, phi, pe, pn);
      E[i] = pe[0];
      N[i] = pn[0];
      if (two) {
        E[i + 1] = pe[1];
        N[i + 1] = pn[1];
      }
    }
    for (size_t i = 0; i < m; ++i) {
      if (!in[i]) continue;
      const double fx = E[i] * 0.001, fy = N[i] * 0.001;
      if (!(fx >= 0 && fx < kColumns - 1) || !(fy >= 0 && fy < kRows - 1)) continue;
      const uint16_t* p0 = fgrid.data() + 2 * (size_t(fx) + size_t(fy) * kColumns);
      __builtin_prefetch(p0);
      __builtin_prefetch(p0 + 3);
      __builtin_prefetch(p0 + 2 * kColumns);
      __builtin_prefetch(p0 + 2 * kColumns + 3);
    }
    for (size_t i = 0; i < m; ++i) {
      const size_t k = first + i;
      double se = 0, sn = 0;
      const bool good = in[i] && shifts(E[i], N[i], se, sn);
      if (good) {
        e[k] = E[i] + se;
        n[k] = N[i] + sn;
        ++converted;
      }
      if (ok) ok[k] = good;
    }
  }
  return converted;
}

bool TostnConverter::bngToEtrs(double e, double n, double& Long, double& lat) const {
  double se = 0, sn = 0;
  if (!shifts(e, n, se, sn)) return false;
  double E = e - se, N = n - sn;
  for (int i = 0; i < kOStn15InversePasses; ++i) {
    if (!shifts(E, N, se, sn)) return false;
    const double E1 = e - se, N1 = n - sn;
    const bool done =
        std::fabs(E1 - E) < kInverseTolerance && std::fabs(N1 - N) < kInverseTolerance;
    E = E1;
    N = N1;
    if (done) break;
  }
  double lo = 0, la = 0;
  bngTm().inverse(E, N, lo, la);
  if (!std::isfinite(lo) || !std::isfinite(la)) return false;
  Long = lo;
  lat = la;
  return true;
}

bool TostnConverter::ConvertCoordinates(int32_t SourceSRID, int32_t TargetSRID,
                                        int32_t SourceRevision, int32_t TargetRevision,
                                        const coords& in, coords& out, int32_t& datum) const {
  if (!loaded() || !std::isfinite(in.x) || !std::isfinite(in.y)) return false;
  const bool irishDatum = datum == 13 || datum == 14;
  if (SourceSRID == srid_etrs89 && SourceRevision == 0) {
    if (TargetSRID == srid_bng && TargetRevision == 2015) {
      if (!etrsToBng(in.x, in.y, out.x, out.y)) return false;
      out.z = in.z;
      return true;
    }
    if (!irishDatum) return false;
    if (!inCoverage(in.x, in.y, kIrishBox)) return false;
    if (TargetSRID == srid_itm) {
      itmTm().forward(in.x, in.y, out.x, out.y);
      out.z = in.z;
      return true;
    }
    if (TargetSRID == srid_irish) {
      double Long = in.x, lat = in.y;
      tm75().reverseTransform(Long, lat);
      irishTm().forward(Long, lat, out.x, out.y);
      out.z = in.z;
      return true;
    }
    return false;
  }
  if (TargetSRID != srid_etrs89 || TargetRevision != 0) return false;
  if (SourceSRID == srid_bng && SourceRevision == 2015) {
    if (!bngToEtrs(in.x, in.y, out.x, out.y)) return false;
    out.z = in.z;
    return true;
  }
  if (!irishDatum) return false;
  // The grid point converts only when it lies on the island: the
  // geographic result must fall within the coverage.
  double Long = 0, lat = 0;
  if (SourceSRID == srid_itm) {
    itmTm().inverse(in.x, in.y, Long, lat);
  } else if (SourceSRID == srid_irish) {
    irishTm().inverse(in.x, in.y, Long, lat);
    tm75().transform(Long, lat);
  } else {
    return false;
  }
  if (!inCoverage(Long, lat, kIrishBox)) return false;
  out.x = Long;
  out.y = lat;
  out.z = in.z;
  return true;
}

// ---------------------------------------------------------------------------

Tostn15::Tostn15() : TzqObject("ostn") {
  std::string folder = settings().readString("settings", "ostn15 folder", "");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!folder.empty()) bind(folder);
  if (!fvalid) bind(osFiles().basedir() + "OSTN15/");
  if (!fvalid) bind(osFiles().basedir());
}

Tostn15::Tostn15(const std::string& folder) : TzqObject("ostn") {
  bind(folder);
}

Tostn15::~Tostn15() = default;

void Tostn15::bind(const std::string& folder) {
  auto c = std::make_unique<TostnConverter>();
  if (!c->load(folder)) return;
  fconverter = std::move(c);
  convert = TostnCall{fconverter.get()};
  h = 1;
  fvalid = true;
}

bool Tostn15::call(int32_t src, int32_t tgt, int32_t srcRev, int32_t tgtRev, double inX, double inY,
                   bool geoIn, double& outX, double& outY, int32_t datum) {
  if (!convert) return false;
  coords in, out;
  in.x = geoIn ? inX * kOStn15DegToRad : inX;
  in.y = geoIn ? inY * kOStn15DegToRad : inY;
  if (!convert(src, tgt, srcRev, tgtRev, in, out, datum)) return false;
  outX = geoIn ? out.x : out.x * kOStn15RadToDeg;
  outY = geoIn ? out.y : out.y * kOStn15RadToDeg;
  return true;
}

bool Tostn15::getXY(double Long, double lat, double& x, double& y) {
  double ox = x, oy = y;
  // Our own converter bound: straight to the National Grid step, as the
  // entry point would for ETRS89 to OSGB36 (2015); the same arithmetic.
  if (const TostnCall* own = convert.target<TostnCall>()) {
    if (!own->cv->etrsToBng(Long * kOStn15DegToRad, lat * kOStn15DegToRad, ox, oy)) return false;
    x = ox;
    y = oy;
    return !(ox == 0 && oy == 0);
  }
  if (!call(srid_etrs89, srid_bng, 0, 2015, Long, lat, true, ox, oy, 0)) return false;
  x = ox;
  y = oy;
  return !(ox == 0 && oy == 0);
}

size_t Tostn15::getXYArray(size_t count, const double* Long, const double* lat, double* x,
                           double* y, uint8_t* ok) {
  const TostnCall* own = convert.target<TostnCall>();
  size_t converted = 0;
  if (!own) {
    for (size_t i = 0; i < count; ++i) {
      const bool good = getXY(Long[i], lat[i], x[i], y[i]);
      converted += good;
      if (ok) ok[i] = good;
    }
    return converted;
  }
  // Blocks of degrees turned into radians, then the converter's array form;
  // a nil result is written and refused, as getXY does.
  constexpr size_t kBlock = 256;
  double lo[kBlock], la[kBlock], ox[kBlock], oy[kBlock];
  uint8_t good[kBlock];
  for (size_t first = 0; first < count; first += kBlock) {
    const size_t m = std::min(kBlock, count - first);
    for (size_t i = 0; i < m; ++i) {
      lo[i] = Long[first + i] * kOStn15DegToRad;
      la[i] = lat[first + i] * kOStn15DegToRad;
    }
    own->cv->etrsToBngArray(m, lo, la, ox, oy, good);
    for (size_t i = 0; i < m; ++i) {
      const size_t k = first + i;
      if (!good[i]) {
        if (ok) ok[k] = 0;
        continue;
      }
      x[k] = ox[i];
      y[k] = oy[i];
      const bool g = !(ox[i] == 0 && oy[i] == 0);
      converted += g;
      if (ok) ok[k] = g;
    }
  }
  return converted;
}

bool Tostn15::getLL(double x, double y, double& Long, double& lat) {
  double ox = Long, oy = lat;
  if (!call(srid_bng, srid_etrs89, 2015, 0, x, y, false, ox, oy, 0)) return false;
  Long = ox;
  lat = oy;
  return !(ox == 0 && oy == 0);
}

bool Tostn15::getIrishXY(double Long, double lat, double& x, double& y, bool isNi) {
  return call(srid_etrs89, srid_irish, 0, 2015, Long, lat, true, x, y, isNi ? 14 : 13);
}

bool Tostn15::getIrishLL(double x, double y, double& Long, double& lat, bool isNi) {
  double ox = Long, oy = lat;
  if (!call(srid_irish, srid_etrs89, 2015, 0, x, y, false, ox, oy, isNi ? 14 : 13)) return false;
  Long = ox;
  lat = oy;
  return !(ox == 0 && oy == 0);
}

bool Tostn15::getIrishTmXY(double Long, double lat, double& x, double& y, bool isNi) {
  return call(srid_etrs89, srid_itm, 0, 2015, Long, lat, true, x, y, isNi ? 14 : 13);
}

bool Tostn15::getIrishTmLL(double x, double y, double& Long, double& lat, bool isNi) {
  return call(srid_itm, srid_etrs89, 2015, 0, x, y, false, Long, lat, isNi ? 14 : 13);
}

bool Tostn15::BroadlyInRange(double Long, double lat) {
  return Long > -8 && Long < 2 && lat > 49 && lat < 61;
}

double Tostn15::TrueNorthBearing(double x, double y) {
  double Long = 0, lat = 0;
  getLL(x, y, Long, lat);
  double x1 = x, y1 = y;
  getXY(Long, lat + 0.001, x1, y1);
  return getTrig().arcTan(x1 - x, y1 - y) * kOStn15RadToDeg;
}

} // namespace korvane
