// The life meter: full, half and empty containers for a life value.
#include "tests/world/WorldFixture.h"

using namespace worldtest;

namespace {

// Draws the meter for chosen life values into the recording backend and checks the frame and place
// of each container, then that a meter without a picture records no call.
class LifeMeter : public WorldTest {};

TEST_F(LifeMeter, OneContainerPerUnitOfMaximumLife) {
  constexpr int F = TLifeMeter::C_FullContainer, H = TLifeMeter::C_HalfFullContainer,
                E = TLifeMeter::C_EmptyContainer;
  // The maximum is cut to whole containers (2.9 gives 2), and life above it adds more (5.5 of 5
  // gives 6). A remainder above one half shows full, a smaller one half full: 3.75 gives four
  // full, 0.25 one half. Life below zero draws as zero.
  struct Case {
    float life, max;
    std::vector<int> frames;
  } cases[] = {
      {5.0f, 5.0f, {F, F, F, F, F}},  {4.5f, 5.0f, {F, F, F, F, H}}, {4.0f, 5.0f, {F, F, F, F, E}},
      {3.5f, 5.0f, {F, F, F, H, E}},  {3.75f, 5.0f, {F, F, F, F, E}}, {0.5f, 5.0f, {H, E, E, E, E}},
      {0.0f, 5.0f, {E, E, E, E, E}},  {-0.5f, 5.0f, {E, E, E, E, E}}, {-1.5f, 5.0f, {E, E, E, E, E}},
      {6.0f, 5.0f, {F, F, F, F, F, F}}, {5.5f, 5.0f, {F, F, F, F, F, H}}, {0.25f, 2.9f, {H, E}},
  };
  auto meter = std::make_shared<TLifeMeter>();
  meter->image = SolidSheet(3, 1, 16, 16);
  meter->intWidth = meter->intHeight = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "life " << c.life << " of " << c.max);
    tb->ClearRecord();
    meter->Draw(c.life, c.max);
    auto draws = ImageCalls(*tb);
    // A wrong count must end the test here, as the loop indexes c.frames by draw.
    ASSERT_EQ(draws.size(), c.frames.size());
    for (size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].frame, c.frames[i]) << "container " << i;
      EXPECT_EQ(draws[i].x, 5.0f + 16.0f * static_cast<float>(i));
      EXPECT_EQ(draws[i].y, 5.0f);
    }
  }
}

TEST_F(LifeMeter, AMeterWhoseSheetDidNotLoadDrawsNothing) {
  auto meter = TLifeMeter::Create("incbin::none/life_meter.png", 16, 16);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->image, nullptr);
  EXPECT_EQ(meter->intWidth, 16);
  EXPECT_EQ(meter->intHeight, 16);
  meter->Draw(3.0f, 5.0f);
  EXPECT_TRUE(tb->calls.empty());
}

}  // namespace
