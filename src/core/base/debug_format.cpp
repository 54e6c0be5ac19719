/*
 * Builds the debug-form text of records. debug_quote walks the text one UTF-8 sequence at a time
 * and escapes what needs it. debug_byte_list prints bytes in decimal. DebugStruct adds the record
 * punctuation as fields are appended.
 */
#include "base/debug_format.h"

#include <cstdio>

#include "base/utf8.h"

namespace zol {
namespace {

// Appends the escape of an ASCII character that needs one; returns false
// for a character that stands for itself.
bool append_ascii_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\0': out += "\\0"; return true;
    default: break;
  }
  if (c >= 0x20 && c != 0x7F) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out += buf;
  return true;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence_length(text, i);
    if (len == 0) {
      char buf[8];
      // A length of 0 marks a byte that starts no valid sequence. It is written as two upper-case
      // hex digits (0xFF gives \xFF), and the scan moves on by one byte.
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += buf;
      ++i;
    } else {
      // Multi-byte sequences are copied verbatim. Only single ASCII bytes are checked for escapes.
      if (len > 1 || !append_ascii_escape(out, static_cast<unsigned char>(text[i])))
        out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return out;
}

std::string debug_byte_list(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  // Each byte takes at most three digits plus ", ", so at most five characters.
  out.reserve(bytes.size() * 5 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

DebugStruct& DebugStruct::field(std::string_view name, std::string_view formatted_value) {
  // The first field opens " { " and later ones add ", ", so fields a and b give "T { a: 1, b: 2
  // }".
  out_ += has_fields_ ? ", " : " { ";
  out_.append(name).append(": ").append(formatted_value);
  has_fields_ = true;
  return *this;
}

std::string DebugStruct::finish() {
  if (has_fields_) out_ += " }";
  // The text is moved out, so finish is called once, last.
  return std::move(out_);
}

}  // namespace zol
