// The sound, music and video services the engine's constructor sets up. The
// engine holds the objects as counted interfaces; a backend makes them. The
// default backend has no sound device and makes nothing, so the engine never
// fails for want of sound; the media layer installs a real one.
#pragma once

#include "platform/d3d9/unknown.h"

#include <memory>

// What the engine keeps of the media objects.
struct TMediaObjects {
    IUnknown* DirectSound = nullptr;
    IUnknown* PrimarySoundBuffer = nullptr;
    IUnknown* MusicPerformance = nullptr;
    IUnknown* MusicLoader = nullptr;
    IUnknown* VideoGraph = nullptr;
    IUnknown* MediaInterfaces[2] = {nullptr, nullptr};
};

class TMediaBackend {
public:
    virtual ~TMediaBackend() = default;
    // In place of CoInitialize: true when the backend was initialised once
    // more; every true is balanced by one Uninitialize.
    virtual bool Initialize() = 0;
    virtual void Uninitialize() = 0;
    // Fill the objects; a failure leaves them null.
    virtual HRESULT CreateSoundDevice(TMediaObjects& objects) = 0;
    virtual HRESULT CreateMusicObjects(TMediaObjects& objects) = 0;
    virtual HRESULT CreateVideoObjects(TMediaObjects& objects) = 0;
    // Stops the primary buffer / closes the performance before they are released.
    virtual void StopSound(TMediaObjects&) {}
    virtual void CloseMusic(TMediaObjects&) {}
};

// Reports "no sound device": initialisation works, no object is made.
class TNullMediaBackend : public TMediaBackend {
public:
    bool Initialize() override {
        ++initCount_;
        return true;
    }
    void Uninitialize() override { --initCount_; }
    HRESULT CreateSoundDevice(TMediaObjects&) override;
    HRESULT CreateMusicObjects(TMediaObjects&) override;
    HRESULT CreateVideoObjects(TMediaObjects&) override;
    // Initialisations not yet balanced.
    int InitCount() const { return initCount_; }

private:
    int initCount_ = 0;
};

// The backend the engine uses; the null one until another is installed.
TMediaBackend& MediaBackend();
void SetMediaBackend(std::unique_ptr<TMediaBackend> backend);
