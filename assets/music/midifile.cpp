/*
 * Turns a song held as lists of timed events into the bytes of a Standard MIDI File. Callers
 * append events with absolute ticks, in whatever order suits them, to the conductor list or to a
 * track's list. Bytes then hands each list to Chunk, which sorts a copy, converts ticks to delta
 * times and wraps the result with its tag and length. The stored lists stay as they were, so more
 * events can be added after a call to Bytes.
 */
#include "assets/music/midifile.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Collects seven-bit groups lowest first, then writes them in reverse with the top bit set on all
// but the last: 480 is 3 * 128 + 96 and becomes 83 60. Zero still yields one byte because the loop
// body runs before the test, and five groups cover 32 bits.
void PutVarLen(std::vector<std::uint8_t>& b, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n--) b.push_back(static_cast<std::uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

std::uint8_t Clamp7(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 127));
}

std::vector<std::uint8_t> TempoBytes(double bpm) {
    const auto us = static_cast<std::uint32_t>(std::lround(60000000.0 / bpm));
    return {0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)};
}

std::vector<std::uint8_t> TextBytes(std::uint8_t kind, const std::string& text) {
    std::vector<std::uint8_t> b = {0xFF, kind};
    PutVarLen(b, static_cast<std::uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

}  // namespace

Song::Song(double quarterBpm, int beatsPerBar, int beatUnit)
    : ticksPerBar_(beatsPerBar * TicksPerQuarter * 4 / beatUnit) {
    // The metre event stores the beat unit as a power of two, so 8 is written as 3.
    int log2 = 0;
    while ((1 << log2) < beatUnit) ++log2;
    conductor_.push_back({0, 0, TempoBytes(quarterBpm)});
    conductor_.push_back(
        {0, 0, {0xFF, 0x58, 0x04, Clamp7(beatsPerBar), std::uint8_t(log2), 24, 8}});
}

int Song::AddTrack(const Instrument& in) {
    Track t{in, {}};
    const auto status = [&](std::uint8_t kind) { return std::uint8_t(kind | (in.channel & 0x0F)); };
    t.events.push_back({0, 0, TextBytes(0x03, in.name)});
    // The drum channel gets no program change, so its program value has no effect.
    if (in.channel != DrumChannel) t.events.push_back({0, 0, {status(0xC0), Clamp7(in.program)}});
    t.events.push_back({0, 0, {status(0xB0), 7, Clamp7(in.volume)}});
    t.events.push_back({0, 0, {status(0xB0), 10, Clamp7(in.pan)}});
    t.events.push_back({0, 0, {status(0xB0), 91, Clamp7(in.reverb)}});
    t.events.push_back({0, 0, {status(0xB0), 93, Clamp7(in.chorus)}});
    tracks_.push_back(std::move(t));
    return int(tracks_.size()) - 1;
}

// Adds both ends of a note at once. Velocity is at least 1 because a note-on with velocity 0 means
// note-off in MIDI, and duration is at least 1 so that the end falls after the start.
void Song::Note(int track, int tick, int duration, int key, int velocity) {
    Track& t = tracks_.at(track);
    const std::uint8_t ch = std::uint8_t(t.instrument.channel & 0x0F);
    // The order field keeps a repeated key's note-off before its next note-on.
    t.events.push_back(
        {tick, 2, {std::uint8_t(0x90 | ch), Clamp7(key), Clamp7(std::max(velocity, 1))}});
    t.events.push_back(
        {tick + std::max(duration, 1), 1, {std::uint8_t(0x80 | ch), Clamp7(key), 64}});
}

void Song::Control(int track, int tick, int controller, int value) {
    Track& t = tracks_.at(track);
    t.events.push_back(
        {tick,
         0,
         {std::uint8_t(0xB0 | (t.instrument.channel & 0x0F)), Clamp7(controller), Clamp7(value)}});
}

void Song::TempoAt(int tick, double quarterBpm) {
    conductor_.push_back({tick, 0, TempoBytes(quarterBpm)});
}

std::vector<std::uint8_t> Song::Chunk(const std::vector<Event>& unsorted) {
    std::vector<Event> events = unsorted;
    // Stability matters: events equal in tick and order keep their insertion order, so the setup
    // from AddTrack precedes later controls at tick 0.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    int last = 0;
    for (const Event& e : events) {
        PutVarLen(body, static_cast<std::uint32_t>(e.tick - last));
        body.insert(body.end(), e.data.begin(), e.data.end());
        last = e.tick;
    }
    // Added before the size is taken, since the chunk length includes the end-of-track event.
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
    Put32(chunk, static_cast<std::uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<std::uint8_t> Song::Bytes() const {
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // The conductor chunk counts as a track.
    const int tracks = int(tracks_.size()) + 1;
    out.push_back(std::uint8_t(tracks >> 8));
    out.push_back(std::uint8_t(tracks));
    out.push_back(std::uint8_t(TicksPerQuarter >> 8));
    out.push_back(std::uint8_t(TicksPerQuarter & 0xFF));
    const auto conductor = Chunk(conductor_);
    out.insert(out.end(), conductor.begin(), conductor.end());
    for (const Track& t : tracks_) {
        const auto chunk = Chunk(t.events);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace music
