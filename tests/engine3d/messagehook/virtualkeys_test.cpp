// Qt keys to the virtual-key codes of key messages.
#include "engine3d/core/virtualkeys.h"

#include <gtest/gtest.h>

#include <Qt>

// Letters and digits have their ASCII values as codes, 0x41 for A and 0x30 for 0, while a key
// without a code gives 0.
TEST(VirtualKeys, QtKeysMapToTheirCodes) {
    struct Case {
        int key;
        std::uint16_t code;
    } cases[] = {
        {Qt::Key_Up, 0x26},     {Qt::Key_Down, 0x28},     {Qt::Key_Left, 0x25},
        {Qt::Key_Right, 0x27},  {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22},
        {Qt::Key_A, 0x41},      {Qt::Key_Y, 0x59},        {Qt::Key_Z, 0x5A},
        {Qt::Key_0, 0x30},      {Qt::Key_9, 0x39},        {Qt::Key_F1, 0x70},
        {Qt::Key_F12, 0x7B},    {Qt::Key_Escape, 0x1B},   {Qt::Key_Return, 0x0D},
        {Qt::Key_Space, 0x20},  {Qt::Key_Shift, 0x10},    {Qt::Key_unknown, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QtKeyToVirtualKey(c.key), c.code) << std::hex << c.key;
}

// Qt reports Shift+Tab as a key of its own, which still has to give the Tab code. The keypad flag
// splits keys that Qt gives one value: 5 is 0x65 on the keypad and 0x35 elsewhere. The up arrow
// keeps 0x26 even with the flag set.
TEST(VirtualKeys, ShiftTabAndTheKeypadKeepTheirOwnCodes) {
    struct Case {
        int key;
        bool keypad;
        std::uint16_t code;
    } cases[] = {
        {Qt::Key_Backtab, false, 0x09}, {Qt::Key_Plus, true, 0x6B},  {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Plus, false, 0xBB},    {Qt::Key_Minus, false, 0xBD}, {Qt::Key_5, true, 0x65},
        {Qt::Key_5, false, 0x35},       {Qt::Key_Up, true, 0x26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.key, c.keypad), c.code) << std::hex << c.key << c.keypad;
}
