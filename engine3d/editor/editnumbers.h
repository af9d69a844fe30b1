// Numbers in the editor's boxes: floats in the general format with 15
// significant digits and the locale's decimal separator (a 32-bit float is
// widened first, so 0.1f shows 0.100000001490116), integers as plain
// decimals; read back with the matching conversions, which raise
// EConvertError on text that does not convert.
#pragma once

#include <QString>

#include <cstdint>

QString FloatText(double value);
QString IntText(std::int64_t value);
double TextToFloat(const QString& text);
std::int32_t TextToInt(const QString& text);
