/*
 * Steps a frame number through the cells of a texture grid and works out where the current cell
 * lies. The constructor and SetTexture measure the texture through RefreshSize, Start puts the
 * frame and state where the mode begins, and Update adds the engine's frame time to a timer and
 * calls Step once one frame's duration has passed. Step works from Mode, Frame, StartFrame and,
 * for ping-pong, the State left by the call before. So the mode has to be set before Start:
 * ping-pong moves only while its state is forwards or backwards, and Start is what first sets
 * that.
 */
#include "engine3d/objects/animation.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/engineaccess.h"
#include "platform/base/pascal.h"

namespace {

bool InTextureList(std::int32_t index) {
    return GameEngine && index >= 0 && std::size_t(index) < GameEngine->Textures.size();
}

}  // namespace

TAnimation::TAnimation(std::int16_t texture, std::int16_t frameCount, std::int16_t columns,
                       std::int16_t rows)
    : Texture(texture), Columns(columns), Rows(rows), FrameCount(frameCount) {
    // Checks the index alone, so a slot without a texture passes here and RefreshSize then leaves
    // the sizes at zero. SetTexture is stricter and wants an actual texture.
    if (!InTextureList(texture)) throw RangeError();
    RefreshSize();
}

void TAnimation::RefreshSize() {
    // A grid without columns or rows has no cells to divide into.
    if (Columns < 1 || Rows < 1) throw RangeError();
    TextureWidth = TextureHeight = 0;
    if (IDirect3DTexture9* t = EngineTexture(Texture)) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(t->GetLevelDesc(0, &desc))) {
            TextureWidth = std::int32_t(desc.Width);
            TextureHeight = std::int32_t(desc.Height);
        }
    }
    // Whole-number division: 256 pixels in 4 columns make cells of 64, while 100 in 3 make 33 and
    // leave the last pixel column outside the grid.
    CellWidth = TextureWidth / Columns;
    CellHeight = TextureHeight / Rows;
}

void TAnimation::SetTexture(std::int16_t texture) {
    if (!EngineTexture(texture)) return;
    Texture = texture;
    RefreshSize();
    Changed = true;
}

void TAnimation::Start(std::int16_t startFrame) {
    StartFrame = startFrame;
    Changed = true;
    switch (Mode) {
        case AnimStill:
        case AnimOnceForwardHold:
        case AnimOnceForward:
        case AnimLoop:
        case AnimRandom:
            Frame = CheckedNarrow<std::int8_t>(startFrame);
            State = AnimRunning;
            break;
        case AnimOnceBackwardHold:
        case AnimOnceBackward:
            // Backward play begins at the last frame, 7 for a count of 8; startFrame is then where
            // AnimOnceBackward stops, not where it starts.
            Frame = CheckedNarrow<std::int8_t>(FrameCount - 1);
            State = AnimRunning;
            break;
        case AnimPingPong:
            Frame = CheckedNarrow<std::int8_t>(startFrame);
            State = AnimForwards;
            break;
        default:
            break;
    }
}

std::uint8_t TAnimation::Update() {
    if (Mode == AnimStill) {
        State = AnimRunning;
        return State;
    }
    const std::int8_t before = Frame;
    Time += GameEngine ? float(GameEngine->FrameTime) : 0.0f;
    // Speed 0 never steps; at most one step per frame, the rest of the time
    // is dropped.
    if (Speed != 0 && 1.0f / float(Speed) < Time) {
        Step();
        Time = 0;
    }
    // Replaces the true that Start or SetTexture stored, so a reader has to look at Changed before
    // the next Update.
    Changed = Frame != before;
    return State;
}

void TAnimation::Step() {
    const std::int32_t frame = Frame, last = FrameCount - 1;
    auto to = [this](std::int32_t f) { Frame = CheckedNarrow<std::int8_t>(f); };
    switch (Mode) {
        case AnimOnceForwardHold:
        case AnimOnceForward:
            if (frame < last) {
                to(frame + 1);
                State = AnimRunning;
            } else {
                State = Mode == AnimOnceForward ? AnimEnded : AnimHeld;
            }
            break;
        case AnimOnceBackwardHold:
            if (frame > 0) {
                to(frame - 1);
                State = AnimRunning;
            } else {
                State = AnimHeld;
            }
            break;
        case AnimOnceBackward:
            if (frame > StartFrame) {
                to(frame - 1);
                State = AnimRunning;
            } else {
                State = AnimEnded;
            }
            break;
        case AnimLoop:
            if (frame < last) {
                to(frame + 1);
                State = AnimRunning;
            } else {
                to(StartFrame);
                State = AnimWrapped;
            }
            break;
        case AnimPingPong:
            if (State == AnimForwards) {
                if (frame < last) {
                    to(frame + 1);
                } else {
                    to(frame - 1);
                    State = AnimBackwards;
                }
            } else if (State == AnimBackwards) {
                if (frame > StartFrame) {
                    to(frame - 1);
                } else {
                    to(frame + 1);
                    State = AnimForwards;
                }
            }
            break;
        case AnimRandom: {
            State = AnimRunning;
            // One frame has no other to go to.
            if (FrameCount < 2) break;
            // Draws again until the number differs from the current frame, which is why a single
            // frame had to leave above.
            std::int32_t n = frame;
            while (n == frame) n = std::int32_t(Round(Random() * double(last)));
            to(n);
            break;
        }
        default:
            break;
    }
}

void TAnimation::GetCellPos(std::int32_t& column, std::int32_t& row) const {
    // Frame 7 in 4 columns gives row 1 and column 7 - 4 = 3.
    row = Frame / Columns;
    column = Frame - row * Columns;
}

void TAnimation::GetCellRect(RECT& r) const {
    r.left = Frame * CellWidth;
    r.top = 0;
    r.right = r.left + CellWidth;
    r.bottom = TextureHeight;
}
