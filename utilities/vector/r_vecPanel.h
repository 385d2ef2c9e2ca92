#pragma once
// The Vector section of the Utilities tab (Tvecpanel): a side menu that
// starts every vector utility. An engine row asks for a drawing file, checks
// that it holds what the operation needs, runs the engine's first step and
// shows the parameter panel in the page's pop-out beside the preview strip,
// where the working drawing is painted (others as ghosts, then the
// operation's extras). "Generate cells" opens the cell grid generator.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/vector/r_vecImport.h"

namespace korvane {

class TexportPanel;
class TextractPanel;
class TgeneratePanel;
class TgobArray;
class TsavePanel;
class TsideItem;
class TsidePage;
class TutilityVec;
class TvecParam;
class Tview;
class TviewPanel;
class TviewPanelBox;
class TviewPanelSelect;
class TviewScroll;

class Tvecpanel : public Tsidemenu {
public:
  // `page` holds the pop-out and the preview strip.
  Tvecpanel(Tcontrol* owner, TsidePage* page);
  ~Tvecpanel() override;
  const char* ClassName() const override { return "Tvecpanel"; }
  const char* moduleName() const override { return "r_vecPanel"; }

  void doClick(Tcontrol* sender);
  // Runs row `id` of section `topid` as if chosen at the screen point.
  void run(int32_t topid, int32_t id);
  // The engine command on a chosen file; false when it was refused.
  bool runEngine(int32_t topid, int32_t id, const std::string& file);
  // The extract of row 301 or 302 on a chosen file; false when it was refused.
  bool doExtract(int32_t code, const std::string& file);
  // "Import vector file": row `row` on a chosen file (the sheet or table in
  // `table`); false when it was refused or failed, with the message shown.
  bool startImport(int32_t row, const std::string& file, const std::string& table);
  // The import panel's events: "Update preview" and the chosen target.
  void importUpdate();
  bool importResult();
  // "Import directory of shape files" from one folder into another.
  bool folderImport(const std::string& sourceDir, const std::string& targetDir);
  // "set labels to "what3words" values": every object of `file` captioned
  // with its three-word address (after one question), written to `target`
  // through a temporary file; the source is left as it was. False with the
  // cause shown when nothing was written.
  bool threeWordCaptions(const std::string& file, const std::string& target);
  // Whether the three-word commands are offered (a key is stored).
  static bool threeWordsOffered();
  // "Export vector file" to type `ftype` of a chosen drawing file.
  bool startExport(int32_t ftype, const std::string& file);
  void doNeedRedraw(TutilityVec* sender);
  void doFileChanged(TgobArray* drawing);
  void doDraw(Tview* view);
  void doClose();
  // Places the preview strip right of the side bar.
  void placePreview();

  TsideItem* si = nullptr;
  TsidePage* sidePage = nullptr;
  TviewPanel* vp = nullptr;        // owned by the strip or the section
  TviewPanelBox* vpb = nullptr;    // the clip box view
  TviewPanelSelect* vps = nullptr; // the extract's selecting view; freed on close
  TviewScroll* preview = nullptr;  // child of the page
  std::unique_ptr<TutilityVec> util;
  TvecParam* param = nullptr; // the engine's
  std::unique_ptr<TgeneratePanel> generatePanel;
  std::unique_ptr<TextractPanel> extractPanel; // freed on close
  std::unique_ptr<TgobArray> g;                // the working drawing
  std::unique_ptr<TsavePanel> savepanel;       // the import's options; kept
  std::unique_ptr<TexportPanel> exportPanel;   // the export's options; kept
  TimportSource importSrc;                     // the import under way
  TsheetCsv sheet;                             // a workbook import's sheet
  int32_t ftopidNow = 0, fidNow = 0;
  std::string fname;
  // How a drawing file is asked for at a screen point; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& title, std::string& file)>
      chooseFile;
  // How an exchange file (and a workbook's sheet or a GeoPackage's table)
  // is asked for at a screen point; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const bSet& types, std::string& file,
                     std::string& table)>
      chooseImportFile;
  // How a folder is asked for; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& title, bool allowNew,
                     std::string& folder)>
      chooseFolder;
  // How the file to save is asked for (`offered` the name proposed); the
  // picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& offered, std::string& file)>
      chooseSaveFile;
  // The question asked before files are replaced or positions are sent;
  // the program's by default.
  std::function<bool(const std::string& question)> onAsk;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

private:
  void message(const std::string& text);
  // Runs the chosen CSV import into the preview drawing and tells its
  // failure or its lines without a position; false when it failed.
  bool csvImport(const std::string& file);
  void showPopOut(Tcontrol* panel, const std::string& caption);
  void host(TviewPanel* panel);
  void makeEngine();
  void freeExtract();
  void fitPreview();
  void makeSavePanel();
};

} // namespace korvane
