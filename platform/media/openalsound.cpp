/*
 * Plays wave samples on the default OpenAL output device. The device object checks the format,
 * copies the samples into an AL buffer, ties a source to it and hands both to a sound object,
 * which deletes them when it is destroyed. Device and sounds share one context through a
 * shared_ptr, so it closes when its last holder goes. OpenAL calls act on the current context, so
 * the sound and device methods make theirs current before they touch AL objects.
 */
#include "platform/media/openalsound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>

namespace media {

namespace {

// The device and its context; buffers keep it alive, since a sound may
// outlive the object that opened the device.
class AlContext {
public:
    // A failed step releases what the earlier ones made, so the caller gets a complete context or
    // nullptr.
    static std::shared_ptr<AlContext> Open() {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (!device) return nullptr;
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            return nullptr;
        }
        return std::shared_ptr<AlContext>(new AlContext(device, context));
    }
    ~AlContext() {
        // A context must not be current when it is destroyed, and a device does not close while it
        // has contexts: hence detach, destroy, close.
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    void MakeCurrent() {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

private:
    AlContext(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ALCdevice* device_;
    ALCcontext* context_;
};

ALenum AlFormat(const WaveFormat& f) {
    if (f.channels == 1 && f.bitsPerSample == 8) return AL_FORMAT_MONO8;
    if (f.channels == 1 && f.bitsPerSample == 16) return AL_FORMAT_MONO16;
    if (f.channels == 2 && f.bitsPerSample == 8) return AL_FORMAT_STEREO8;
    if (f.channels == 2 && f.bitsPerSample == 16) return AL_FORMAT_STEREO16;
    return 0;
}

class AlBuffer final : public SoundBuffer {
public:
    AlBuffer(std::shared_ptr<AlContext> context, ALuint buffer, ALuint source)
        : context_(std::move(context)), buffer_(buffer), source_(source) {}
    ~AlBuffer() override {
        context_->MakeCurrent();
        // The source goes first, since OpenAL refuses to delete a buffer that is still attached to
        // one. context_ is released only after this body has run.
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(1, &buffer_);
    }

    bool Play(bool loop) override {
        context_->MakeCurrent();
        // Clears an error left by earlier calls, so that the result tells of this call alone. The
        // loop flag is set on a playing source too: Play(true) during a one-shot makes it loop
        // without a restart.
        alGetError();
        alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // alSourcePlay restarts a playing source; a playing buffer goes on.
        if (State() != AL_PLAYING) alSourcePlay(source_);
        return alGetError() == AL_NO_ERROR;
    }
    void Stop() override {
        context_->MakeCurrent();
        alSourceStop(source_);
        alSourceRewind(source_);
    }
    bool SetVolume(std::int32_t volume) override {
        context_->MakeCurrent();
        alGetError();
        std::int32_t clamped = ClampVolume(volume);
        alSourcef(source_, AL_GAIN, static_cast<ALfloat>(VolumeToGain(clamped)));
        if (alGetError() != AL_NO_ERROR) return false;
        // Stored only once OpenAL has taken the gain, so a refused volume leaves the old one; 500
        // is stored as 0.
        volume_ = clamped;
        return true;
    }
    std::int32_t Volume() const override { return volume_; }
    std::uint32_t Status() override {
        context_->MakeCurrent();
        if (State() != AL_PLAYING) return 0;
        ALint looping = AL_FALSE;
        alGetSourcei(source_, AL_LOOPING, &looping);
        return kStatusPlaying | (looping ? kStatusLooping : 0);
    }

private:
    ALint State() {
        ALint state = AL_INITIAL;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state;
    }

    std::shared_ptr<AlContext> context_;
    ALuint buffer_;
    ALuint source_;
    std::int32_t volume_ = 0;
};

class AlSoundDevice final : public SoundDevice {
public:
    explicit AlSoundDevice(std::shared_ptr<AlContext> context) : context_(std::move(context)) {}

    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override {
        ALenum alFormat = AlFormat(format);
        std::size_t frame = static_cast<std::size_t>(format.channels) * format.bitsPerSample / 8;
        // Must come before the division: zero channels or bits would make frame 0, and AlFormat
        // gives 0 for those. For 16-bit stereo frame is 2 * 16 / 8 = 4, so 1003 bytes become 1000.
        if (!alFormat || format.samplesPerSec == 0) return nullptr;
        // Whole sample frames only; a torn last frame is dropped.
        std::size_t size = samples.size() / frame * frame;
        if (size == 0) return nullptr;
        context_->MakeCurrent();
        alGetError();
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return nullptr;
        alBufferData(buffer, alFormat, samples.data(), static_cast<ALsizei>(size),
                     static_cast<ALsizei>(format.samplesPerSec));
        if (alGetError() == AL_NO_ERROR) alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            if (source) alDeleteSources(1, &source);
            alDeleteBuffers(1, &buffer);
            return nullptr;
        }
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        // The source stays at the listener, so distance does not weaken mono sounds.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_GAIN, 1.0f);
        return std::make_unique<AlBuffer>(context_, buffer, source);
    }

private:
    std::shared_ptr<AlContext> context_;
};

}  // namespace

std::unique_ptr<SoundDevice> OpenOpenAlDevice() {
    std::shared_ptr<AlContext> context = AlContext::Open();
    if (!context) return nullptr;
    return std::make_unique<AlSoundDevice>(std::move(context));
}

}  // namespace media
