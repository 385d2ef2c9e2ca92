#pragma once
// The font manager: the installed font families, the default sans-serif
// face, the nearest installed name for a wanted face, and the measured
// height factors of fonts relative to Arial.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TfontMan {
public:
  // Reads the installed font families (dropping names that begin with '@'),
  // sorts them and gives each an id; chooses the sans-serif face "Open Sans",
  // else "Lato", else "Tahoma". Does not fail.
  TfontMan();
  ~TfontMan();

  // The default sans-serif face.
  const std::string& SansSerif() const { return fsans; }
  // The installed family names, sorted.
  const std::vector<std::string>& fonts() const { return fnames; }
  // True when `name` is installed (letter case ignored).
  bool installed(const std::string& name) const;
  // `name` when installed, else name + " Regular", else name + " Rg", else the
  // first installed font beginning with `name`, else "Arial" when installed,
  // else the first font of the list (empty when none). Never fails.
  std::string getFontName(const std::string& name) const;
  // The 32-bit id of a font name, as stored in style files and projects.
  static uint32_t fontId(const std::string& name);
  // The id of an installed font (letter case ignored); Arial's id for "Arial"
  // and for a font that is not installed.
  uint32_t fontID(const std::string& fontname) const;
  // "Arial" for Arial's id, else the first installed font with the id, else "Arial".
  std::string fontnameFromId(uint32_t id) const;
  // Height factor of `fontname` relative to Arial, with its top gap and
  // baseline (fractions of the em) and point-to-millimetre factors for
  // capitals and lower case. Cached per font; 1 with the Arial proportions
  // when the font cannot be measured.
  double fontfactor(const std::string& fontname, double& topgap, double& baseline, double& pttomm,
                    double& pttommLower);

  std::string fsans;       // default sans-serif face
  uint32_t arialId = 0;    // id of "Arial"; 0 when Arial is not installed
  bool antialias = true;   // text is drawn anti-aliased
  bool opaqueText = false; // text drawn with an opaque background

private:
  struct Metrics {
    double factor, topgap, baseline, pttomm, pttommLower;
  };
  std::vector<std::string> fnames;
  std::vector<uint32_t> fids;
  std::map<std::string, Metrics> fcache;
};

// The program's font manager; none until the environment object makes it.
extern std::unique_ptr<TfontMan> fontman;

// Makes a font file usable by this process only (never installed for other
// programs or users). False when the file cannot be added.
bool registerAppFont(const std::string& path);

} // namespace korvane
