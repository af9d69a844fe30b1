// Qt's key codes as the virtual-key codes that window messages carry.
#pragma once

#include <cstdint>

// 0 for keys without a virtual-key code of their own here.
std::uint16_t QtKeyToVirtualKey(int qtKey);
