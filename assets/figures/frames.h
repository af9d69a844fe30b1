// The frame table of each figure (assets/manifest/md2-frames.tab): the ten
// animation entries the game plays (start and end frame) and the two step
// frames of the run, and which motion each frame of the file shows.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace figures {

struct Range {
    int start = 0, end = 0;
};

struct FrameTable {
    std::string model;              // file name without ".md2"
    std::array<Range, 10> entries;  // 0 stand, 1 idle, 2 run, 4 death, 5 attack, 7 victory, 9 whole
    int step1 = -1, step2 = -1;     // -1: no steps
    int FrameCount() const;         // the largest end frame + 1
};

// Reads the table; false with a message on a malformed line.
bool ReadFrameTables(const std::string& path, std::vector<FrameTable>& out, std::string* error);

enum class Motion { Idle, Run, Attack, Death, Victory, Rest };

struct FrameMotion {
    Motion motion = Motion::Rest;
    float phase = 0;  // 0 .. 1 through the range (a run's last frame stops short of 1)
    float step1 = 0, step2 = 0.5f;  // the run's step frames as phases
};

// The motion of one frame: where ranges share frames the death wins, then
// the attack, the run, the idle and the victory; frames of no range rest.
FrameMotion MotionOf(const FrameTable& table, int frame);

}  // namespace figures
