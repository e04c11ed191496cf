// A fresh platform on the test backend for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/headless/test_backend.h"

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { tb = InstallTestBackend(); }
  void TearDown() override { ShutdownPlatform(); }

  // The recorded calls of one kind, in order.
  std::vector<TRecordedCall> CallsOf(TRecordedCall::Kind kind) const {
    std::vector<TRecordedCall> out;
    for (const TRecordedCall& c : tb->calls) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }

  TTestBackend* tb = nullptr;
};
