// Draws the README's two pictures with the game itself: the program's own
// start-up runs on the test backend with its software rasteriser and a
// 60 Hz manual clock; a scripted player clicks "Windowed", walks through
// the market square and swings the sword. Writes <dir>/start-screen.png
// and <dir>/town.png; the same bytes on every run.
#include <png.h>

#include <cstdio>
#include <string>

#include "platform/input.h"
#include "platform/headless/raster.h"
#include "platform/runtime.h"
#include "platform/headless/test_backend.h"
#include "shell/ProgramMain.h"

namespace {

// Frames of the game before the town is taken: walking right, then down,
// then a swing well into its stroke (after a second, so "FPS:" shows 60).
constexpr int kWalkRightUntil = 40, kWalkDownUntil = 70, kSwingAt = 76, kTakeAt = 80;

bool WritePng(const TRaster& raster, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // Opaque pictures: RGB, no time stamp.
  png_set_IHDR(png, info, raster.width, raster.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(raster.width) * 3);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const uint32_t p = raster.Pixel(x, y);
      row[x * 3] = static_cast<png_byte>(p >> 24);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 2] = static_cast<png_byte>(p >> 8);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "docs";
  TTestBackend* tb = InstallTestBackend();
  SetEndProgramThrows(true);
  tb->rasterise = true;
  tb->recordCalls = false;
  tb->clock = 100000;
  tb->cadenceHertz = 60;

  TRaster startScreen, town;
  int gameFrames = 0;
  tb->onPresent = [&](TTestBackend& b, int) {
    if (b.displayWidth == 340) {
      if (startScreen.width == 0) {
        startScreen = b.canvas;
        b.SetPointer(60, 66);  // "Windowed"
        b.Click(1);
      }
      return;
    }
    ++gameFrames;
    b.SetKey(vk::kRight, gameFrames < kWalkRightUntil);
    b.SetKey(vk::kDown, gameFrames >= kWalkRightUntil && gameFrames < kWalkDownUntil);
    b.SetKey(vk::kSpace, gameFrames >= kSwingAt);
    if (gameFrames == kTakeAt) {
      town = b.canvas;
      b.PressKey(vk::kEscape);
    }
  };
  try {
    ProgramMain();
  } catch (const TProgramExit&) {
  }
  if (startScreen.width == 0 || town.width == 0) {
    std::fprintf(stderr, "the game did not reach its frames\n");
    return 1;
  }
  for (const auto& [raster, name] : {std::pair{&startScreen, "start-screen.png"}, std::pair{&town, "town.png"}}) {
    const std::string path = dir + "/" + name;
    if (!WritePng(*raster, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s (%dx%d)\n", path.c_str(), raster->width, raster->height);
  }
  return 0;
}
