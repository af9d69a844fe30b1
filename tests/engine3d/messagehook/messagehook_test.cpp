// The application message hook: camera keys, mouse buttons by window, the
// wheel, the mouse position (signed, clamped to the control, wrapped while
// dragging with the right button) and what reaches OnMessage.
#include "engine3d/core/engine.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/glwindow.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// QGuiApplication keeps references to argc and argv, so both are static and live as long as it
// does. The platform variable has to be set before the constructor runs, because that is when Qt
// picks its platform plugin. A platform already chosen in the environment is left as it is.
QGuiApplication& App() {
    // Off screen without a display; never torn down, other tests may need it.
    static QGuiApplication* app = [] {
        if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "engine3d_messagehook_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// A plain global, since OnMessage takes the address of a free function here; SetUp sets it back to
// zero for each test.
int messagesSeen = 0;
void CountMessage(TMsg&, bool&) {
    ++messagesSeen;
}

// Events are sent straight to Qt windows and the tests then read the globals CameraKeys and
// MouseState. SetUp builds the engine but doesn't initialise it, so a test decides itself when to
// call Init and whether the engine gets a window through Control.
class MessageHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first QWindow is made.
        App();
        messagesSeen = 0;
        std::memset(CameraKeys, 0, sizeof CameraKeys);
        // Has to come before Init, which creates the device. The settings stay a member because
        // their address is handed over; TearDown withdraws it.
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->OnMessage = &CountMessage;
        otherWindow = std::make_unique<QWindow>();
    }
    void TearDown() override {
        // The engine goes first: its RenderControl is a bare pointer to the window that control
        // owns.
        engine.reset();
        control.reset();
        otherWindow.reset();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // An assertion in a helper returns from the helper alone, so a failure here is recorded but
    // the calling test runs on.
    void Init() {
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
    }
    // The engine's window and render control: a top-level window of W x H.
    GLWindow& Control(int x = 100, int y = 100, int w = 200, int h = 150) {
        control = std::make_unique<GLWindow>();
        control->setGeometry(x, y, w, h);
        // From here on presses are told apart by window, and the mouse position is measured
        // against this control. Without a call to Control the handle stays as the engine set it.
        engine->RenderControl = control.get();
        engine->WindowHandle = control->Handle();
        return *control;
    }

    static void Key(QWindow& w, QEvent::Type type, int key) {
        QKeyEvent e(type, key, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the state on its next line
        // without running an event loop.
        QCoreApplication::sendEvent(&w, &e);
    }
    static void Button(QWindow& w, QEvent::Type type, Qt::MouseButton button, QPointF p = {5, 5}) {
        // Qt lists in the buttons argument what is held after the event: a press includes its own
        // button, a release here leaves none.
        QMouseEvent e(type, p, w.mapToGlobal(p), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    }
    static void Move(QWindow& w, QPointF p, Qt::MouseButtons held = Qt::NoButton) {
        // A move has no button of its own; held carries the ones that are down, as a drag needs.
        QMouseEvent e(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    }
    static void Wheel(QWindow& w, int delta) {
        // The delta is the vertical angle in eighths of a degree, so 120 is one 15-degree notch
        // and the sign gives the direction.
        QWheelEvent e(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &e);
    }

    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
    std::unique_ptr<GLWindow> control;
    std::unique_ptr<QWindow> otherWindow;
    QWindow& Other() { return *otherWindow; }
};

// Each row presses and releases one key and looks at one entry of CameraKeys. The last row turns
// KeyUpReleases off, and there the entry stays set after the release.
TEST_F(MessageHookTest, ArrowKeysSetAndReleaseTheirCameraKey) {
    struct Case {
        const char* name;
        bool keyUpReleases;
        int key;
        int entry;
        bool afterPress, afterRelease;
    } cases[] = {
        {"up arrow", true, Qt::Key_Up, 0, true, false},
        {"page down", true, Qt::Key_PageDown, 7, true, false},
        {"letter Y", true, Qt::Key_Y, 5, true, false},
        {"up arrow, releases off", false, Qt::Key_Up, 0, true, true},
    };
    Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(CameraKeys, 0, sizeof CameraKeys);
        engine->KeyUpReleases = c.keyUpReleases;
        Key(Other(), QEvent::KeyPress, c.key);
        EXPECT_EQ(CameraKeys[c.entry], c.afterPress);
        Key(Other(), QEvent::KeyRelease, c.key);
        EXPECT_EQ(CameraKeys[c.entry], c.afterRelease);
        // The remaining entries must stay clear, so a key that set two entries at once would fail
        // here.
        for (int i = 0; i < 13; ++i) EXPECT_FALSE(i != c.entry && CameraKeys[i]) << i;
    }
    std::memset(CameraKeys, 0, sizeof CameraKeys);
    Key(Other(), QEvent::KeyPress, Qt::Key_Q);  // no camera key
    for (bool k : CameraKeys) EXPECT_FALSE(k);
}

TEST_F(MessageHookTest, PressesCountInTheEngineWindowReleasesFromAnywhere) {
    Init();
    GLWindow& view = Control();
    struct Case {
        Qt::MouseButton button;
        // A pointer to member lets the one loop check a different flag for each button.
        bool TMouseState::*flag;
    } cases[] = {{Qt::LeftButton, &TMouseState::LeftDown},
                 {Qt::RightButton, &TMouseState::RightDown},
                 {Qt::MiddleButton, &TMouseState::MiddleDown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        // The same button is pressed in the foreign window, pressed in the engine's, then released
        // over the foreign one. Accepting that release keeps a button from sticking when the
        // pointer leaves the window while it is held.
        Button(Other(), QEvent::MouseButtonPress, c.button);
        EXPECT_FALSE(MouseState.*c.flag);
        Button(view, QEvent::MouseButtonPress, c.button);
        EXPECT_TRUE(MouseState.*c.flag);
        Button(Other(), QEvent::MouseButtonRelease, c.button);
        EXPECT_FALSE(MouseState.*c.flag);
    }
}

TEST_F(MessageHookTest, WithoutAWindowHandleEveryWindowsPressCounts) {
    Init();
    // Control was not called, so no window has been given to the engine to compare with.
    Button(Other(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(MouseState.LeftDown);
}

TEST_F(MessageHookTest, WheelGivesTheSignOfTheTurn) {
    Init();
    Wheel(Other(), 120);
    EXPECT_GT(MouseState.Wheel, 0);
    // One forward move in the next update, then the wheel is spent.
    TKamera& cam = *engine->Cameras[std::size_t(engine->CurrentCamera)];
    // Starting at z = 0 makes the z after the update equal to the distance moved.
    cam.Position = TD3DVector{0, 5, 0};
    engine->SmoothFrameTime = 0.1;
    engine->Update();
    const float moved = cam.Position.z;
    EXPECT_GT(moved, 0.0f);
    EXPECT_EQ(MouseState.Wheel, 0);
    Wheel(Other(), -120);
    EXPECT_LT(MouseState.Wheel, 0);
}

TEST_F(MessageHookTest, MessagesBeforeInitReachNobody) {
    Key(Other(), QEvent::KeyPress, Qt::Key_Up);
    Button(Other(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(messagesSeen, 0);
    EXPECT_FALSE(CameraKeys[0]);
    EXPECT_FALSE(MouseState.LeftDown);
    Init();
    Key(Other(), QEvent::KeyPress, Qt::Key_Up);
    // Exactly one: the key and button sent before Init were dropped, not stored and delivered
    // later.
    EXPECT_EQ(messagesSeen, 1);
    EXPECT_TRUE(CameraKeys[0]);
}

TEST_F(MessageHookTest, MousePositionIsSignedAndKeptInsideTheControl) {
    Init();
    // No control: the message's own coordinates.
    Move(Other(), QPointF(-20, -7));
    // Read as an unsigned 16-bit value, -20 would come out as 65516.
    EXPECT_EQ(MouseState.X, -20);
    EXPECT_EQ(MouseState.Y, -7);
    Move(Other(), QPointF(30, 40));
    // The previous position is the one from the move before, so the difference is a step of 50
    // across and 47 down.
    EXPECT_EQ(MouseState.PrevX, -20);
    EXPECT_EQ(MouseState.PrevY, -7);
    EXPECT_EQ(MouseState.X, 30);
    EXPECT_EQ(MouseState.Y, 40);

    // With a control of 200 pixels: left of it reads 0, right of it 200;
    // above it reads a negative Y.
    GLWindow& view = Control(100, 100, 200, 150);
    struct Case {
        QPointF local;
        int x, y;
    } cases[] = {{{-20, 50}, 0, 50}, {{250, 50}, 200, 50}, {{50, -30}, 50, -30}, {{60, 70}, 60, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local.x());
        Move(view, c.local);
        EXPECT_EQ(MouseState.X, c.x);
        EXPECT_EQ(MouseState.Y, c.y);
    }
}

TEST_F(MessageHookTest, SizeMessageResizesTheDevice) {
    Init();
    // Compared as a difference, so resets made during Init don't count.
    const UINT resets = D3D9GetTestStats(engine->Device).resets;
    QResizeEvent e(QSize(300, 200), QSize(200, 150));
    QCoreApplication::sendEvent(&Other(), &e);
    EXPECT_EQ(D3D9GetTestStats(engine->Device).resets, resets + 1);
    EXPECT_TRUE(engine->DeviceObjectsValid);
}

// The pointer moves only on an X server (xvfb-run); elsewhere it is skipped.
TEST_F(MessageHookTest, RightDragToTheLeftEdgeWrapsThePointerWithoutADragStep) {
    // The platform name is known by now, because SetUp has already created the application.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    Init();
    GLWindow& view = Control(100, 100, 200, 150);
    view.show();
    // Waits at most 100 times 20 ms, two seconds, for the window to appear; events must be
    // processed for the exposure to arrive.
    for (int i = 0; i < 100 && !view.isExposed(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Button(view, QEvent::MouseButtonPress, Qt::RightButton, QPointF(50, 60));
    ASSERT_TRUE(MouseState.RightDown);
    // This move sets the position the drag starts from. The next one, to x = 5, comes near enough
    // to the left edge to wrap the pointer to 197.
    Move(view, QPointF(50, 60), Qt::RightButton);
    Move(view, QPointF(5, 60), Qt::RightButton);
    EXPECT_EQ(MouseState.X, 200 - 3);
    EXPECT_EQ(MouseState.Y, 60);
    // The previous position jumps along with the current one. If it stayed behind, the wrap itself
    // would read as a drag step of well over a hundred pixels.
    EXPECT_EQ(MouseState.PrevX, MouseState.X);
    EXPECT_EQ(MouseState.PrevY, MouseState.Y);
    QPoint expected = view.mapToGlobal(QPoint(200 - 3, 60));
    QPoint pos;
    // The X server moves the pointer in its own time, so the position is polled for up to one
    // second. The loop condition also stores each reading in pos for the check below.
    for (int i = 0; i < 50 && (pos = QCursor::pos()) != expected; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pos, expected);
}

}  // namespace
