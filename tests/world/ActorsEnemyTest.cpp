// The bug: damage and its window, spawn position, headings and speeds, the
// tile blocking, random headings and spit chance, walk frames, the blink and
// the sword test.
#include <set>

#include "tests/world/ActorFixture.h"
#include "world/TEnemy.h"
#include "world/TSword.h"

namespace {

class ActorsEnemy : public ActorFixture {
 protected:
  void SetUp() override {
    ActorFixture::SetUp();
    sheet = std::make_shared<TVOEnemyTileset>();
    sheet->index = 100;
    sheet->tilewidth = sheet->tileheight = 32;
    sheet->tilecount = 24;
    sheet->image = worldtest::SolidSheet(3, 8, 32, 32);
    CenterImageHandle(sheet->image);
    player = std::make_shared<TPlayer>();
    player->x = 100;
    player->y = 100;
    player->w = player->h = 32;
    auto sword = std::make_shared<TSword>();
    sword->image = worldtest::SolidSheet(4, 2, 32, 32);
    CenterImageHandle(sword->image);
    sword->w = sword->h = 32;
    sword->WeaponType = 1;
    player->weapon = sword;
  }

  // A black bug as the engine makes it: frames 0 to 2, delay 8.
  static std::shared_ptr<TEnemy> MakeBug(float x, float y, float speed = 40.0f) {
    auto e = std::make_shared<TEnemy>();
    e->intImageIndex = 100;
    e->StillFrame = 0;
    e->CurAnimFrame = 0;
    e->StartAnimFrame = 1;
    e->TotalAnimFrames = 3;
    e->SetFrameDelayDefault(8);
    e->intMapPosX = x;
    e->intMapPosY = y;
    e->lastx = static_cast<int32_t>(x);
    e->lasty = static_cast<int32_t>(y);
    e->x = x;
    e->y = y;
    e->speed = speed;
    return e;
  }

  // A bug centred on the screen at (cx, cy) with a fixed heading that will
  // not change during the test's moves.
  std::shared_ptr<TEnemy> HeadingBug(float cx, float cy, int32_t rotation, float speed = 60.0f) {
    auto e = MakeBug(cx, cy, speed);
    e->x = 0;
    e->y = 0;
    e->rotation = rotation;
    e->directionlife = tb->clock;
    return e;
  }

  void MoveBug(TEnemy& e, const TListRef& tiles, float mx = 0, float my = 0, float msx = 0, float msy = 0) {
    e.Move(sheet, tiles, player, nullptr, mx, my, 0, 0, 640, 480, msx, msy);
  }

  TVOEnemyTilesetRef sheet;
  TPlayerRef player;
};

TEST_F(ActorsEnemy, Defaults) {
  TEnemy e;
  const worldtest::FieldValue values[] = {
      {"intImageIndex", static_cast<double>(e.intImageIndex), 0},
      {"directioninterval", static_cast<double>(e.directioninterval), 1000},
      {"life", e.life, 0.3f},
      {"damage", e.damage, 1.0f},
      {"spitdamage", e.spitdamage, 1.0f},
      {"spitspeed", static_cast<double>(e.spitspeed), 60},
      {"spitlife", static_cast<double>(e.spitlife), 1},
      {"alpha", e.alpha, 1.0f},
      {"alphaincrement", e.alphaincrement, 0.1f},
      {"invincibilityinterval", e.invincibilityinterval, 500},
      {"blnDraw", static_cast<double>(e.blnDraw), 1},
      {"blnSpit", static_cast<double>(e.blnSpit), 0},
      {"speed", e.speed, 180},  // the sprite's until the engine sets it
  };
  worldtest::ExpectFields("TEnemy", values);
}

TEST_F(ActorsEnemy, FourSwordHitsOfATenthAtLifePointThree) {
  auto e = MakeBug(0, 0);
  struct Step {
    int32_t clock;
    bool takes;
  } steps[] = {
      {400, false},   // the start window still covers the first half second
      {1000, true},   // 0.3 -> 0.2
      {1200, false},  // inside the window: no damage, no sound
      {1500, false},  // exactly at its end: still not
      {1501, true},   // -> 0.1
      {2002, true},   // -> about 1.5e-8
      {2503, true},   // -> at or below 0
  };
  float life = e->life;
  int poofs = 0;
  for (const auto& s : steps) {
    tb->clock = s.clock;
    e->Hit(0.1f);
    if (s.takes) {
      life = static_cast<float>(static_cast<double>(life) - static_cast<double>(0.1f));
      ++poofs;
    }
    EXPECT_EQ(e->life, life) << "clock " << s.clock;
    EXPECT_EQ(Plays("poof"), poofs) << "clock " << s.clock;
    if (s.clock == 2002) {
      EXPECT_GT(e->life, 0.0f) << "three hits leave the bug alive";
      EXPECT_LT(e->life, 1e-7f);
    }
  }
  EXPECT_LE(e->life, 0.0f);
}

TEST_F(ActorsEnemy, SpawnsAtTwiceItsCoordinatesAndKeepsToTheMap) {
  auto e = MakeBug(200, 300);
  e->Draw(sheet);
  auto calls = ImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x, 400.0f);
  EXPECT_EQ(calls[0].y, 600.0f);
  EXPECT_EQ(calls[0].frame, 0);
  EXPECT_EQ(calls[0].handleX, 16.0f);

  // Frame time 0: no own motion, the still frame, and the map's scroll followed.
  TDelta::dblDeltaTime = 0.0;
  tb->clock = 5000;
  e->CurAnimFrame = 2;
  MoveBug(*e, nullptr, -3, 2, 3, -2);
  EXPECT_EQ(e->xspeed, 0.0f);
  EXPECT_EQ(e->yspeed, 0.0f);
  EXPECT_EQ(e->x, 197.0f);
  EXPECT_EQ(e->y, 302.0f);
  EXPECT_EQ(e->CurFrame, 0);
  EXPECT_EQ(e->intMapPosX, 200.0f);
}

TEST_F(ActorsEnemy, HeadingsAndSpeeds) {
  TEnemy e;
  for (int d = 0; d < 8; ++d) EXPECT_EQ(e.GetRotationDegree(d), d * 45);
  EXPECT_EQ(e.GetRotationDegree(8), 0);
  EXPECT_EQ(e.GetRotationDegree(-1), 0);

  e.speed = 40;
  TDelta::dblDeltaTime = 0.5;
  struct Case {
    int rotation;
    float x, y;
  } cases[] = {{0, 0, -20},  {45, 20, -20}, {90, 20, 0},   {135, 20, 20}, {180, 0, 20},
               {225, -20, 20}, {270, -20, 0}, {315, -20, -20}, {30, 0, 0},   {360, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(e.GetXSpeed(c.rotation), c.x) << c.rotation;
    EXPECT_EQ(e.GetYSpeed(c.rotation), c.y) << c.rotation;
  }
}

TEST_F(ActorsEnemy, TileBlocking) {
  using worldtest::Tile;
  // Bug centred at (100, 100), 32 by 32 cell: box 84..116; step of 1 pixel a frame.
  struct Case {
    const char* name;
    int rotation;
    std::vector<TVOTileRef> tiles;
    float mx, msx;
    bool xBlocked, yBlocked;
  } cases[] = {
      {"right, touching a tile", 90, {Tile(117, 84)}, 0, 0, true, false},
      {"right, a pixel short of a tile", 90, {Tile(118, 84)}, 0, 0, false, false},
      {"right, passable tile", 90, {Tile(117, 84, 32, 32, 1)}, 0, 0, false, false},
      {"right, map offset", 90, {Tile(167, 84)}, -50, 0, true, false},
      {"right, this frame's scroll", 90, {Tile(118, 84)}, 0, -3, true, false},
      {"left", 270, {Tile(51, 84)}, 0, 0, true, false},
      {"up", 0, {Tile(84, 51)}, 0, 0, false, true},
      {"down-right along a wall on the right", 135, {Tile(117, 0, 32, 300)}, 0, 0, true, false},
      {"down-right along a floor", 135, {Tile(0, 117, 300)}, 0, 0, false, true},
      {"down-right, corner only", 135, {Tile(117, 117)}, 0, 0, false, false},
      {"down-right into a corner", 135, {Tile(117, 0, 32, 300), Tile(0, 117, 300)}, 0, 0, true, true},
      {"far tile first", 90, {Tile(5000, 5000), Tile(117, 84)}, 0, 0, true, false},
  };
  for (const auto& c : cases) {
    auto e = HeadingBug(100, 100, c.rotation);
    auto list = std::make_shared<TList>();
    list->AddLast(std::make_shared<TList>());  // not a tile: passed over
    for (const auto& t : c.tiles) list->AddLast(t);
    const float freeX = e->GetXSpeed(c.rotation), freeY = e->GetYSpeed(c.rotation);
    MoveBug(*e, list, c.mx, 0, c.msx, 0);
    EXPECT_EQ(e->xspeed, c.xBlocked ? 0.0f : freeX) << c.name;
    EXPECT_EQ(e->yspeed, c.yBlocked ? 0.0f : freeY) << c.name;
    // A blocked bug still follows the scroll.
    EXPECT_EQ(e->x, static_cast<float>(static_cast<double>(e->xspeed) - c.msx)) << c.name;
    const bool moving = e->xspeed != 0 || e->yspeed != 0;
    if (!moving) {
      EXPECT_EQ(e->CurFrame, e->StillFrame) << c.name;
    }
  }
}

TEST_F(ActorsEnemy, NeverHeadsStraightUpOnceItChooses) {
  auto e = MakeBug(100, 100);
  std::set<int> seen;
  for (int i = 1; i <= 400; ++i) {
    tb->clock = i * 1001;
    MoveBug(*e, nullptr);
    EXPECT_EQ(e->directionlife, tb->clock);
    EXPECT_GE(e->CurDirection, 1);
    EXPECT_LE(e->CurDirection, 7);
    EXPECT_EQ(e->rotation, e->CurDirection * 45);
    seen.insert(e->rotation);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.count(0), 0u);

  // Within the interval, and at exactly its end, the heading holds.
  auto f = MakeBug(0, 0);
  f->directionlife = 5000;
  f->CurDirection = 3;
  for (int32_t clock : {5500, 6000}) {
    tb->clock = clock;
    MoveBug(*f, nullptr);
    EXPECT_EQ(f->CurDirection, 3) << clock;
    EXPECT_EQ(f->directionlife, 5000);
  }
  tb->clock = 6001;
  MoveBug(*f, nullptr);
  EXPECT_EQ(f->directionlife, 6001);
}

TEST_F(ActorsEnemy, SpitChanceFollowsTheDraws) {
  // The heading draw comes first when there is one, then the spit draw.
  ResetRandomGenerator();
  const int32_t firstDirection = RandomIntBetween(7, 1);
  std::vector<double> draws;
  for (int i = 0; i < 3000; ++i) draws.push_back(RandomDoubleBetween(150, 0));
  ResetRandomGenerator();

  auto e = MakeBug(100, 100);
  tb->clock = 1001;
  int spits = 0;
  for (int i = 0; i < 3000; ++i) {
    MoveBug(*e, nullptr);
    if (i == 0) {
      EXPECT_EQ(e->CurDirection, firstDirection);
    }
    EXPECT_EQ(e->blnSpit == 1, draws[i] < 2.0) << "move " << i << " draw " << draws[i];
    spits += e->blnSpit;
    e->blnSpit = 0;  // as the engine does after firing
  }
  EXPECT_GT(spits, 10);
  EXPECT_LT(spits, 90);
}

TEST_F(ActorsEnemy, WalkFramesEveryNinthMove) {
  auto e = HeadingBug(100, 100, 90);
  std::vector<int> expected(8, 0);
  for (int f : {1, 2, 1, 2}) expected.insert(expected.end(), 9, f);
  for (size_t i = 0; i < expected.size(); ++i) {
    MoveBug(*e, nullptr);
    EXPECT_EQ(e->CurFrame, expected[i]) << "move " << i + 1;
  }
}

TEST_F(ActorsEnemy, BlinkCyclesFourteenFrames) {
  auto e = MakeBug(50, 50);
  e->rotation = 135;  // drawn turned as it heads
  tb->clock = 10000;
  e->Hit(0.0f);
  const float expected[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f,
                            0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.9f};
  for (size_t i = 0; i < std::size(expected); ++i) {
    tb->clock = 10001 + static_cast<int32_t>(i);
    tb->ClearRecord();
    e->Draw(sheet);
    if (expected[i] == 1.0f || expected[i] == 0.3f) {
      EXPECT_EQ(e->alpha, expected[i]) << "frame " << i;  // the bounds are exact
    } else {
      EXPECT_NEAR(e->alpha, expected[i], 1e-6) << "frame " << i;
    }
    const auto calls = ImageCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state.alpha, e->alpha);
    EXPECT_EQ(calls[0].state.rotation, 135.0f);
    EXPECT_EQ(CurrentDrawState().alpha, 1.0f);
    EXPECT_EQ(CurrentDrawState().rotation, 0.0f);
  }
  // At exactly 500 ms the bug is drawn whole.
  tb->clock = 10500;
  e->Draw(sheet);
  EXPECT_EQ(e->alpha, 1.0f);
}

TEST_F(ActorsEnemy, NothingDrawnWithoutAPictureOrWhenHidden) {
  auto e = MakeBug(50, 50);
  tb->clock = 10000;
  e->Hit(0.0f);
  tb->clock = 10001;
  e->blnDraw = 0;
  e->Draw(sheet);
  EXPECT_TRUE(ImageCalls().empty());
  EXPECT_EQ(e->alpha, 1.0f);  // the blink still steps
  e->blnDraw = 1;
  auto empty = std::make_shared<TVOEnemyTileset>();
  e->Draw(empty);
  e->Draw(nullptr);
  e->CurFrame = 24;  // beyond the sheet
  e->Draw(sheet);
  EXPECT_TRUE(ImageCalls().empty());
  EXPECT_NEAR(e->alpha, 0.7f, 1e-6);
}

TEST_F(ActorsEnemy, SwordTest) {
  // Bugs whose picture is solid in the top half only (the head, facing up
  // at rotation 0): where the sword meets the bug, the turn decides.
  const TImageRef headOnly =
      actor_test::ShapedSheet(3, 8, 32, 32, [](int, int, int y) { return y < 16; });
  CenterImageHandle(headOnly);
  const TImageRef solid = sheet->image;
  struct Case {
    const char* name;
    float swordX, swordY;
    float avatarX;
    float msx;
    bool active;
    int32_t rotation;
    bool headOnly;
    float damage;
    bool hit;
  } cases[] = {
      {"sword over the bug", 150, 150, 100, 0, true, 90, false, 0.1f, true},
      {"sword put away", 150, 150, 100, 0, false, 90, false, 0.1f, false},
      {"boxes touch, no shared pixel", 182, 150, 100, 0, true, 90, false, 0.1f, false},
      {"one pixel into the bug", 181, 150, 100, 0, true, 90, false, 0.1f, true},
      {"far away", 400, 400, 100, 0, true, 90, false, 0.1f, false},
      // While the avatar stands at the screen centre the sword's box moves by the scroll.
      {"centre correction carries it off", 150, 150, 320, 40, true, 90, false, 0.1f, false},
      {"centre correction only at the centre", 150, 150, 321, 40, true, 90, false, 0.1f, true},
      // A sword held past its first half second deals its dropped damage.
      {"held sword after the drop", 150, 150, 100, 0, true, 90, false, 0.01f, true},
      // The sword's edge 4 pixels into the bug's lower half, then its left half.
      {"head up, sword below", 150, 178, 100, 0, true, 0, true, 0.1f, false},
      {"turned 180, sword below", 150, 178, 100, 0, true, 180, true, 0.1f, true},
      {"turned 90, sword on the left", 122, 150, 100, 0, true, 90, true, 0.1f, false},
      {"turned 270, sword on the left", 122, 150, 100, 0, true, 270, true, 0.1f, true},
  };
  for (const auto& c : cases) {
    sheet->image = c.headOnly ? headOnly : solid;
    auto e = HeadingBug(150, 150, c.rotation);
    TDelta::dblDeltaTime = 0.0;
    tb->clock = 5000;
    e->directionlife = 5000;
    player->x = c.avatarX;
    player->weapon->active = c.active ? 1 : 0;
    player->weapon->x = c.swordX;
    player->weapon->y = c.swordY;
    player->weapon->CurAnimFrame = 1;
    player->weapon->damage = c.damage;
    MoveBug(*e, nullptr, 0, 0, c.msx, 0);
    // The life left, exactly: 0.3 less the sword's damage, both single precision.
    const float left = c.hit ? static_cast<float>(static_cast<double>(0.3f) - static_cast<double>(c.damage)) : 0.3f;
    EXPECT_EQ(e->life, left) << c.name;
  }
  sheet->image = solid;
}

TEST_F(ActorsEnemy, MissingPiecesAreNotTouched) {
  auto e = HeadingBug(150, 150, 90);
  player->weapon->active = 1;
  player->weapon->x = 150;
  player->weapon->y = 150;
  player->weapon->CurAnimFrame = 1;
  auto tiles = actor_test::ListOf({worldtest::Tile(117, 84)});

  // No sheet: no sword contact, the bug still moves.
  e->Move(nullptr, tiles, player, nullptr, 0, 0, 0, 0, 640, 480, 0, 0);
  EXPECT_EQ(e->life, 0.3f);
  // A sword without a picture, or showing a frame it does not have.
  auto blank = player->weapon->image;
  player->weapon->image.reset();
  MoveBug(*e, tiles);
  player->weapon->image = blank;
  player->weapon->CurAnimFrame = 9;
  MoveBug(*e, tiles);
  EXPECT_EQ(e->life, 0.3f);
  // No weapon, no avatar.
  player->weapon.reset();
  MoveBug(*e, tiles);
  e->Move(sheet, tiles, nullptr, nullptr, 0, 0, 0, 0, 640, 480, 0, 0);
  EXPECT_EQ(e->life, 0.3f);
}

}  // namespace
