#include "foundation/r_appState.h"

namespace korvane {

namespace {

TappState* installedAppState = nullptr;

TappState& processAppState() {
  static TappState own;
  return own;
}

} // namespace

TappState& appState() {
  return installedAppState ? *installedAppState : processAppState();
}

void installAppState(TappState* state) {
  installedAppState = state;
}

} // namespace korvane
