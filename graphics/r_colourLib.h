#pragma once
// The user's colour library in "colours.ini" of the configuration folder: the
// named colours (section "colours": name=colour text) and the grid of quick
// colours of the tool palette (section "quick colours": index=colour
// text:intensity;fill type[;name]), with import and export of quick colours.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "graphics/r_colour.h"

namespace korvane {

class TZQini;
class TiniLines;

struct TquickRec {
  std::string name;
  int32_t colour = 0; // colour value with its intensity applied
  int32_t fillType = 0;
};

class TcolourLibrary : public TzqObject {
public:
  // Reads "colours.ini" of the configuration folder when it exists. Needs os.
  TcolourLibrary();
  // Writes the file back when changed.
  ~TcolourLibrary() override;
  const char* moduleName() const override { return "r_colourLib"; }

  int32_t count() const;
  // The lines of the section "colours", created when missing.
  TiniLines& colours();
  std::string getname(int32_t index);
  void setname(int32_t index, const std::string& value);
  Trgbp getcolour(int32_t index);
  void setcolour(int32_t index, const Trgbp& c);
  int32_t colourI(int32_t index) { return colourFromRGBP(getcolour(index)); }
  // Appends name=colour text; returns the new index.
  int32_t add(const std::string& name, int32_t colour, int32_t percent);
  void deleteColour(int32_t index);

  // A quick colour of the grid; indexes without a line get a generated colour.
  bool getQuickColour(int32_t index, int32_t& colour, int32_t& intensity, int32_t& fillType,
                      std::string& name);
  // The same with the intensity applied.
  bool getQuickColour(int32_t index, int32_t& colour, int32_t& fillType, std::string& name);
  void refreshQuickList();
  std::string quickColourName(int32_t colour, int32_t fillType) const;
  void exportQuickColours(const std::string& filename);
  bool importQuickColours(const std::string& filename);

  std::vector<TquickRec> quick; // named quick colours, first of each name

  TZQini& settings() { return *ini; }

private:
  std::unique_ptr<TZQini> ini;
};

extern std::unique_ptr<TcolourLibrary> colourLibrary;

} // namespace korvane
