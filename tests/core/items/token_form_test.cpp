#include "items/token_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/item.h"

namespace zol::items {
namespace {

// A record with a field of each simple form.
struct Sample {
  UnscaledI128 amount;
  std::uint64_t count = 0;
  TraderAddress trader;
  OrderSide side = OrderSide::kBid;

  static constexpr std::string_view kRecordName = "Sample";
  static constexpr auto kFields =
      std::tuple{Field{"amount", &Sample::amount}, Field{"count", &Sample::count},
                 Field{"trader", &Sample::trader}, Field{"side", &Sample::side}};
};

template <class T>
bool covered(std::string_view text, std::size_t choice = 0) {
  FormCheck check{abi::SchemaText(text), choice};
  return covers(check, FormOf<T>{}) && check.text.at_end();
}

struct Case {
  std::string text;
  bool covered;
};

TEST(TokenForm, RecordIsTheTupleOfItsFieldsInOrder) {
  const std::vector<Case> cases = {
      {"(uint128, uint64, bytes21, (uint8))", true},
      {"(uint256,uint256,bytes21,(uint256))", true},  // wider integers read the same words
      {"(uint64, uint64, bytes21, (uint8))", false},   // amount narrower than 128 bits
      {"(uint128, uint32, bytes21, (uint8))", false},  // count narrower than 64 bits
      {"(uint128, uint64, bytes32, (uint8))", false},  // fixed bytes of another length
      {"(uint128, uint64, address, (uint8))", false},
      {"(uint64, uint128, bytes21, (uint8))", false},  // fields swapped
      {"(uint128, uint64, bytes21)", false},           // a field missing
      {"(uint128, uint64, bytes21, (uint8), bool)", false},  // a field too many
      {"(uint128, uint64, bytes21, uint8)", false},    // an enumeration is a tuple
      {"(uint128, uint64, bytes21, (uint8))[]", false},
      {"uint128", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(covered<Sample>(c.text), c.covered);
  }
}

TEST(TokenForm, MapsAreTwoArrays) {
  const std::vector<Case> cases = {
      {"(uint128, (bytes32[], uint64[]))", true},
      {"(uint128, (bytes32, uint64))", false},
      {"(uint128, (bytes32[], uint64[])[])", false},
      {"(uint128, (uint64[], bytes32[]))", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(covered<EpochMetadata>(c.text), c.covered);
  }
  EXPECT_TRUE(covered<accounting::Balance>("(address[], uint128[])"));
  EXPECT_FALSE(covered<accounting::Balance>("(bytes32[], uint128[])"));
}

// A variant has one form per alternative; the choice picks which one a
// schema text must name.
TEST(TokenForm, VariantAlternativesArePickedByTheChoice) {
  EXPECT_EQ(alternatives(FormOf<Sample>{}), 1u);
  EXPECT_EQ(alternatives(FormOf<accounting::Price>{}), 2u);
  const std::string ema = "(uint128, (uint256, uint256), uint256, uint256)";
  const std::string average = "(uint128, (uint256, uint256, uint256), uint256, uint256)";
  EXPECT_TRUE(covered<accounting::Price>(ema, 0));
  EXPECT_FALSE(covered<accounting::Price>(ema, 1));
  EXPECT_TRUE(covered<accounting::Price>(average, 1));
  EXPECT_FALSE(covered<accounting::Price>(average, 0));
}

}  // namespace
}  // namespace zol::items
