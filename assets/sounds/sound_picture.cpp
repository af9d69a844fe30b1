// sound_picture OUT_DIR NAME...: renders the named sounds (file names of any
// category, or a category) or reads wave files (paths with a '/') and draws
// each as OUT_DIR/<name>.png, waveform above and spectrogram below, printing
// its length, peak, loudness and ends.
// A developer's aid: sounds cannot be listened to on the build machines.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/sounds/soundbank.h"
#include "platform/media/wavefile.h"

namespace {

// Radix-2 transform in place and without scaling, so the caller divides by the size. The size must
// be a power of two, since both the reordering and the doubling stages rely on it.
void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the input in bit-reversed order, with j counting in reversed bits beside i. For n = 8,
    // i = 1, 2, 3 gives j = 4, 2, 6; the test i < j swaps a pair once instead of swapping it back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * sounds::Pi / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

void Draw(const sounds::Buffer& b, const std::string& path, bool loop);

void Report(const std::string& name, const sounds::Buffer& b, const std::string& out, bool loop) {
    // Needs at least one sample, for the division here and for the first and last values printed
    // below.
    double mean = 0;
    for (float v : b) mean += v;
    mean /= double(b.size());
    std::printf("%-16s %5.2f s  peak %5.3f  loud %6.1f dB  dc %+.5f  ends %+.4f %+.4f\n",
                name.c_str(), b.size() / double(sounds::SampleRate), sounds::PeakOf(b),
                sounds::Loudness(b), mean, b.front(), b.back());
    Draw(b, out + "/" + name + ".png", loop);
}

void Draw(const sounds::Buffer& b, const std::string& path, bool loop) {
    const int width = 1000, wave = 160, recipe = 256;
    QImage img(width, wave + recipe, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(QColor(80, 80, 80));
    p.drawLine(0, wave / 2, width, wave / 2);
    p.setPen(QColor(120, 220, 120));
    // Samples per column: 44100 samples give 44. Under 1000 samples it is held at 1 and the trace
    // stops short of the right edge.
    const std::size_t per = std::max<std::size_t>(1, b.size() / width);
    for (int x = 0; x < width && std::size_t(x) * per < b.size(); ++x) {
        // Starting both at 0 ties each bar to the centre line.
        float lo = 0, hi = 0;
        for (std::size_t i = x * per; i < std::min(b.size(), (x + 1) * per); ++i)
            lo = std::min(lo, b[i]), hi = std::max(hi, b[i]);
        p.drawLine(x, int(wave / 2 - hi * wave / 2), x, int(wave / 2 - lo * wave / 2));
    }
    p.end();
    const int fft = 512;
    for (int x = 0; x < width; ++x) {
        const std::size_t at = std::size_t(double(x) / width * b.size());
        std::vector<std::complex<double>> a(fft);
        for (int i = 0; i < fft; ++i) {
            std::size_t k = at + i;
            // Past the end a loop wraps to its start, so the last columns show how the join
            // sounds; a one-shot is followed by silence.
            double s = k < b.size() ? b[k] : (loop ? b[k % b.size()] : 0.0);
            a[i] = s * (0.5 - 0.5 * std::cos(2 * sounds::Pi * i / fft));
        }
        Fft(a);
        for (int y = 0; y < recipe; ++y) {
            // The window halves the amplitude and a real tone splits over two mirrored bins, so a
            // full-scale sine peaks near fft / 4. Times 4 / fft that is 1, or 0 dB.
            const double mag = std::abs(a[y]) / fft * 4;
            const double db = 20 * std::log10(mag + 1e-9);
            // Maps -60..0 dB to 0..1. The colour then runs black, red, yellow, white: v = 0.5
            // gives red 255, green 127, blue 0.
            const double v = std::clamp((db + 60) / 60, 0.0, 1.0);
            auto c = [](double x) { return std::clamp(int(x * 255), 0, 255); };
            img.setPixel(x, wave + recipe - 1 - y, qRgb(c(3 * v), c(3 * v - 1), c(3 * v - 2)));
        }
    }
    img.save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) return 2;
    const std::string out = argv[1];
    for (int a = 2; a < argc; ++a) {
        const std::string want = argv[a];
        if (want.find('/') != std::string::npos) {
            media::WaveData wave;
            std::string error;
            if (!media::ReadWaveFile(want, &wave, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            // Two bytes make one sample, low byte first; the cast restores the sign, so 0x00 0x80
            // becomes -32768 and then -1.0.
            sounds::Buffer b(wave.samples.size() / 2);
            for (std::size_t i = 0; i < b.size(); ++i)
                b[i] =
                    static_cast<std::int16_t>(wave.samples[2 * i] | wave.samples[2 * i + 1] << 8) /
                    32768.0f;
            Report(want.substr(want.rfind('/') + 1), b, out, false);
            continue;
        }
        // An argument that equals a category draws its whole list, otherwise just the sound of
        // that name.
        for (const char* cat : {"sounds-game", "sounds-creatures", "sounds-scene"})
            for (const sounds::SoundRecipe& s : *sounds::SoundCategory(cat))
                if (want == s.name || want == cat) Report(s.name, sounds::Render(s), out, s.loop);
    }
    return 0;
}
