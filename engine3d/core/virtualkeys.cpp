/*
 * Maps key codes by range arithmetic where both sides number their keys in a row, and by a table
 * search for the rest. The keypad form handles the codes that differ on the keypad and leaves all
 * others to the general form.
 */
#include "engine3d/core/virtualkeys.h"

#include <Qt>

namespace {

struct KeyPair {
    int Qt;
    std::uint16_t Vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Plus, 0xBB},     {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},     {Qt::Key_Period, 0xBE},   {Qt::Key_Backtab, 0x09},
};

}  // namespace

std::uint16_t QtKeyToVirtualKey(int qtKey) {
    // Digits and letters share their codes (upper-case letters for both).
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return std::uint16_t(qtKey);
    // F1 to F24 are consecutive on both sides: F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return std::uint16_t(0x70 + qtKey - Qt::Key_F1);
    for (const KeyPair& k : kKeys)
        if (k.Qt == qtKey) return k.Vk;
    return 0;
}

std::uint16_t QtKeyToVirtualKey(int qtKey, bool keypad) {
    if (keypad) {
        // Keypad digits start at 0x60, so 5 gives 0x65 here and 0x35 in the general form.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::uint16_t(0x60 + qtKey - Qt::Key_0);
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return 0x6A;
            case Qt::Key_Plus:
                return 0x6B;
            case Qt::Key_Minus:
                return 0x6D;
            // The decimal key sends a point or a comma, depending on the keyboard layout; both
            // mean the one key.
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return 0x6E;
            case Qt::Key_Slash:
                return 0x6F;
            default:
                break;
        }
    }
    // Keypad Enter and the arrows end up here and get the main keys' codes.
    return QtKeyToVirtualKey(qtKey);
}
