/*
 * Runs an engine in a shown window and reads its frames back as pictures. The application must
 * exist before the window, and the window before the engine. When the engine fails to initialise,
 * the constructor stops early and Frame returns a null picture, so callers check Ready before
 * using the camera or lights.
 */
#include "tests/engine3d/support/glscene.h"

#include "engine3d/core/renderobject.h"
#include "platform/d3d9/surfaceimage.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

namespace fixtures {

bool HaveGLDisplay() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (!QGuiApplication::instance()) {
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "engine3d-gl";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // kept for the whole run
    }
    return D3D9LayerAvailable();
}

std::unique_ptr<QGuiApplication> MakeGLApplication(int& argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    if (!D3D9LayerAvailable()) return nullptr;
    return app;
}

TGLScene::TGLScene(int width, int height) {
    window_ = std::make_unique<GLWindow>();
    window_->resize(width, height);
    window_->show();
    // The window's first resize lands now, not in a frame: a reset there
    // would drop the lights and states a scene sets.
    for (int i = 0; i < 3; ++i) QGuiApplication::processEvents();
    engine_ = std::make_unique<TEngine>();
    engine_->Init(window_.get());
    if (!engine_->Initialised) return;
    engine_->ClearColour = 0xFF000000;
    engine_->FieldOfView = 0.8f;
    engine_->UpdateProjection();
}

TGLScene::~TGLScene() {
    // Objects go while their engine still exists, and the engine goes before the window it draws
    // in.
    if (engine_) engine_->FreeAllObjects();
    engine_.reset();
    GameEngine = nullptr;
}

void TGLScene::LookAt(const D3DVECTOR& eye, const D3DVECTOR& target) {
    TEngine& e = *engine_;
    // Without a valid current camera the view silently stays as it was.
    if (e.CurrentCamera < 0 || std::size_t(e.CurrentCamera) >= e.Cameras.size()) return;
    TKamera& cam = *e.Cameras[std::size_t(e.CurrentCamera)];
    const TD3DVector d = TD3DVector(target) - TD3DVector(eye);
    cam.Position = eye;
    // The yaw turns +z toward the target, a positive pitch looks down.
    cam.Rotation =
        TD3DVector{std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0};
    e.UpdateCamera();
}

void TGLScene::AddLight(const D3DVECTOR& position, const D3DVECTOR& direction,
                        D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DLIGHTTYPE type,
                        float range) {
    TEngine& e = *engine_;
    const D3DCOLORVALUE black{0, 0, 0, 1};
    e.AddLightSource(position, diffuse, ambient, black, 0, 0, range, std::int32_t(type));
    D3DLIGHT9 light{};
    light.Type = type;
    light.Diffuse = diffuse;
    light.Ambient = ambient;
    light.Position = position;
    light.Direction = direction;
    light.Range = range;
    // The light struct starts zeroed; a constant term of 1 keeps the attenuation divisor of point
    // and spot lights from being 0.
    light.Attenuation0 = 1;
    e.Device->SetLight(0, &light);
    e.Device->LightEnable(0, TRUE);
    // Clamping keeps a component above 1 from spilling into the neighbouring channel; 0.5 becomes
    // 128.
    auto byte = [](float f) {
        return DWORD(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255));
    };
    e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u | byte(ambient.r) << 16 |
                                                byte(ambient.g) << 8 | byte(ambient.b));
}

QImage TGLScene::Frame() {
    if (!Ready()) return {};
    engine_->RenderFrame();
    return BackBufferImage(engine_->Device);
}

}  // namespace fixtures
