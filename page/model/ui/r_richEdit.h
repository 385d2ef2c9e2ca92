#pragma once
// The program's rich-text edit control: paragraphs of characters, each with
// its font, size, style and colour, laid out by the rich-text layout and
// edited with the caret, the selection, the keys and the clipboard (the
// selection goes there as text; a copy made here pastes back with its
// formatting). Positions count bytes of the text in UTF-8, each paragraph
// but the last followed by one paragraph mark. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "page/model/r_rtf.h"
#include "platform/vcl/controls.h"

namespace korvane {

class Tcanvas;

// A run's formatting without its text.
struct TrtfAttr {
  std::string font; // empty: the control's default face
  int32_t halfPoints = 24;
  bool bold = false, italic = false, underline = false;
  int32_t colour = -1; // 0x00BBGGRR; -1 the default
  bool operator==(const TrtfAttr&) const = default;
};

class TrichEdit : public Tcontrol {
public:
  explicit TrichEdit(Tcontrol* owner);
  ~TrichEdit() override;
  const char* ClassName() const override { return "TrichEdit"; }

  // The content as RTF; loading replaces it (false, `why` saying why, and
  // the content kept, when the bytes are not RTF) without firing onChange.
  std::string rtf() const;
  bool loadRtf(const std::string& bytes, std::string& why);
  // Plain text loaded as one paragraph per line in the default face.
  void loadText(const std::string& utf8);
  TrtfDoc doc() const;
  std::string plainText() const;
  void clear();
  int32_t length() const;

  // The selection: `anchor` to `caret`; equal when nothing is selected.
  void setSel(int32_t anchor, int32_t caret);
  int32_t selStart() const { return std::min(fanchor, fcaret); }
  int32_t selEnd() const { return std::max(fanchor, fcaret); }
  int32_t caretPos() const { return fcaret; }
  std::string selText() const;
  // Replaces the selection by `utf8` in the caret's formatting ('\r' and
  // '\n' end paragraphs, a '\v' is a line break inside one).
  void insertText(const std::string& utf8);
  void deleteSelection();
  // The formatting at the selection's start (or the typing formatting).
  TrtfAttr selAttr() const;
  // Changes the selection's characters (with nothing selected, the
  // formatting the next typed text takes).
  void applyAttr(const std::function<void(TrtfAttr&)>& change);
  // The paragraph of the caret and changes to the selection's paragraphs.
  TrtfPara paraAt(int32_t pos) const;
  void applyPara(const std::function<void(TrtfPara&)>& change);

  // The caret's pixel rectangle and the position at a client point.
  TRect caretRect() const;
  int32_t posAt(int32_t x, int32_t y) const;
  // The content's natural height in pixels at the control's width.
  int32_t naturalHeight() const;
  void copyToClipboard();
  void paste();

  TrtfAttr defaults; // the face and size of new text
  int32_t fontColour = 0;
  // The content changed by the user (typing, deleting, pasting, formatting).
  std::function<void(TrichEdit*)> onChange;
  // The selection moved (a click, the keys).
  std::function<void(TrichEdit*)> onSelChange;

  void Paint(Tcanvas& canvas) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void TextInput(const std::string& text) override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;

private:
  struct Tch {
    std::string s;    // one code point in UTF-8
    int32_t attr = 0; // index into fattrs
  };
  struct Tpar {
    TrtfPara fmt; // alignment and spacing; its runs are unused
    std::vector<Tch> chars;
  };
  int32_t attrIndex(const TrtfAttr& a);
  // The runs of characters `from` to before `to`, one a change of formatting
  // (default colours as the control's font colour when asked).
  void appendRuns(TrtfPara& q, const std::vector<Tch>& cs, int32_t from, int32_t to,
                  bool withFontColour) const;
  // Ends the paragraph at the character; the next takes `fmt` and the rest.
  void splitParagraph(int32_t& para, int32_t& ch, const TrtfPara& fmt);
  // Paragraph and character index of a position (a position inside a
  // character's bytes goes to its start).
  void locate(int32_t pos, int32_t& para, int32_t& ch) const;
  int32_t posOf(int32_t para, int32_t ch) const;
  int32_t paraStart(int32_t para) const;
  int32_t paraBytes(int32_t para) const;
  void changed(bool byUser);
  void ensureLayout() const;
  double pxPerTw() const;
  int32_t lineOf(int32_t pos) const;
  double xOf(int32_t line, int32_t pos) const;
  void moveCaret(int32_t to, bool extend);
  void scrollToCaret();
  void fromDoc(const TrtfDoc& d);

  TrtfMeasure fmeasure; // the layout's and the caret's, so that both agree
  std::vector<Tpar> fparas;
  std::vector<TrtfAttr> fattrs;
  int32_t fanchor = 0, fcaret = 0;
  TrtfAttr ftyping;
  bool ftypingSet = false;
  bool fdragging = false;
  bool ffocused = false;
  int32_t ftop = 0;                // pixels scrolled
  int32_t fgoalX = -1;             // the column Up and Down keep
  std::string fcopied, fcopiedRtf; // the last copy made here, as text and as RTF
  mutable bool fdirty = true;
  mutable TrtfDoc fdoc;
  mutable TrtfLayout flay;
};

} // namespace korvane
