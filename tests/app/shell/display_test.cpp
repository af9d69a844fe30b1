// The mouse on a real X display (each test under an xvfb-run of its own):
// while the right button drags the camera the pointer wraps around the 3D
// view, and the jump is no camera movement.
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/light.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/options.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using DisplayTest = GameTest;

void Send(QWidget& to, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(to.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&to, &e);
}

TEST_F(DisplayTest, LeavingTheViewAtTheLeftWrapsThePointerWithoutACameraJump) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    game::GameOptions.GrafikMode = true;
    TFMain& w = *window;
    const int width = w.pOut->width(), y = w.pOut->height() / 2;
    ASSERT_GT(width, 100);
    Send(w, QEvent::MouseMove, QPoint(40, y), Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, QPoint(40, y), Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(MouseState.RightDown);
    Send(w, QEvent::MouseMove, QPoint(20, y), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(MouseState.X - MouseState.PrevX, -20);

    Send(w, QEvent::MouseMove, QPoint(5, y), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(MouseState.X, width - 3);
    EXPECT_EQ(MouseState.Y, y);
    EXPECT_EQ(MouseState.X - MouseState.PrevX, 0);
    EXPECT_EQ(MouseState.Y - MouseState.PrevY, 0);
    const QPoint wrapped = w.mapToGlobal(QPoint(width - 3, y));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == wrapped; }, 2000))
        << QCursor::pos().x() << "," << QCursor::pos().y();
    QCoreApplication::processEvents();
    // The display's own move to the new place is no movement either; the
    // next one is measured from there.
    EXPECT_EQ(MouseState.X, width - 3);
    EXPECT_EQ(MouseState.X - MouseState.PrevX, 0);
    Send(w, QEvent::MouseMove, QPoint(width - 13, y), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(MouseState.X - MouseState.PrevX, -10);

    // Without the right button nothing wraps.
    Send(w, QEvent::MouseButtonRelease, QPoint(width - 13, y), Qt::RightButton, Qt::NoButton);
    Send(w, QEvent::MouseMove, QPoint(5, y), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(MouseState.X, 5);
}

// The brightness slider sets the lights up again while it is dragged: the
// game's brightness and the main light's range follow the mouse.
TEST_F(DisplayTest, TheBrightnessSliderChangesTheLightsWhileDragging) {
    if (!game::DeviceReady() || GameEngine->Lights.empty() || !GameEngine->Lights[0])
        GTEST_SKIP() << "no 3D device on this display";
    TFMain& w = *window;
    game::GameOptions.GrafikMode = true;
    w.OpenOptionsPanel();
    TProgressSlider& s = *w.pgBrightness;
    ASSERT_TRUE(s.isEnabled());
    const int y = s.height() / 2;
    Send(s, QEvent::MouseButtonPress, QPoint(s.width(), y), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(s.Position(), 200);
    EXPECT_FLOAT_EQ(game::Brightness, 1.0f);
    const float bright = GameEngine->Lights[0]->Light.Range;
    struct TRow {
        int X;
        int Position;
        float Brightness;
    };
    const TRow rows[] = {{s.width() / 2, 100, 0.5f}, {s.width() / 4, 50, 0.25f}, {0, 0, 0.0f}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Position);
        Send(s, QEvent::MouseMove, QPoint(r.X, y), Qt::NoButton, Qt::LeftButton);
        EXPECT_NEAR(s.Position(), r.Position, 1);
        EXPECT_NEAR(game::Brightness, r.Brightness, 0.01f);
        if (!GameEngine->LightSources.empty() && game::BaseRadius(GameEngine->LightSources[0]) > 0) {
            EXPECT_LE(GameEngine->Lights[0]->Light.Range, bright);
        }
    }
    Send(s, QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(MouseState.LeftDown);
    // Released, a move changes nothing.
    Send(s, QEvent::MouseMove, QPoint(s.width(), y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(s.Position(), 0);
}

}  // namespace
