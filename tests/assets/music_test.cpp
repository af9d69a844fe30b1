// The pieces of Music/: made again alike the build's, taken by the MIDI layer, sound
// Standard MIDI files whose every note ends, long enough to loop without
// tiring, and audible through FluidSynth with the General MIDI soundfont;
// and the notation they are written in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "assets/common/generator.h"
#include "assets/music/midifile.h"
#include "assets/music/score.h"
#include "platform/media/fluidmidi.h"
#include "platform/media/midifile.h"

namespace {

// What a reading of the file found; `error` is empty when it is sound.
struct MidiSummary {
    std::string error;
    int tracks = 0;
    double seconds = 0;
    int notes = 0;
    std::set<int> programs;  // per channel 0..15 * 128 + program
    std::set<int> channels;  // channels with notes
    int hangingNotes = 0;    // note-ons never ended
};

// Only the reason is filled in and the counts stay zero, so a caller has to look at `error` before
// trusting any of them.
MidiSummary Failed(const char* why) {
    MidiSummary s;
    s.error = why;
    return s;
}

// Big-endian, as MIDI files store numbers: 00 00 01 02 gives 258. The cast keeps a char above 0x7F
// from sign-extending over the higher bytes. The caller makes sure that four bytes are there.
std::uint32_t Read32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Walks the chunks once, collecting notes and tempo changes, and only then turns ticks into
// seconds, since a tempo set in one track holds for all of them. The first fault returns at once
// and drops what was gathered.
MidiSummary Summarise(const std::vector<char>& b) {
    MidiSummary out;
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(b[at]); };
    // The size is tested first because the header fields below are read unchecked: 4 bytes of
    // name, 4 of length and 6 of data make 14.
    if (b.size() < 14 || std::string(b.data(), 4) != "MThd" || Read32(b, 4) != 6)
        return Failed("no MIDI header");
    const int format = byte(8) << 8 | byte(9), declared = byte(10) << 8 | byte(11);
    // Ticks per quarter note. With the top bit set the field would count SMPTE frames instead, and
    // the sum of seconds below would not hold.
    const int division = byte(12) << 8 | byte(13);
    if (format != 1 || division <= 0 || division & 0x8000) return Failed("not format 1 in ticks");

    // 500000 is the standard's tempo until one is set, 120 quarters a minute. The entry at tick 0
    // also means the map is never empty; a tempo event at tick 0 replaces it.
    std::map<long, double> tempo = {{0, 500000}};  // tick -> microseconds per quarter
    long lastTick = 0;
    std::size_t at = 14;
    while (at + 8 <= b.size()) {
        if (std::string(b.data() + at, 4) != "MTrk") return Failed("chunk is no track");
        const std::size_t end = at + 8 + Read32(b, at + 4);
        if (end > b.size()) return Failed("track runs past the file");
        at += 8;
        ++out.tracks;
        // Time and running status start afresh in each track, as the tracks of format 1 play side
        // by side.
        long tick = 0;
        std::uint8_t status = 0;
        bool ended = false;
        // Notes now on, by channel * 128 + key: key 36 on channel 9 is 1188. Counted rather than
        // flagged, so the same key struck twice needs two ends.
        std::map<int, int> sounding;
        while (at < end && !ended) {
            // Variable-length number, seven bits a byte, the top bit saying that more follow: 81
            // 48 is 1 * 128 + 72 = 200.
            std::uint32_t delta = 0;
            do delta = (delta << 7) | (byte(at) & 0x7F);
            while (byte(at++) & 0x80 && at < end);
            tick += delta;
            // A byte below 0x80 is already data and the previous status stays in force. A track
            // that opens with one still has status 0 and is refused below.
            if (byte(at) & 0x80) status = byte(at++);
            if (status == 0xFF) {
                const std::uint8_t kind = byte(at++);
                std::uint32_t len = 0;
                do len = (len << 7) | (byte(at) & 0x7F);
                while (byte(at++) & 0x80);
                if (kind == 0x51 && len == 3)
                    tempo[tick] = (byte(at) << 16) | (byte(at + 1) << 8) | byte(at + 2);
                if (kind == 0x2F) ended = true;
                at += len;
            } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
                // These two messages carry one data byte where the other channel messages carry
                // two; a wrong step would put the rest of the track out of line.
                if ((status & 0xF0) == 0xC0) out.programs.insert((status & 0x0F) * 128 + byte(at));
                at += 1;
            } else if (status >= 0x80 && status < 0xF0) {
                const int type = status & 0xF0, channel = status & 0x0F, key = byte(at);
                const int velocity = byte(at + 1);
                at += 2;
                // A note-on with velocity 0 counts as a note-off and falls to the next branch.
                if (type == 0x90 && velocity > 0) {
                    ++sounding[channel * 128 + key];
                    ++out.notes;
                    out.channels.insert(channel);
                } else if (type == 0x80 || type == 0x90) {
                    if (--sounding[channel * 128 + key] < 0)
                        return Failed("note-off without its note");
                }
            } else {
                return Failed("unexpected status byte");
            }
        }
        // The end event has to land exactly on the chunk's stated length, neither before it nor
        // past it.
        if (!ended || at != end) return Failed("track does not end in its end-of-track event");
        for (const auto& [key, count] : sounding) out.hangingNotes += count;
        lastTick = std::max(lastTick, tick);
    }
    if (out.tracks != declared) return Failed("track count differs from the header");
    // Seconds up to the last event, through the tempo changes.
    long previous = 0;
    // Each stretch is timed by the tempo before the change. At 480 ticks a quarter, 960 ticks at
    // 500000 and 960 more at 250000 give 1 + 0.5 seconds.
    double us = tempo.begin()->second;
    for (const auto& [tick, value] : tempo) {
        if (tick > lastTick) break;
        out.seconds += (tick - previous) * us / division / 1e6;
        previous = tick;
        us = value;
    }
    out.seconds += (lastTick - previous) * us / division / 1e6;
    return out;
}

TEST(Music, PiecesAreSoundStandardMidiFilesMadeAlike) {
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    const std::string manifestPath = std::string(MANIFEST_DIR) + "/music.txt";
    const std::string command = std::string(MUSIC_GENERATOR) + " music --out " +
                                again.path().toStdString() + " --manifest " + manifestPath +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    assets::Manifest manifest;
    std::string error;
    ASSERT_TRUE(assets::ReadManifest(manifestPath, manifest, &error)) << error;
    ASSERT_GE(manifest.names.size(), 3u);
    ASSERT_LE(manifest.names.size(), 4u);

    auto player = media::FluidMidiPlayer::Create(media::FindSoundfont(), false);
    ASSERT_TRUE(player) << "no General MIDI soundfont";
    for (const std::string& name : manifest.names) {
        SCOPED_TRACE(name);
        const std::string path = std::string(REDUDE_PROGRAM_DIR) + "/" + name;
        QByteArray built, second;
        ASSERT_TRUE(assets::ReadFileBytes(path, built));
        ASSERT_TRUE(assets::ReadFileBytes(again.path().toStdString() + "/" + name, second));
        EXPECT_TRUE(built == second) << "a second run differs from the build's";
        EXPECT_EQ(media::CheckMidiFile(path), media::MidiError::None);
        const std::vector<char> bytes(built.begin(), built.end());

        const MidiSummary s = Summarise(bytes);
        ASSERT_EQ(s.error, "");
        EXPECT_EQ(s.hangingNotes, 0);
        EXPECT_GE(s.tracks, 4);  // the conductor and three instruments at least
        EXPECT_GE(s.notes, 150);
        EXPECT_GE(s.seconds, 45.0);
        EXPECT_LE(s.seconds, 300.0);
        // Every channel that plays, other than the drums, names its instrument.
        for (int channel : s.channels) {
            if (channel == music::DrumChannel) continue;
            bool named = false;
            // Undoes the packing of `programs`: 261 is program 5 on channel 2.
            for (int p : s.programs) named = named || p / 128 == channel;
            EXPECT_TRUE(named) << "channel " << channel << " has no program";
        }

        // Audible from its first seconds on.
        ASSERT_EQ(player->Load(path), media::MidiError::None);
        ASSERT_TRUE(player->Play());
        // One second at 44100 frames, two samples to a frame; the loop fills it four times over.
        std::vector<float> frames(2 * 44100);
        double energy = 0;
        for (int second = 0; second < 4; ++second) {
            ASSERT_TRUE(player->Render(frames.data(), 44100));
            for (float v : frames) energy += double(v) * v;
        }
        player->Stop();
        // Mean square in decibels: -60 means an average of 1e-6. The tiny addend keeps the
        // logarithm finite, so pure silence gives -200 and fails.
        EXPECT_GT(10 * std::log10(energy / (4.0 * frames.size()) + 1e-20), -60.0);
    }
}

TEST(Score, PitchesLengthsChordsAndMarks) {
    struct Case {
        const char* pitch;
        int key;
    } keys[] = {{"c4", 60},  {"a4", 69}, {"f#5", 78}, {"bb3", 58}, {"b3", 59},
                {"c#0", 13}, {"h4", -1}, {"c", -1},   {"c#", -1},  {"d4x", -1}};
    // Twelve keys an octave with c0 at 12, so f#5 is 72 + 6. In bb3 the second b is the flat. What
    // is no pitch gives -1.
    for (const Case& c : keys) EXPECT_EQ(music::KeyOf(c.pitch), c.key) << c.pitch;

    music::Song song(120, 4, 4);
    const int track = song.AddTrack({"Piano", 0, 0});
    music::Voice voice(song, track);
    // A bar of four lengths, a rest and a chord: 0.5 + 0.75 + 0.25 + 1 + 1.5 beats.
    voice.Play("!f c4e d4e. e4s | rq [c4 e4 g4]q.");
    EXPECT_EQ(voice.Tick(), music::TicksPerQuarter * 4);
    voice.Play("g4q g4");  // a note without a length keeps the last
    EXPECT_EQ(voice.Tick(), music::TicksPerQuarter * 6);
    const MidiSummary s = Summarise([&] {
        // Kept in a local so that both iterators come from the same result.
        const auto bytes = song.Bytes();
        return std::vector<char>(bytes.begin(), bytes.end());
    }());
    EXPECT_EQ(s.error, "");
    // Three single notes and three of the chord, then the two g4; the rest adds none.
    EXPECT_EQ(s.notes, 8);
    EXPECT_EQ(s.hangingNotes, 0);

    // In turn an unknown pitch, length and mark, a chord left open and trailing text. They come
    // after the song's bytes were read, so they cannot disturb the counts above.
    for (const char* bad : {"x4q", "c4z", "!loud", "[c4 e4", "c4q.x"})
        EXPECT_THROW(voice.Play(bad), std::invalid_argument) << bad;
}

}  // namespace
