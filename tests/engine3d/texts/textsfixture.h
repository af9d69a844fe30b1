// An engine on the null device (a 640 x 480 view) in a program folder of
// its own, the real scene-object classes, the shared random generator
// seeded and the frame time set by hand; a device that logs states on
// request. Tests of painted texts make a QGuiApplication
// (EnsureGuiApplication).
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/random.h"
#include "engine3d/core/resources.h"
#include "tests/engine3d/support/calllog.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/texts.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/glyphs.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"

#include <QBuffer>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "texts";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

inline QByteArray EncodeAs(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLibraryClasses();
        CallLog().Clear();
        SharedRandom().SetSeed(1);
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        engine->PresentParams.BackBufferWidth = 640;
        engine->PresentParams.BackBufferHeight = 480;
        engine->FrameTime = 1.0 / 60;
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        inner = nullptr;
        engine.reset();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // The device replaced by one that logs into the call log.
    TStateLogDevice& LogDevice() {
        if (!inner) inner = engine->Device;
        auto* logged = new TStateLogDevice(engine->Device);
        engine->Device = logged;
        return *logged;
    }
    // The log's entries that begin with one of Prefixes.
    static std::vector<std::string> Entries(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& entry : CallLog().Entries)
            for (const char* p : prefixes)
                if (entry.rfind(p, 0) == 0) {
                    out.push_back(entry);
                    break;
                }
        return out;
    }
    // The camera at Eye looking at Target through a square 90-degree view.
    void LookAt(const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up = {0, 1, 0}) {
        TEngine& e = *engine;
        if (e.Cameras.empty()) e.AddCamera();
        e.CurrentCamera = 0;
        e.Cameras[0]->Position = eye;
        const D3DXVECTOR3 from(eye.x, eye.y, eye.z), at(target.x, target.y, target.z),
            u(up.x, up.y, up.z);
        D3DXMatrixLookAtLH(&e.View, &from, &at, &u);
        D3DXMatrixPerspectiveFovLH(&e.Projection, 1.5707964f, 1, 0.01f, 1000);
        ExtractFrustumPlanes(e.View, e.Projection, e.FrustumPlanes);
    }

    fixtures::ProgramFolderScope folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
    IDirect3DDevice9* inner = nullptr;  // the engine's own device under a logging one
};
