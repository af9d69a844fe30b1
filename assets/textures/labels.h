// The board's coordinate labels: one picture per file letter and rank digit
// (Textures/F1.jpg .. F8.jpg, FA.jpg .. FH.jpg), a light glyph on pure black,
// which the engine's 2D texts key out.
#pragma once

#include "assets/common/generator.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace textures {

struct LabelFile {
    std::string name;  // "Textures/FA.jpg"
    char glyph;        // 'A'
};

constexpr int kLabelSize = 128;

std::vector<LabelFile> LabelFiles();  // manifest order: digits, then letters
QByteArray MakeLabel(char glyph);
bool WriteLabels(assets::Output& out);

}  // namespace textures
