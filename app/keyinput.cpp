// The main window's keys: the application's message event acts on the key
// table only for messages of the main window (or the 3D view inside it)
// while the main window is the active window, so that the chat, lobby and
// help windows keep their keys. Every key still reaches the focused control.
#include <QAbstractButton>
#include <QApplication>
#include <QWindow>

#include <algorithm>

#include "app/panels/helpwindow.h"
#include "app/mainwindow.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/notation/notation.h"
#include "engine3d/core/engine.h"
#include "game/board3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

namespace {

// Virtual-key codes of the key table.
enum : std::uint16_t {
    VkTab = 0x09,
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPageUp = 0x21,
    VkPageDown = 0x22,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkA = 0x41,
    VkC = 0x43,
    VkG = 0x47,
    VkN = 0x4E,
    VkR = 0x52,
    VkY = 0x59,
    VkAdd = 0x6B,
    VkSubtract = 0x6D,
    VkF1 = 0x70,
    VkF2 = 0x71,
    VkF3 = 0x72,
    VkF4 = 0x73,
    VkF5 = 0x74,
    VkF6 = 0x75,
};

// The camera entry of a key, and the entry it clears; -1 for other keys.
struct TCameraKey {
    std::uint16_t Key;
    int Entry, Opposite;
};
constexpr TCameraKey CameraKeyTable[] = {
    {VkUp, 0, 1},     {VkDown, 1, 0}, {VkLeft, 2, 3},     {VkRight, 3, 2},
    {VkPageUp, 4, 5}, {VkA, 4, 5},    {VkPageDown, 5, 4}, {VkY, 5, 4},
};

const TCameraKey* CameraKeyOf(std::uint16_t key) {
    for (const TCameraKey& k : CameraKeyTable)
        if (k.Key == key) return &k;
    return nullptr;
}

void ClearCameraKeysAndButtons() {
    std::fill(std::begin(CameraKeys), std::end(CameraKeys), false);
    MouseState.LeftDown = false;
    MouseState.RightDown = false;
}

// As the key's button: pressed, then its click handler runs.
void PressAndClick(TButton3D* button) {
    button->SetPressed(true);
    emit button->clicked(button->isChecked());
}

}  // namespace

bool TFMain::NoPanelOpen() {
    return pOptionen->isHidden() && pFile->isHidden() && !(FHelp && FHelp->isVisible());
}

void TFMain::FocusGameView() {
    // The view itself takes no keys of its own; the key table acts on them.
    setFocus(Qt::OtherFocusReason);
}

void TFMain::CloseFilePanel() {
    pFile->hide();
    FocusGameView();
    btFile->SetPressed(false);
    pControl->setEnabled(true);
    MouseState.LeftDown = false;
    MouseState.RightDown = false;
}

bool TFMain::IsMainWindowMessage(const TMsg& msg) const {
    if (!isActiveWindow()) return false;
    // The main window itself or a window inside it (the 3D view).
    for (auto* w = static_cast<QWindow*>(msg.hwnd); w; w = w->parent())
        if (w == windowHandle()) return true;
    return false;
}

void TFMain::AppMessage(TMsg& msg, bool& handled) {
    handled = false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return;
    if (!msg.hwnd || !IsMainWindowMessage(msg)) return;
    // A control of a closed panel never gets a key: the game view takes it.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != this && !focus->isVisible())
        FocusGameView();
    const auto key = std::uint16_t(msg.wParam);
    if (msg.message == WM_KEYDOWN)
        KeyDown(key);
    else
        KeyUp(key);
}

void TFMain::KeyDown(std::uint16_t key) {
    const bool panelOpen = !pOptionen->isHidden() || !pFile->isHidden();
    const game::TGameOptions& o = game::GameOptions;
    if (const TCameraKey* k = CameraKeyOf(key)) {
        if (panelOpen) return;
        CameraKeys[k->Entry] = true;
        CameraKeys[k->Opposite] = false;
        if (key != VkPageDown && key != VkY) MouseState.RightDown = false;
        return;
    }
    switch (key) {
        case VkTab:
            if (!game::GameActive && notation_->isEnabled()) {
                if (CameraKeys[12])
                    notation_->StepBack();
                else
                    notation_->StepForward();
            }
            break;
        case VkShift:
            CameraKeys[12] = true;
            break;
        case VkEscape:
            ClearCameraKeysAndButtons();
            if (FHelp && FHelp->isVisible())
                FHelp->bCloseClick();
            else if (btFile->Pressed())
                CloseFilePanel();
            else if (!pOptionen->isHidden())
                btOptionsClose->click();
            else if (!btStop->isHidden() && btStop->isEnabled())
                btStop->click();
            break;
        case VkReturn:
            ClearCameraKeysAndButtons();
            if (!panelOpen) game::ToggleControlPanel();
            break;
        case VkSpace:
            game::TogglePause();
            break;
        case VkHome:
            ClearCameraKeysAndButtons();
            game::ResetCameraView();
            if (o.PhysicsOn) game::SnapFiguresToSquares(true);
            break;
        case VkC:
        case VkN:
        case VkF6:
            if (!panelOpen && ShellHooks().ShowChatWindow) ShellHooks().ShowChatWindow();
            break;
        case VkR:
            if (o.PhysicsOn) game::SnapFiguresToSquares(true);
            break;
        case VkG:
            if (DeveloperBuild && !panelOpen && GameEngine)
                GameEngine->Wireframe = !GameEngine->Wireframe;
            break;
        case VkF1:
            if (pControl->isEnabled() && btNeu->isEnabled()) btNeu->click();
            break;
        case VkF2:
            if (pControl->isEnabled() && bSetPos->isEnabled() && !bSetPos->Pressed())
                PressAndClick(bSetPos);
            break;
        case VkF3:
            if (pControl->isEnabled() && bOptionen->isEnabled()) bOptionen->click();
            break;
        case VkF4:
            if (pControl->isEnabled() && btFile->isEnabled()) PressAndClick(btFile);
            break;
        case VkF5:
            if (pControl->isEnabled() && btSuggest->isEnabled() && !SetupActive)
                PressAndClick(btSuggest);
            break;
        case VkAdd:
        case VkSubtract:
            if (DeveloperBuild) game::HandleDebugKey(key);
            break;
        default:
            break;
    }
}

void TFMain::KeyUp(std::uint16_t key) {
    // Released keys clear their entries also while a panel is open.
    if (key == VkShift)
        CameraKeys[12] = false;
    else if (const TCameraKey* k = CameraKeyOf(key))
        CameraKeys[k->Entry] = false;
}
