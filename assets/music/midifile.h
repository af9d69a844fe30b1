// A Standard MIDI File (format 1) built in memory: a conductor track with
// the tempo and metre, then one track per instrument with its General MIDI
// program, volume, pan and effect depths, and its notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

constexpr int TicksPerQuarter = 480;
constexpr int DrumChannel = 9;  // General MIDI's percussion channel (10 counted from 1)

struct Instrument {
    std::string name;
    int channel = 0;
    int program = 0;  // General MIDI program, 0-based; ignored on the drum channel
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
};

class Song {
public:
    Song(double quarterBpm, int beatsPerBar, int beatUnit);

    // The new track's index.
    int AddTrack(const Instrument& instrument);
    void Note(int track, int tick, int duration, int key, int velocity);
    // A controller change (e.g. 7 volume, 11 expression) at a tick.
    void Control(int track, int tick, int controller, int value);
    void TempoAt(int tick, double quarterBpm);

    int TicksPerBar() const { return ticksPerBar_; }
    // The whole file: header, conductor track, instrument tracks, each
    // ending in an end-of-track event.
    std::vector<std::uint8_t> Bytes() const;

private:
    struct Event {
        int tick;
        int order;  // ties at one tick: controls, then note-offs, then note-ons
        std::vector<std::uint8_t> data;
    };
    struct Track {
        Instrument instrument;
        std::vector<Event> events;
    };
    static std::vector<std::uint8_t> Chunk(const std::vector<Event>& events);

    int ticksPerBar_;
    std::vector<Event> conductor_;
    std::vector<Track> tracks_;
};

}  // namespace music
