#pragma once
// The options of the Vector section's import (TsavePanel): the features of
// the source to keep (a check list with "Select all", "De-select all" and
// "Update preview"), the columns and numeric format of a table source
// written straight into its reader, the projection into which longitude/
// latitude sources are converted, and "Save result as". The section reads,
// previews and writes; the panel holds the choices and raises onUpdate and
// onResult. The export's options (TexportPanel) choose the drawing's system,
// the object type, fields and the target of "Export vector file".
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TcheckBox;
class TcomboBox;
class TepsgPanel;
class TGobCsv;
class TgobArray;
class TlistBox;
class TsidePopOut;
namespace r_pick {
class TsaveFileButton;
}

class TsavePanel : public TZQcontrol {
public:
  explicit TsavePanel(Tcontrol* owner);
  ~TsavePanel() override;
  const char* ClassName() const override { return "TsavePanel"; }
  const char* moduleName() const override { return "r_utility"; }

  // Binds the table reader's column names (or none, which frees the boxes).
  void setcols(const TStrings* fields);
  // Fills the feature list; every feature chosen.
  void setfeat(const TidStrings& features);
  void setLL(bool value);
  bool isLatLong() const { return fisLL; }
  const std::string& filename() const { return fname; }
  void UpdateHeight();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // The texts the check list shows for the feature list (GeoPackage
  // entries get their object type's name when their text lacks it).
  static std::string featureRowText(int32_t ftype, const TidItem& entry);

  int32_t ftype = 0;
  TsidePopOut* sidePopOut = nullptr;
  std::unique_ptr<TGobCsv> csv; // the table reader of a CSV or workbook source
  r_pick::TsaveFileButton* saveBut = nullptr;
  std::string fname;
  bool fisLL = false;
  int32_t originalFtype = 0;
  int32_t projType = 0;
  int32_t epsgcode = 27700;
  TidStrings fsel; // the features chosen at the last "Update preview"
  Tbutton *updateBut = nullptr, *allBut = nullptr, *NoneBut = nullptr;
  TlistBox* listBox = nullptr;
  const TStrings* ffields = nullptr; // the reader's column names, not owned
  bool valid = false;
  TcomboBox *xBox = nullptr, *yBox = nullptr, *zBox = nullptr, *EWbox = nullptr, *NSbox = nullptr,
            *capBox = nullptr, *styleBox = nullptr, *formatBox = nullptr, *w3wBox = nullptr;
  TcomboBox* projBox = nullptr;
  TepsgPanel* epsgBox = nullptr;
  TeditEvent onResult, onUpdate, onclose;
  int32_t state = 4;

protected:
  void Resize() override;

private:
  void storeProjection();
  void fillColumn(TcomboBox* box, const std::string& current);
  std::string* fieldOf(TcomboBox* box) const;
  void enableForWords();
  bool wordsOffered() const;
};

class TexportPanel : public TZQcontrol {
public:
  explicit TexportPanel(Tcontrol* owner);
  ~TexportPanel() override;
  const char* ClassName() const override { return "TexportPanel"; }
  const char* moduleName() const override { return "r_utility"; }

  TgobArray* getG() const { return fg; }
  void setG(TgobArray* g);
  int32_t getType() const { return fftype; }
  void setType(int32_t type);
  bool isW3w() const;
  // Writes the drawing to fname; false with the cause shown (nothing is
  // reported done).
  bool doExport();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  int32_t fftype = 0;
  int32_t obType = 0;
  TgobArray* fg = nullptr; // the section's drawing, not owned
  int32_t featCol = -99, descCol = -99, zCol = -99;
  int32_t polycnt = 0, linecnt = 0, pointcnt = 0, textcnt = 0;
  TsidePopOut* sidePopOut = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  TcomboBox* typeBox = nullptr;
  TcomboBox *featBox = nullptr, *descBox = nullptr, *zBox = nullptr;
  TcomboBox* projBox = nullptr;
  TcheckBox* lowerBox = nullptr;
  TepsgPanel* epsgBox = nullptr;
  std::string fname;
  std::string sourcePrefix;
  int32_t projType = -1;
  int32_t epsgcode = 27700;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;
  // The question asked before three-word addresses are sent; none are
  // sent without it.
  std::function<bool(const std::string& question)> onAsk;
  // After a written export: the section closes the command.
  std::function<void()> onDone;

protected:
  void Resize() override;

private:
  bool hasProjection() const;
};

} // namespace korvane
