// The sky dome around the eye: a generated sky of soft clouds repeated four
// times over the dome, seen from just above the rim.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/scenery.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <random>

void SnapSky(TSnapContext& c) {
    TEngine& e = c.Engine();
    QImage sky(128, 128, QImage::Format_RGB32);
    sky.fill(QColor(70, 120, 200));
    QPainter p(&sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(0, 128), size(8, 22);
    for (int i = 0; i < 14; ++i) {
        const QPointF centre(at(random), at(random));
        const double r = size(random);
        QRadialGradient cloud(centre, r);
        cloud.setColorAt(0, QColor(255, 255, 255, 230));
        cloud.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(cloud);
        p.drawEllipse(centre, r, r);
    }
    p.end();
    sky.save(QString::fromStdString(c.Path("Textures/sky.bmp")), "BMP");
    if (e.AddSkyDome("sky.bmp")) e.SkyDome->SetTextureScale(4, 4);
    e.SetCameraPlacement(e.CurrentCamera, D3DVECTOR{0, 0, 0}, D3DVECTOR{-0.35f, 0.6f, 0}, true);
}
