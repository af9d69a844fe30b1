// figures_generate CATEGORY --out PROGRAM_DIR --manifest FILE [--made FILE]:
// the animated figures (md2: Data/*.md2 after the frame table), their skins
// (skins: Textures/*.jpg) and the effect textures (textures-effects).
#include "assets/common/generator.h"
#include "assets/common/pictures.h"
#include "assets/figures/creatures.h"
#include "assets/figures/skins.h"

#include <QByteArray>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace figures;

// Keeps what follows the last slash, so "Textures/fire.tga" gives "fire.tga"; a name without a
// slash comes back whole.
std::string Base(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool Models(assets::Output& out) {
    std::vector<FrameTable> tables;
    std::string error;
    if (!ReadFrameTables(MD2_FRAMES, tables, &error)) {
        std::fprintf(stderr, "figures_generate: %s\n", error.c_str());
        return false;
    }
    std::vector<std::future<std::string>> jobs;
    for (const FrameTable& t : tables) {
        const Creature* c = FindCreature(t.model);
        if (!c) {
            std::fprintf(stderr, "figures_generate: no figure \"%s\"\n", t.model.c_str());
            return false;
        }
        // The job owns a copy of the table but holds just a pointer to the creature. On an early
        // return the futures' destructors still wait for jobs already started, as std::async
        // requires.
        jobs.push_back(std::async(std::launch::async, [c, t] { return MD2Of(*c, t); }));
    }
    // Results are collected in table order on this thread, whichever job ends first. jobs[i] pairs
    // with tables[i] because the loop above adds one job per table or leaves the function.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string bytes = jobs[i].get();
        if (!out.Write("Data/" + tables[i].model + ".md2",
                       QByteArray(bytes.data(), qsizetype(bytes.size()))))
            return false;
    }
    return true;
}

bool Skins(assets::Output& out) {
    struct Job {
        std::string name;
        std::future<QByteArray> bytes;
    };
    std::vector<Job> jobs;
    std::uint32_t seed = 1;
    for (const Creature& c : Creatures()) {
        // Raised once per creature, even one without skin names, so the first gets 2 and both
        // sides share a grain. A creature inserted into the list changes the grain of those after
        // it.
        ++seed;
        for (int side = 0; side < 2; ++side) {
            const std::string& name = side == 0 ? c.skinW : c.skinB;
            if (name.empty()) continue;
            // side and seed are copied because the loops change them; c is a reference, so the
            // creature must outlive the job.
            jobs.push_back({name, std::async(std::launch::async, [&c, side, seed] {
                                return assets::EncodeJpeg(PaintSkin(MakeBody(c), side == 0, seed),
                                                          92);
                            })});
        }
    }
    for (Job& j : jobs)
        if (!out.Write("Textures/" + j.name, j.bytes.get())) return false;
    return true;
}

bool Effects(assets::Output& out) {
    for (const std::string& name : out.Listed().names) {
        const std::string base = Base(name);
        const QImage img = PaintEffect(base);
        if (img.isNull()) {
            std::fprintf(stderr, "figures_generate: no effect texture \"%s\"\n", base.c_str());
            return false;
        }
        // The size test comes first so that the subtraction cannot wrap on a short name; the
        // suffix match is case-sensitive.
        const bool tga = base.size() > 4 && base.substr(base.size() - 4) == ".tga";
        if (!out.Write(name, tga ? assets::EncodeTga32(img) : assets::EncodeJpeg(img, 92)))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return assets::RunGenerator(argc, argv,
                                {{"md2", Models}, {"skins", Skins}, {"textures-effects", Effects}});
}
