#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zol::log {
namespace {

// A sink that records what it is asked and what it receives.
std::vector<std::string> g_calls;
bool g_enabled = true;

const LogSink kRecordingSink{
    [](Level) noexcept {
      g_calls.push_back("enabled?");
      return g_enabled;
    },
    [](Level, std::string_view message) noexcept { g_calls.push_back(std::string(message)); }};

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_enabled = true;
    install_sink(&kRecordingSink);
  }
  void TearDown() override { install_sink(nullptr); }
};

TEST_F(LogTest, EventsAskTheSinkThenBuildTheirText) {
  debug("a", 1);
  g_enabled = false;
  trace("never built");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "a1", "enabled?"}));
}

TEST_F(LogTest, DeferredEventsReachTheSinkOnlyWhenTheScopeCloses) {
  {
    DeferredEvents outer;
    debug("first");
    {
      DeferredEvents inner;
      debug("inner");
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "inner"}));
    debug("second");
    EXPECT_EQ(g_calls.size(), 2u);  // nothing asked or sent while the scope is open
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "inner", "enabled?", "first",
                                               "enabled?", "second"}));
  debug("after");
  EXPECT_EQ(g_calls.back(), "after");
}

TEST_F(LogTest, DeferredEventsAreFilteredWhenDelivered) {
  {
    DeferredEvents scope;
    debug("dropped");
    g_enabled = false;
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?"}));
}

}  // namespace
}  // namespace zol::log
