/*
 * Checks that a record's static field table drives both its debug form and its hash input. The
 * table is a name plus a tuple of Field entries pointing at members. The debug form prints fields
 * in table order: optionals as Some/None, vectors as lists, maps in braces and enums through their
 * own debug_form. The hash writes the same fields in the same order into a SipHasher13.
 */
#include "base/record.h"

#include <gtest/gtest.h>

#include <map>

namespace zol {
namespace {

enum class Colour : std::uint8_t { kRed = 0, kBlue = 1 };
// record_debug_form uses this for the enum fields. In the hash, kBlue goes in as variant index 1.
std::string debug_form(Colour c) { return c == Colour::kRed ? "Red" : "Blue"; }

struct Inner {
  std::uint32_t count = 0;
  static constexpr std::string_view kRecordName = "Inner";
  static constexpr auto kFields = std::tuple{Field{"count", &Inner::count}};
};

struct Outer {
  std::string label;
  bool flag = false;
  std::optional<Inner> inner;
  std::vector<std::int64_t> values;
  std::map<std::string, Colour> colours;
  Colour colour = Colour::kRed;
  static constexpr std::string_view kRecordName = "Outer";
  static constexpr auto kFields =
      std::tuple{Field{"label", &Outer::label},   Field{"flag", &Outer::flag},
                 Field{"inner", &Outer::inner},   Field{"values", &Outer::values},
                 Field{"colours", &Outer::colours}, Field{"colour", &Outer::colour}};
};

struct Unit {
  static constexpr std::string_view kRecordName = "Unit";
  // With no fields, the debug form is just the record name.
  static constexpr std::tuple<> kFields{};
};

TEST(Record, DebugFormFollowsTheFieldTable) {
  // The label contains a quote, which comes out escaped inside the quoted text.
  Outer o{"a\"b", true, Inner{7}, {-1, 2}, {{"x", Colour::kBlue}, {"y", Colour::kRed}},
          Colour::kBlue};
  EXPECT_EQ(record_debug_form(o),
            "Outer { label: \"a\\\"b\", flag: true, inner: Some(Inner { count: 7 }), "
            "values: [-1, 2], colours: {\"x\": Blue, \"y\": Red}, colour: Blue }");
  // Default values still print every field: empty text, None, an empty list and an empty map.
  EXPECT_EQ(record_debug_form(Outer{}),
            "Outer { label: \"\", flag: false, inner: None, values: [], colours: {}, "
            "colour: Red }");
  EXPECT_EQ(record_debug_form(Unit{}), "Unit");
}

struct Hashable {
  std::string label;
  bool flag = false;
  std::optional<Inner> inner;
  std::vector<std::int64_t> values;
  Colour colour = Colour::kRed;
  static constexpr std::string_view kRecordName = "Hashable";
  static constexpr auto kFields =
      std::tuple{Field{"label", &Hashable::label}, Field{"flag", &Hashable::flag},
                 Field{"inner", &Hashable::inner}, Field{"values", &Hashable::values},
                 Field{"colour", &Hashable::colour}};
};

TEST(Record, HashInputIsTheFieldsInOrder) {
  // Inner::count of 7, as four little-endian bytes.
  const std::uint8_t count_le[4] = {7, 0, 0, 0};
  SipHasher13 expected;
  expected.write(std::string_view("ab"));
  expected.write_u8(0xFF);               // end of text
  expected.write_u8(1);                  // bool: one byte
  expected.write_u64(1);                 // Some
  expected.write(count_le);              // u32, little-endian
  expected.write_u64(1);                 // list length
  // -1 goes in as its 64-bit two's-complement pattern, which is all ones.
  expected.write_u64(~std::uint64_t{0});  // -1 as i64
  expected.write_u64(1);                 // enum variant index

  SipHasher13 actual;
  // Must match the hand-built sequence above field for field, so reordering kFields would change
  // the hash.
  record_hash_append(actual, Hashable{"ab", true, Inner{7}, {-1}, Colour::kBlue});
  EXPECT_EQ(actual.finish(), expected.finish());

  SipHasher13 other;
  // Only inner differs (None instead of Some), and that alone changes the hash.
  record_hash_append(other, Hashable{"ab", true, std::nullopt, {-1}, Colour::kBlue});
  EXPECT_NE(other.finish(), expected.finish());
}

}  // namespace
}  // namespace zol
