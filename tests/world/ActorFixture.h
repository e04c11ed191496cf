// Shared fixture of the actor tests: a fresh test backend on a manual clock,
// the game's globals with the screen centre set, a fixed frame time, named
// sounds so that plays can be counted, and small pictures made in memory
// (as images, or registered as PNG files under "incbin::" names).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TVOTile.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "tests/world/WorldBuilders.h"

namespace actor_test {

using worldtest::CellPicture;

// A sheet whose cell n is solid where solid(n, x, y) holds (x, y inside the
// cell) and clear elsewhere: shapes on which the frame or the turn decides.
template <typename Solid>
TImageRef ShapedSheet(int cols, int rows, int cellW, int cellH, Solid solid) {
  std::vector<uint8_t> rgba = CellPicture(cols, rows, cellW, cellH);
  const int width = cols * cellW;
  for (int py = 0; py < rows * cellH; ++py) {
    for (int px = 0; px < width; ++px) {
      const int cell = (py / cellH) * cols + (px / cellW);
      if (!solid(cell, px % cellW, py % cellH)) rgba[(static_cast<size_t>(py) * width + px) * 4 + 3] = 0;
    }
  }
  TImageRef picture = MakeImageFromRGBA(width, rows * cellH, rgba);
  return CutImageSheet(*picture, cellW, cellH, 0, cols * rows);
}

// Registers a PNG of the given RGBA picture and returns its "incbin::" path.
// The bytes live until the end of the run, as the registry asks.
inline std::string RegisterPNG(int width, int height, const std::vector<uint8_t>& rgba) {
  static std::deque<std::vector<unsigned char>> files;
  static int counter = 0;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return "";
  std::vector<unsigned char> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) return "";
  bytes.resize(size);
  files.push_back(std::move(bytes));
  const std::string name = "test/actor_picture_" + std::to_string(counter++) + ".png";
  RegisterEmbeddedFile(name, files.back().data(), files.back().size());
  return "incbin::" + name;
}

inline std::string RegisterCellPNG(int cols, int rows, int cellW, int cellH) {
  return RegisterPNG(cols * cellW, rows * cellH, CellPicture(cols, rows, cellW, cellH));
}

inline TListRef ListOf(std::initializer_list<ObjectRef> items) {
  auto list = std::make_shared<TList>();
  for (const auto& item : items) list->AddLast(item);
  return list;
}

inline TSoundRef NamedSound(const std::string& name) {
  auto sound = std::make_shared<TSound>();
  sound->name = name;
  return sound;
}

}  // namespace actor_test

class ActorFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame60 = 1.0 / 60.0;

  void SetUp() override {
    tb = InstallTestBackend();
    ResetGameGlobals();
    TDelta::Reset();
    ResetRandomGenerator();
    intScreenCenterX = 320;
    intScreenCenterY = 240;
    TDelta::dblDeltaTime = kFrame60;
    sndPoof = actor_test::NamedSound("poof");
    sndBugDeath = actor_test::NamedSound("bugdeath");
    sndSpit = actor_test::NamedSound("spit");
    sndSwordSwish = actor_test::NamedSound("swordswish");
    tb->clock = 0;
    // Drawing goes to the backend only while a display is open.
    display = OpenGraphicsMode(640, 480, 0, 60, 0);
    tb->ClearRecord();
  }

  void TearDown() override {
    ResetGameGlobals();
    TDelta::Reset();
  }

  int Plays(const std::string& name) const {
    int n = 0;
    for (const auto& s : tb->soundsPlayed) n += (s == name) ? 1 : 0;
    return n;
  }

  std::vector<TRecordedCall> ImageCalls() const {
    std::vector<TRecordedCall> out;
    for (const auto& c : tb->calls) {
      if (c.kind == TRecordedCall::kImage) out.push_back(c);
    }
    return out;
  }

  std::vector<TRecordedCall> TextCalls() const {
    std::vector<TRecordedCall> out;
    for (const auto& c : tb->calls) {
      if (c.kind == TRecordedCall::kText) out.push_back(c);
    }
    return out;
  }

  void ReleaseAllKeys() {
    for (int key : {vk::kUp, vk::kDown, vk::kLeft, vk::kRight, vk::kSpace, vk::kLeftCtrl, vk::kRightCtrl,
                    vk::kLeftAlt}) {
      tb->SetKey(key, false);
    }
  }

  TTestBackend* tb = nullptr;
  TGraphicsRef display;
};
