// The data module TDModul: the pictures the forms share. BmpList holds the
// status glyphs (0 White, 1 Black, 2 human, 3 outside engine, 4 library,
// 5 built-in player, 6 network wait), Bmp2DMessage the two message glyphs,
// ScenePreviews the 12 pictures of the scene chooser (0 the plain 2D view).
// The pictures are files of the program folder's "Shell" folder; a missing
// one stays empty.
#pragma once

#include <QImage>
#include <QObject>

#include <string>
#include <vector>

#include "platform/vcl/vclbitmap.h"

class TDModul : public QObject {
public:
    static constexpr int BmpListCount = 7;
    static constexpr int SceneCount = 12;

    explicit TDModul(QObject* parent = nullptr);

    std::vector<vcl::TBitmap> BmpList;
    std::vector<vcl::TBitmap> Bmp2DMessage;
    std::vector<QImage> ScenePreviews;
};

extern TDModul* DModul;

// A picture of the program folder's "Shell" folder; null when missing.
QImage LoadShellPicture(const std::string& name);
