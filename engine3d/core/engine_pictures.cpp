// The engine log and the picture loaders on the engine's pack index.
#include "engine3d/core/engine.h"

#include "engine3d/core/enginelog.h"
#include "engine3d/core/pictures.h"
#include "platform/base/pascal.h"

void TEngine::Log(const std::string& text) {
    WriteEngineLog(text);
}

void TEngine::LogAndShow(const std::string& text) {
    // The same stamped line goes to the message box and the log, but the box appears only in a
    // developer build; the log gets it in either case.
    std::string line = DateTimeToStr(Now()) + ": " + text;
    if (DeveloperBuild) ShowMessage(line);
    Log(line);
}

bool LoadPictureFile(QImage& bitmap, const std::string& fileName, bool transparent,
                     TColor transparentColor) {
    // Without an engine the loader gets a null pack index, so this function does not need
    // GameEngine to exist.
    return LoadPictureFrom(bitmap, fileName, transparent, transparentColor,
                           GameEngine ? &GameEngine->PakIndex : nullptr);
}

bool LoadBitmapFile(QImage*& bitmap, const std::string& fileName, bool transparent,
                    TColor transparentColor) {
    return LoadBitmapFrom(bitmap, fileName, transparent, transparentColor,
                          GameEngine ? &GameEngine->PakIndex : nullptr);
}
