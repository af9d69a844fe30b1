// The texture files of the board designs, the piece materials, the cube
// maps and the tables, each with the recipe that makes it. Every list is in
// manifest order; a file's bytes depend only on its recipe.
#pragma once

#include "assets/common/generator.h"

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

namespace textures {

enum class Kind { Colour, NormalMap, CubeMap, Whole };  // Whole: a picture that need not tile

struct TextureFile {
    std::string name;  // relative to the program folder, e.g. "Textures/white.jpg"
    int size;          // width and height (a cube map's face)
    Kind kind;
    std::function<QByteArray()> make;
};

std::vector<TextureFile> BoardTextures();     // textures-board
std::vector<TextureFile> MaterialTextures();  // textures-material
std::vector<TextureFile> CubeMaps();          // cubemaps
std::vector<TextureFile> TableTextures();     // the tables' textures (category tables)

// Makes the files a few at a time and writes them in list order.
bool WriteTextures(const std::vector<TextureFile>& files, assets::Output& out);

}  // namespace textures
