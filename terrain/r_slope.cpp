// The terrain shading model: settings, bands and the model (see r_slope.h).
#include "terrain/r_slope.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_ini.h"
#include "platform/core/pl_memory.h"
#include "platform/core/pl_random.h"
#include "raster/r_cntBuf.h"
#include "terrain/r_slopeTrig.h"
#include "terrain/r_terBands.h"
#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_free.h"
#endif

namespace korvane {

std::unique_ptr<Tslope> slope;

namespace {

constexpr double kSlopePi = 3.14159265358979323846;
constexpr int32_t kMeasureZ = 0, kMeasureSlope = 1, kMeasureBearing = 2, kMeasureCurve = 3;
const char* const kLimitKey = "model memory limit MB";

std::string slopeTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && uint8_t(s[a]) <= 32) ++a;
  while (b > a && uint8_t(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

// A whole number, or 0 when the text is not one.
int64_t slopeWhole(const std::string& text) {
  const std::string t = slopeTrim(text);
  int64_t v = 0;
  const char* first = t.data();
  if (!t.empty() && t[0] == '+') ++first;
  auto [p, ec] = std::from_chars(first, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || first == t.data() + t.size()) return 0;
  return v;
}

// "r,g,b": each part's low 8 bits; a missing part or one that is no number gives 0.
int32_t slopeColourOf(const std::string& text) {
  int32_t parts[3] = {0, 0, 0};
  size_t start = 0;
  for (int32_t i = 0; i < 3 && start <= text.size(); ++i) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    parts[i] = int32_t(uint64_t(slopeWhole(text.substr(start, comma - start))) & 0xFF);
    start = comma + 1;
  }
  return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

std::string slopeColourText(int32_t c) {
  return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
         std::to_string((c >> 16) & 0xFF);
}

int32_t slopeRGB(int32_t r, int32_t g, int32_t b) {
  return r | (g << 8) | (b << 16);
}

uint32_t slopeCardinal(int64_t v) {
  return uint32_t(std::clamp<int64_t>(v, 0, 0x7FFFFFFF));
}

// One settings key and the field it holds.
struct TslopeKey {
  const char* name;
  enum Kind { colour, whole, flag, decimal } kind;
  int32_t Tslope::*c = nullptr;
  uint32_t Tslope::*u = nullptr;
  bool Tslope::*b = nullptr;
  double Tslope::*d = nullptr;
};

TslopeKey keyC(const char* n, int32_t Tslope::*f) {
  return {n, TslopeKey::colour, f};
}
TslopeKey keyU(const char* n, uint32_t Tslope::*f) {
  return {n, TslopeKey::whole, nullptr, f};
}
TslopeKey keyB(const char* n, bool Tslope::*f) {
  return {n, TslopeKey::flag, nullptr, nullptr, f};
}
TslopeKey keyD(const char* n, double Tslope::*f) {
  return {n, TslopeKey::decimal, nullptr, nullptr, nullptr, f};
}

// The keys in load order.
const std::vector<TslopeKey>& slopeKeys() {
  static const std::vector<TslopeKey> k = {
      keyC("background colour", &Tslope::backColour),
      keyC("alt minus 100", &Tslope::mMinus100),
      keyC("alt minus 10", &Tslope::mMinus10),
      keyC("alt minus 0", &Tslope::mMinus0),
      keyC("alt 0", &Tslope::m0),
      keyC("alt 150", &Tslope::m150),
      keyC("alt 300", &Tslope::m300),
      keyC("alt 450", &Tslope::m450),
      keyC("alt 1000", &Tslope::m1000),
      keyC("alt 1500", &Tslope::m1500),
      keyC("contour colour", &Tslope::contour),
      keyU("alt percent", &Tslope::altPercent),
      keyU("contour percent", &Tslope::contourPercent),
      keyU("slope percent", &Tslope::slopePercent),
      keyU("direction percent", &Tslope::directionPercent),
      keyU("contour spacing", &Tslope::contourSpacing),
      keyB("with altitude", &Tslope::withalt),
      keyB("with contours", &Tslope::withContours),
      keyB("with slope", &Tslope::withSlope),
      keyB("with slope plus bearing", &Tslope::withSlopePlus),
      keyB("with direction", &Tslope::withDirection),
      keyB("with force", &Tslope::withForce),
      keyU("force percent", &Tslope::forcePercent),
      keyD("force spacing", &Tslope::forceSpacingMM),
      keyD("force min slope", &Tslope::forceMinSlope),
      keyU("force limit", &Tslope::forceLimit),
  };
  return k;
}

// Save order as positions (1-based) of the load order.
constexpr int32_t kSaveOrder[26] = {1,  2, 3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15,
                                    16, 9, 10, 17, 18, 19, 20, 21, 22, 23, 26, 24, 25};

// A row's places from column `from` on: (ox + c dx + rx, oy + c dy + ry).
void slopeRowPlaces(int32_t from, int32_t w, double ox, double oy, double dx, double dy, double rx,
                    double ry, double* px, double* py) {
  for (int32_t c = from; c < w; ++c) px[c] = ox + c * dx + rx, py[c] = oy + c * dy + ry;
}

// The angles whose sines and cosines a row takes: each bearing, then each
// slope kept within 0..1.5707, both 0 where a point has no ground or the
// answer is no number.
void slopeRowAngles(int32_t w, const uint8_t* ok, const double* z, const double* slope,
                    const double* bearing, double* bearings, double* slopes) {
  for (int32_t c = 0; c < w; ++c) {
    const bool ground = ok[c] && std::isfinite(z[c]);
    bearings[c] = ground && std::isfinite(bearing[c]) ? bearing[c] : 0;
    slopes[c] = std::clamp(ground && std::isfinite(slope[c]) ? slope[c] : 0, 0.0, 1.5707);
  }
}

#if defined(__x86_64__)
// slopeRowPlaces four at a time, operation for operation; the columns done.
__attribute__((target("avx2"))) int32_t slopeRowPlacesAvx2(int32_t w, double ox, double oy,
                                                           double dx, double dy, double rx,
                                                           double ry, double* px, double* py) {
  const __m256d vox = _mm256_set1_pd(ox), voy = _mm256_set1_pd(oy), vdx = _mm256_set1_pd(dx),
                vdy = _mm256_set1_pd(dy), vrx = _mm256_set1_pd(rx), vry = _mm256_set1_pd(ry),
                four = _mm256_set1_pd(4);
  __m256d cv = _mm256_setr_pd(0, 1, 2, 3);
  int32_t c = 0;
  for (; c + 4 <= w; c += 4, cv = _mm256_add_pd(cv, four)) {
    _mm256_storeu_pd(px + c, _mm256_add_pd(_mm256_add_pd(vox, _mm256_mul_pd(cv, vdx)), vrx));
    _mm256_storeu_pd(py + c, _mm256_add_pd(_mm256_add_pd(voy, _mm256_mul_pd(cv, vdy)), vry));
  }
  return c;
}

// slopeRowAngles four at a time; the columns done.
__attribute__((target("avx2"))) int32_t slopeRowAnglesAvx2(int32_t w, const uint8_t* ok,
                                                           const double* z, const double* slope,
                                                           const double* bearing, double* bearings,
                                                           double* slopes) {
  const __m256d lo = _mm256_setzero_pd(), hi = _mm256_set1_pd(1.5707);
  const __m256i none = _mm256_setzero_si256();
  int32_t c = 0;
  for (; c + 4 <= w; c += 4) {
    uint32_t ok4 = 0;
    std::memcpy(&ok4, ok + c, 4);
    const __m256d answered = _mm256_castsi256_pd(_mm256_xor_si256(
        _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(ok4))), none),
        _mm256_set1_epi64x(-1)));
    const __m256d ground = _mm256_and_pd(answered, vec4Finite(_mm256_loadu_pd(z + c)));
    const __m256d b = _mm256_loadu_pd(bearing + c), s = _mm256_loadu_pd(slope + c);
    _mm256_storeu_pd(bearings + c, _mm256_and_pd(b, _mm256_and_pd(ground, vec4Finite(b))));
    __m256d v = _mm256_and_pd(s, _mm256_and_pd(ground, vec4Finite(s)));
    // as std::clamp: below lo gives lo, above hi gives hi, else the value itself
    v = _mm256_blendv_pd(v, lo, _mm256_cmp_pd(v, lo, _CMP_LT_OQ));
    v = _mm256_blendv_pd(v, hi, _mm256_cmp_pd(hi, v, _CMP_LT_OQ));
    _mm256_storeu_pd(slopes + c, v);
  }
  return c;
}
#endif

// A row's places from column 0 on, four at a time where the processor can.
void slopeRowPlacesAll(int32_t w, double ox, double oy, double dx, double dy, double rx, double ry,
                       double* px, double* py) {
  int32_t placed = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) placed = slopeRowPlacesAvx2(w, ox, oy, dx, dy, rx, ry, px, py);
#endif
  slopeRowPlaces(placed, w, ox, oy, dx, dy, rx, ry, px, py);
}

// A row of a lean model (Tslope::buildLeanRow): its answers and the planes
// it holds (the others null).
struct TslopeLean {
  size_t w;
  const uint8_t* ok;
  const double *pz, *ps, *pb;
  uint8_t* valid;
  double *z, *s, *b;
  float* sb;
};

// The row's nodes as the whole model's: a place without ground or without
// a height that is a number holds 0 everywhere, a slope or bearing that is
// no number 0; heights (Z), slopes (S), bearings (B) and the traces' floats
// (T) as held.
#if defined(__x86_64__)
// slopeLeanRow four nodes at a time, to the same bits (a node without
// ground holds all zero bits, as the plain 0); the number done (w rounded
// down to four).
template <bool Z, bool S, bool B, bool T>
__attribute__((target("avx2"))) size_t slopeLeanRowAvx2(const TslopeLean& r) {
  const __m256i none = _mm256_setzero_si256();
  size_t c = 0;
  for (; c + 4 <= r.w; c += 4) {
    uint32_t ok4 = 0;
    std::memcpy(&ok4, r.ok + c, 4);
    const __m256d answered = _mm256_castsi256_pd(_mm256_xor_si256(
        _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(ok4))), none),
        _mm256_set1_epi64x(-1)));
    const __m256d z = _mm256_loadu_pd(r.pz + c);
    const __m256d v = _mm256_and_pd(answered, vec4Finite(z));
    const int32_t bits = _mm256_movemask_pd(v);
    for (int32_t l = 0; l < 4; ++l) r.valid[c + size_t(l)] = uint8_t((bits >> l) & 1);
    if (Z) _mm256_storeu_pd(r.z + c, _mm256_and_pd(z, v));
    __m256d sl = _mm256_setzero_pd(), be = sl;
    if (S || T) {
      sl = _mm256_loadu_pd(r.ps + c);
      sl = _mm256_and_pd(sl, _mm256_and_pd(v, vec4Finite(sl)));
      _mm256_storeu_pd(r.s + c, sl);
    }
    if (B || T) {
      be = _mm256_loadu_pd(r.pb + c);
      be = _mm256_and_pd(be, _mm256_and_pd(v, vec4Finite(be)));
      _mm256_storeu_pd(r.b + c, be);
    }
    if (T) {
      const __m128 s4 = _mm256_cvtpd_ps(sl), b4 = _mm256_cvtpd_ps(be);
      _mm_storeu_ps(r.sb + 2 * c, _mm_unpacklo_ps(s4, b4));
      _mm_storeu_ps(r.sb + 2 * c + 4, _mm_unpackhi_ps(s4, b4));
    }
  }
  return c;
}
#endif

template <bool Z, bool S, bool B, bool T> void slopeLeanRow(const TslopeLean& r) {
  size_t c = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) c = slopeLeanRowAvx2<Z, S, B, T>(r);
#endif
  for (; c < r.w; ++c) {
    const bool v = (r.ok[c] != 0) & std::isfinite(r.pz[c]);
    r.valid[c] = v;
    if (Z) r.z[c] = v ? r.pz[c] : 0;
    if (S) r.s[c] = (v & std::isfinite(r.ps[c])) ? r.ps[c] : 0;
    if (B) r.b[c] = (v & std::isfinite(r.pb[c])) ? r.pb[c] : 0;
    if (T) r.sb[2 * c] = float(r.s[c]), r.sb[2 * c + 1] = float(r.b[c]);
  }
}

} // namespace

const std::vector<std::string>& Tslope::loadOrder() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (const TslopeKey& k : slopeKeys()) out.push_back(k.name);
    return out;
  }();
  return v;
}

const std::vector<std::string>& Tslope::saveOrder() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (int32_t i : kSaveOrder) out.push_back(slopeKeys()[size_t(i - 1)].name);
    return out;
  }();
  return v;
}

Tslope::Tslope() : cntBuf(std::make_unique<TcntBuf>()) {
  grain = platform::randomWord();
  maxslope = 40.0 * kSlopePi / 180.0;
  emphasisBear = 0.5;
  emphasisSlope = 0.5;
  emphasisTint = 100.0;
  curvatureRadius = 5.0;
  LoadDefault();
}

Tslope::~Tslope() {
  freeModel();
  osFreeing().unassign(mono, false);
  osFreeing().unassign(cntBuf, false);
}

void Tslope::LoadDefault() {
  withalt = true;
  withSlope = true;
  withSlopePlus = true;
  withContours = true;
  withDirection = true;
  withForce = false;
  withBackground = true;
  altPercent = 30;
  contourPercent = 35;
  slopePercent = 30;
  directionPercent = 12;
  contourSpacing = 5;
  contour = slopeRGB(128, 64, 64);
  mMinus100 = slopeRGB(0, 0, 64);
  mMinus10 = slopeRGB(128, 128, 255);
  mMinus0 = slopeRGB(240, 245, 255);
  m0 = slopeRGB(180, 235, 70);
  m150 = slopeRGB(100, 210, 50);
  m300 = slopeRGB(208, 188, 144);
  m450 = slopeRGB(192, 156, 64);
  m1000 = slopeRGB(216, 208, 255);
  m1500 = slopeRGB(255, 255, 255);
  backColour = slopeRGB(220, 220, 220);
  forcePercent = 60;
  forceSpacingMM = 1.0;
  forceMinSlope = 1.0;
  forceLimit = 20;
  initcolours();
}

void Tslope::loadfromIni(TZQini& ini, const std::string& section) {
  LoadDefault();
  const std::string missing = "\x01missing";
  for (const TslopeKey& k : slopeKeys()) {
    const std::string v = ini.readString(section, k.name, missing);
    if (v == missing) continue;
    switch (k.kind) {
    case TslopeKey::colour:
      if (!slopeTrim(v).empty()) this->*k.c = slopeColourOf(v);
      break;
    case TslopeKey::flag:
      if (!v.empty()) this->*k.b = v == "yes";
      break;
    case TslopeKey::whole:
      this->*k.u = slopeCardinal(slopeWhole(v));
      break;
    case TslopeKey::decimal: {
      const double d = ini.readFloat(section, k.name, 0);
      this->*k.d = std::isfinite(d) ? d : 0;
      break;
    }
    }
  }
  initcolours();
}

void Tslope::loadLimit(TZQini& ini, const std::string& section) {
  const std::string lim = ini.readString(section, kLimitKey, "");
  if (slopeTrim(lim).empty()) return;
  const int64_t mb = slopeWhole(lim);
  if (mb > 0) memoryLimit = std::min<int64_t>(mb, int64_t(1) << 40) << 20;
}

void Tslope::saveToIni(TZQini& ini, const std::string& section) const {
  for (int32_t i : kSaveOrder) {
    const TslopeKey& k = slopeKeys()[size_t(i - 1)];
    switch (k.kind) {
    case TslopeKey::colour:
      ini.writestring(section, k.name, slopeColourText(this->*k.c));
      break;
    case TslopeKey::flag:
      ini.writestring(section, k.name, this->*k.b ? "yes" : "no");
      break;
    case TslopeKey::whole:
      ini.writestring(section, k.name, std::to_string(this->*k.u));
      break;
    case TslopeKey::decimal:
      ini.writeFloat(section, k.name, this->*k.d);
      break;
    }
  }
}

void Tslope::initcolours() {
  band = {{-1000, 0, mMinus0, mMinus0}, {0, 150, m0, m150},       {150, 300, m150, m300},
          {300, 450, m300, m450},       {450, 1000, m450, m1000}, {1000, 1500, m1000, m1500}};
}

void Tslope::getcolour(double z, uint8_t& r, uint8_t& g, uint8_t& b) const {
  const bandrec* bd = nullptr;
  if (!(z > 0)) { // also a height that is no number
    bd = &band[0];
  } else {
    for (const bandrec& x : band)
      if (x.min <= z && z < x.max) {
        bd = &x;
        break;
      }
  }
  if (!bd) {
    const int32_t c = m1500;
    r = uint8_t(c & 0xFF), g = uint8_t((c >> 8) & 0xFF), b = uint8_t((c >> 16) & 0xFF);
    return;
  }
  osBlend().FadeColour(bd->mincolour, bd->maxcolour, (z - bd->min) / (bd->max - bd->min) * 100, r,
                       g, b);
}

int64_t Tslope::modelBytes(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return 0;
  // The nodes, their slopes and bearings for the traces, the ridge counters
  // (2 bytes) and the catchment mask (1 byte).
  return w * h * int64_t(sizeof(pixRec) + 2 * sizeof(float) + 3);
}

bool Tslope::fail(const std::string& text) {
  seterr(text);
  log(text);
  return false;
}

void Tslope::freeModel() {
  for (auto& st : fstore) st.reset();
  fcap = fnodes = 0;
  fhas = 0;
  fp = Tplanes{};
  fsb = nullptr;
  wid = hei = 0;
  fview = nullptr;
}

std::optional<pixRec> Tslope::node(int32_t c, int32_t r) const {
  if (c < 0 || r < 0 || c >= wid || r >= hei || fnodes == 0) return std::nullopt;
  const size_t k = size_t(r) * size_t(wid) + size_t(c);
  auto at = [k](const double* plane) { return plane ? plane[k] : 0.0; };
  pixRec n;
  n.z = at(fp.z), n.slope = at(fp.slope), n.bearing = at(fp.bearing), n.curve = at(fp.curve);
  n.A = at(fp.A), n.B = at(fp.B), n.C = at(fp.C);
  n.valid = fp.valid[k] != 0;
  return n;
}

void Tslope::answerRun(TslopeRun& run) {
  if (onNeedRun) {
    onNeedRun(run);
    return;
  }
  for (int32_t i = 0; i < run.n; ++i) {
    pendingx = run.x[i], pendingy = run.y[i];
    pendingz = run.z[i];
    pendingValid = true;
    if (run.plus) {
      pendingSlope = pendingBearing = 0;
      pendingA = pendingB = pendingC = 0;
      onNeedZplus(this);
      run.slope[i] = pendingSlope, run.bearing[i] = pendingBearing;
      run.a[i] = pendingA, run.b[i] = pendingB, run.c[i] = pendingC;
    } else {
      onNeedZ(this);
    }
    run.z[i] = pendingz;
    run.valid[i] = pendingValid;
  }
}

bool Tslope::setView(Tview& view) {
  // An equal view keeps its model, whatever a drawing built it with.
  return build(view, fnodes != 0 && view.equalView(vr) ? 0 : kHoldAll);
}

bool Tslope::build(Tview& view, uint32_t holds) {
  seterr("");
  const bool same = fnodes != 0 && view.equalView(vr);
  if (same && (holds & ~fhas) == 0) {
    fview = &view;
    setAffine(view);
    return true;
  }
  if (same) holds |= fhas;
  const bool whole = (holds & ~(kHoldZ | kHoldSlope | kHoldBearing | kHoldTraces)) != 0;
  if (whole) holds = kHoldAll;
  const int64_t w = int64_t(view.box.right) - view.box.left;
  const int64_t h = int64_t(view.box.bottom) - view.box.top;
  // A model of the same size or smaller is built in the room of the last one.
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > fcap) {
    freeModel();
  } else {
    fnodes = 0;
    wid = hei = 0;
    fview = nullptr;
  }
  if (w <= 0 || h <= 0) return fail("the terrain model needs a view with pixels");
  const int64_t need = modelBytes(w, h);
  if (need > memoryLimit) {
    char buf[200];
    snprintf(buf, sizeof buf,
             "a terrain model of %lld x %lld pixels needs %.0f MB, more than the %.0f MB allowed",
             (long long)w, (long long)h, double(need) / 1048576.0, double(memoryLimit) / 1048576.0);
    return fail(buf);
  }
  fview = &view;
  setAffine(view);
  view.saveView(vr);
  wid = int32_t(w);
  hei = int32_t(h);
  const size_t N = size_t(w) * size_t(h);
  if (fcap == 0) fcap = N;
  // Seven planes of doubles, the slopes and bearings for the traces (two
  // floats a node) and the validity bytes, each made when a build first
  // needs it. The model is large: huge pages spare most of the faults of
  // its first filling.
  auto store = [this](int32_t i) {
    if (!fstore[i]) {
      const size_t doubles = i == kStores - 1 ? (fcap + 7) / 8 : fcap;
      fstore[i].reset(new double[doubles]);
      platform::adviseHugePages(fstore[i].get(), doubles * sizeof(double));
    }
    return fstore[i].get();
  };
  fp = Tplanes{};
  fsb = nullptr;
  if (holds & kHoldZ) fp.z = store(0);
  if (holds & kHoldSlope) fp.slope = store(1);
  if (holds & kHoldBearing) fp.bearing = store(2);
  if (whole) fp.curve = store(3), fp.A = store(4), fp.B = store(5), fp.C = store(6);
  if (holds & kHoldTraces) fsb = reinterpret_cast<float*>(store(7));
  fp.valid = reinterpret_cast<uint8_t*>(store(kStores - 1));
  fnodes = N;
  fhas = holds;
  ++fbuilds;
  const double R = curvatureRadius;
  const bool answers = onNeedRun || onNeedZplus;
  const bool probes = (onNeedRun || onNeedZ) && R != 0;
  // The pixel-to-world map is affine: a pixel's point from the origin's and two steps.
  double ox = 0, oy = 0, cxx = 0, cxy = 0, rxx = 0, rxy = 0;
  view.worldXY(ox, oy, 0, 0);
  view.worldXY(cxx, cxy, 1024, 0);
  view.worldXY(rxx, rxy, 0, 1024);
  const double dcx = (cxx - ox) / 1024, dcy = (cxy - oy) / 1024, drx = (rxx - ox) / 1024,
               dry = (rxy - oy) / 1024;
  // One row's points and answers, then its curvature probes (two a node).
  const size_t W = size_t(wid);
  std::vector<double> buf(W * 14);
  std::vector<uint8_t> ok(W * 3);
  double *px = buf.data(), *py = px + 3 * W, *pz = py + 3 * W, *pq = pz + W;
  double *ps = pq + 2 * W, *pb = ps + W, *pa = pb + W, *pB = pa + W, *pC = pB + W;
  std::vector<int32_t> probed(W * 2);
  std::vector<double> trig(whole ? W * 6 : 0); // bearings and slopes, their sines, their cosines
  // A lean build's rows in bands at once, where the source answers so.
  if (!whole && onNeedRun && onNeedBandRun && runBands > 1 && hei >= 64) {
    const double affine[6] = {ox, oy, dcx, dcy, drx, dry};
    buildLeanBands(affine, std::min(runBands, hei / 32));
    progressAlone().percent(100);
    return true;
  }
  // Row by row, in the order the nodes are kept.
  for (int32_t r = 0; r < hei; ++r) {
    progressAlone().percent(double(r) * 100.0 / hei);
    const size_t base = size_t(r) * W;
    if (!whole) {
      if (!answers) {
        std::fill_n(ok.data(), W, uint8_t(0));
        buildLeanRow(r, nullptr, nullptr, pz, ps, pb, pa, pB, pC, ok.data());
        continue;
      }
      const double rx = r * drx, ry = r * dry;
      slopeRowPlacesAll(wid, ox, oy, dcx, dcy, rx, ry, px, py);
      buildLeanRow(r, px, py, pz, ps, pb, pa, pB, pC, ok.data());
      continue;
    }
    if (!answers) {
      for (size_t c = 0; c < W; ++c) {
        const size_t k = base + c;
        fp.z[k] = fp.slope[k] = fp.bearing[k] = fp.curve[k] = fp.A[k] = fp.B[k] = fp.C[k] = 0;
        fp.valid[k] = 0;
        fsb[2 * k] = fsb[2 * k + 1] = 0;
      }
      continue;
    }
    const double rx = r * drx, ry = r * dry;
    slopeRowPlacesAll(wid, ox, oy, dcx, dcy, rx, ry, px, py);
    for (double* a : {pz, ps, pb, pa, pB, pC}) std::fill_n(a, W, 0.0);
    std::fill_n(ok.data(), W, uint8_t(1));
    TslopeRun run;
    run.n = wid, run.plus = true, run.x = px, run.y = py, run.z = pz;
    run.slope = ps, run.bearing = pb, run.a = pa, run.b = pB, run.c = pC, run.valid = ok.data();
    answerRun(run);
    // The sines and cosines of the row's bearings and slopes at once (the
    // slopes kept below a right angle); a point without ground gives 0.
    int32_t angled = 0;
#if defined(__x86_64__)
    if (vec4Avx2())
      angled = slopeRowAnglesAvx2(wid, ok.data(), pz, ps, pb, trig.data(), trig.data() + W);
#endif
    slopeRowAngles(wid - angled, ok.data() + angled, pz + angled, ps + angled, pb + angled,
                   trig.data() + angled, trig.data() + W + angled);
    slopeSinCosMany(trig.data(), trig.data() + 2 * W, trig.data() + 4 * W, int32_t(2 * W));
    const double *sinOf = trig.data() + 2 * W, *cosOf = trig.data() + 4 * W;
    int32_t np = 0;
    float* sb = &fsb[base * 2];
    TslopeRow rw;
    rw.w = wid, rw.x = px, rw.y = py, rw.z = pz, rw.slope = ps, rw.bearing = pb;
    rw.a = pa, rw.b = pB, rw.c = pC, rw.ok = ok.data();
    rw.sinB = sinOf, rw.cosB = cosOf, rw.sinS = sinOf + W, rw.cosS = cosOf + W;
    rw.nodeZ = fp.z + base, rw.nodeSlope = fp.slope + base, rw.nodeBearing = fp.bearing + base;
    rw.nodeCurve = fp.curve + base, rw.nodeA = fp.A + base, rw.nodeB = fp.B + base;
    rw.nodeC = fp.C + base, rw.nodeValid = fp.valid + base, rw.traceNodes = sb;
    rw.probes = probes, rw.R = R;
    rw.probeX = px + W, rw.probeY = py + W, rw.probeZ = pq, rw.probeOk = ok.data() + W;
    rw.probed = probed.data();
    // Groups of four with ground at once where the processor allows, the
    // others and the row's end one by one.
    for (int32_t c = 0; c < wid; ++c) {
      if (c % 4 == 0) {
        c = slopeRowAvx2(rw, c, np);
        if (c >= wid) break;
      }
      const size_t at = base + size_t(c);
      fp.curve[at] = 0;
      if (!ok[size_t(c)] || !std::isfinite(pz[c])) {
        fp.z[at] = fp.slope[at] = fp.bearing[at] = fp.A[at] = fp.B[at] = fp.C[at] = 0;
        fp.valid[at] = 0;
        sb[2 * c] = sb[2 * c + 1] = 0;
        continue;
      }
      const double z = pz[c];
      const double slope = std::isfinite(ps[c]) ? ps[c] : 0;
      const double bearing = std::isfinite(pb[c]) ? pb[c] : 0;
      fp.z[at] = z, fp.slope[at] = slope, fp.bearing[at] = bearing;
      fp.valid[at] = 1;
      sb[2 * c] = float(slope), sb[2 * c + 1] = float(bearing);
      // The bearing's sine and cosine serve both the plane and the probes.
      const bool named = !(pa[c] == 0 && pB[c] == 0 && pC[c] == 0);
      const double sinB = sinOf[c], cosB = cosOf[c];
      if (!named) {
        // No facet named: the plane of the slope and bearing.
        const double t = sinOf[W + size_t(c)] / cosOf[W + size_t(c)];
        fp.A[at] = t * sinB;
        fp.B[at] = t * cosB;
        fp.C[at] = 1;
      } else {
        fp.A[at] = pa[c], fp.B[at] = pB[c], fp.C[at] = pC[c];
      }
      if (!probes) continue;
      // sin and cos of bearing + pi/2, a probe either side across the slope.
      const double s = cosB, k = -sinB;
      const double x = px[c], y = py[c];
      probed[size_t(np)] = c;
      px[W + size_t(np)] = x + R * s, py[W + size_t(np)] = y + R * k;
      px[W + size_t(np) + 1] = x - R * s, py[W + size_t(np) + 1] = y - R * k;
      pq[size_t(np)] = pq[size_t(np) + 1] = z;
      ok[W + size_t(np)] = ok[W + size_t(np) + 1] = 1;
      np += 2;
    }
    if (np == 0) continue;
    TslopeRun pr;
    pr.n = np, pr.x = px + W, pr.y = py + W, pr.z = pq, pr.valid = ok.data() + W;
    answerRun(pr);
    // Four neighbouring nodes at a time where the processor allows, the
    // others one by one.
    for (int32_t i = 0; i < np; i += 2) {
      i = slopeCurvesAvx2(rw, i, np);
      if (i >= np) break;
      const size_t at = base + size_t(probed[size_t(i)]);
      const double z = fp.z[at];
      const double z1 = ok[W + size_t(i)] && std::isfinite(pq[i]) ? pq[i] : z;
      const double z2 = ok[W + size_t(i) + 1] && std::isfinite(pq[i + 1]) ? pq[i + 1] : z;
      fp.curve[at] = (z - (z1 + z2) / 2) / R;
    }
  }
  progressAlone().percent(100);
  return true;
}

void Tslope::buildLeanRow(int32_t r, const double* px, const double* py, double* pz, double* ps,
                          double* pb, double* pa, double* pB, double* pC, uint8_t* ok,
                          int32_t band) {
  const size_t W = size_t(wid), base = size_t(r) * W;
  if (px) {
    // The row's answers: a node's height, slope and bearing only as held.
    const bool angles = (fhas & (kHoldSlope | kHoldBearing | kHoldTraces)) != 0;
    const bool bearings = (fhas & (kHoldBearing | kHoldTraces)) != 0;
    // (the planes and what the run need not answer are never read)
    std::fill_n(pz, W, 0.0);
    if (angles) std::fill_n(ps, W, 0.0);
    if (bearings) std::fill_n(pb, W, 0.0);
    std::fill_n(ok, W, uint8_t(1));
    TslopeRun run;
    run.n = wid, run.plus = true, run.heightsOnly = !angles, run.bearings = bearings;
    run.x = px, run.y = py, run.z = pz;
    run.slope = ps, run.bearing = pb, run.a = pa, run.b = pB, run.c = pC, run.valid = ok;
    if (band >= 0)
      onNeedBandRun(run, band);
    else
      answerRun(run);
  }
  // As the whole model's nodes: a place without ground or without a height
  // that is a number holds 0 everywhere, a slope or bearing that is no
  // number 0.
  const TslopeLean row{W,
                       ok,
                       pz,
                       ps,
                       pb,
                       fp.valid + base,
                       fp.z ? fp.z + base : nullptr,
                       fp.slope ? fp.slope + base : nullptr,
                       fp.bearing ? fp.bearing + base : nullptr,
                       fsb ? fsb + 2 * base : nullptr};
  // One loop for each kind of lean model; bearings come with slopes, and
  // the traces' floats with both.
  const bool z = row.z != nullptr;
  if (row.sb)
    z ? slopeLeanRow<true, true, true, true>(row) : slopeLeanRow<false, true, true, true>(row);
  else if (row.b)
    z ? slopeLeanRow<true, true, true, false>(row) : slopeLeanRow<false, true, true, false>(row);
  else if (row.s)
    z ? slopeLeanRow<true, true, false, false>(row) : slopeLeanRow<false, true, false, false>(row);
  else
    z ? slopeLeanRow<true, false, false, false>(row)
      : slopeLeanRow<false, false, false, false>(row);
}

void Tslope::buildLeanBands(const double (&affine)[6], int32_t bands) {
  const double ox = affine[0], oy = affine[1], dcx = affine[2], dcy = affine[3], drx = affine[4],
               dry = affine[5];
  const size_t W = size_t(wid);
  struct Band {
    int32_t r0 = 0, r1 = 0;
    std::vector<double> buf;
    std::vector<uint8_t> ok;
  };
  std::vector<Band> all(static_cast<size_t>(bands));
  for (int32_t b = 0; b < bands; ++b) {
    Band& k = all[size_t(b)];
    k.r0 = int32_t(int64_t(hei) * b / bands), k.r1 = int32_t(int64_t(hei) * (b + 1) / bands);
    k.buf.resize(W * 8);
    k.ok.resize(W);
  }
  auto run = [&](int32_t b) {
    Band& k = all[size_t(b)];
    double *px = k.buf.data(), *py = px + W, *pz = py + W, *ps = pz + W, *pb = ps + W, *pa = pb + W,
           *pB = pa + W, *pC = pB + W;
    for (int32_t r = k.r0; r < k.r1; ++r) {
      // (the calling thread's band tells the progress of all)
      if (b == 0) progressAlone().percent(double(r - k.r0) * 100.0 / (k.r1 - k.r0));
      const double rx = r * drx, ry = r * dry;
      slopeRowPlacesAll(wid, ox, oy, dcx, dcy, rx, ry, px, py);
      buildLeanRow(r, px, py, pz, ps, pb, pa, pB, pC, k.ok.data(), b);
    }
  };
  terRunBands(bands, run);
}

double Tslope::measure(double x, double y, int32_t which) const {
  if (!fview || fnodes == 0) return 0;
  const double u = faff.u0 + faff.ux * (x - faff.cx) + faff.uy * (y - faff.cy);
  const double v = faff.v0 + faff.vx * (x - faff.cx) + faff.vy * (y - faff.cy);
  if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u) > 1e9 || std::fabs(v) > 1e9) return 0;
  const int32_t i = int32_t(std::trunc(u)), j = int32_t(std::trunc(v));
  const double fu = u - i, fv = v - j;
  const int32_t ci[4] = {i, i + 1, i, i + 1}, rj[4] = {j, j, j + 1, j + 1};
  const double w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
  const double* plane = which == kMeasureZ       ? fp.z
                        : which == kMeasureSlope ? fp.slope
                        : which == kMeasureCurve ? fp.curve
                                                 : fp.bearing;
  if (!plane) return 0; // not held by this build
  double sum = 0, wsum = 0, ref = 0;
  bool first = true;
  for (int32_t q = 0; q < 4; ++q) {
    if (ci[q] < 0 || rj[q] < 0 || ci[q] >= wid || rj[q] >= hei) continue;
    double val = plane[size_t(rj[q]) * size_t(wid) + size_t(ci[q])];
    if (which == kMeasureBearing && std::isfinite(val)) {
      if (first) {
        ref = val;
      } else {
        const double d = std::remainder(val - ref, 2 * kSlopePi);
        val = ref + d;
      }
    }
    first = false;
    sum += w[q] * val;
    wsum += w[q];
  }
  if (wsum == 0) return 0;
  return sum / wsum;
}

void Tslope::setAffine(const Tview& view) {
  Taffine& a = faff;
  a.cx = view.centrex, a.cy = view.centrey;
  double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  view.screenXYd(a.cx, a.cy, a.u0, a.v0);
  view.screenXYd(a.cx + 1024, a.cy, u1, v1);
  view.screenXYd(a.cx, a.cy + 1024, u2, v2);
  a.ux = (u1 - a.u0) / 1024, a.vx = (v1 - a.v0) / 1024;
  a.uy = (u2 - a.u0) / 1024, a.vy = (v2 - a.v0) / 1024;
}

double Tslope::Curvature(double x, double y) const {
  return measure(x, y, kMeasureCurve);
}
double Tslope::Altitude(double x, double y) const {
  return measure(x, y, kMeasureZ);
}
double Tslope::Slope(double x, double y) const {
  return measure(x, y, kMeasureSlope);
}
double Tslope::Bearing(double x, double y) const {
  return measure(x, y, kMeasureBearing);
}

} // namespace korvane
