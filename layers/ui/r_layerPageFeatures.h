#pragma once
// The layer editor's features page (TfeaturesPage): the feature types held
// by a GeoPackage layer's files as a check list, each switched on or off in
// the feature lists of the layer's files. A row reads the plural object-type
// name, " - " and the feature name; it is checked while the feature is on.
// Main thread only.
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class Tlayers;

class TfeaturesPage : public TZQcontrol {
public:
  explicit TfeaturesPage(Tcontrol* owner);
  ~TfeaturesPage() override;
  const char* ClassName() const override { return "TfeaturesPage"; }
  const char* moduleName() const override { return "r_layerPageFeatures"; }

  // Fills the list from the feature lists of the layer's files, in file
  // order, one row per distinct text; nothing for a layer other than a
  // GeoPackage layer. A row carries the id of the first entry giving its
  // text and is checked when that entry is on.
  void setLayer(Tlayer* layer);
  Tlayer* layer() const { return flayer; }
  void reenter() {}
  // Writes every row's state into each file entry of the row's name and
  // object type (id mod 1000, plus 1000 when the row is unchecked), then
  // reports a change.
  void doClick(void* sender);
  void layout();

  Tlayer* flayer = nullptr;  // not owned
  Tlayers* layers = nullptr; // the project's stack; not owned
  TlistBox* listBox = nullptr;
  TeditEvent onChange;

  void Paint(Tcanvas& canvas) override;

private:
  std::vector<std::string> rowNames; // the feature name of each row
};

} // namespace korvane
