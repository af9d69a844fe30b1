// An engine on the null device for frame tests, stand-ins that answer a
// chosen draw result, and a Direct3D object whose adapters differ and whose
// device can refuse BeginScene.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/devicecore.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/recording.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A stand-in whose drawing reports Result primitives and what the engine's
// frame time and render options were while it was updated and drawn.
template <class Base>
class Answering : public Base {
public:
    using Base::Base;
    std::int32_t Render() override {
        Base::Render();
        if (GameEngine) RenderOptionsSeen.push_back(GameEngine->RenderOptions);
        return Result;
    }
    void Update() override {
        Base::Update();
        if (GameEngine) FrameTimesSeen.push_back(GameEngine->FrameTime);
    }
    std::int32_t Result = 0;
    std::vector<std::uint8_t> RenderOptionsSeen;
    std::vector<double> FrameTimesSeen;
};

// A recording array of copies added by hand; each drawing records its draw
// list and empties it, as an array does.
class BatchArray : public TRecordingImageArray {
public:
    BatchArray(std::int32_t index, const D3DVECTOR& position)
        : TRecordingImageArray(index, position) {}
    // A visible copy at distance D.
    void Add(float d) {
        TImageInstance copy;
        copy.Position = TD3DVector(0, 0, d);
        copy.Visible = true;
        copy.Distance = d;
        Instances.push_back(copy);
        InstanceCount = std::int32_t(Instances.size());
    }
    std::int32_t Render() override {
        Batches.push_back(DrawList);
        TRecordingImageArray::Render();
        return std::int32_t(Batches.back().size());
    }
    std::vector<TIntArray> Batches;
};

// Forwards to a null Direct3D object; adapter 1 reports a display mode of
// its own; its devices fail BeginScene while told to.
class ScriptedDevice final : public DeviceCore {
public:
    using DeviceCore::DeviceCore;
    HRESULT BeginScene() override {
        if (FailBeginScene) return D3DERR_INVALIDCALL;
        return DeviceCore::BeginScene();
    }
    bool FailBeginScene = false;
};

class ScriptedDirect3D final : public ComObject<IDirect3D9> {
public:
    explicit ScriptedDirect3D(const D3D9NullSettings& s) : inner_(D3D9CreateNullDirect3D(s)) {}
    ~ScriptedDirect3D() override { inner_->Release(); }
    UINT GetAdapterCount() override { return inner_->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* id) override {
        return inner_->GetAdapterIdentifier(a, f, id);
    }
    UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
        return inner_->GetAdapterModeCount(a, f);
    }
    HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* out) override {
        return inner_->EnumAdapterModes(a, f, m, out);
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
        HRESULT hr = inner_->GetAdapterDisplayMode(a, mode);
        if (SUCCEEDED(hr) && a == 1) *mode = SecondMode;
        return hr;
    }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bf, BOOL w) override {
        return inner_->CheckDeviceType(a, t, af, bf, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r,
                              D3DFORMAT f) override {
        return inner_->CheckDeviceFormat(a, t, af, u, r, f);
    }
    HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w,
                                       D3DMULTISAMPLE_TYPE m, DWORD* q) override {
        return inner_->CheckDeviceMultiSampleType(a, t, f, w, m, q);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf,
                                   D3DFORMAT df) override {
        return inner_->CheckDepthStencilMatch(a, t, af, rf, df);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override {
        return inner_->GetDeviceCaps(a, t, caps);
    }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND focus, DWORD behavior,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (!device || !params) return D3DERR_INVALIDCALL;
        D3DCAPS9 caps;
        inner_->GetDeviceCaps(a, t, &caps);
        auto* d = new ScriptedDevice(this, a, t, focus, behavior, caps);
        HRESULT hr = d->Initialize(params);
        if (FAILED(hr)) {
            d->Release();
            return hr;
        }
        Last = d;
        *device = d;
        return D3D_OK;
    }
    D3DDISPLAYMODE SecondMode{1024, 768, 75, D3DFMT_R5G6B5};
    ScriptedDevice* Last = nullptr;

private:
    IDirect3D9* inner_;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterRecordingClasses();
        folder = MakeTestProgramFolder("frame");
        D3D9UseNullDevice(&settings);
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        RegisterLibraryClasses();
    }
    // Scripted: the engine's Direct3D object is a ScriptedDirect3D.
    TEngine& MakeInitialised(bool scripted = false) {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        if (scripted) {
            engine->Direct3D->Release();
            scriptedD3D = new ScriptedDirect3D(settings);
            engine->Direct3D = scriptedD3D;
        }
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        ResetStubs();
        return *engine;
    }
    // Objects in front of the camera, which looks down +z from the origin.
    template <class T>
    T* AddD3DObject(float z, float transparency = 0) {
        auto* o = new Answering<TRecordingD3DObject>(-1, D3DVECTOR{0, 0, z}, D3DVECTOR{0, 0, 0}, 0,
                                                     std::int32_t(engine->D3DObjects.size()));
        o->Transparency = transparency;
        engine->D3DObjects.push_back(o);
        return static_cast<T*>(o);
    }
    // The log's entries of these operations, in order.
    static std::vector<std::string> Calls(std::initializer_list<const char*> ops) {
        std::vector<std::string> out;
        for (const std::string& e : CallLog().Entries)
            for (const char* op : ops) {
                const std::string dotted = std::string(".") + op + " ";
                if (e.find(dotted) != std::string::npos) out.push_back(e);
            }
        return out;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    ScriptedDirect3D* scriptedD3D = nullptr;
};
