// The engine's actor side: the shared list of bugs and spits, its
// housekeeping and sounds, and what it hands the avatar.
#include "tests/world/WorldFixture.h"

using namespace worldtest;

namespace {

// Runs the engine's per-frame actor calls on a small world and checks list order, sounds and
// drawings. MoveEnemies steps the bugs and spits of objEnemyList, appends a spit for a bug that
// asks for one and takes out dead bugs; DrawEnemies draws the list and takes out finished spits.
// Pictures are looked up by id in objEnemyTilesets, so the sheets have to be in that list before
// anything can show. Time comes from TDelta::dblDeltaTime and tb->clock, which the tests set
// themselves.
class EngineActors : public WorldTest {
 protected:
  TMapEngineRef e;
  TVOEnemyTilesetRef bugSheet, spitSheet;

  void SetUp() override {
    WorldTest::SetUp();
    LoadTestSounds();
    e = MakeEngine(1);
    MakeAvatar(*e);
    // Ids 100 and 150 are the ones bugs and spits carry in intImageIndex; with other ids here the
    // lookup would find no sheet.
    bugSheet = EnemySheet(100, 32, 3);
    spitSheet = EnemySheet(150, 16, 8);
    e->objEnemyTilesets->AddLast(bugSheet);
    e->objEnemyTilesets->AddLast(spitSheet);
  }

  TEnemyRef AddBlackBug(float x, float y) {
    // Frames 0 to 2 with a delay of 8, speed 40; its spits do 0.5 damage at speed 60 and last 2
    // seconds, with 1 second as the spit delay.
    e->AddBugEnemy(0, 2, 8, x, y, 40.0f, 0.5f, 60.0f, 2, 1);
    return LastBug(*e);
  }

  size_t DrawsOf(const TVOEnemyTilesetRef& sheet) const { return ImageCallsOf(*tb, sheet->image).size(); }
};

TEST_F(EngineActors, DeadBugsAreDrawnOnceMoreThenLeaveWithOneSoundEach) {
  struct Case {
    const char* name;
    float lives[3];
    // Indices into lives, in list order. A bug survives only with life above 0, so exactly 0
    // counts as dead.
    std::vector<int> survivors;
  } cases[] = {
      {"life exactly 0", {0.3f, 0.0f, 0.3f}, {0, 2}},
      {"negative life", {-0.5f, 0.3f, 0.3f}, {1, 2}},
      {"a sliver above 0 stays", {0.3f, 1.5e-8f, 0.3f}, {0, 1, 2}},
      {"two dead in one pass", {0.0f, 0.3f, -0.1f}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are per case, so the list, the draw record and the sounds all have to start
    // empty.
    e->objEnemyList->Clear();
    tb->ClearRecord();
    tb->soundsPlayed.clear();
    std::vector<TEnemyRef> bugs;
    for (int i = 0; i < 3; ++i) {
      bugs.push_back(AddBlackBug(100.0f + 60.0f * i, 100.0f));
      bugs.back()->life = c.lives[i];
    }
    // The frame that killed them still draws them.
    e->DrawEnemies();
    EXPECT_EQ(DrawsOf(bugSheet), 3u);

    e->MoveEnemies();
    std::vector<TEnemyRef> expected;
    for (int i : c.survivors) expected.push_back(bugs[static_cast<size_t>(i)]);
    // Comparing whole lists also checks the order: taking a bug out during the pass must not lose
    // or swap the ones around it.
    EXPECT_EQ(ElementsOf<TEnemy>(e->objEnemyList), expected);
    EXPECT_EQ(CountSounds(*tb, sndBugDeath), static_cast<int>(3 - c.survivors.size()));

    tb->ClearRecord();
    e->DrawEnemies();
    EXPECT_EQ(DrawsOf(bugSheet), c.survivors.size());
  }
}

TEST_F(EngineActors, ANewSpitJoinsBehindEverythingIsDrawnAtOnceAndMovesFromTheNextFrame) {
  auto bug = AddBlackBug(100.0f, 100.0f);
  auto older = TSpit::Create(150, 0.0f, 0.0f, 50.0f, 50.0f, 180, 60.0f, 0.5f, 2);
  e->objEnemyList->AddLast(older);
  bug->rotation = 90;
  bug->CurDirection = 2;
  // This flag is the bug's request for a spit. MoveEnemies answers it and sets it back to 0, so
  // one request gives one spit.
  bug->blnSpit = 1;
  TDelta::dblDeltaTime = 0.5;

  e->MoveEnemies();

  auto all = ElementsOf<Object>(e->objEnemyList);
  // The new spit goes to the end of the list, behind the bug and the older spit.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], bug);
  EXPECT_EQ(all[1], older);
  auto spit = CastObject<TSpit>(all[2]);
  ASSERT_NE(spit, nullptr);
  EXPECT_EQ(bug->blnSpit, 0);
  EXPECT_EQ(CountSounds(*tb, sndSpit), 1);
  // Made from the bug as it stood after its move.
  EXPECT_EQ(spit->x, bug->x);
  EXPECT_EQ(spit->y, bug->y);
  EXPECT_EQ(spit->intMapPosX, bug->intMapPosX);
  EXPECT_EQ(spit->intMapPosY, bug->intMapPosY);
  EXPECT_EQ(spit->rotation, 90);
  EXPECT_EQ(spit->speed, 60.0f);
  EXPECT_EQ(spit->damage, 0.5f);
  // The bug's spitlife of 2 seconds becomes 2000 milliseconds.
  EXPECT_EQ(spit->durationinterval, 2000);
  EXPECT_EQ(spit->intImageIndex, 150);
  EXPECT_EQ(spit->CurFrame, 1);
  const float spitX = spit->x;

  // Drawn in the frame it was spat: spits first, then the bugs.
  e->DrawEnemies();
  auto draws = ImageCalls(*tb);
  ASSERT_EQ(draws.size(), 3u);
  // The bug is first in the list but last on screen, so drawing order is not list order. Among the
  // spits the older one still comes first.
  EXPECT_EQ(draws[0].image, spitSheet->image.get());
  EXPECT_EQ(draws[1].image, spitSheet->image.get());
  EXPECT_FLOAT_EQ(draws[1].x, spit->x + spit->intMapPosX);
  EXPECT_FLOAT_EQ(draws[1].y, spit->y + spit->intMapPosY);
  EXPECT_EQ(draws[1].frame, 1);
  EXPECT_EQ(draws[2].image, bugSheet->image.get());

  e->MoveEnemies();
  // Speed 60 over half a second is 30 pixels, to the right for rotation 90.
  EXPECT_FLOAT_EQ(spit->x, spitX + 30.0f);
  EXPECT_EQ(spit->CurFrame, 0);
}

TEST_F(EngineActors, FinishedSpitsLeaveInTheDrawingPass) {
  struct Case {
    // blnRemove decides first: a finished spit leaves undrawn even with blnDraw set. blnDraw alone
    // only hides a spit and keeps it in the list.
    uint8_t remove, draw;
    bool kept, drawn;
  } cases[] = {{1, 1, false, false}, {1, 0, false, false}, {0, 1, true, true}, {0, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "blnRemove " << int(c.remove) << " blnDraw " << int(c.draw));
    e->objEnemyList->Clear();
    tb->ClearRecord();
    auto spit = TSpit::Create(150, 10.0f, 10.0f, 100.0f, 100.0f, 0, 60.0f, 0.5f, 1);
    spit->blnRemove = c.remove;
    spit->blnDraw = c.draw;
    e->objEnemyList->AddLast(spit);

    e->DrawEnemies();

    EXPECT_EQ(e->objEnemyList->Contains(spit) == 1, c.kept);
    EXPECT_EQ(DrawsOf(spitSheet), c.drawn ? 1u : 0u);
  }
}

TEST_F(EngineActors, AddBugEnemySetsTheBugUp) {
  e->AddBugEnemy(0, 2, 8, 200.0f, 300.0f, 40.0f, 0.5f, 60.0f, 2, 1);
  auto bug = LastBug(*e);
  ASSERT_NE(bug, nullptr);
  EXPECT_EQ(bug->intImageIndex, 100);
  EXPECT_EQ(bug->StillFrame, 0);
  EXPECT_EQ(bug->CurAnimFrame, 0);
  // The still frame is 0, so walking starts at 0 + 1. The total is last - first + 1, here 2 - 0 +
  // 1 = 3.
  EXPECT_EQ(bug->StartAnimFrame, 1);
  EXPECT_EQ(bug->TotalAnimFrames, 3);
  EXPECT_EQ(bug->FrameDelayReset, 8);
  EXPECT_EQ(bug->FrameDelay, 8);
  EXPECT_EQ(bug->intMapPosX, 200.0f);
  EXPECT_EQ(bug->intMapPosY, 300.0f);
  EXPECT_EQ(bug->x, 200.0f);
  EXPECT_EQ(bug->y, 300.0f);
  EXPECT_EQ(bug->speed, 40.0f);
  EXPECT_EQ(bug->spitdamage, 0.5f);
  EXPECT_EQ(bug->spitspeed, 60);
  EXPECT_EQ(bug->spitlife, 2);
  // Untouched defaults.
  EXPECT_EQ(bug->life, 0.3f);
  EXPECT_EQ(bug->basespeed, 180.0f);
  EXPECT_EQ(bug->rotation, 0);

  e->DrawEnemies();
  auto draws = ImageCallsOf(*tb, bugSheet->image);
  ASSERT_EQ(draws.size(), 1u);
  // The start point is stored both in x and in intMapPosX, and drawing adds the two: 200 + 200 =
  // 400, and 300 + 300 = 600 down the screen.
  EXPECT_FLOAT_EQ(draws[0].x, 400.0f);
  EXPECT_FLOAT_EQ(draws[0].y, 600.0f);

  // The spit speed is cut toward zero when stored as a whole number, so -60.9 becomes -60 and not
  // -61.
  struct SpeedCase {
    float given;
    int32_t kept;
  } speeds[] = {{60.9f, 60}, {-0.5f, 0}, {-60.9f, -60}};
  for (const auto& s : speeds) {
    e->AddBugEnemy(0, 2, 8, 0.0f, 0.0f, 40.0f, 0.5f, s.given, 2, 1);
    EXPECT_EQ(LastBug(*e)->spitspeed, s.kept) << s.given;
  }
}

// Extreme set-up arguments wrap as 32-bit numbers (the sanitized build
// stops on any signed overflow), and such a bug still walks its frames.
TEST_F(EngineActors, AddBugEnemyWrapsExtremeArguments) {
  struct Case {
    int32_t first, last, frameDelay, spitDelay;
    // Worked with wrapping: INT32_MAX + 1 gives INT32_MIN as start frame, and a spit delay of
    // 2147484 seconds times 1000 is 2147484000, which wraps to -2147483296.
    int32_t startFrame, totalFrames, spitInterval;
  } cases[] = {
      {0, 2, 8, 1, 1, 3, 1000},
      {INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MIN + 1, 0, -1000},
      {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 2, 0},
      {0, INT32_MAX, INT32_MIN, 2147484, 1, INT32_MIN, -2147483296},
      {INT32_MAX - 1, INT32_MAX, 0, -2147484, INT32_MAX, 2, 2147483296},
      {INT32_MAX, INT32_MAX, INT32_MAX, -1, INT32_MIN, 1, -1000},
  };
  TDelta::dblDeltaTime = 1.0 / 60.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " delay " << c.frameDelay << " spit delay "
                                    << c.spitDelay);
    e->objEnemyList->Clear();
    e->AddBugEnemy(c.first, c.last, c.frameDelay, 300.0f, 200.0f, 40.0f, 0.5f, 60.0f, 2, c.spitDelay);
    const auto bug = LastBug(*e);
    EXPECT_EQ(bug->StillFrame, c.first);
    EXPECT_EQ(bug->StartAnimFrame, c.startFrame);
    EXPECT_EQ(bug->TotalAnimFrames, c.totalFrames);
    EXPECT_EQ(bug->spitdelayinterval, c.spitInterval);
    // Walking (a heading is chosen in the first move), the frame sums and
    // the delay count run through their extremes.
    tb->clock = 5000;
    for (int frame = 0; frame < 40; ++frame) {
      e->MoveEnemies();
      e->DrawEnemies();
    }
    // A new bug has rotation 0, so another value shows that a heading was chosen and the walking
    // code really ran.
    EXPECT_NE(bug->rotation, 0);
  }
}

TEST_F(EngineActors, MoveAvatarHandsOverTheCameraTruncatedTowardZero) {
  // A wall whose left edge lands one pixel further left when -895.5 is
  // floored or rounded instead of truncated: then it stops a step right.
  struct Case {
    const char* name;
    // The scroll is truncated as well: -2.9 becomes -2, still a scroll, and the avatar keeps its
    // place; -0.9 becomes 0 and the avatar steps.
    float camX, scrollX;
    bool moved;
  } cases[] = {
      {"-895.5 passes -895", -895.5f, 0.0f, true},
      {"-896 reaches the wall", -896.0f, 0.0f, false},
      {"-2.9 scroll passes -2: the map moved", -895.5f, -2.9f, false},
      {"-0.9 scroll passes 0", -895.5f, -0.9f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto av = MakeAvatar(*e, 100.0f, 240.0f);
    e->objCollisionMap->Clear();
    // The wall stands at 1023. Camera -895 puts it at 128 on screen and the step to 103 fits;
    // camera -896 puts it at 127 and the step is refused.
    e->objCollisionMap->AddLast(Tile(895 + 128, 250));
    e->mx = c.camX;
    e->intMapSpeedX = c.scrollX;
    e->blnMoveMapX = 0;
    TDelta::dblDeltaTime = 1.0 / 60.0;
    tb->SetKey(vk::kRight, true);

    e->MoveAvatar();

    EXPECT_EQ(av->x, c.moved ? 103.0f : 100.0f);
    tb->SetKey(vk::kRight, false);
  }
}

TEST_F(EngineActors, SwordCellsAreTruncated) {
  // Rounding would give 33 and 17. The sizes are kept although the sheet does not load.
  e->AddAvatarSword("incbin::none/sword.png", 32.9f, 16.99f, 8);
  auto sword = CastObject<TSword>(e->objAvatar->weapon);
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->w, 32.0f);
  EXPECT_EQ(sword->h, 16.0f);
}

TEST_F(EngineActors, AnIdNoSheetCarriesGivesNoSheetAndTheActorsShowNothing) {
  auto failed = std::make_shared<TVOEnemyTileset>();  // what a sheet that did not load looks like
  e->objEnemyTilesets->AddLast(failed);
  EXPECT_EQ(e->GetEnemyTileset(100), bugSheet);
  EXPECT_EQ(e->GetEnemyTileset(150), spitSheet);
  // The failed tileset answers to id 0 although it has no picture, so finding a tileset does not
  // mean there is an image to draw.
  EXPECT_EQ(e->GetEnemyTileset(0), failed);
  EXPECT_EQ(e->GetEnemyTileset(7), nullptr);

  e->objEnemyTilesets->Clear();
  EXPECT_EQ(e->GetEnemyTileset(100), nullptr);
  auto bug = AddBlackBug(150.0f, 120.0f);
  e->objEnemyList->AddLast(TSpit::Create(150, 300.0f, 240.0f, 0.0f, 0.0f, 0, 60.0f, 0.5f, 1));
  TDelta::dblDeltaTime = 1.0 / 60.0;
  for (int frame = 0; frame < 3; ++frame) {
    e->MoveAvatar();
    e->MoveEnemies();
    e->DrawEnemies();
  }
  EXPECT_TRUE(ImageCalls(*tb).empty());
  // Having no sheet only hides a bug; it is neither dead nor removed.
  EXPECT_TRUE(e->objEnemyList->Contains(bug));
}

TEST_F(EngineActors, BeforeSetUpTheEngineSkipsWhatNeedsTheAvatarOrTheMeter) {
  TMapEngine fresh;
  fresh.objEnemyTilesets->AddLast(bugSheet);
  fresh.AddBugEnemy(0, 2, 8, 100.0f, 100.0f, 40.0f, 0.5f, 60.0f, 2, 1);
  auto bug = LastBug(fresh);
  // With speed 40 a bug that moved would be up to 20 pixels off, enough for the position checks
  // below to notice.
  TDelta::dblDeltaTime = 0.5;

  fresh.AddAvatarSword("incbin::none/sword.png", 32.0f, 32.0f, 8);
  fresh.MoveMap();
  fresh.MoveAvatar();
  fresh.MoveEnemies();
  fresh.DrawAvatar();
  fresh.DrawLifeMeter();
  EXPECT_EQ(bug->x, 100.0f);
  EXPECT_EQ(bug->y, 100.0f);
  EXPECT_TRUE(ImageCalls(*tb).empty());

  // Bugs need no avatar to be drawn.
  fresh.DrawEnemies();
  EXPECT_EQ(DrawsOf(bugSheet), 1u);

  // An avatar but no meter yet.
  MakeAvatar(fresh);
  // The bug drawn just above is still in the record and would spoil the empty check.
  tb->ClearRecord();
  fresh.DrawLifeMeter();
  EXPECT_TRUE(ImageCalls(*tb).empty());
}

TEST_F(EngineActors, LifeMeterShowsTheAvatarsLife) {
  auto meter = std::make_shared<TLifeMeter>();
  meter->image = SolidSheet(3, 1, 16, 16);
  meter->intWidth = meter->intHeight = 16;
  e->objLifeMeter = meter;
  // Three cells for a maxlife of 3: life 2.5 fills two with frame 2 and leaves the half for the
  // third, frame 1.
  e->objAvatar->life = 2.5f;
  e->objAvatar->maxlife = 3.0f;

  e->DrawLifeMeter();

  std::vector<int> frames;
  for (const auto& c : ImageCallsOf(*tb, meter->image)) frames.push_back(c.frame);
  EXPECT_EQ(frames, (std::vector<int>{2, 2, 1}));

  e->AddLifeMeter("incbin::none/life_meter.png");
  // The local meter keeps the old object alive, so a new one cannot reuse its address and the
  // comparison proves a replacement.
  ASSERT_NE(e->objLifeMeter, meter);
  EXPECT_EQ(e->objLifeMeter->intWidth, 16);
  EXPECT_EQ(e->objLifeMeter->intHeight, 16);
}

}  // namespace
