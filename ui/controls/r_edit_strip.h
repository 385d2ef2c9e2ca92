#pragma once
// Three small display controls of the toolkit: the mini tool strip (a row of
// state buttons, one per map tool, stacked from the right), the information
// panel (a pale panel with a word-wrapped text that takes the height the text
// needs) and the hyperlink (a blue underlined label that opens an address).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TminiToolStrip : public TZQcontrol {
public:
  // Height gp(40), hidden until the first add.
  explicit TminiToolStrip(Tcontrol* owner);
  ~TminiToolStrip() override;
  const char* ClassName() const override { return "TminiToolStrip"; }

  // Adds a state button for the tool left of the existing ones; shows the strip.
  void add(int32_t tool);
  // Frees every button and hides the strip.
  void clear();
  int32_t tool() const { return ftool; }
  // Puts the tool's button down and every other up; 0 when no button has it.
  // Raises nothing.
  void setTool(int32_t value);

  void Paint(Tcanvas& canvas) override;

  int32_t ftool = 0;       // current tool; 0 none
  int32_t fwidth = 0;      // running left edge while stacking from the right
  std::vector<Tbutton*> a; // the tool buttons in the order added (children)
  TeditEvent onTool;       // after the user picked a tool

protected:
  void Resize() override;

private:
  void place(Tbutton* b);
};

class TinfoPanel : public TZQcontrol {
public:
  explicit TinfoPanel(Tcontrol* owner);
  ~TinfoPanel() override;
  const char* ClassName() const override { return "TinfoPanel"; }

  const std::string& text() const { return value; }
  // Wraps the text to the width - 4 and takes its height; hidden when empty.
  void setText(const std::string& text);
  const std::string& title() const { return ftitle; }
  void setTitle(const std::string& t) { ftitle = t; }
  int32_t fontsize() const { return fsize; }
  void setFontsize(int32_t points) { fsize = points; }

  void Paint(Tcanvas& canvas) override;

  std::string value;
  std::string ftitle;                // optional bold title
  int32_t fsize = 0;                 // points
  std::unique_ptr<TwordWrapLite> ww; // line spacing, indents may be set by the owner
  std::string fontname;
  uint32_t fontstyle = 0; // fsBold, fsItalic... set

protected:
  void Resize() override;

private:
  void wrap();
};

class ThyperLink : public TZQcontrol {
public:
  explicit ThyperLink(Tcontrol* owner);
  const char* ClassName() const override { return "ThyperLink"; }

  const std::string& address() const { return faddress; }
  // Stores the address (also the text when there is none yet) and sizes the
  // control to the text's width and gp(20).
  void setAddress(const std::string& address);
  // onLink when set, else opens the address in the default web browser.
  void open();

  void Paint(Tcanvas& canvas) override;

  std::string faddress;
  std::string text;   // the shown text
  int32_t colour = 0; // background
  TcanvasFont font;   // blue, underlined
  TeditEvent onLink;
};

} // namespace korvane
