#pragma once
// A list box showing a two-level tree: group names, each with a list of
// sub-item names, of which at most one group is open. Clicking a group opens
// or closes it; clicking a sub-item selects it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

// One group of a tree: its name and its sub-item names (not owned here).
struct TtreeGroup {
  std::string name;
  TStrings* sub = nullptr;
};
using TtreeStrings = std::vector<TtreeGroup>;

class TtreeList : public TlistBox {
public:
  explicit TtreeList(Tcontrol* owner);
  ~TtreeList() override;
  const char* ClassName() const override { return "TtreeList"; }

  bool fopen = false;           // group findex is open
  bool fowned = true;           // the tree and its sub-lists belong to the list
  int32_t findex = -1;          // open or last clicked group; -1 none
  int32_t fsubIndex = -1;       // selected sub-item within its group; -1 none
  int32_t fitemindex = -1;      // row of the selected sub-item; -1 none
  int32_t lastItemIndex = -1;   // row clicked last; -1 none
  TtreeStrings* tree = nullptr; // the groups: owned (fownTree) or the caller's
  TColorRef selcolour = RGB(172, 200, 234);
  TColorRef colour = clWhite;
  // Called after every click on a row; hides the control's own click event,
  // which the list routes to doSelect.
  std::function<void(TtreeList* sender)> onClick;
  bool backwardSubList = false; // an open group lists its sub-items last first

  void clear();
  // Shows the caller's tree without owning it; its sub-lists stay the caller's.
  void setTree(TtreeStrings* value);
  // Appends a group (the list takes the sub-list when it owns its tree).
  void add(const std::string& name, std::unique_ptr<TStrings> sub);
  TStrings* getSub(int32_t group) const;
  void setIndex(int32_t group, int32_t subIndex);
  void refresh();
  std::string selected() const;
  std::string subSelected() const;
  // The click on the list box's current row.
  void doSelect();

private:
  void drawRow(int32_t index, const TRect& r, TOwnerDrawState state);
  std::unique_ptr<TtreeStrings> fownTree;
  std::vector<std::unique_ptr<TStrings>> fownSubs; // sub-lists of the owned tree
};

} // namespace korvane
