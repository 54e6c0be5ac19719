// Fixtures shared by the accounting tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/internal_error.h"
#include "accounting/balance.h"
#include "base/log.h"
#include "context/application_context.h"
#include "decimal/decimal.h"
#include "primitives/byte_values.h"

namespace zol::accounting::testing {

using decimal::Decimal;
using decimal::UnscaledI128;

// dec reads decimal text that the test knows to be valid.
inline Decimal dec(std::string_view text) {
  const decimal::DecimalResult<Decimal> r = decimal::parse_decimal(text);
  EXPECT_TRUE(r.has_value()) << "bad fixture " << text;
  return r.value_or(decimal::kZero);
}

inline UnscaledI128 amount(std::string_view text) { return UnscaledI128::record(dec(text)); }

inline std::string text(Decimal d) { return decimal::to_string(d); }
inline std::string text(UnscaledI128 a) { return decimal::to_string(a); }

// token returns an address whose 20 bytes are all `fill`.
inline primitives::TokenAddress token(std::uint8_t fill) {
  primitives::TokenAddress address;
  address.bytes.fill(fill);
  return address;
}

// Tokens of the balance tests, named by their fill byte.
inline const primitives::TokenAddress kA = token(0xa1);
inline const primitives::TokenAddress kB = token(0xb2);
inline const primitives::TokenAddress kC = token(0xc3);

// build assigns each (token, amount text) in turn to an empty balance.
inline Balance build(
    std::initializer_list<std::pair<primitives::TokenAddress, const char*>> entries) {
  Balance b;
  for (const auto& [address, value] : entries) b.assign(address, amount(value));
  return b;
}

// The token addresses of the test deployment.
inline constexpr std::uint8_t kZolFill = 0x0a;
inline constexpr std::uint8_t kUsdcFill = 0x0b;

// use_test_deployment initialises the process's operator context from a
// deployment whose ZOL token is token(kZolFill) and USDC token
// token(kUsdcFill). The context is read once per process, so every test
// that needs it calls this same function; later calls change nothing.
inline void use_test_deployment() {
  static const bool done = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zol_accounting_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "ethereum");
    const std::string zol = "0x" + hex_encode(token(kZolFill).bytes);
    const std::string usdc = "0x" + hex_encode(token(kUsdcFill).bytes);
    std::ofstream(dir / "ethereum" / "addresses.json")
        << R"({"snapshot": {"addresses": {"quenteralAddress": "0x)" << std::string(40, '1')
        << R"(", "zolAddress": ")" << zol << R"(", "usdcAddress": ")" << usdc
        << R"("}, "chainId": 1, "ethRpcUrl": "http://localhost"}})";
    setenv("APP_CONFIG", dir.c_str(), 1);
    setenv("CONTRACT_DEPLOYMENT", "snapshot", 1);
    (void)context::app_context();  // read now, so the file can go
    std::filesystem::remove_all(dir);
    return true;
  }();
  (void)done;
}

// internal_error_text runs `fn`, which must throw InternalError, and
// returns its message ("no throw" otherwise).
template <class Fn>
std::string internal_error_text(Fn&& fn) {
  try {
    fn();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no throw";
}

// CapturedEvents installs a log sink that enables every level and keeps
// the events ("trace: text" / "debug: text") until it goes out of scope.
class CapturedEvents {
 public:
  CapturedEvents() {
    current_ = &events_;
    log::install_sink(&kSink);
  }
  ~CapturedEvents() {
    log::install_sink(nullptr);
    current_ = nullptr;
  }
  CapturedEvents(const CapturedEvents&) = delete;  // the sink points at this one
  CapturedEvents& operator=(const CapturedEvents&) = delete;

  const std::vector<std::string>& events() const { return events_; }

 private:
  static inline std::vector<std::string>* current_ = nullptr;
  static constexpr log::LogSink kSink{
      [](log::Level) noexcept { return true; },
      [](log::Level level, std::string_view message) noexcept {
        current_->push_back((level == log::Level::kTrace ? "trace: " : "debug: ") +
                            std::string(message));
      }};
  std::vector<std::string> events_;
};

}  // namespace zol::accounting::testing
