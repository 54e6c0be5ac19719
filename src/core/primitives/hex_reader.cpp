#include "primitives/hex_reader.h"

#include "base/utf8.h"

namespace zol::primitives {
namespace {

// Walks the text with every "0x" removed, without building that text.
class StrippedText {
 public:
  explicit StrippedText(std::string_view text) : text_(text) {}

  // next returns the next byte of the stripped text, or -1 at the end.
  int next() {
    while (pos_ + 1 < text_.size() && text_[pos_] == '0' && text_[pos_ + 1] == 'x') pos_ += 2;
    if (pos_ >= text_.size()) return -1;
    return static_cast<std::uint8_t>(text_[pos_++]);
  }

  std::size_t stripped_length() const {
    std::size_t n = 0;
    StrippedText copy(text_);
    while (copy.next() >= 0) ++n;
    return n;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Printable code points of U+0000..U+00FF: those outside the control,
// format and non-space separator categories.
bool printable_latin1(std::uint8_t b) {
  if (b < 0x20 || (b >= 0x7F && b <= 0xA0)) return false;
  return b != 0xAD;
}

[[gnu::cold]] Error invalid_byte_at(std::uint8_t c, std::size_t index) {
  return Error::parse("InvalidHexCharacter { c: " + debug_char_form(c) +
                      ", index: " + std::to_string(index) + " }");
}

// Decodes the stripped text; bytes past out.size() are validated but not
// stored. Returns the number of decoded bytes.
Result<std::size_t> decode(std::string_view text, std::span<std::uint8_t> out) {
  StrippedText stripped(text);
  if (stripped.stripped_length() % 2 != 0) return std::unexpected(Error::parse("OddLength"));
  std::size_t index = 0, count = 0;
  for (int hi = stripped.next(); hi >= 0; hi = stripped.next()) {
    const int lo = stripped.next();  // present: the length is even
    const int hv = hex_digit_value(static_cast<std::uint8_t>(hi));
    if (hv < 0) return std::unexpected(invalid_byte_at(static_cast<std::uint8_t>(hi), index));
    const int lv = hex_digit_value(static_cast<std::uint8_t>(lo));
    if (lv < 0)
      return std::unexpected(invalid_byte_at(static_cast<std::uint8_t>(lo), index + 1));
    if (count < out.size()) out[count] = static_cast<std::uint8_t>(hv << 4 | lv);
    ++count;
    index += 2;
  }
  return count;
}

}  // namespace

std::string debug_char_form(std::uint8_t b) {
  std::string out = "'";
  switch (b) {
    case '\0': out += "\\0"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\'': out += "\\'"; break;
    case '\\': out += "\\\\"; break;
    default:
      if (printable_latin1(b)) {
        append_utf8(out, b);
      } else {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "\\u{";
        if (b >= 0x10) out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
        out += '}';
      }
  }
  out += '\'';
  return out;
}

Result<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() / 2);
  auto count = decode(text, out);
  if (!count) return std::unexpected(count.error());
  out.resize(*count);
  return out;
}

Result<void> from_hex_into(std::string_view text, std::span<std::uint8_t> out) {
  auto count = decode(text, out);
  if (!count) return std::unexpected(count.error());
  if (*count != out.size())
    return std::unexpected(Error::other("Expected exactly " + std::to_string(out.size()) + " bytes"));
  return {};
}

}  // namespace zol::primitives
