// The graph that loads the Qt Multimedia module at its first playback.
#include <QCoreApplication>

#include <optional>

#include "platform/base/sharedlib.h"
#include "platform/media/qtmediagraph.h"

namespace media {

namespace {

// Null when the module is missing or incomplete; loaded once.
QtMediaFactory Factory() {
    static const QtMediaFactory factory = ProgramModuleFunction<QtMediaFactory>(kQtMediaModule, kQtMediaFactory);
    return factory;
}

class LoadingMediaGraph final : public MediaGraph {
public:
    bool PlayAudio(const std::string& path) override {
        MediaGraph* graph = Loaded();
        return graph && graph->PlayAudio(path);
    }
    bool PlayVideo(const std::string& path, QWindow* target) override {
        MediaGraph* graph = Loaded();
        return graph && graph->PlayVideo(path, target);
    }
    bool Stop() override { return graph_ && graph_->Stop(); }
    bool SetAudioVolume(std::int32_t volume) override {
        volume_ = volume;
        return graph_ ? graph_->SetAudioVolume(volume) : true;
    }

private:
    MediaGraph* Loaded() {
        if (graph_) return graph_.get();
        const QtMediaFactory factory = Factory();
        if (!factory) return nullptr;
        graph_.reset(factory());
        if (graph_ && volume_) graph_->SetAudioVolume(*volume_);
        return graph_.get();
    }

    std::unique_ptr<MediaGraph> graph_;
    std::optional<std::int32_t> volume_;
};

}  // namespace

std::unique_ptr<MediaGraph> OpenQtMediaGraph() {
    if (!QCoreApplication::instance()) return nullptr;
    // Qt's GStreamer plug-in crashes in the player's constructor when the
    // GStreamer elements it needs are not installed; the FFmpeg one does not.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return std::make_unique<LoadingMediaGraph>();
}

}  // namespace media
