/*
 * Encodes a future's optional quarter as CBOR and decodes it back, accepting only canonical bytes.
 * Decoding goes through Reader, which passes the rest of the input to libcbor's streaming decoder
 * one item at a time. The callbacks fill a Token, and Reader then checks that the item used its
 * shortest head. decode_parameters_cbor reads the first head and branches on null or a map of 2
 * entries. It then expects the keys and values of the packed or the named form in order, and
 * finally requires the input to end there.
 */
#include "specs/detail/parameters_cbor.h"

#include <cbor.h>

#include <array>
#include <string>
#include <string_view>

#include "base/internal_error.h"

namespace zol::specs::detail {
namespace {

// The value that must follow the key "t" in the named form.
constexpr std::string_view kVariantName = "QuarterlyExpiryFuture";

// One decoded head (and, for a text, its bytes).
struct Token {
  enum class Kind : std::uint8_t { kUnset, kUint, kText, kMap, kNull, kOther };
  Kind kind = Kind::kUnset;
  std::uint64_t value = 0;  // kUint: the integer; kMap: the entry count
  std::string_view text;    // kText: the bytes, borrowed from the input
};

// The streaming decoder reports each head through these callbacks; they
// only record it, so decoding allocates nothing, and a head that announces
// more bytes than the input holds stops with "not enough data" first.
void on_uint(void* token, std::uint64_t v) {
  *static_cast<Token*>(token) = {Token::Kind::kUint, v, {}};
}
// The narrower widths funnel into on_uint, so the canonical check in next sees one kUint kind
// whatever width the head used.
void on_uint8(void* t, std::uint8_t v) { on_uint(t, v); }
void on_uint16(void* t, std::uint16_t v) { on_uint(t, v); }
void on_uint32(void* t, std::uint32_t v) { on_uint(t, v); }
void on_text(void* token, cbor_data data, std::size_t size) {
  *static_cast<Token*>(token) = {
      Token::Kind::kText, size, std::string_view(reinterpret_cast<const char*>(data), size)};
}
void on_map(void* token, std::size_t size) {
  *static_cast<Token*>(token) = {Token::Kind::kMap, size, {}};
}
void on_null(void* token) { *static_cast<Token*>(token) = {Token::Kind::kNull, 0, {}}; }
void on_other(void* token) { *static_cast<Token*>(token) = {Token::Kind::kOther, 0, {}}; }
void on_other_u8(void* t, std::uint8_t) { on_other(t); }
void on_other_u16(void* t, std::uint16_t) { on_other(t); }
void on_other_u32(void* t, std::uint32_t) { on_other(t); }
void on_other_u64(void* t, std::uint64_t) { on_other(t); }
void on_other_data(void* t, cbor_data, std::size_t) { on_other(t); }
void on_other_size(void* t, std::size_t) { on_other(t); }
void on_other_float(void* t, float) { on_other(t); }
void on_other_double(void* t, double) { on_other(t); }
void on_other_bool(void* t, bool) { on_other(t); }

// Heads of kinds the decoder never accepts are recorded as kOther, which fails every check that
// asks for a specific kind.
constexpr cbor_callbacks kCallbacks = {
    .uint8 = on_uint8,
    .uint16 = on_uint16,
    .uint32 = on_uint32,
    .uint64 = on_uint,
    .negint64 = on_other_u64,
    .negint32 = on_other_u32,
    .negint16 = on_other_u16,
    .negint8 = on_other_u8,
    .byte_string_start = on_other,
    .byte_string = on_other_data,
    .string = on_text,
    .string_start = on_other,  // indefinite-length text
    .indef_array_start = on_other,
    .array_start = on_other_size,
    .indef_map_start = on_other,
    .map_start = on_map,
    .tag = on_other_u64,
    .float2 = on_other_float,
    .float4 = on_other_float,
    .float8 = on_other_double,
    .undefined = on_other,
    .null = on_null,
    .boolean = on_other_bool,
    .indef_break = on_other,
};

// head_bytes is the length of the shortest head for an argument `v`.
std::size_t head_bytes(std::uint64_t v) {
  // Worked example: 23 fits in the initial byte (1); 24 and 255 need one extra byte (2); 256 needs
  // two (3).
  if (v < 24) return 1;
  if (v <= 0xFF) return 2;
  if (v <= 0xFFFF) return 3;
  if (v <= 0xFFFFFFFF) return 5;
  return 9;
}

// Reads items strictly in order; pos_ only moves forward, and each call to next consumes exactly
// one head.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // next reads one item's head (a text with its bytes) into `token`.
  std::optional<Error> next(Token& token) {
    // The reset is what lets the internal_check below catch a finished decode that fired no
    // recording callback.
    token = Token{};
    if (pos_ == bytes_.size()) return fail("the input ends before an item");
    const cbor_decoder_result r =
        cbor_stream_decode(bytes_.data() + pos_, bytes_.size() - pos_, &kCallbacks, &token);
    if (r.status == CBOR_DECODER_NEDATA) return fail("an item runs past the end of the input");
    if (r.status != CBOR_DECODER_FINISHED) return fail("malformed item");
    internal_check(token.kind != Token::Kind::kUnset, "a decoded CBOR item reports its head");
    // For a text the item spans its head plus its bytes, so "c" is 1 + 1 = 2 bytes. The integer 5
    // sent as 18 05 reads 2 bytes where head_bytes(5) is 1, so it is rejected. For kinds other
    // than text, uint and map, r.read is taken as it is.
    const std::size_t expected =
        token.kind == Token::Kind::kText ? head_bytes(token.value) + token.value
        : token.kind == Token::Kind::kUint || token.kind == Token::Kind::kMap
            ? head_bytes(token.value)
            : r.read;
    if (r.read != expected) return fail("non-canonical encoding");
    // at_ keeps the item's start before pos_ moves past it, so fail_at(at_, ...) names the
    // offending item rather than the byte after it.
    at_ = pos_;
    pos_ += r.read;
    return std::nullopt;
  }

  std::optional<Error> expect_uint(std::uint64_t value, std::string_view what) {
    Token t;
    if (auto e = next(t)) return e;
    if (t.kind != Token::Kind::kUint || t.value != value) return fail_at(at_, what);
    return std::nullopt;
  }

  std::optional<Error> expect_text(std::string_view text, std::string_view what) {
    Token t;
    if (auto e = next(t)) return e;
    if (t.kind != Token::Kind::kText || t.text != text) return fail_at(at_, what);
    return std::nullopt;
  }

  std::optional<Error> finish() const {
    if (pos_ != bytes_.size()) {
      // For example, f6 00 fails with "1 bytes left after the value" at byte 1.
      return fail(std::to_string(bytes_.size() - pos_) + " bytes left after the value");
    }
    return std::nullopt;
  }

  std::optional<Error> fail(std::string_view what) const { return fail_at(pos_, what); }

  Error fail_at(std::size_t at, std::string_view what) const {
    return Error(ErrorKind::kSerialization,
                 "CBOR " + std::string(what) + " at byte " + std::to_string(at));
  }

  // The start of the last item read, for reporting a wrong value at its own offset.
  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;  // next byte to read
  std::size_t at_ = 0;   // start of the last item read
};

}  // namespace

std::vector<std::uint8_t> encode_parameters_cbor(std::optional<Quarter> quarter) {
  // libcbor's streaming encoders write into the buffer and allocate nothing,
  // so the only allocation here is the result's (std::bad_alloc, as
  // anywhere); a 0 from an encoder means the buffer is too small.
  std::array<unsigned char, 8> buffer{};
  std::size_t written = 0;
  const auto put = [&](std::size_t n) {
    internal_check(n != 0, "the parameters encode into 8 bytes");
    written += n;
  };
  if (!quarter) {
    put(cbor_encode_null(buffer.data(), buffer.size()));
  } else {
    put(cbor_encode_map_start(2, buffer.data(), buffer.size()));
    // The order is key 0, variant index 0, key 1, then the quarter. The decoder expects exactly
    // this order.
    for (const std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{1},
                                    static_cast<std::uint8_t>(*quarter)})
      put(cbor_encode_uint8(byte, buffer.data() + written, buffer.size() - written));
  }
  // Only the bytes actually written are copied out of the fixed buffer.
  return {buffer.begin(), buffer.begin() + std::ptrdiff_t(written)};
}

Result<std::optional<Quarter>> decode_parameters_cbor(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  Token head;
  if (auto e = reader.next(head)) return std::unexpected(*e);
  // Null is accepted only as the entire input; any trailing byte fails in finish.
  if (head.kind == Token::Kind::kNull) {
    if (auto e = reader.finish()) return std::unexpected(*e);
    return std::optional<Quarter>();
  }
  if (head.kind != Token::Kind::kMap || head.value != 2) {
    // The head is the first item, so its offset is 0.
    return std::unexpected(reader.fail_at(0, "expected null or a map of 2 entries"));
  }
  Token key;
  if (auto e = reader.next(key)) return std::unexpected(*e);
  Quarter quarter;
  // Key 0 selects the packed form. Values above 3 are rejected before the cast, so the cast only
  // sees 0 to 3.
  if (key.kind == Token::Kind::kUint && key.value == 0) {
    if (auto e = reader.expect_uint(0, "expected the variant index 0")) return std::unexpected(*e);
    if (auto e = reader.expect_uint(1, "expected the key 1")) return std::unexpected(*e);
    Token q;
    if (auto e = reader.next(q)) return std::unexpected(*e);
    if (q.kind != Token::Kind::kUint || q.value > 3) {
      return std::unexpected(reader.fail_at(reader.at(), "expected a quarter from 0 to 3"));
    }
    quarter = static_cast<Quarter>(q.value);
  } else if (key.kind == Token::Kind::kText && key.text == "t") {
    if (auto e = reader.expect_text(kVariantName, "expected the variant name")) {
      return std::unexpected(*e);
    }
    if (auto e = reader.expect_text("c", "expected the key \"c\"")) return std::unexpected(*e);
    Token q;
    if (auto e = reader.next(q)) return std::unexpected(*e);
    const Result<Quarter> parsed = parse_quarter(q.kind == Token::Kind::kText ? q.text : "");
    if (!parsed) return std::unexpected(reader.fail_at(reader.at(), "expected a quarter name"));
    quarter = *parsed;
  } else {
    // reader.at() here is the start of the key just read.
    return std::unexpected(reader.fail_at(reader.at(), "expected the key 0 or \"t\""));
  }
  // Both forms end after the quarter; anything further is reported as bytes left over.
  if (auto e = reader.finish()) return std::unexpected(*e);
  return std::optional<Quarter>(quarter);
}

}  // namespace zol::specs::detail
