/*
 * Turns specification text into one Expr by recursive descent. expr skips whitespace and tries
 * eight rules in a fixed order, rewinding pos_ after each soft failure. A rule that commits sets
 * fatal_, and the failure climbs through its callers without trying alternatives, each caller
 * optionally adding a context entry. Soft failures only record the furthest expectation, which
 * parse reports when no rule matched. Applications, conditionals and quotes check the depth before
 * opening a Level guard, which caps nesting at kMaxNestingDepth.
 */
#include "specs/parse.h"

#include <array>
#include <utility>

#include "base/debug_format.h"
#include "base/log.h"
#include "base/utf8.h"
#include "decimal/arithmetic.h"
#include "decimal/format.h"
#include "decimal/parse.h"
#include "specs/detail/transform_apply.h"
#include "specs/limits.h"

namespace zol::specs {
namespace {

constexpr bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
// Returns -1 for a non-hex character, so callers test for >= 0.
constexpr int hex_digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// kNone serves both as "no match" for the end-finding helpers and as "no soft failure yet" for
// furthest_.
constexpr std::size_t kNone = std::string_view::npos;
// Bytes of input quoted after the offset in a diagnostic.
constexpr std::size_t kExcerptBytes = 16;
// Enclosing rules named in a diagnostic.
constexpr std::size_t kMaxContexts = 4;

struct OperatorToken {
  std::string_view text;
  OperatorKind kind;
};
// Tried in this order; the first that prefixes the input wins.
constexpr std::array<OperatorToken, 7> kWordOperators = {{
    {"not", OperatorKind::kNot},
    {"sed", OperatorKind::kSed},
    {"jq", OperatorKind::kJq},
    {"format", OperatorKind::kFormat},
    {"chain", OperatorKind::kChained},
    {"write", OperatorKind::kWrite},
    {"transform", OperatorKind::kTransform},
}};

Expr constant(Atom atom) { return Expr{Constant{std::move(atom)}}; }

// Parser is a recursive-descent reader of one expression. Every rule
// returns true on success with pos_ after what it read. On failure it
// returns false with pos_ back where the rule started; fatal_ then tells
// whether the failure was committed, in which case no alternative is tried
// and the failure travels up to parse_expression.
class Parser {
 public:
  // The parser only views `text`, and diagnostics quote from it, so the text must outlive parse().
  explicit Parser(std::string_view text) : s_(text) {}

  Result<Expr> parse() {
    skip_ws();
    Expr out;
    if (expr(out)) return out;
    // A failed expr always leaves either fatal_ set or furthest_ recorded, so the diagnostic
    // always has an offset.
    return std::unexpected(Error::parse("Parsing error " + diagnostic()));
  }

 private:
  // --- failure bookkeeping -------------------------------------------------

  // Soft failures keep the one that got furthest into the input; it is the
  // most useful to report when every alternative failed.
  void expected(std::size_t at, std::string_view what) {
    // The strict > keeps the first expectation recorded at a given offset, so earlier alternatives
    // name it.
    if (furthest_ == kNone || at > furthest_) {
      furthest_ = at;
      furthest_what_ = what;
    }
  }

  bool fail_fatal(std::size_t at, std::string_view what) {
    fatal_ = true;
    fatal_at_ = at;
    fatal_what_ = what;
    return false;
  }

  // in_context records that a committed failure passed through `rule`,
  // which started at `at`; returns false for the caller to propagate.
  bool in_context(std::string_view rule, std::size_t at) {
    // Called after fail_fatal while the failure unwinds, which is why entries accumulate innermost
    // first.
    contexts_.emplace_back(rule, at);
    return false;
  }

  std::string excerpt(std::size_t at) const {
    // Example: with 20 bytes and at = 0, end starts at 16; if byte 16 is a UTF-8 continuation
    // byte, end moves back to that character's lead byte so no character is split.
    std::size_t end = std::min(s_.size(), at + kExcerptBytes);
    while (end > at && end < s_.size() && (static_cast<unsigned char>(s_[end]) & 0xC0) == 0x80)
      --end;
    return debug_quote(s_.substr(at, end - at));
  }

  std::string diagnostic() const {
    // For a soft failure the output reads "at byte N <excerpt>: expected ..."; a committed one
    // appends up to four enclosing rules.
    const std::size_t at = fatal_ ? fatal_at_ : furthest_;
    std::string out = "at byte " + std::to_string(at) + " " + excerpt(at) + ": ";
    if (!fatal_) return out.append("expected ").append(furthest_what_);
    out += fatal_what_;
    // Deep nesting can put hundreds of rules around a failure; the innermost
    // few locate it.
    for (std::size_t i = 0; i < contexts_.size() && i < kMaxContexts; ++i) {
      out += i == 0 ? " in " : ", in ";
      out.append(contexts_[i].first).append(" at byte ");
      out.append(std::to_string(contexts_[i].second));
    }
    if (contexts_.size() > kMaxContexts) out += ", ...";
    return out;
  }

  // --- nesting -------------------------------------------------------------

  class Level {
   public:
    // The guard restores depth_ on every return path, including failures.
    explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~Level() { --depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    std::size_t& depth_;
  };

  // The check runs before a Level is opened, so 256 open levels are allowed and the 257th is
  // refused.
  bool too_deep() const { return depth_ >= kMaxNestingDepth; }

  // --- lexical helpers -----------------------------------------------------

  char peek(std::size_t at) const { return at < s_.size() ? s_[at] : '\0'; }
  bool at_end(std::size_t at) const { return at >= s_.size(); }
  void skip_ws() {
    while (!at_end(pos_) && is_ws(s_[pos_])) ++pos_;
  }

  // digits_end returns the end of ([0-9] "_"*)+ starting at `at`, or kNone.
  std::size_t digits_end(std::size_t at) const {
    // Underscores may follow any digit but cannot lead: "1_000" ends at 5, while "_1" gives kNone.
    if (at_end(at) || !is_ascii_digit(s_[at])) return kNone;
    while (!at_end(at) && is_ascii_digit(s_[at])) {
      ++at;
      while (!at_end(at) && s_[at] == '_') ++at;
    }
    return at;
  }

  std::size_t exp_end(std::size_t at) const {
    // An 'e' or 'E', an optional sign, then digits; "e+" without digits gives kNone, so callers
    // fall back to no exponent.
    if (peek(at) != 'e' && peek(at) != 'E') return kNone;
    ++at;
    if (peek(at) == '+' || peek(at) == '-') ++at;
    return digits_end(at);
  }

  // unsigned_end returns the end of the first *unsigned* alternative that
  // matches at `at`, or kNone.
  std::size_t unsigned_end(std::size_t at) const {
    // Handles the ".5" and ".5e3" forms; a dot with no digit after it falls through to the
    // whole-number path, which fails on the dot.
    if (peek(at) == '.') {
      const std::size_t frac = digits_end(at + 1);
      if (frac != kNone) {
        const std::size_t e = exp_end(frac);
        return e == kNone ? frac : e;
      }
    }
    const std::size_t whole = digits_end(at);
    if (whole == kNone) return kNone;
    std::size_t before_exp = whole;
    // Example: "2.5e3" gives whole = 1, frac = 3 and an end of 5. For "2.e3" the fraction is
    // missing and exp_end sees '.', so the trailing-dot case below returns 2 and leaves "e3"
    // unread.
    if (peek(whole) == '.') {
      const std::size_t frac = digits_end(whole + 1);
      if (frac != kNone) before_exp = frac;
    }
    if (const std::size_t e = exp_end(before_exp); e != kNone) return e;
    if (peek(whole) == '.') {
      const std::size_t frac = digits_end(whole + 1);
      return frac == kNone ? whole + 1 : frac;
    }
    // With neither a fraction nor an exponent, only the leading run of digits is taken.
    std::size_t plain = at;
    while (!at_end(plain) && is_ascii_digit(s_[plain])) ++plain;
    return plain;
  }

  // --- rules ---------------------------------------------------------------

  // read_unsigned reads *unsigned* at pos_ into `out`.
  bool read_unsigned(decimal::Decimal& out) {
    // Each trace call is guarded so the substring and formatting cost nothing when tracing is off.
    if (log::enabled(log::Level::kTrace)) log::trace("Parsing float ", s_.substr(pos_, kExcerptBytes));
    const std::size_t end = unsigned_end(pos_);
    if (end == kNone) {
      expected(pos_, "a number");
      return false;
    }
    const std::string_view text = s_.substr(pos_, end - pos_);
    if (log::enabled(log::Level::kTrace)) log::trace("Recognize float in ", text);
    const decimal::DecimalResult<decimal::Decimal> value = decimal::parse_plain(text);
    // Text that was recognised but rejected by parse_plain is a soft failure at the same offset.
    if (!value) {
      expected(pos_, "a number");
      return false;
    }
    if (log::enabled(log::Level::kTrace)) log::trace("Float res ", decimal::to_string(*value));
    out = *value;
    pos_ = end;
    return true;
  }

  bool number(Expr& out) {
    const std::size_t start = pos_;
    decimal::Decimal value;
    if (!read_unsigned(value)) {
      // A '-' not followed by a number fails softly and resets pos_, so operator_ can then read it
      // as minus, as in "(- 1 2)".
      if (peek(pos_) != '-') return false;
      if (log::enabled(log::Level::kTrace))
        log::trace("Parsing negative float ", s_.substr(pos_ + 1, kExcerptBytes));
      ++pos_;
      if (!read_unsigned(value)) {
        pos_ = start;
        return false;
      }
      // Multiplying by -1 keeps the scale; it cannot fail.
      value = decimal::mul(value, decimal::from_int64(-1)).value();
    }
    if (log::enabled(log::Level::kTrace)) log::trace("Parse num res ", decimal::to_string(value));
    out = constant(Atom{Num{value}});
    return true;
  }

  bool boolean(Expr& out) {
    // Only the two bytes "#t" or "#f" are read; whatever follows is left to the next rule.
    if (peek(pos_) != '#' || (peek(pos_ + 1) != 't' && peek(pos_ + 1) != 'f')) {
      expected(pos_, "a boolean");
      return false;
    }
    out = constant(Atom{Boolean{s_[pos_ + 1] == 't'}});
    pos_ += 2;
    return true;
  }

  // name_end returns the end of ([A-Z]+ [a-z]+)+ at `at`, or kNone.
  std::size_t name_end(std::size_t at) const {
    // Example: "FooBar" ends at 6, "FooBAR" at 3, and "FOO" gives kNone because an upper-case run
    // needs a lower-case run after it.
    std::size_t end = kNone;
    for (;;) {
      std::size_t p = at;
      while (is_upper(peek(p))) ++p;
      if (p == at) return end;
      const std::size_t lower = p;
      while (is_lower(peek(p))) ++p;
      if (p == lower) return end;
      end = at = p;
    }
  }

  bool operator_(Expr& out) {
    const char c = peek(pos_);
    constexpr std::string_view kSigns = "+-*/=";
    // The cast relies on kPlus, kMinus, kTimes, kDivide and kEqual having values 0 to 4 in the
    // order of kSigns.
    if (const std::size_t sign = kSigns.find(c); c != '\0' && sign != std::string_view::npos) {
      out = constant(Atom{BuiltIn{static_cast<OperatorKind>(sign), {}}});
      ++pos_;
      return true;
    }
    for (const OperatorToken& token : kWordOperators) {
      // Matching is by prefix alone: "jqx" reads as jq and leaves "x" for the next rule.
      if (s_.substr(pos_).starts_with(token.text)) {
        out = constant(Atom{BuiltIn{token.kind, {}}});
        pos_ += token.text.size();
        return true;
      }
    }
    const std::size_t end = name_end(pos_);
    if (end == kNone) {
      expected(pos_, "an operator or a structure name");
      return false;
    }
    // A structure name becomes a kMake operator that carries the name.
    out = constant(Atom{BuiltIn{OperatorKind::kMake, std::string(s_.substr(pos_, end - pos_))}});
    pos_ = end;
    return true;
  }

  bool keyword(Expr& out) {
    const std::size_t start = pos_;
    // The ':' commits the rule, so ":" followed by anything but a lower-case letter ends the whole
    // parse.
    if (peek(pos_) != ':') {
      expected(pos_, "a keyword");
      return false;
    }
    std::size_t p = pos_ + 1;
    if (!is_lower(peek(p))) {
      fail_fatal(p, "expected a lower-case letter");
      return in_context("keyword", start);
    }
    while (is_lower(peek(p))) ++p;
    // A hyphen is taken only when a lower-case letter follows it: ":ab-cd" reads "ab-cd", while
    // ":ab-" reads "ab". The stored name excludes the colon.
    while (peek(p) == '-' && is_lower(peek(p + 1))) {
      ++p;
      while (is_lower(peek(p))) ++p;
    }
    out = constant(Atom{Keyword{std::string(s_.substr(start + 1, p - start - 1))}});
    pos_ = p;
    return true;
  }

  // escape reads one escape after a backslash at pos_ into `text`.
  bool escape(std::string& text) {
    std::size_t p = pos_ + 1;
    const char c = peek(p);
    if (c == 'u') {
      if (peek(p + 1) != '{') return false;
      p += 2;
      char32_t code = 0;
      std::size_t n = 0;
      for (; n < 6 && hex_digit_value(peek(p)) >= 0; ++n, ++p)
        code = code * 16 + char32_t(hex_digit_value(peek(p)));
      if (n == 0 || peek(p) != '}') return false;
      if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
      append_utf8(text, code);
      pos_ = p + 1;
      return true;
    }
    constexpr std::string_view kEscaped = "nrtbf\\/\"";
    constexpr std::string_view kMeaning = "\n\r\t\b\f\\/\"";
    // kEscaped and kMeaning are parallel, so the index of the escape letter selects its meaning.
    if (const std::size_t i = kEscaped.find(c); c != '\0' && i != std::string_view::npos) {
      text += kMeaning[i];
      pos_ = p + 1;
      return true;
    }
    // A backslash followed by whitespace drops the backslash and all the whitespace after it.
    if (!is_ws(c)) return false;
    while (is_ws(peek(p))) ++p;
    pos_ = p;
    return true;
  }

  bool string(Expr& out) {
    const std::size_t start = pos_;
    if (peek(pos_) != '"') {
      expected(pos_, "a string");
      return false;
    }
    ++pos_;
    std::string text;
    for (;;) {
      if (at_end(pos_)) {
        // An unterminated string records its expectation at the end of the input, the furthest
        // offset, so it tends to be the failure reported.
        expected(pos_, "a closing '\"'");
        pos_ = start;
        return false;
      }
      const char c = s_[pos_];
      if (c == '"') break;
      if (c == '\\') {
        if (!escape(text)) {
          expected(pos_, "an escape sequence");
          pos_ = start;
          return false;
        }
        continue;
      }
      // Plain runs are copied in bulk up to the next quote or backslash; with neither left, the
      // run reaches the end and the next pass fails.
      const std::size_t run = s_.find_first_of("\"\\", pos_);
      const std::size_t end = run == kNone ? s_.size() : run;
      text.append(s_.substr(pos_, end - pos_));
      pos_ = end;
    }
    ++pos_;
    out = constant(Atom{Str{std::move(text)}});
    return true;
  }

  // expressions reads expr* into `out`; false only for a committed failure.
  bool expressions(std::vector<Expr>& out) {
    for (;;) {
      Expr next;
      // The list ends at the first soft failure, which leaves the enclosing rule to look for ')'.
      if (!expr(next)) return !fatal_;
      out.push_back(std::move(next));
    }
  }

  bool application(Expr& out) {
    const std::size_t start = pos_;
    if (peek(pos_) != '(') {
      expected(pos_, "'('");
      return false;
    }
    if (too_deep()) return fail_fatal(pos_, "nesting deeper than 256 levels");
    const Level level(depth_);
    ++pos_;
    Expr head;
    // A head that fails softly rewinds the whole rule, so "(if ..." falls through to if_, since no
    // rule reads "if" as a head.
    if (!expr(head)) {
      pos_ = start;
      return false;
    }
    std::vector<Expr> arguments;
    if (!expressions(arguments)) return false;
    skip_ws();
    if (peek(pos_) != ')') {
      fail_fatal(pos_, "expected ')'");
      // A missing ')' after the arguments commits; this context records the failing offset, not
      // the rule's start.
      return in_context("closing paren", pos_);
    }
    ++pos_;
    out = Expr{Application{detail::Box<Expr>(std::move(head)), std::move(arguments)}};
    return true;
  }

  bool if_(Expr& out) {
    const std::size_t start = pos_;
    const auto soft = [&](std::string_view what) {
      expected(pos_, what);
      pos_ = start;
      return false;
    };
    if (peek(pos_) != '(') return soft("'('");
    if (too_deep()) return fail_fatal(pos_, "nesting deeper than 256 levels");
    const Level level(depth_);
    ++pos_;
    skip_ws();
    if (!s_.substr(pos_).starts_with("if")) return soft("\"if\"");
    pos_ += 2;
    // "if" must be followed by whitespace, so "(iffy ...)" is not a conditional.
    if (!is_ws(peek(pos_))) return soft("whitespace");
    skip_ws();
    std::array<Expr, 3> parts;
    std::size_t count = 0;
    for (; count < 3; ++count) {
      if (expr(parts[count])) continue;
      if (fatal_) return in_context("if expression", start);
      // Fewer than two parts (condition and then) is a soft failure; a third part is optional and
      // turns the result into IfElse.
      if (count < 2) {
        pos_ = start;
        return false;
      }
      break;
    }
    skip_ws();
    if (peek(pos_) != ')') return soft("')'");
    ++pos_;
    detail::Box<Expr> condition(std::move(parts[0]));
    detail::Box<Expr> then(std::move(parts[1]));
    if (count == 3) {
      detail::Box<Expr> otherwise(std::move(parts[2]));
      out = Expr{IfElse{std::move(condition), std::move(then), std::move(otherwise)}};
    } else {
      out = Expr{If{std::move(condition), std::move(then)}};
    }
    return true;
  }

  bool quote(Expr& out) {
    const std::size_t start = pos_;
    if (peek(pos_) != '\'') {
      expected(pos_, "a quote");
      return false;
    }
    // A quote mark must be followed immediately by '('; anything else commits.
    if (peek(pos_ + 1) != '(') {
      fail_fatal(pos_ + 1, "expected '('");
      return in_context("quote", start);
    }
    if (too_deep()) return fail_fatal(pos_ + 1, "nesting deeper than 256 levels");
    const Level level(depth_);
    pos_ += 2;
    std::vector<Expr> items;
    // A committed failure inside the items gets a quote context; quoted items stay unevaluated.
    if (!expressions(items)) return in_context("quote", start);
    skip_ws();
    if (peek(pos_) != ')') {
      fail_fatal(pos_, "expected ')'");
      return in_context("quote", start);
    }
    ++pos_;
    out = Expr{Quote{std::move(items)}};
    return true;
  }

  bool expr(Expr& out) {
    const std::size_t entry = pos_;
    // On failure pos_ returns to entry, before the skipped whitespace, so callers see it unmoved.
    skip_ws();
    const std::size_t start = pos_;
    using Rule = bool (Parser::*)(Expr&);
    // Order matters: number before operator_ makes "-5" a number, and application before if_
    // relies on the head failing softly for "if".
    static constexpr std::array<Rule, 8> kAlternatives = {
        &Parser::number, &Parser::boolean,     &Parser::operator_, &Parser::keyword,
        &Parser::string, &Parser::application, &Parser::if_,       &Parser::quote,
    };
    for (Rule rule : kAlternatives) {
      if ((this->*rule)(out)) return true;
      if (fatal_) return false;
      pos_ = start;
    }
    // When no alternative got past the first byte, name what was wanted
    // here rather than the first alternative's own expectation.
    if (furthest_ == kNone || furthest_ <= start) {
      furthest_ = start;
      furthest_what_ = "an expression";
    }
    pos_ = entry;
    return false;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;

  std::size_t furthest_ = kNone;
  std::string_view furthest_what_;
  bool fatal_ = false;
  std::size_t fatal_at_ = 0;
  std::string_view fatal_what_;
  std::vector<std::pair<std::string_view, std::size_t>> contexts_;  // innermost first
};

}  // namespace

// Each call builds a fresh Parser, so no state carries over between texts.
Result<Expr> parse_expression(std::string_view text) { return Parser(text).parse(); }

}  // namespace zol::specs
