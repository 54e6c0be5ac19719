/*
 * Builds the EIP-191 personal message that a wallet signs to grant a session key, and recovers an
 * intent's trader through one or two public-key recoveries. write_key_text produces the
 * 132-character lower-case hex text that both session_key_text and session_key_message use, so the
 * granted text and the hashed message cannot differ. recover_session_signer first recovers a key
 * from the intent digest. When a session key signature is present, it then recovers the wallet
 * over the hash of that key's personal message.
 */
#include "eip712/session_key.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "base/log.h"
#include "primitives/hex_reader.h"

namespace zol::eip712 {
namespace {

constexpr std::string_view kPersonalPrefix = "\x19" "Ethereum Signed Message:\n";
// The length is written as decimal text after the prefix, so it must agree with kKeyTextBytes. The
// 26 prefix bytes, these 3 and the 132 text bytes give the 161-byte message.
constexpr std::string_view kKeyTextLength = "132";  // "0x" + 2 * 65 digits
constexpr std::size_t kKeyTextBytes = 132;

// write_key_text writes the key's text (kKeyTextBytes characters) at `out`,
// inside the personal message or on its own, and returns the end of it.
template <std::contiguous_iterator Out>
Out write_key_text(const PublicKey& key, Out out) {
  using Unit = std::iter_value_t<Out>;
  *out++ = static_cast<Unit>('0');
  *out++ = static_cast<Unit>('x');
  constexpr std::string_view kDigits = "0123456789abcdef";
  // Each byte gives its high nibble and then its low nibble, so the 0x04 tag makes every key text
  // begin "0x04".
  for (std::uint8_t b : key.uncompressed) {
    *out++ = static_cast<Unit>(kDigits[b >> 4]);
    *out++ = static_cast<Unit>(kDigits[b & 0x0F]);
  }
  return out;
}

}  // namespace

std::string session_key_text(const PublicKey& key) {
  std::string text(kKeyTextBytes, '\0');
  // The writer runs inside the check, and its returned end is compared with text.end(). A changed
  // length or digit count therefore fails here instead of leaving NUL characters behind.
  internal_check(write_key_text(key, text.begin()) == text.end(),
                 "the session key text fills its 132 characters");
  return text;
}

Result<PublicKey> parse_session_key_hex(std::string_view text) {
  auto bytes = primitives::from_hex(text);
  if (!bytes) return std::unexpected(bytes.error());
  return parse_public_key(*bytes);
}

std::array<std::uint8_t, kSessionKeyMessageBytes> session_key_message(const PublicKey& key) {
  std::array<std::uint8_t, kSessionKeyMessageBytes> message{};
  auto out = std::copy(kPersonalPrefix.begin(), kPersonalPrefix.end(), message.begin());
  out = std::copy(kKeyTextLength.begin(), kKeyTextLength.end(), out);
  out = write_key_text(key, out);
  internal_check(out == message.end(), "the session key message fills its 161 bytes");
  return message;
}

Digest256 session_key_message_hash(const PublicKey& key) {
  const auto message = session_key_message(key);
  if (log::enabled(log::Level::kTrace))
    log::trace("Hashing eth prefixes bytes ", debug_byte_list(message));
  return keccak256(message);
}

Result<primitives::TraderAddress> recover_wallet_signer(const Digest256& digest,
                                                        const primitives::Signature& signature) {
  auto key = recover_public_key(digest, signature);
  if (!key) return std::unexpected(key.error());
  return trader_address_of(*key);
}

Result<primitives::TraderAddress> recover_session_signer(
    const Digest256& digest, const primitives::Signature& signature,
    const std::optional<primitives::Signature>& session_key_signature) {
  auto signing_key = recover_public_key(digest, signature);
  if (!signing_key) return std::unexpected(signing_key.error());
  log::debug("initial public key recovered from 1CT intent");
  // Without a session key signature, the first recovered key is the trader's own, which gives the
  // same result as recover_wallet_signer.
  if (!session_key_signature) return trader_address_of(*signing_key);

  log::debug("1CT intent was signed by a session key, need to recover the trader address still");
  // The second recovery runs over the hash of the session key's personal message, not over the
  // intent digest. Its errors are returned unchanged.
  auto wallet = recover_public_key(session_key_message_hash(*signing_key), *session_key_signature);
  if (!wallet) return std::unexpected(wallet.error());
  const primitives::TraderAddress signer = trader_address_of(*wallet);
  if (log::enabled(log::Level::kDebug))
    log::debug("signer recovered from 1CT intent ", primitives::to_text(signer));
  return signer;
}

}  // namespace zol::eip712
