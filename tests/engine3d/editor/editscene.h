// Small scenes for the editor's edit and command tests: box models and the
// skinned bar in the Data folder, pictures in Textures, the effect files the
// models are lit with, and selecting an object the way a pick does.
#pragma once

#include "engine3d/editor/editnumbers.h"
#include "tests/engine3d/editor/editorfixture.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/xskinwriter.h"
#include "tests/engine3d/support/xwriter.h"

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <string>

class EditSceneTest : public EditorTest {
protected:
    // A picture of one colour in Textures.
    void WriteTexture(const std::string& name, QColor colour = QColor(200, 150, 100)) {
        std::filesystem::create_directories(folder / "Textures");
        const QByteArray bytes = fixtures::Bmp(8, 8, colour);
        std::ofstream out(folder / "Textures" / name, std::ios::binary);
        out.write(bytes.constData(), bytes.size());
    }
    // A unit box in Data, one subset per side of the two materials (red
    // with Texture, green), so that a save has something to keep.
    void WriteBox(const std::string& name, const std::string& texture = {}) {
        const fixtures::XMesh box = fixtures::XBox(
            TD3DVector(-0.5f, 0, -0.5f), TD3DVector(0.5f, 1, 0.5f),
            {fixtures::ColourMaterial(0xFFFF0000, texture), fixtures::ColourMaterial(0xFF00FF00)},
            1, true);
        ASSERT_TRUE(
            fixtures::WriteBytes((folder / "Data" / name).string(), fixtures::XMeshFile(box)));
    }
    void WriteBar(const std::string& name) {
        ASSERT_TRUE(
            fixtures::WriteBytes((folder / "Data" / name).string(), fixtures::XSkinnedBar()));
    }
    // The lighting effects that new models get.
    void WriteShaders() {
        std::filesystem::create_directories(folder / "Shader");
        for (const char* file : {"lights.fx", "pmap.fx"})
            std::filesystem::copy_file(
                std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / file,
                folder / "Shader" / file, std::filesystem::copy_options::overwrite_existing);
    }
    std::int32_t AddModel(const std::string& name, std::uint8_t mode = 0) {
        const TD3DVector origin(0, 0, 0);
        return engine->AddD3DObject(name, origin, origin, TD3DVector(1, 1, 1), 5, mode, 0, 1.0f,
                                    "");
    }
    // Selected as the game's editor pick does it, and shown.
    bool Select(std::uint8_t kind, std::int32_t index) {
        SelectedId = std::int32_t(kind) * 100000 + index;
        return edit->ShowSelectedObject();
    }
    static void Type(QLineEdit* box, double value) { box->setText(FloatText(value)); }
    static void Type(QLineEdit* box, const char* text) { box->setText(QString::fromUtf8(text)); }
};
