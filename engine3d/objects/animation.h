// A flip-book animation in one texture: the texture is cut into a grid of
// equal cells and one cell shows at a time, stepped at a number of frames
// per second by a mode (still, play once forwards or backwards, loop,
// ping-pong, random cells). It only counts frames: the image quad turns the
// frame into texture coordinates, the screen sprite into a rectangle of one
// row of cells.
#pragma once

#include "platform/d3d9/d3dtypes.h"

#include <cstdint>

// Modes.
constexpr std::uint8_t AnimStill = 0;
constexpr std::uint8_t AnimOnceForwardHold = 1;   // ends in state 2
constexpr std::uint8_t AnimOnceForward = 2;       // ends in state 1
constexpr std::uint8_t AnimOnceBackwardHold = 5;  // to frame 0, ends in state 2
constexpr std::uint8_t AnimOnceBackward = 6;      // to the start frame, ends in state 1
constexpr std::uint8_t AnimLoop = 8;
constexpr std::uint8_t AnimPingPong = 9;
constexpr std::uint8_t AnimRandom = 10;

// States that Update returns.
constexpr std::uint8_t AnimWrapped = 0;  // back at the start frame (or not yet stepped)
constexpr std::uint8_t AnimEnded = 1;    // modes 2 and 6
constexpr std::uint8_t AnimHeld = 2;     // modes 1 and 5
constexpr std::uint8_t AnimRunning = 3;
constexpr std::uint8_t AnimBackwards = 4;  // ping-pong
constexpr std::uint8_t AnimForwards = 5;   // ping-pong

class TAnimation {
public:
    // The texture must be an engine texture (RangeError otherwise), columns
    // and rows at least 1 (RangeError instead of a division by zero).
    TAnimation(std::int16_t texture, std::int16_t frameCount, std::int16_t columns,
               std::int16_t rows);

    void SetMode(std::uint8_t mode) { Mode = mode; }
    void SetSpeed(std::int8_t framesPerSecond) { Speed = framesPerSecond; }
    // Restarts at Frame (or at the last frame when playing backwards); the
    // step timer keeps its value.
    void Start(std::int16_t startFrame);
    // One frame of the engine's frame time: at most one step; the state.
    std::uint8_t Update();
    // Ignored unless the index names an engine texture that holds one.
    void SetTexture(std::int16_t texture);
    // The texture's top level size again, and the cell size from it.
    void RefreshSize();
    std::int32_t GetTexture() const { return Texture; }
    std::int8_t GetFrame() const { return Frame; }
    // Column and row of the frame, counted row by row from the top left.
    void GetCellPos(std::int32_t& column, std::int32_t& row) const;
    // The frame's cell in a single row across the top of the texture.
    void GetCellRect(RECT& r) const;

    std::int8_t Frame = 0;
    std::uint8_t Mode = AnimStill;
    std::int8_t Speed = 5;
    std::int32_t Texture = -1;
    float Time = 0;
    std::int32_t StartFrame = 0;
    std::int32_t TextureWidth = 0, TextureHeight = 0;
    std::int32_t CellWidth = 0, CellHeight = 0;
    std::int32_t Columns = 1, Rows = 1;
    std::int32_t FrameCount = 0;
    std::uint8_t State = AnimWrapped;
    bool Changed = true;

private:
    void Step();
};
