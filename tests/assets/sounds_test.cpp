// The synthesised sounds as the game reads them, one table per category:
// made again into a temporary folder and compared with the build's copy;
// 16-bit mono at 22050 Hz within its length, unclipped and free of DC,
// faded at both ends or, for a loop, joined without a step; and louder for a
// creature's blow than for the game's own sounds, which are louder than the
// scenes' loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "assets/common/generator.h"
#include "platform/media/wavefile.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> SceneLoops = {"clocktick.wav", "fire1.wav", "vulkan.wav", "space.wav",
                                          "fire.wav"};
// Sounds the game plays looping besides the scene loops: the dragon's breath
// (the particle system loops its sound), the move sounds of move-sound mode 0
// and the attack sounds with the attack loop flag.
const std::set<std::string> OtherLoops = {"dragonbreath.wav", "r5d5m.wav", "slingshotm.wav",
                                          "freakm.wav",       "r5d5a.wav", "spidera.wav"};

struct Rule {
    double minSeconds, maxSeconds;
    bool loop;
};

Rule RuleFor(const std::string& category, const std::string& file) {
    const bool loop = SceneLoops.count(file) || OtherLoops.count(file);
    if (file.rfind("move", 0) == 0) return {0.05, 0.4, false};
    if (file.rfind("check", 0) == 0) return {0.3, 1.5, false};
    if (category == "sounds-creatures") return {0.3, 2.0, loop};
    if (SceneLoops.count(file)) return {4.0, 10.0, true};
    return {0.03, 6.0, loop};
}

std::vector<int> Samples16(const media::WaveData& wave) {
    std::vector<int> out(wave.samples.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(wave.samples[2 * i] | (wave.samples[2 * i + 1] << 8));
    return out;
}

std::string BaseName(const std::string& listed) {
    return fs::path(listed).filename().string();
}

std::vector<std::string> Listed(const std::string& category) {
    assets::Manifest manifest;
    std::string error;
    EXPECT_TRUE(
        assets::ReadManifest(std::string(MANIFEST_DIR) + "/" + category + ".txt", manifest, &error))
        << error;
    return manifest.names;
}

std::string Built(const std::string& name) {
    return std::string(REDUDE_PROGRAM_DIR) + "/" + name;
}

class SoundCategory : public testing::TestWithParam<const char*> {};

TEST_P(SoundCategory, MadeAlikeInTheGamesFormatLengthsAndJoins) {
    const std::string category = GetParam();
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    const std::string command = std::string(SOUND_GENERATOR) + " " + category + " --out " +
                                again.path().toStdString() + " --manifest " + MANIFEST_DIR + "/" +
                                category + ".txt > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<std::string> listed = Listed(category);
    ASSERT_FALSE(listed.empty());
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        const std::string path = Built(name);
        QByteArray built, second;
        ASSERT_TRUE(assets::ReadFileBytes(path, built));
        ASSERT_TRUE(assets::ReadFileBytes(again.path().toStdString() + "/" + name, second));
        EXPECT_TRUE(built == second) << "a second run differs from the build's";

        media::WaveData wave;
        std::string error;
        ASSERT_TRUE(media::ReadWaveFile(path, &wave, &error)) << error;
        EXPECT_EQ(wave.format.channels, 1);
        EXPECT_EQ(wave.format.samplesPerSec, 22050u);
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        EXPECT_EQ(wave.format.blockAlign, 2);
        EXPECT_EQ(wave.format.avgBytesPerSec, 44100u);

        const std::vector<int> s = Samples16(wave);
        ASSERT_FALSE(s.empty());
        const Rule rule = RuleFor(category, BaseName(name));
        const double seconds = s.size() / 22050.0;
        EXPECT_GE(seconds, rule.minSeconds);
        EXPECT_LE(seconds, rule.maxSeconds);

        int peak = 0;
        double sum = 0;
        for (int v : s) peak = std::max(peak, std::abs(v)), sum += v;
        EXPECT_LT(peak, 31000) << "clipped or at full scale";
        EXPECT_GT(peak, 3000) << "nearly silent";
        EXPECT_LT(std::fabs(sum / double(s.size())), 330) << "DC offset";
        if (rule.loop) {
            EXPECT_LT(std::abs(s.back() - s.front()), 600) << "the loop's join steps";
        } else {
            EXPECT_LT(std::abs(s.front()), 330) << "starts with a click";
            EXPECT_LT(std::abs(s.back()), 330) << "ends with a click";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundCategory,
                         testing::Values("sounds-game", "sounds-creatures", "sounds-scene"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The loudest 400 ms of a file as RMS in dB of full scale.
double Loudest(const std::string& path) {
    media::WaveData wave;
    std::string error;
    if (!media::ReadWaveFile(path, &wave, &error)) return -200;
    const std::vector<int> s = Samples16(wave);
    const std::size_t window = 8820;
    double best = 0, sum = 0;
    for (std::size_t i = 0; i < s.size() + window; ++i) {
        if (i < s.size()) sum += double(s[i]) * s[i];
        if (i >= window && i - window < s.size()) sum -= double(s[i - window]) * s[i - window];
        best = std::max(best, sum);
    }
    return 10 * std::log10(best / window / (32768.0 * 32768.0) + 1e-12);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -200 : v[v.size() / 2];
}

TEST(SoundLevels, AttacksAboveGameSoundsAboveSceneLoops) {
    std::vector<double> attacks, game, loops;
    for (const char* category : {"sounds-game", "sounds-creatures", "sounds-scene"}) {
        for (const std::string& name : Listed(category)) {
            const std::string file = BaseName(name);
            const double level = Loudest(Built(name));
            if (std::string(category) == "sounds-game") game.push_back(level);
            // Attack sounds are the creatures' names ending in "a".
            if (std::string(category) == "sounds-creatures" && file[file.size() - 5] == 'a')
                attacks.push_back(level);
            if (SceneLoops.count(file)) loops.push_back(level);
        }
    }
    ASSERT_EQ(loops.size(), SceneLoops.size());
    EXPECT_GT(Median(attacks), Median(game) + 2);
    EXPECT_GT(Median(game), Median(loops) + 2);
}

}  // namespace
