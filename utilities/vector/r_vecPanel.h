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

namespace korvane {

class TextractPanel;
class TgeneratePanel;
class TgobArray;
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
  int32_t ftopidNow = 0, fidNow = 0;
  std::string fname;
  // How a drawing file is asked for at a screen point; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& title, std::string& file)>
      chooseFile;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

private:
  void message(const std::string& text);
  void showPopOut(Tcontrol* panel, const std::string& caption);
  void host(TviewPanel* panel);
  void makeEngine();
  void freeExtract();
};

} // namespace korvane
