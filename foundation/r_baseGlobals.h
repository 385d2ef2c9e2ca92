#pragma once
// The base module's application state and the shared message, mouse-event,
// sound, box-hit, hatch and special-folder codes.
#include <cstdint>

#include "foundation/r_appState.h"

namespace korvane {

// The base module's run-wide flags and values are fields of the application
// state (appState()).

// Posted to the program's own buttons after a change of magnification.
constexpr uint32_t wm_rescale = 32769;

// Mouse event codes written into TZQcontrolCore::mouseEvent by the message hook.
constexpr int32_t m_move = 1, m_ldown = 2, m_lup = 3, m_rdown = 4, m_rup = 5, m_leave = 6,
                  m_enter = 7, m_wheel = 8, m_keyup = 9, m_keydown = 10, m_resized = 11,
                  m_sizing = 12, m_sizingend = 13;

// Sound choices of Tos::sound.
constexpr int32_t sound_snap = 1, sound_delete = 2, sound_illegal = 3, sound_tada = 4,
                  sound_minibeep = 5, sound_tap = 6, sound_backup = 7, sound_bigdelete = 8;

// Box-hit flags of Tos::boxHit.
constexpr int32_t boxhit_none = 0, boxhit_inside = 1, boxhit_left = 2, boxhit_top = 4,
                  boxhit_right = 8, boxhit_bottom = 16, boxhit_topleft = 6, boxhit_topright = 12,
                  boxhit_bottomleft = 18, boxhit_bottomright = 24, boxhit_alledges = 30,
                  boxhit_anchor = 32;

// Hatch codes (fill types) of Tos::drawHatch.
constexpr int32_t f_solid = 1, f_lefthatch = 2, f_righthatch = 3, f_DiagCrossHatch = 4,
                  f_verticalHatch = 5, f_horizontalHatch = 6, f_crosshatch = 7;

// Special folder codes of Tos::LocationOf.
constexpr int32_t csidl_desktop = 0, csidl_personal = 5, csidl_appdata = 26,
                  csidl_local_appdata = 28, csidl_common_appdata = 35;

} // namespace korvane
