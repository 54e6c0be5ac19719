#include "base/debug_format.h"

#include <cstdio>

namespace zol {
namespace {

void append_escaped_char(std::string& out, char32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\0': out += "\\0"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    out += buf;
  }
}

// Decodes one UTF-8 sequence at `text[i]`; returns its length, or 0 when the
// bytes there are not a valid sequence.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) { code = b0; return 1; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; code = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; code = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; code = b0 & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t len = utf8_sequence_length(text, i, code);
    if (len == 0) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += buf;
      ++i;
      continue;
    }
    const std::size_t before = out.size();
    append_escaped_char(out, code);
    if (out.size() == before) out.append(text.substr(i, len));
    i += len;
  }
  out += '"';
  return out;
}

std::string debug_byte_list(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  out.reserve(bytes.size() * 5 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

DebugStruct& DebugStruct::field(std::string_view name, std::string_view formatted_value) {
  out_ += has_fields_ ? ", " : " { ";
  out_.append(name).append(": ").append(formatted_value);
  has_fields_ = true;
  return *this;
}

std::string DebugStruct::finish() {
  if (has_fields_) out_ += " }";
  return std::move(out_);
}

}  // namespace zol
