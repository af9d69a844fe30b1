// Picture loaders of the engine unit: a picture file into a bitmap (QImage),
// found where the name says, in the textures folder, in the program folder,
// in the pack file or among the program's Qt resources (":/<name>").
#pragma once

#include "engine3d/core/pak.h"
#include "platform/base/pascal.h"

#include <QImage>
#include <string>

// The search of LoadPictureFile with the pack index given (nullptr: no pack
// lookup). Names ending in ".JPG" (any case) are read as JPEG and never from
// the resources; every other name is read as a Windows bitmap. On success the
// bitmap takes the picture; with Transparent the pixels of TransparentColor
// become fully transparent (the fixed transparent colour of a VCL bitmap).
// False, and the bitmap as it was, when the picture is found nowhere.
bool LoadPictureFrom(QImage& bitmap, const std::string& fileName, bool transparent,
                     TColor transparentColor, const TPakIndex* pak);

// The same with the engine object's pack index when the engine exists.
bool LoadPictureFile(QImage& bitmap, const std::string& fileName, bool transparent,
                     TColor transparentColor);

// Reuses Bitmap when it is set, otherwise creates one; a bitmap created here
// is freed again (and the pointer cleared) when loading fails.
bool LoadBitmapFrom(QImage*& bitmap, const std::string& fileName, bool transparent,
                    TColor transparentColor, const TPakIndex* pak);
bool LoadBitmapFile(QImage*& bitmap, const std::string& fileName, bool transparent,
                    TColor transparentColor);
