// sound_generator CATEGORY --out PROGRAM_DIR --manifest FILE [--made FILE]:
// synthesises the category's sounds into PROGRAM_DIR/Sound/.
#include <QByteArray>

#include <string>

#include "assets/common/generator.h"
#include "assets/sounds/soundbank.h"

namespace {

// The returned function keeps the bare pointer, so the name must outlive it, as main's literals
// do. SoundCategory's result is dereferenced unchecked, so the name has to be one that it knows.
assets::Generate Category(const char* category) {
    return [category](assets::Output& out) {
        for (const sounds::SoundRecipe& recipe : *sounds::SoundCategory(category)) {
            const auto bytes = sounds::WaveBytes(sounds::Render(recipe));
            // The size is passed explicitly because wave data holds zero bytes.
            const QByteArray file(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size()));
            // The first failed write ends the category.
            if (!out.Write(std::string("Sound/") + recipe.name, file)) return false;
        }
        return true;
    };
}

}  // namespace

int main(int argc, char** argv) {
    return assets::RunGenerator(argc, argv,
                                {{"sounds-game", Category("sounds-game")},
                                 {"sounds-creatures", Category("sounds-creatures")},
                                 {"sounds-scene", Category("sounds-scene")}});
}
