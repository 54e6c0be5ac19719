#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/decode.h"
#include "abi/encode.h"
#include "abi/token.h"
#include "base/internal_error.h"
#include "support/test_values.h"

namespace zol::abi {
namespace {

using test_values::concat;
using test_values::w;
using P = ParamType;
using Bytes = std::vector<std::uint8_t>;

const std::string kText = "a text longer than one word, so it pads to two words";

// (uint256, string, (address[], uint128[]), bool, bytes21): every kind of
// token, a dynamic member inside a dynamic tuple.
P mixed_type() {
  return P::tuple({P::uint(256), P::string(),
                   P::tuple({P::array(P::address()), P::array(P::uint(128))}), P::boolean(),
                   P::fixed_bytes(21)});
}

TokenTree mixed_tree() {
  TokenTree tree;
  tree.open_tuple();
  tree.add_uint(7);
  tree.add_string({reinterpret_cast<const std::uint8_t*>(kText.data()), kText.size()});
  tree.open_tuple();
  tree.open_array();
  std::array<std::uint8_t, 20> a{};
  a.fill(0xaa);
  tree.add_address(a);
  a.fill(0xbb);
  tree.add_address(a);
  tree.close();
  tree.open_array();
  tree.add_uint(1);
  tree.add_uint(2);
  tree.close();
  tree.close();
  tree.add_bool(true);
  std::array<std::uint8_t, 21> b21{};
  b21.fill(0xcc);
  tree.add_fixed_bytes(b21);
  tree.close();
  return tree;
}

TEST(AbiCodec, HeadsOffsetsAndTails) {
  const TokenTree tree = mixed_tree();
  const Bytes bytes = encode(tree.root());
  // A dynamic value starts with its offset; its tuple's head holds offsets
  // to the string and the balance-like tuple, which follow in order.
  ASSERT_EQ(bytes.size(), encoded_size(tree.root()));
  ASSERT_EQ(bytes.size(), 32 * (1 + 5 + 3 + 2 + 3 + 3));
  const auto word_at = [&](std::size_t i) {
    Word out;
    std::copy_n(bytes.begin() + 32 * i, 32, out.begin());
    return out;
  };
  EXPECT_EQ(word_at(0), w(32));
  EXPECT_EQ(word_at(1), w(7));
  EXPECT_EQ(word_at(2), w(5 * 32));  // string after the five heads
  EXPECT_EQ(word_at(3), w(5 * 32 + 3 * 32));  // then the tuple, after the string's three words
  EXPECT_EQ(word_at(4), w(1));
  EXPECT_EQ(word_at(6), w(kText.size()));
  EXPECT_EQ(word_at(9), w(64));       // address[] right after the tuple's two heads
  EXPECT_EQ(word_at(10), w(64 + 96));  // uint[] after the three words of address[]
}

TEST(AbiCodec, DecodeReadsBackWhatEncodeWrote) {
  const TokenTree tree = mixed_tree();
  const Bytes bytes = encode(tree.root());
  const Result<TokenTree> decoded = decode(mixed_type(), bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(decoded->token_count(), tree.token_count());
  EXPECT_EQ(encode(decoded->root()), bytes);
  EXPECT_EQ(debug_form(decoded->root()), debug_form(tree.root()));
}

TEST(AbiCodec, LenientWords) {
  // A boolean's last byte other than 1 is false; an address ignores its
  // first 12 bytes; fixed bytes ignore the rest of their word; a string
  // needs no padding; trailing bytes are ignored.
  Word flag = w(2);
  Word address;
  address.fill(0xff);
  Bytes bytes = concat({flag, address, address});
  const P type = P::tuple({P::boolean(), P::address(), P::fixed_bytes(3)});
  Result<TokenTree> tree = decode(type, bytes);
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(debug_form(tree->root()),
            "Tuple([Bool(false), Address(0x" + std::string(40, 'f') + "), FixedBytes([255, 255, 255])])");

  Bytes text = concat({w(32), w(3)});
  text.insert(text.end(), {'a', 'b', 'c'});
  tree = decode(P::string(), text);
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(debug_form(tree->root()), "String(\"abc\")");
}

struct Rejected {
  std::string name;
  P type;
  Bytes bytes;
  std::string message;
};

TEST(AbiCodec, RejectsHostileInput) {
  Word high = w(0);
  high[7] = 1;  // 2^192: does not fit 64 bits
  Word bad_bool = w(1);
  bad_bool[0] = 1;
  const std::vector<Rejected> cases = {
      {"short word", P::uint(256), Bytes(31, 0), "Buffer too short to read a word at byte 0"},
      {"empty", P::tuple({P::uint(8)}), {}, "Buffer too short to read a word at byte 0"},
      {"bool with high bytes", P::boolean(), concat({bad_bool}), "Invalid boolean word at byte 0"},
      {"offset beyond 64 bits", P::string(), concat({high, w(0)}),
       "Offset or length word does not fit in 64 bits at byte 0"},
      {"offset past the end", P::string(), concat({w(96), w(0)}),
       "Offset or length at byte 0 points past the end of the input"},
      {"offset to the last byte", P::string(), concat({w(64), w(0)}),
       "Buffer too short to read a word at byte 64"},
      {"huge string length", P::string(), concat({w(32), w(~std::uint64_t{0})}),
       "Offset or length at byte 32 points past the end of the input"},
      {"string past the end", P::string(), concat({w(32), w(40), w(0)}),
       "String at byte 32 runs past the end of the input"},
      {"array longer than the input", P::array(P::uint(64)), concat({w(32), w(3), w(1), w(2)}),
       "Array at byte 32 has more elements than the input can hold"},
      {"nested offset past the end", P::tuple({P::array(P::uint(64))}),
       concat({w(32), w(1000), w(0)}), "Offset or length at byte 32 points past the end of the input"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<TokenTree> r = decode(c.type, c.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kEthereumAbi);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(AbiCodec, TreeMisuseIsAnInternalError) {
  TokenTree tree;
  EXPECT_THROW(tree.close(), InternalError);
  for (std::size_t i = 0; i < kMaxTokenDepth; ++i) tree.open_tuple();
  EXPECT_THROW(tree.open_tuple(), InternalError);
  EXPECT_THROW(check_param_type(P::array(P::tuple({}))), InternalError);
  EXPECT_THROW(check_param_type(P::fixed_bytes(33)), InternalError);
}

}  // namespace
}  // namespace zol::abi
