// Screen texts and a sprite over the scene: a yellow message in the middle,
// a white one at the top left with a picture on its left, and a red sprite
// of half opacity over a white square.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/sprites.h"

#include <QPainter>

void SnapScreenText(TSnapContext& c) {
    TEngine& e = c.Engine();
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    e.AddSprite(&white, D3DXVECTOR2{180, 150}, D3DXVECTOR2{1, 1}, 5, 0xFFFFFFFF);
    e.AddSprite(&red, D3DXVECTOR2{196, 166}, D3DXVECTOR2{1, 1}, 5, 0x80FFFFFF);
    e.AddScreenText("Arial", "Check!", 28, 0x00FFFF, D3DXVECTOR2{128, 110}, 2, -1, 1, 1, 0, 0,
                    0x202020, false);
    const std::int32_t i = e.AddScreenText("Arial", "White to move", 14, 0xFFFFFF,
                                           D3DXVECTOR2{8, 8}, 0, -1, 5, 1, 0, 0, 0, false);
    if (i >= 0) {
        QImage glyph(16, 16, QImage::Format_RGB32);
        glyph.fill(Qt::black);
        QPainter p(&glyph);
        p.setBrush(Qt::white);
        p.drawEllipse(2, 2, 12, 12);
        p.end();
        const TTextPicture picture{&glyph, 4};
        if (auto* t = dynamic_cast<TScreenText*>(e.Sprites[std::size_t(i)]))
            t->SetText("White to move", &picture, &t->TextInfo);
    }
    e.ClearColour = 0xFF303848;
    c.Scene.LookAt(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 0});
}
