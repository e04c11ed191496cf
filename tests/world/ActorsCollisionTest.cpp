// Box overlap, strict point-in-box with its drawn answer, point distance and
// box gap.
#include <cmath>

#include "tests/world/ActorFixture.h"
#include "world/TCollision.h"

namespace {

// Both boxes are given as left, top, right, bottom, unlike the table in DistAndBoxDist, which uses
// widths and heights.
struct BoxCase {
  const char* name;
  float a[4];
  float b[4];
  int expected;
};

TEST(ActorsCollision, BoundingBoxTouchingCountsAsOverlap) {
  // Each side is approached from both directions, so one wrong comparison fails a named row. Gaps
  // of 0.001 show that coordinates are not rounded to whole pixels. The inverted box runs from 10
  // to 0: its left edge, 10, lies beyond B's right edge, 6, so the answer is 0, where a swapped
  // box 0..10 would have covered B.
  const BoxCase cases[] = {
      {"right edge on left edge", {0, 0, 10, 10}, {10, 0, 20, 10}, 1},
      {"half a pixel apart", {0, 0, 10, 10}, {10.5f, 0, 20, 10}, 0},
      {"corners touching", {0, 0, 10, 10}, {10, 10, 20, 20}, 1},
      {"B inside A", {0, 0, 10, 10}, {2, 2, 4, 4}, 1},
      {"A inside B", {2, 2, 4, 4}, {0, 0, 10, 10}, 1},
      {"A left of B", {-20, 0, -0.001f, 10}, {0, 0, 10, 10}, 0},
      {"A below B", {0, 10.01f, 10, 20}, {0, 0, 10, 10}, 0},
      {"A above B", {0, -10, 10, -0.5f}, {0, 0, 10, 10}, 0},
      {"bottom on top edge", {0, -10, 10, 0}, {0, 0, 10, 10}, 1},
      {"left edge on right edge", {10, 0, 20, 10}, {0, 0, 10, 10}, 1},
      {"top on bottom edge", {0, 10, 10, 20}, {0, 0, 10, 10}, 1},
      {"top-left corner on bottom-right corner", {10, 10, 20, 20}, {0, 0, 10, 10}, 1},
      {"A right of B", {10.001f, 0, 20, 10}, {0, 0, 10, 10}, 0},
      // Corners are used as given: an inverted box A is not swapped.
      {"inverted A", {10, 0, 0, 10}, {4, 0, 6, 10}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCollision::BoundingBox(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.expected)
        << c.name;
  }
}

// The fixture is needed because PointToBox also draws text, which the test backend records; the
// other collision tests call plain arithmetic and use TEST.
class ActorsPointToBox : public ActorFixture {};

TEST_F(ActorsPointToBox, StrictInsideAndDrawsItsAnswer) {
  struct Case {
    int px, py;
    int expected;
  } cases[] = {
      {10, 60, 0},   // the box's top-left corner
      {11, 61, 1},   // just inside
      {110, 70, 0},  // right edge
      {50, 84, 0},   // bottom edge
      {109, 83, 1},  // just inside the bottom-right corner
      {5, 70, 0},    // outside
  };
  for (const auto& c : cases) {
    // Emptying the record for each point makes the count of one text below belong to this call
    // alone.
    tb->ClearRecord();
    EXPECT_EQ(TCollision::PointToBox(c.px, c.py, 10, 60, 110, 84), c.expected) << c.px << "," << c.py;
    const auto texts = TextCalls();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.expected ? "1" : "0");
    EXPECT_FLOAT_EQ(texts[0].x, static_cast<float>(c.px));
    // The answer is drawn 70 pixels under the point tested: for (11, 61) a "1" appears at (11,
    // 131).
    EXPECT_FLOAT_EQ(texts[0].y, static_cast<float>(c.py + 70));
  }
}

// Swapping the two points must not change the distance, and equal points give exactly 0.
TEST(ActorsCollision, DistAndBoxDist) {
  EXPECT_FLOAT_EQ(TCollision::Dist(0, 0, 3, 4), 5.0f);
  EXPECT_FLOAT_EQ(TCollision::Dist(3, 4, 0, 0), 5.0f);
  EXPECT_FLOAT_EQ(TCollision::Dist(1, 1, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(TCollision::Dist(0, 0, 1, 1), static_cast<float>(std::sqrt(2.0)));

  // Boxes here are left, top, width, height. {15, 0, 10, 10} covers x 15..25, which is 5 from A's
  // right edge at 10. Off a corner the two gaps are added, 5 + 10 = 15, not combined into the
  // diagonal of about 11.2. Touching and overlapping both give 0, so the result cannot tell them
  // apart.
  struct Case {
    const char* name;
    float a[4], b[4];
    float expected;
  } cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 5, 10, 10}, 0},
      {"beside, gap 5", {0, 0, 10, 10}, {15, 0, 10, 10}, 5},
      {"off a corner: sum of gaps", {0, 0, 10, 10}, {15, 20, 10, 10}, 15},
      {"touching on an edge", {0, 0, 10, 10}, {10, 0, 10, 10}, 0},
      {"B left of A", {20, 0, 10, 10}, {0, 0, 10, 10}, 10},
      {"B above A", {0, 30, 10, 10}, {0, 0, 10, 10}, 20},
      {"B up-left off a corner", {20, 30, 10, 10}, {0, 0, 10, 10}, 30},
      {"touching corners", {0, 0, 10, 10}, {10, 10, 10, 10}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(TCollision::BoxDist(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.expected)
        << c.name;
  }
}

}  // namespace
