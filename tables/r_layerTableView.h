#pragma once
// The plain attribute table of a layer's data page: the layer's first file
// read through the attribute table (Tdata) and shown read-only in a string
// table, its cells fetched only when shown. A shapefile shows the dBase
// table beside it; the live layer shows its drawing. Main thread only.
#include <memory>

#include "layers/ui/r_layerPageData.h"

namespace korvane {

class Tdata;
class TZQstrTable;

class TplainTableView : public TlayerTableView {
public:
  explicit TplainTableView(Tcontrol* owner);
  ~TplainTableView() override;
  Tcontrol* control() override;
  void show(Tlayer& layer) override;
  bool options(Tcontrol*) override { return false; }

  TZQstrTable* table() const { return ftable; }
  Tdata* data() const { return fdata.get(); }

private:
  std::unique_ptr<Tdata> fdata;
  TZQstrTable* ftable = nullptr; // a child of the owner
};

} // namespace korvane

namespace korvane {

class TdataTable;

// The full attribute table of a layer's data page: the layer's first file's
// objects (a shapefile's or drawing's, with the drawing's built-in columns),
// or its dBase table when the objects are not held, extended by the layer's
// data link; every command of the table view.
class TfullTableView : public TlayerTableView {
public:
  explicit TfullTableView(Tcontrol* owner);
  ~TfullTableView() override;
  Tcontrol* control() override;
  void show(Tlayer& layer) override;
  bool options(Tcontrol* beside) override;

  TdataTable* table() const { return ftable; }

private:
  TdataTable* ftable = nullptr; // a child of the owner
  Tlayer* flayer = nullptr;
};

} // namespace korvane
