// The Qt Multimedia graph, built as a module of its own (libredude_qtmedia.so)
// that qtmedialoader.cpp opens at the first playback: Qt Multimedia, Qt
// Network and PulseAudio with their codecs then stay out of the program
// until something is played.
#include "platform/media/qtmediagraph.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <QWindow>

namespace media {

namespace {

// How long a file may take to open before it counts as not playable.
constexpr int kOpenTimeoutMs = 5000;

// The video widget as a native child window of Target, over its whole client
// area and following its size.
QVideoWidget* VideoWindowOver(QWindow* target) {
    auto* video = new QVideoWidget;
    video->setWindowFlags(Qt::FramelessWindowHint);
    video->setAttribute(Qt::WA_NativeWindow);
    video->winId();
    video->windowHandle()->setParent(target);
    video->setGeometry(0, 0, target->width(), target->height());
    QPointer<QVideoWidget> guard(video);
    auto fit = [guard, target] {
        if (guard) guard->setGeometry(0, 0, target->width(), target->height());
    };
    QObject::connect(target, &QWindow::widthChanged, video, fit);
    QObject::connect(target, &QWindow::heightChanged, video, fit);
    // A target that goes first lets go of the video window before its
    // children are torn down.
    QObject::connect(target, &QObject::destroyed, video, [guard] {
        if (guard && guard->windowHandle()) guard->windowHandle()->setParent(nullptr);
    });
    return video;
}

struct Playback {
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> output;
    QPointer<QVideoWidget> video;

    ~Playback() {
        if (player) player->stop();
        player.reset();
        if (video) delete video.data();
    }
};

// Sets the source and waits until the player knows whether it can play it.
bool OpenSource(QMediaPlayer& player, const QString& path) {
    bool failed = false;
    bool done = false;
    QEventLoop loop;
    auto check = [&](QMediaPlayer::MediaStatus status) {
        switch (status) {
            case QMediaPlayer::InvalidMedia:
                failed = done = true;
                break;
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
            case QMediaPlayer::EndOfMedia:
                done = true;
                break;
            default:
                return;
        }
        loop.quit();
    };
    auto c1 = QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, check);
    auto c2 = QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] {
        failed = done = true;
        loop.quit();
    });
    player.setSource(QUrl::fromLocalFile(path));
    check(player.mediaStatus());
    if (player.error() != QMediaPlayer::NoError) failed = done = true;
    if (!done) {
        QTimer::singleShot(kOpenTimeoutMs, &loop, [&] {
            failed = true;
            loop.quit();
        });
        loop.exec();
    }
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return !failed;
}

class QtMediaGraph final : public MediaGraph {
public:
    bool PlayAudio(const std::string& path) override {
        audio_.reset();
        auto playback = Start(path, nullptr);
        if (!playback) return false;
        audio_ = std::move(playback);
        return true;
    }
    bool PlayVideo(const std::string& path, QWindow* target) override {
        video_.reset();
        if (!target) return false;
        auto playback = Start(path, target);
        if (!playback) return false;
        video_ = std::move(playback);
        return true;
    }
    bool Stop() override {
        bool held = audio_ || video_;
        audio_.reset();
        video_.reset();
        return held;
    }
    bool SetAudioVolume(std::int32_t volume) override {
        gain_ = static_cast<float>(VolumeToGain(volume));
        for (auto* p : {audio_.get(), video_.get()})
            if (p) p->output->setVolume(gain_);
        return true;
    }

private:
    std::unique_ptr<Playback> Start(const std::string& path, QWindow* target) {
        QString file = QString::fromStdString(path);
        if (!QFileInfo(file).isFile()) return nullptr;
        auto playback = std::make_unique<Playback>();
        playback->player = std::make_unique<QMediaPlayer>();
        playback->output = std::make_unique<QAudioOutput>();
        playback->output->setVolume(gain_);
        playback->player->setAudioOutput(playback->output.get());
        if (target) {
            playback->video = VideoWindowOver(target);
            playback->player->setVideoOutput(playback->video.data());
            playback->video->show();
        }
        if (!OpenSource(*playback->player, file)) return nullptr;
        playback->player->play();
        if (playback->player->error() != QMediaPlayer::NoError) return nullptr;
        return playback;
    }

    std::unique_ptr<Playback> audio_;
    std::unique_ptr<Playback> video_;
    float gain_ = 1.0f;
};

}  // namespace

}  // namespace media

extern "C" media::MediaGraph* RedudeCreateQtMediaGraph() {
    return new media::QtMediaGraph();
}
