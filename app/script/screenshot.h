// A picture of what the program shows: the whole screen on a window system
// that lets the program read it (X11, xvfb), else the main window drawn by
// itself with the engine's last frame in the 3D view.
#pragma once

#include <QImage>

#include <string>

QImage GrabScreen();
// False when the picture could not be made or written.
bool SaveScreenshot(const std::string& fileName);
