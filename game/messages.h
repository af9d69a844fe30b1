// The status line and the centre messages of the view (screen texts in 3D,
// two labels of the main window in 2D), the waiting state that refuses input,
// the pause of games without a local human, the render loop that waits for a
// figure's arrival, the test whether a computer is calculating, and the
// camera reset. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/pascal.h"

namespace vcl {
class TBitmap;
}

namespace game {

extern std::int32_t StatusTextId;     // screen text of the status line, -1 none
extern std::int32_t CenterMessageId;  // screen text of the last centre message, -1 none
extern std::int32_t PauseMessageId;   // the "Game paused" message, -1 none
extern bool GamePaused;
extern bool WaitingState;
// A move animation is awaited; RenderDelay sets it, the arrival of the
// awaited figure clears it.
extern bool MoveAnimating;

// The longest RenderDelay(0) waits without any figure moving.
constexpr double StillWaitSeconds = 2.0;

// True when the engine exists and its device is ready.
bool DeviceReady();
// The 3D view's size; 0 without an engine.
int ViewWidth();
int ViewHeight();

void ShowStatusLine(const std::string& text, TColor color, TColor shadowColor,
                    const vcl::TBitmap* glyph, bool show);
void ShowWaitingForOpponent();
// Duration: seconds, -1 stays. The engine index of the screen text; in the
// 2D view 0 (a shown message), -1 when nothing could be shown.
std::int32_t ShowCenterMessage(const std::string& text, int size, int y, TColor color,
                               TColor shadowColor, int duration, const vcl::TBitmap* glyph);
void TogglePause();
// A centre message still shown starts fading out; CenterMessageId := -1.
void FadeCenterMessage();
// The centre message Id (ShowCenterMessage's result) goes, also one shown
// without a duration: faded out in the 3D view, in the 2D view its label
// hidden by the message timer.
void FadeOutCenterMessage(std::int32_t id);
void SetWaitState(bool on, const std::string& text, TColor color, const vcl::TBitmap* glyph);
// Limit: seconds, 0 none.
void RenderDelay(int limit);
bool IsComputerThinking();
// x file 0..7, y row 0..7 from rank 8; 0 for a result outside 0..255.
std::uint8_t BoardPosToCell(int x, int y);
void ResetCameraView();
// The developer's keys (virtual-key codes): with the debug flag on, the
// numeric keypad's plus and minus switch the 3D view to wireframe and back.
void HandleDebugKey(std::uint16_t virtualKey);

// The shadow SetWaitState gives a status text of this colour.
TColor WaitTextShadow(TColor color);

}  // namespace game
