/*
 * Checks how the application context is built from deployment data, the lookups between token
 * symbols and addresses, and the RunOnce cell. RunOnce runs its initialiser at most once across
 * threads. A failed run is remembered and reported again, prefixed with the cell's label. Running
 * out of memory is the exception: it is not remembered, so the next get tries again.
 */
#include "context/application_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/internal_error.h"
#include "context/token_addresses.h"
#include "support/failing_allocator.h"

namespace zol::context {
namespace {

using primitives::TokenAddress;
using primitives::TokenSymbol;

// Only the last byte of each address is set, each to a distinct value, so the test can tell which
// address ended up where.
DeploymentMeta sample_deployment() {
  DeploymentMeta meta;
  meta.addresses.quenteral[19] = 0x01;
  meta.addresses.zol_token[19] = 0x02;
  meta.addresses.usdc_token[19] = 0x03;
  meta.chain_id = 100;
  return meta;
}

TEST(ApplicationContext, BuiltFromTheDeployment) {
  const ApplicationContext context = ApplicationContext::from_deployment(sample_deployment());
  EXPECT_EQ(context.chain_id, 100u);
  // The quenteral address becomes the contract address, and the USDC address becomes the only
  // collateral token.
  EXPECT_EQ(context.contract_address[19], 0x01);
  EXPECT_EQ(context.zol_token.bytes[19], 0x02);
  ASSERT_EQ(context.collateral_tokens.size(), 1u);
  EXPECT_EQ(context.collateral_tokens[0].symbol, TokenSymbol::kUsdc);
  EXPECT_EQ(context.collateral_tokens[0].address.bytes[19], 0x03);
}

TEST(TokenAddresses, BothDirections) {
  const ApplicationContext context = ApplicationContext::from_deployment(sample_deployment());
  for (TokenSymbol symbol : {TokenSymbol::kUsdc, TokenSymbol::kZol}) {
    SCOPED_TRACE(int(symbol));
    // Going from symbol to address and back must give the original symbol for both tokens.
    EXPECT_EQ(token_symbol_for(context, token_address(context, symbol)), symbol);
  }
  TokenAddress stranger;
  stranger.bytes[0] = 0x99;
  // An address matching no known token throws InternalError.
  EXPECT_THROW((void)token_symbol_for(context, stranger), InternalError);

  ApplicationContext no_usdc = context;
  no_usdc.collateral_tokens.clear();
  // With no USDC collateral entry, the lookup throws with a plain not-found message.
  try {
    (void)token_address(no_usdc, TokenSymbol::kUsdc);
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "no entry found for key");
  }
}

TEST(RunOnce, InitialisesOnceAcrossThreads) {
  std::atomic<int> runs = 0;
  RunOnce<int> cell(
      [&runs] {
        ++runs;
        // The sleep keeps the first run in progress, so other threads call get while it is still
        // running.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 42;
      },
      "answer");
  std::vector<std::thread> threads;
  std::atomic<int> sum = 0;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { sum += cell.get(); });
  for (auto& t : threads) t.join();
  // The initialiser ran once, and all eight threads got 42.
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(sum.load(), 8 * 42);
}

TEST(RunOnce, AFailedInitialisationFailsForGood) {
  int runs = 0;
  bool broken = true;
  RunOnce<int> cell(
      [&] {
        ++runs;
        if (broken) internal_failure("APP_CONFIG not set: environment variable not found");
        return 1;
      },
      "operator context");
  try {
    (void)cell.get();
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    // The first caller sees the original message unchanged.
    EXPECT_EQ(std::string(e.what()), "APP_CONFIG not set: environment variable not found");
  }
  broken = false;  // fixing the cause does not help any more
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      (void)cell.get();
      ADD_FAILURE() << "no throw";
    } catch (const InternalError& e) {
      // Later calls get the saved failure, prefixed with the cell's label, and the initialiser
      // does not run again.
      EXPECT_EQ(std::string(e.what()),
                "The one-time initialisation of the operator context failed earlier: "
                "APP_CONFIG not set: environment variable not found");
    }
  }
  EXPECT_EQ(runs, 1);
}

// Running out of memory says nothing about the value being built: the
// caller gets std::bad_alloc (MemoryError in Python) and the next use
// tries again, however many times the memory ran out before.
TEST(RunOnce, RunningOutOfMemoryIsNotRemembered) {
  int runs = 0;
  RunOnce<std::vector<std::string>> cell(
      [&] {
        ++runs;
        return std::vector<std::string>(3, "a text longer than the short-string buffer");
      },
      "texts");
  const std::size_t failures = zol::testing::for_each_allocation_failure(
      [&] { EXPECT_EQ(cell.get().size(), 3u); }, [] {});
  EXPECT_GE(failures, 4u);  // at least the vector and each text
  // Each out-of-memory attempt reran the initialiser, and the final successful attempt added one
  // more run.
  EXPECT_EQ(runs, int(failures) + 1);
  EXPECT_EQ(cell.get().at(2), "a text longer than the short-string buffer");
  // Once built, the value is kept and get does not run the initialiser again.
  EXPECT_EQ(runs, int(failures) + 1);
}

TEST(RunOnce, OtherExceptionsBecomeInternalErrors) {
  RunOnce<int> cell([]() -> int { throw std::runtime_error("disk on fire"); }, "thing");
  try {
    (void)cell.get();
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    // A non-memory exception is wrapped in InternalError with its text kept, and the failure is
    // remembered for the next get.
    EXPECT_EQ(std::string(e.what()), "disk on fire");
  }
  EXPECT_THROW((void)cell.get(), InternalError);
}

}  // namespace
}  // namespace zol::context
