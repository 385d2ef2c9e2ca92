#pragma once
// The raster-to-vector option panel (Tr2vOptions) of the Bitmaps section:
// the switches of the three methods (monochrome edges, thinned monochrome,
// flood fill), "Execute", "Save as", "Clear" and "Clear temporary lines".
// It owns the converter and the result drawing, runs the conversion on the
// section's open image with the temporary lines of the section's line
// preview, and writes the result as a drawing file.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class Tedit;
class TgobArray;
class TimageOb;
class TdibSection;
class Tr2v;
class Tbutton;
class TviewPanelLines;

constexpr int32_t ubit_r2vedges = 1, ubit_r2vthinned = 2, ubit_r2vflood = 3;

class Tr2vOptions : public TZQcontrol {
public:
  explicit Tr2vOptions(Tcontrol* owner);
  ~Tr2vOptions() override;
  const char* ClassName() const override { return "Tr2vOptions"; }
  const char* moduleName() const override { return "r_utilityBm"; }

  int32_t option() const { return foption; }
  void setOption(int32_t value);
  TimageOb* io() const { return fio; }
  void setIo(TimageOb* value);
  // Every control's click and the preview's lines-changed event.
  void doClick(void* sender);
  void doPreFlood(void* sender);
  // The flood tool's result: one polygon of the flooded area added to g.
  void doFlood(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Writes g as a drawing file; false, with the cause shown, when nothing
  // was written.
  bool saveTo(const std::string& filename);

  std::unique_ptr<Tr2v> r2v;
  std::unique_ptr<TgobArray> g;        // the result, shown by the preview
  int32_t foption = 0;                 // ubit_r2v*
  int32_t screenx = 0, screeny = 0;    // where the save dialog opens
  TviewPanelLines* vpL = nullptr;      // the section's preview, not owned
  TimageOb* fio = nullptr;             // not owned
  std::unique_ptr<TdibSection> bm;     // working copy of the image, native depth
  std::unique_ptr<Tbitmap> rawPicture; // the flood preview's picture of the image
  Tbutton *executeBut = nullptr, *saveBut = nullptr, *clearBut = nullptr, *linesBut = nullptr;
  TcheckBox *polyBox = nullptr, *smallBox = nullptr, *boundBox = nullptr, *dangleBox = nullptr,
            *islandBox = nullptr, *smoothBox = nullptr, *thinbox = nullptr;
  Tedit* pixEdit = nullptr;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  bool freshCopy();
  void message(const std::string& text);
  void afterChange();
};

} // namespace korvane
