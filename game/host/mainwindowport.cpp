/*
 * Keeps the one main window pointer, not owned here; MainWindow throws until SetMainWindow has
 * supplied a window.
 */
#include "game/host/mainwindowport.h"

#include <stdexcept>

namespace game {

namespace {
MainWindowPort* gWindow = nullptr;
}

MainWindowPort& MainWindow() {
    if (!gWindow) throw std::logic_error("the game has no main window");
    return *gWindow;
}

bool HasMainWindow() {
    return gWindow != nullptr;
}

void SetMainWindow(MainWindowPort* window) {
    gWindow = window;
}

}  // namespace game
