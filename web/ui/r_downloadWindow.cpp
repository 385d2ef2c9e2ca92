// The download window of Tdownloader.
#include "web/ui/r_downloadWindow.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"

namespace korvane {

namespace {

constexpr TColor kDownloadBack = RGB(128, 128, 140);

// The borderless stay-on-top window; painted from the progress handler.
class TdownloadWindow : public TdownloadView {
public:
  explicit TdownloadWindow(Tdownloader& owner) : fowner(owner) {
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetFormStyle(TFormStyle::fsStayOnTop);
    form.SetCaption("download");
    form.onPaint = [this](Tcontrol&, Tcanvas& c) { paint(c); };
  }
  // Centred across the screen, its top at a third of the height left over.
  void show() override {
    const int32_t w = osScreen().gp(400), h = osScreen().gp(80);
    const int32_t sw = Screen().Width(), sh = Screen().Height();
    form.SetBounds((sw - w) / 2, (sh - h) / 3, w, h);
    form.Show();
    redraw();
  }
  void hide() override { form.Hide(); }
  bool showing() const override { return form.Visible(); }
  void redraw() override {
    form.Invalidate();
    form.PaintNow();
  }

private:
  void paint(Tcanvas& c) {
    const int32_t w = form.Width(), h = form.Height();
    c.Brush.Color = kDownloadBack;
    c.Brush.Style = bsSolid;
    c.FillRect(TRect{0, 0, w, h});
    c.Brush.Color = clBlack;
    c.FrameRect(TRect{0, 0, w, h});
    c.Brush.Style = bsClear;
    c.Font.Name = osScreen().fontname().empty() ? "Arial" : osScreen().fontname();
    c.Font.Color = clWhite;
    c.Font.Style = fsBold;
    c.Font.SetSize(std::max(1, osScreen().gp(11)));
    const std::string title = fowner.title();
    c.TextOut((w - c.TextWidth(title)) / 2, osScreen().gp(6), title);
    // the bar: black, filled from the left to the percentage
    const TRect box{osScreen().gp(24), osScreen().gp(40), w - osScreen().gp(24), osScreen().gp(54)};
    const int32_t pc = fowner.overallPercent();
    c.Brush.Style = bsSolid;
    c.Brush.Color = clBlack;
    c.FillRect(box);
    c.Brush.Color = RGB(255, 255, 255);
    const int32_t fill = int32_t(std::lround((box.right - box.left) * pc / 100.0));
    if (fill > 0) c.FillRect(TRect{box.left, box.top + 3, box.left + fill, box.bottom - 3});
    c.Brush.Style = bsClear;
    c.Font.Style = 0;
    c.Font.SetSize(9);
    // what it waits for beside the percentage, the host cut short in the
    // middle when the line is wider than the window
    const std::string pcText = std::to_string(pc) + "%";
    const std::string waiting = fowner.waitingFor();
    const std::string full = waiting.empty() ? pcText : waiting + "   " + pcText;
    std::string line = full;
    const size_t from = std::string("Waiting for ").size();
    const size_t to = std::min(waiting.find(':'), waiting.size());
    const int32_t room = w - osScreen().gp(16);
    if (!waiting.empty() && to > from + 6)
      for (size_t keep = (to - from) / 2; keep > 2 && c.TextWidth(line) > room; --keep)
        line = full.substr(0, from + keep) + "..." + full.substr(to - keep);
    c.TextOut((w - c.TextWidth(line)) / 2, box.top - c.TextHeight(line) - 1, line);
    const std::string hint = "Press the \"Escape\" key to abort";
    c.TextOut((w - c.TextWidth(hint)) / 2, h - osScreen().gp(8) - c.TextHeight(hint), hint);
  }
  Tdownloader& fowner;
  Tform form;
};

} // namespace

std::unique_ptr<TdownloadView> makeDownloadWindow(Tdownloader& owner) {
  return std::make_unique<TdownloadWindow>(owner);
}

} // namespace korvane
