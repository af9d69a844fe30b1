// The graphics start-up the splash window runs: the 3D engine with its
// device in pOut, the physics world, the game's objects, and the fall-back to
// the 2D view when no device can be made.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/services.h"
#include "app/splash.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/physics.h"
#include "engine3d/core/pictures.h"
#include "engine3d/core/system.h"
#include "engine3d/editor/fedit.h"
#include "game/lights.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/codepages.h"
#include "platform/d3d9/glwindow.h"

namespace {
constexpr DWORD CubeTextureCap = 0x800;
}

void TFMain::LoadBorderPictures(bool whiteAtBottom) {
    const char* left = whiteAtBottom ? "Borderl1.jpg" : "Borderl2.jpg";
    const char* lower = whiteAtBottom ? "Borderu1.jpg" : "Borderu2.jpg";
    QImage picture;
    if (LoadPictureFile(picture, left, false, 0xFF0000)) ImgBorderl->SetPicture(picture);
    picture = QImage();
    if (LoadPictureFile(picture, lower, false, 0xFF0000)) ImgBorderu->SetPicture(picture);
}

bool TFMain::GraphicsStartup() {
    game::TGameOptions& o = game::GameOptions;
    // 1.
    if (Splash) Splash->SetStatus("Initializing graphics...");

    // 2. The engine, and the game's handlers once its device exists. The
    // developer build's engine makes the scene editor window last.
    if (DeveloperBuild) InstallSceneEditor();
    new TEngine();
    GameEngine->OnDeviceCreated = game::InstallEngineHandlers;

    // 3., 4.
    game::SideIndex = 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, width(), height());
    MouseState.X = s.width() / 2;
    MouseState.Y = s.height() / 2;

    // 5. A local human against a local computer, whatever the settings held.
    game::Players[0].Name = "White";
    game::Players[0].IsComputer = false;
    game::Players[0].IsRemote = false;
    game::Players[1].Name = "Black";
    game::Players[1].IsComputer = true;
    game::Players[1].IsRemote = false;

    // 6. The device on the 3D view panel: the engine's window inside pOut.
    OutWindow = new GLWindow();
    pOutContainer = QWidget::createWindowContainer(OutWindow, pOut);
    pOutContainer->setObjectName("pOutWindow");
    pOutContainer->setGeometry(pOut->rect());
    pOutContainer->show();
    WatchView3DMouse(OutWindow);
    GameEngine->Init(OutWindow);
    const bool device = GameEngine->Initialised;

    // 7., 8.
    if (device) {
        const bool cubes = (GameEngine->Caps.TextureCaps & CubeTextureCap) != 0;
        btReflexion->SetDown(btReflexion->Down() && cubes);
    }
    GameEngine->SetShadows(btSchatten->Down());
    GameEngine->SetShadowAlpha(60);

    // 9.
    LoadBorderPictures(true);

    // 10., 11.
    const bool wasOff = !o.GrafikMode;
    o.GrafikMode = true;
    GameEngine->CreatePhysicsWorld();
    if (GameEngine->World) {
        dWorldSetGravity(GameEngine->World, 0, -10, 0);
        dWorldSetAutoDisableAngularThreshold(GameEngine->World, 0.1);
        dWorldSetAutoDisableSteps(GameEngine->World, 50);
    }

    // 12., 13.
    if (Splash) Splash->SetStatus("Loading...");
    const int brightness = pgBrightness->Position();
    const bool created =
        StartupSeams().CreateGameObjects ? StartupSeams().CreateGameObjects() : false;
    if (!created) {
        close();
        return false;
    }

    // 14.
    if (wasOff) o.GrafikMode = false;

    // 15. No device: the 2D view, and why.
    if (!device) {
        if (Splash) Splash->hide();
        o.GrafikMode = false;
        pOut->SetCaption("3D mode not available");
        int version = 0;
        try {
            version = GetDirectXVersion();
        } catch (const std::exception&) {
            version = 0;
        }
        if (version < 9)
            ShowNotice(
                "3D mode is not available, the game can only be played in 2D mode. Please "
                "install OpenGL 3.3 or newer to enable playing the 3D graphics mode.");
        else
            ShowNotice(
                "3D mode is not available, the game can only be played in 2D mode because "
                "either your graphics card or the installed graphics card driver does not "
                "support OpenGL 3.3. Look for the newest driver for your graphics card.");
    }

    // 16.
    if (!o.GrafikMode) {
        p2D->show();
        brett2D_->show();
        pOut->hide();
        cbBack->setCurrentIndex(0);
        o.Environment = 0;
    } else {
        pOut->show();
        p2D->hide();
        brett2D_->hide();
    }

    // 17.
    pgBrightness->SetPosition(brightness);
    game::SetupLights();
    bt2DViewClick();
    RedrawBoard2D();
    if (btWindowed->Down()) ApplyWindowedMode();

    // 18.
    ResetNetEvent();

    // Much of the code run so far runs only at the start (the forms'
    // making, the rasteriser's and its compiler's set-up, the scene's
    // loaders and decoders): its pages go before the first frame, and the
    // frames' own code comes back as it runs. About 35 MB of the running
    // program's resident set.
    ReleaseLoadedCodePages();
    return true;
}
