// Qt's key codes as the virtual-key codes that window messages carry.
#pragma once

#include <cstdint>

// 0 for keys without a virtual-key code of their own here. Shift+Tab
// (Qt's Backtab) is Tab.
std::uint16_t QtKeyToVirtualKey(int qtKey);
// The same for a key of the numeric keypad, whose digits, operators and
// decimal point have codes of their own.
std::uint16_t QtKeyToVirtualKey(int qtKey, bool keypad);
