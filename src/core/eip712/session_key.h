// Signer recovery of intents, directly from a wallet or through a session
// key ("1CT", one-click trading).
//
// A session key is a short-lived key whose public key the trader has signed
// once with a wallet as an EIP-191 personal message. An intent signed by it
// carries that wallet signature as its session key signature; recovering
// the intent's signer then means recovering the session key from the intent
// digest, and the wallet from the personal message of the session key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/keccak.h"
#include "eip712/recovery.h"
#include "primitives/byte_values.h"

namespace zol::eip712 {

// session_key_text returns what a wallet signs, as an EIP-191 personal
// message, to grant a session key: "0x" and the 130 lower-case hex digits of
// the key's 65-byte uncompressed form.
std::string session_key_text(const PublicKey& key);

// parse_session_key_hex returns the key of hex text read by the lenient hex
// reader (primitives/hex_reader.h): its `Parse` errors first, then those of
// parse_public_key.
[[nodiscard]] Result<PublicKey> parse_session_key_hex(std::string_view text);

// The personal message of a session key: 0x19, "Ethereum Signed Message:",
// 0x0A, "132", then "0x" and the 130 lower-case hex digits of the key's
// 65-byte uncompressed form.
inline constexpr std::size_t kSessionKeyMessageBytes = 26 + 3 + 132;

// session_key_message returns that personal message.
std::array<std::uint8_t, kSessionKeyMessageBytes> session_key_message(const PublicKey& key);

// session_key_message_hash returns the Keccak-256 of the personal message
// (a trace event "Hashing eth prefixes bytes [..]" shows the bytes).
Digest256 session_key_message_hash(const PublicKey& key);

// recover_wallet_signer returns the trader address of the key recovered
// from `signature` over `digest`; errors as recover_public_key.
[[nodiscard]] Result<primitives::TraderAddress> recover_wallet_signer(
    const Digest256& digest, const primitives::Signature& signature);

// recover_session_signer returns the trader address behind an intent that
// may have been signed by a session key: without `session_key_signature`
// the key recovered from `signature` is the trader's; with it, that key is
// the session key and the trader is the key recovered from
// `session_key_signature` over the session key's personal message. Errors
// as recover_public_key, from whichever recovery fails first. Emits debug
// events at each step and names the recovered address in the last.
[[nodiscard]] Result<primitives::TraderAddress> recover_session_signer(
    const Digest256& digest, const primitives::Signature& signature,
    const std::optional<primitives::Signature>& session_key_signature);

}  // namespace zol::eip712
