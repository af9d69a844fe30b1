// An engine on the OpenGL device in a window of its own, for pixel tests
// and scene-snap: the window set-up of engine-demo, a camera placed by eye
// and target, and the frame read back as a picture.
#pragma once

#include "engine3d/core/engine.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>
#include <QImage>

#include <memory>

namespace fixtures {

// True when a display and an OpenGL 3.3 core context are there; makes the
// one QGuiApplication the windows need when there is none yet.
bool HaveGLDisplay();

// The application of a program that draws on the OpenGL device; null
// without a display (Qt would abort) or an OpenGL 3.3 core context.
std::unique_ptr<QGuiApplication> MakeGLApplication(int& argc, char** argv);

class TGLScene {
public:
    // The window (Width x Height) and the engine on it; Ready() says whether
    // the device was made.
    TGLScene(int width, int height);
    ~TGLScene();
    TGLScene(const TGLScene&) = delete;
    TGLScene& operator=(const TGLScene&) = delete;

    bool Ready() const { return engine_ && engine_->Initialised; }
    TEngine& Engine() { return *engine_; }
    // The current camera at Eye, turned to look at Target.
    void LookAt(const D3DVECTOR& eye, const D3DVECTOR& target);
    // A directional Direct3D light (fixed-function drawing) and the same
    // light as light source 0 (effects and shadows); Ambient goes to the
    // device's ambient state too.
    void AddLight(const D3DVECTOR& position, const D3DVECTOR& direction, D3DCOLORVALUE diffuse,
                  D3DCOLORVALUE ambient, D3DLIGHTTYPE type = D3DLIGHT_DIRECTIONAL,
                  float range = 100);
    // One engine frame, read back; a null picture when it cannot be read.
    QImage Frame();

private:
    std::unique_ptr<GLWindow> window_;
    std::unique_ptr<TEngine> engine_;
};

}  // namespace fixtures
