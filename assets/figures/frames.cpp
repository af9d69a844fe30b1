/*
 * Turns the text table of animation ranges into FrameTable records and tells, for one frame
 * number, which motion it shows and how far along it is. Reading is strict: the first bad line
 * stops it with the path and line number, and tables read before it stay in the output. MotionOf
 * keeps no state; it relies on the range checks made while reading, such as an end that is not
 * before its start.
 */
#include "assets/figures/frames.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace figures {

int FrameTable::FrameCount() const {
    int n = 0;
    for (const Range& r : entries) n = std::max(n, r.end + 1);
    return n;
}

namespace {

bool ParseRange(const std::string& text, Range& r) {
    const auto dash = text.find('-');
    if (dash == std::string::npos || dash == 0) return false;
    try {
        std::size_t used = 0;
        r.start = std::stoi(text.substr(0, dash), &used);
        // stoi stops quietly at the first character it cannot use, so the count must reach the
        // dash: "1x-5" uses 1 character of 2 and is refused. Empty or overflowing numbers throw
        // and land in the catch.
        if (used != dash) return false;
        r.end = std::stoi(text.substr(dash + 1), &used);
        if (used != text.size() - dash - 1) return false;
    } catch (...) {
        return false;
    }
    return r.start >= 0 && r.end >= r.start && r.end < 512;
}

}  // namespace

bool ReadFrameTables(const std::string& path, std::vector<FrameTable>& out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        FrameTable t;
        std::string steps;
        bool ok = bool(words >> t.model);
        for (Range& r : t.entries) {
            std::string w;
            ok = ok && (words >> w) && ParseRange(w, r);
        }
        ok = ok && (words >> steps);
        // A lone "-" leaves both steps at -1, which MotionOf takes as no steps.
        if (ok && steps != "-") {
            Range s;
            ok = ParseRange(steps, s);
            t.step1 = s.start;
            t.step2 = s.end;
        }
        if (!ok) {
            if (error) *error = path + ":" + std::to_string(number) + ": bad frame table line";
            return false;
        }
        out.push_back(t);
    }
    return true;
}

FrameMotion MotionOf(const FrameTable& t, int frame) {
    FrameMotion m;
    const auto inside = [&](int e) {
        return frame >= t.entries[std::size_t(e)].start && frame <= t.entries[std::size_t(e)].end;
    };
    // A one-shot range 10-19 divides by 9 and ends on phase 1; a loop divides by 10 and ends on
    // 0.9, since its next frame is the first again. A one-frame range gives 0.
    const auto phase = [&](int e, bool loop) {
        const Range& r = t.entries[std::size_t(e)];
        const int span = r.end - r.start + (loop ? 1 : 0);
        return span > 0 ? float(frame - r.start) / float(span) : 0.0f;
    };
    const Range& run = t.entries[2];
    const float span = float(run.end - run.start + 1);
    const auto inRun = [&](int f) { return f >= run.start && f <= run.end; };
    if (t.step1 >= 0 && inRun(t.step1) && inRun(t.step2)) {
        m.step1 = std::clamp(float(t.step1 - run.start) / span, 0.0f, 1.0f);
        m.step2 = std::clamp(float(t.step2 - run.start) / span, 0.0f, 1.0f);
        // Equal step frames would leave no time between footfalls, so they are set half a cycle
        // apart. The sum may pass 1; the gait uses just the difference.
        if (m.step2 <= m.step1) m.step2 = m.step1 + 0.5f;
    }
    if (inside(4))
        m.motion = Motion::Death, m.phase = phase(4, false);
    else if (inside(5))
        m.motion = Motion::Attack, m.phase = phase(5, false);
    else if (inside(2) && run.end > run.start)
        m.motion = Motion::Run, m.phase = phase(2, true);
    else if (inside(1))
        m.motion = Motion::Idle, m.phase = phase(1, false);
    else if (inside(7))
        m.motion = Motion::Victory, m.phase = phase(7, false);
    else
        m.motion = Motion::Rest, m.phase = float(frame % 8) / 8.0f;
    return m;
}

}  // namespace figures
