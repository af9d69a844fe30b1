// The engine manager's host bound to the real game and the main window.
#pragma once

class TFMain;

// SetEngineHost with the shell's host; null unbinds it.
void BindEngineHost(TFMain* window);
