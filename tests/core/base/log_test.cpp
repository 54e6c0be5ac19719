#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zol::log {
namespace {

// A sink that records what it is asked and what it receives.
std::vector<std::string> g_calls;
bool g_enabled = true;
bool g_known_disabled = false;

bool record_enabled(Level) noexcept {
  g_calls.push_back("enabled?");
  return g_enabled;
}
void record_emit(Level, std::string_view message) noexcept {
  g_calls.push_back(std::string(message));
}
bool record_known_disabled(Level) noexcept {
  g_calls.push_back("known disabled?");
  return g_known_disabled;
}

const LogSink kRecordingSink{&record_enabled, &record_emit};
const LogSink kQuickSink{&record_enabled, &record_emit, &record_known_disabled};

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_enabled = true;
    g_known_disabled = false;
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
      // A scope nested in another (a lock taken under a lock, a call made
      // during a call) keeps its events for the outermost one.
      DeferredEvents inner;
      debug("inner");
    }
    debug("second");
    EXPECT_TRUE(g_calls.empty());  // nothing asked or sent while a scope is open
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "first", "enabled?", "inner",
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

TEST_F(LogTest, InsideAScopeOnlyTheQuickCheckIsAsked) {
  install_sink(&kQuickSink);
  {
    DeferredEvents scope;
    debug("kept");
    g_known_disabled = true;
    trace("never built");
    EXPECT_FALSE(enabled(Level::kTrace));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"known disabled?", "known disabled?"}));
    g_calls.clear();
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "kept"}));
}

// One call of the embedding layer is one outermost scope: it asks once per
// level, and the next call asks again, so it sees a level changed between.
TEST_F(LogTest, TheQuickAnswerHoldsUntilTheOutermostScopeCloses) {
  install_sink(&kQuickSink);
  struct Case {
    bool known_disabled;
    bool debug_expected;
  };
  const Case cases[] = {{true, false}, {false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.known_disabled);
    g_calls.clear();
    g_known_disabled = c.known_disabled;
    {
      DeferredEvents call;
      EXPECT_EQ(enabled(Level::kDebug), c.debug_expected);
      g_known_disabled = !c.known_disabled;  // a change within the call is not seen
      {
        DeferredEvents nested;
        EXPECT_EQ(enabled(Level::kDebug), c.debug_expected);
      }
      EXPECT_EQ(enabled(Level::kDebug), c.debug_expected);
      EXPECT_EQ(enabled(Level::kTrace), c.known_disabled);  // each level asks for itself
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"known disabled?", "known disabled?"}));
  }
}

// Settling asks the full check once per level; what it learns stands in
// for the quick check until the outermost scope closes, and no longer.
TEST_F(LogTest, SettledLevelsHoldUntilTheOutermostScopeCloses) {
  install_sink(&kQuickSink);
  for (const bool wanted : {false, true, false}) {
    SCOPED_TRACE(wanted);
    g_calls.clear();
    g_enabled = wanted;
    {
      DeferredEvents call;
      settle_levels();
      g_enabled = !wanted;
      g_known_disabled = wanted;  // neither is asked again within the call
      trace("traced");
      EXPECT_EQ(enabled(Level::kDebug), wanted);
      g_enabled = true;  // delivery filters through the sink as always
    }
    const std::vector<std::string> settled = {"enabled?", "enabled?"};
    std::vector<std::string> expected = settled;
    if (wanted) expected.insert(expected.end(), {"enabled?", "traced"});
    EXPECT_EQ(g_calls, expected);
  }
  g_calls.clear();
  settle_levels();  // outside a scope: nothing to keep, nothing asked
  EXPECT_TRUE(g_calls.empty());
}

// A quiet thread neither asks the sink nor builds events, inside a scope or
// not, and gets its own state back afterwards.
TEST_F(LogTest, AQuietThreadAsksNothingAndKeepsNothing) {
  install_sink(&kQuickSink);
  {
    DeferredEvents scope;
    debug("kept");
    {
      QuietThread quiet;
      EXPECT_FALSE(enabled(Level::kTrace));
      trace("never built");
      debug("never built");
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"known disabled?"}));
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"known disabled?", "enabled?", "kept"}));
  g_calls.clear();
  {
    QuietThread quiet;
    debug("never built");
  }
  debug("after");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "after"}));
}

TEST_F(LogTest, EnabledAsksTheSinkOutsideAScope) {
  install_sink(&kQuickSink);
  g_enabled = false;
  EXPECT_FALSE(enabled(Level::kDebug));
  g_enabled = true;
  EXPECT_TRUE(enabled(Level::kDebug));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "enabled?"}));
  install_sink(nullptr);
  EXPECT_FALSE(enabled(Level::kDebug));
}

// A sink whose output calls back into code that logs in a scope of its own,
// as a logging handler calling the module does.
void reentrant_emit(Level, std::string_view message) noexcept {
  g_calls.push_back(std::string(message));
  if (message == "first") {
    DeferredEvents callback;
    debug("from the handler");
  }
}
const LogSink kReentrantSink{[](Level) noexcept { return true; }, &reentrant_emit};

TEST_F(LogTest, AHandlerThatLogsDuringDeliveryLosesNothing) {
  install_sink(&kReentrantSink);
  {
    DeferredEvents scope;
    debug("first");
    debug("second");
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "from the handler", "second"}));
  debug("after");  // no scope is left open
  EXPECT_EQ(g_calls.back(), "after");
}

TEST_F(LogTest, AScopeHoldsOnlyItsOwnThreadsEvents) {
  DeferredEvents scope;
  std::thread([] { debug("other thread"); }).join();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enabled?", "other thread"}));
}

}  // namespace
}  // namespace zol::log
