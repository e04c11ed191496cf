// Writes the game's twelve embedded assets into a folder:
//   velmora_assetgen OUTDIR [--only GROUP[,GROUP]] (maps, graphics, sounds, music) [--overview]
// --overview adds pictures of the whole map and of the start for a person
// to look at.
#include "Sounds.h"
#include "Sprites.h"
#include "TileSheet.h"
#include "TownMap.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Creates missing parent folders and replaces an existing file of that name. A failed open leaves
// the stream in a failed state, which the write can't clear, so the one check at the end catches
// both and its exception ends the run in main's handler.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writePicture(const std::filesystem::path& path, const gen::Image& img) {
    std::filesystem::create_directories(path.parent_path());
    gen::writePng(path.string(), img);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--only maps,graphics,sounds,music] [--overview]\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::string only;
    bool overview = false;
    // Starts at 2 because argv[1] is the output folder. If --only is given twice, the later list
    // replaces the earlier one.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // With --only as the last argument there is no value to take, so it falls through to the
        // unknown option exit.
        if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--overview") overview = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // --only takes one group or several joined by commas
    auto want = [&](const std::string& group) {
        // Commas around both sides make whole names match: "maps,music" becomes ",maps,music,",
        // which contains ",maps,", while "map" selects nothing. An empty list selects every group.
        return only.empty() || ("," + only + ",").find("," + group + ",") != std::string::npos;
    };
    try {
        // The sheet and map are built once and shared by the three outputs below; a run for sounds
        // or music alone skips them.
        if (want("maps") || want("graphics") || overview) {
            gen::Image sheet = gen::paintTileSheet();
            gen::TownMap map = gen::buildTownMap();
            if (want("maps")) writeFile(dir / "maps/dovi.wdf", gen::encodeWdf(map));
            if (want("graphics")) {
                writePicture(dir / "graphics/dovi.png", sheet);
                writePicture(dir / "graphics/avatar.png", gen::paintAvatar());
                writePicture(dir / "graphics/baddies.png", gen::paintBugs());
                writePicture(dir / "graphics/bug_spit.png", gen::paintSpit());
                writePicture(dir / "graphics/life_meter.png", gen::paintLifeMeter());
                writePicture(dir / "graphics/sword.png", gen::paintSword());
            }
            // Independent of --only, so "--only sounds --overview" still draws these pictures.
            if (overview) {
                // At 32 pixels a tile, 200 by 150 tiles shrunk by 4 give 1600 by 1200 pixels.
                writePicture(dir / "map_overview.png", gen::renderMap(map, sheet, 4));
                // the first screen of the game and its surroundings, full size
                writePicture(dir / "map_start.png", gen::renderMap(map, sheet, 1, 18, 88, 44, 34));
                writePicture(dir / "map_chasm.png", gen::renderMap(map, sheet, 1, 0, 0, 34, 30));
            }
        }
        if (want("sounds")) {
            writeFile(dir / "sounds/poof.wav", gen::makePoof());
            writeFile(dir / "sounds/swordswish.wav", gen::makeSwordSwish());
            writeFile(dir / "sounds/spit.wav", gen::makeSpit());
            writeFile(dir / "sounds/bugdeath.wav", gen::makeBugDeath());
        }
        if (want("music")) writeFile(dir / "sounds/background.ogg", gen::makeBackgroundMusic());
    } catch (const std::exception& e) {
        // Files written before the failure stay in the folder. Exit code 1 means a failed run, 2 a
        // bad command line.
        std::fprintf(stderr, "velmora_assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
