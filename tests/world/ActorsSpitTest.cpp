// The spit: flight fixed to the map, lifetime, the sword block, the hit on
// the avatar, the flight and burst frames, the removal flags and drawing.
#include "tests/world/ActorFixture.h"
#include "world/TSpit.h"
#include "world/TSword.h"

namespace {

class ActorsSpit : public ActorFixture {
 protected:
  void SetUp() override {
    ActorFixture::SetUp();
    sheet = std::make_shared<TVOEnemyTileset>();
    sheet->index = 150;
    sheet->tilewidth = sheet->tileheight = 16;
    sheet->tilecount = 8;
    sheet->image = worldtest::SolidSheet(8, 1, 16, 16);
    CenterImageHandle(sheet->image);
    // The avatar's picture is drawn from its top-left.
    player = std::make_shared<TPlayer>();
    player->image = worldtest::SolidSheet(4, 8, 32, 32);
    player->x = 300;
    player->y = 300;
    player->w = player->h = 32;
    auto sword = std::make_shared<TSword>();
    sword->image = worldtest::SolidSheet(4, 2, 32, 32);
    CenterImageHandle(sword->image);
    sword->w = sword->h = 32;
    sword->CurAnimFrame = 1;
    player->weapon = sword;
    tb->clock = 5000;
  }

  void MoveSpit(TSpit& s, float mx = 0, float my = 0, float msx = 0, float msy = 0) {
    s.Move(sheet, nullptr, player, nullptr, mx, my, 0, 0, 640, 480, msx, msy);
  }

  // A black bug's spit (speed 60, damage 0.5, two seconds) centred at (cx, cy).
  static std::shared_ptr<TSpit> Spit(float cx, float cy, int rotation = 90) {
    return TSpit::Create(150, 0, 0, cx, cy, rotation, 60.0f, 0.5f, 2);
  }

  TVOEnemyTilesetRef sheet;
  TPlayerRef player;
};

TEST_F(ActorsSpit, CreateAndSpeeds) {
  auto s = TSpit::Create(150, 12.0f, 34.0f, 200.7f, -300.2f, 45, 60.0f, 0.5f, 2);
  EXPECT_EQ(s->intImageIndex, 150);
  EXPECT_EQ(s->intMapPosX, 200.7f);
  EXPECT_EQ(s->durationinterval, 2000);
  EXPECT_EQ(s->durationlife, 5000);
  EXPECT_EQ(s->damage, 0.5f);
  EXPECT_EQ(s->CurFrame, 1);
  EXPECT_EQ(s->blnDraw, 1);
  EXPECT_EQ(s->blnRemove + s->blnExplode + s->blnHitObject + s->blnReverseDir, 0);

  struct Case {
    int rotation;
    float vx, vy;
  } cases[] = {{0, 0, -60},  {45, 60, -60}, {90, 60, 0},   {135, 60, 60}, {180, 0, 60},
               {225, -60, 60}, {270, -60, 0}, {315, -60, -60}, {10, 0, 0},   {-90, 0, 0}};
  for (const auto& c : cases) {
    auto t = Spit(100, 100, c.rotation);
    EXPECT_EQ(t->xspeed, c.vx) << c.rotation;
    EXPECT_EQ(t->yspeed, c.vy) << c.rotation;
    // One second of flight at 60 frames a second, far from the avatar.
    for (int i = 0; i < 60; ++i) MoveSpit(*t);
    EXPECT_NEAR(t->x, c.vx, 1e-3) << c.rotation;
    EXPECT_NEAR(t->y, c.vy, 1e-3) << c.rotation;
  }
}

TEST_F(ActorsSpit, LifetimeOfTwoSeconds) {
  auto s = Spit(100, 100);
  tb->clock = 7000;  // exactly 2000 ms: still flying
  MoveSpit(*s);
  EXPECT_EQ(s->blnExplode, 0);
  EXPECT_NEAR(s->x, 1.0, 1e-4);
  tb->clock = 7001;
  MoveSpit(*s);
  EXPECT_EQ(s->blnExplode, 1);
  EXPECT_EQ(s->xspeed, 0.0f);
  const float x = s->x;
  MoveSpit(*s, 0, 0, 3, -2);  // a bursting spit only follows the map
  EXPECT_EQ(s->x, x - 3);
  EXPECT_EQ(s->y, 2.0f);
  EXPECT_EQ(s->blnHitObject, 0);
}

TEST_F(ActorsSpit, FlightAndBurstFrames) {
  // Flight: frame 1 before the first move, then 0, 1, 2, 1, 0, 1, 2 every six moves.
  auto s = Spit(100, 100);
  EXPECT_EQ(s->CurFrame, 1);
  std::vector<int> flight(5, 0);
  for (int f : {1, 2, 1, 0, 1, 2, 1}) flight.insert(flight.end(), 6, f);
  for (size_t i = 0; i < flight.size(); ++i) {
    MoveSpit(*s);
    EXPECT_EQ(s->CurFrame, flight[i]) << "move " << i + 1;
  }

  // Burst from frame 0: 1 ... 7 every six moves, and the eighth step ends it.
  auto b = Spit(100, 100);
  b->blnHitObject = 1;
  std::vector<int> burst(5, 0);
  for (int f = 1; f <= 7; ++f) burst.insert(burst.end(), 6, f);
  for (size_t i = 0; i < burst.size(); ++i) {
    MoveSpit(*b);
    EXPECT_EQ(b->CurFrame, burst[i]) << "move " << i + 1;
    EXPECT_EQ(b->blnRemove, 0) << "move " << i + 1;
    EXPECT_EQ(b->blnDraw, 1);
  }
  MoveSpit(*b);
  EXPECT_EQ(b->CurFrame, 7);
  EXPECT_EQ(b->blnRemove, 1);
  EXPECT_EQ(b->blnDraw, 0);
  EXPECT_EQ(b->blnExplode, 1);

  // Burst from frame 2 (after 12 moves of flight): 3 ... 7, the sixth step ends it.
  auto c = Spit(100, 100);
  for (int i = 0; i < 12; ++i) MoveSpit(*c);
  ASSERT_EQ(c->CurFrame, 2);
  c->blnHitObject = 1;
  int moves = 0;
  while (c->blnRemove == 0 && moves < 100) {
    MoveSpit(*c);
    ++moves;
  }
  EXPECT_EQ(moves, 6 * 6);
}

TEST_F(ActorsSpit, HitsTheAvatarOnce) {
  // Spit box 302..318, its frame over 294..310; the avatar covers 300..332.
  auto s = Spit(310, 310);
  MoveSpit(*s);
  EXPECT_EQ(player->life, 4.5f);
  EXPECT_EQ(s->blnHitObject, 1);
  EXPECT_EQ(s->blnExplode, 0);  // stops from the next move on
  int moves = 1;
  while (s->blnRemove == 0) {
    tb->clock += 16;
    MoveSpit(*s);
    ++moves;
    EXPECT_EQ(s->blnExplode, 1);
  }
  EXPECT_EQ(player->life, 4.5f) << "the burst's touches fall in the avatar's window";
  EXPECT_LT(moves * 16, 1000);
}

// The frame the spit shows (CurFrame, not its animation counter) and its
// turn decide a touch: the spit's frame 1 is solid in its top half only,
// frame 2 is clear, the others solid. The spit's frame covers 294..310 each
// way; the avatar's top 5 pixels above its bottom edge.
TEST_F(ActorsSpit, TheFrameShownAndTheTurnDecideATouch) {
  sheet->image = actor_test::ShapedSheet(8, 1, 16, 16, [](int cell, int, int y) {
    return cell == 1 ? y < 8 : cell != 2;
  });
  CenterImageHandle(sheet->image);
  struct Case {
    const char* name;
    int32_t shown, counter, rotation;
    bool hit;
  } cases[] = {
      {"solid frame shown, counter on a clear one", 3, 2, 90, true},
      {"clear frame shown, counter on a solid one", 2, 3, 90, false},
      {"top half, heading up", 1, 1, 0, false},
      {"top half, turned 180", 1, 1, 180, true},
  };
  TDelta::dblDeltaTime = 0.0;
  player->y = 305;
  for (const auto& c : cases) {
    player->life = 5.0f;
    player->invincibilitydelay = 0.0f;
    auto s = Spit(310, 310);
    s->CurFrame = c.shown;
    s->CurAnimFrame = c.counter;
    s->rotation = c.rotation;
    MoveSpit(*s);
    EXPECT_EQ(player->life, c.hit ? 4.5f : 5.0f) << c.name;
    EXPECT_EQ(s->blnHitObject, c.hit ? 1 : 0) << c.name;
  }
}

TEST_F(ActorsSpit, TheSwordBlocks) {
  struct Case {
    const char* name;
    float swordX, swordY;
    bool bursting;
    bool shielded, blocked;
  } cases[] = {
      {"sword frame over the spit", 310, 310, false, true, true},
      {"boxes overlap, frames apart", 328, 310, false, true, false},
      {"sword beside", 360, 310, false, false, false},
      // A spit already bursting is shielded from the avatar but keeps its damage.
      {"sword frame over a bursting spit", 310, 310, true, true, false},
  };
  for (const auto& c : cases) {
    player->life = 5.0f;
    player->invincibilitydelay = 0.0f;
    player->weapon->active = 1;
    player->weapon->x = c.swordX;
    player->weapon->y = c.swordY;
    auto s = Spit(310, 310);
    s->blnExplode = c.bursting ? 1 : 0;
    MoveSpit(*s);
    EXPECT_EQ(player->life, c.shielded ? 5.0f : 4.5f) << c.name;
    EXPECT_EQ(s->blnHitObject, (c.shielded && !c.blocked) ? 0 : 1) << c.name;
    EXPECT_EQ(s->damage, c.blocked ? 0.0f : 0.5f) << c.name;
  }

  // A blocked spit touching the avatar later takes no life but restarts the window.
  player->life = 5.0f;
  player->invincibilitydelay = 0.0f;
  player->weapon->active = 1;
  player->weapon->x = 310;
  player->weapon->y = 310;
  auto s = Spit(310, 310);
  MoveSpit(*s);
  ASSERT_EQ(s->damage, 0.0f);
  player->weapon->active = 0;
  tb->clock = 6000;
  MoveSpit(*s);
  EXPECT_EQ(player->life, 5.0f);
  EXPECT_EQ(player->invincibilitydelay, 6000.0f);
}

TEST_F(ActorsSpit, CentreCorrectionMovesTheAvatarsBox) {
  // The avatar exactly at the screen centre: its box moves by this frame's scroll.
  player->x = 320;
  player->y = 240;
  struct Case {
    float msx;
    bool hit;
  } cases[] = {{0, true}, {-40, false}};
  for (const auto& c : cases) {
    player->life = 5.0f;
    player->invincibilitydelay = 0.0f;
    auto s = Spit(330, 250);
    s->x = static_cast<float>(c.msx);  // keep the spit where it was after the scroll
    MoveSpit(*s, 0, 0, c.msx, 0);
    EXPECT_EQ(player->life < 5.0f, c.hit) << c.msx;
  }
}

TEST_F(ActorsSpit, Drawing) {
  auto s = Spit(200, 100, 135);
  s->x = 5;
  s->Draw(sheet);
  auto calls = ImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x, 205.0f);
  EXPECT_EQ(calls[0].y, 100.0f);
  EXPECT_EQ(calls[0].frame, 1);
  EXPECT_EQ(calls[0].state.rotation, 135.0f);
  EXPECT_EQ(CurrentDrawState().rotation, 0.0f);

  tb->ClearRecord();
  s->blnDraw = 0;
  s->Draw(sheet);
  s->blnDraw = 1;
  s->Draw(nullptr);
  s->Draw(std::make_shared<TVOEnemyTileset>());
  s->CurFrame = 8;
  s->Draw(sheet);
  EXPECT_TRUE(ImageCalls().empty());
}

TEST_F(ActorsSpit, MissingPiecesAreNotTouched) {
  auto s = Spit(310, 310);
  s->Move(nullptr, nullptr, player, nullptr, 0, 0, 0, 0, 640, 480, 0, 0);
  EXPECT_EQ(player->life, 5.0f);
  player->weapon.reset();
  MoveSpit(*s);
  EXPECT_EQ(player->life, 4.5f);
  auto t = Spit(310, 310);
  t->Move(sheet, nullptr, nullptr, nullptr, 0, 0, 0, 0, 640, 480, 0, 0);
  EXPECT_EQ(t->blnHitObject, 0);
  player->image.reset();
  tb->clock = 9000;
  MoveSpit(*t);
  EXPECT_EQ(t->blnHitObject, 0);
}

}  // namespace
