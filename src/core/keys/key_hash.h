// Record hash inputs of the key records.
//
// Per field in declaration order: a fixed-width byte field contributes its
// width (8 bytes, little-endian) and its bytes (21, 4, 6, 25 or 31 of them);
// the epoch id its 8 little-endian bytes with no width prefix. The wrapper
// records (SignerAddress, ...) contribute their one field. Hash with
// primitives::record_hash(key).
#pragma once

#include "base/siphash.h"
#include "keys/key_records.h"
#include "primitives/hash_input.h"

namespace zol::keys {

using primitives::hash_append;
using primitives::hash_append_fixed;
using primitives::record_hash;

inline void hash_append(SipHasher13& h, const StrategyIdHash& v) { hash_append_fixed(h, v.bytes); }
inline void hash_append(SipHasher13& h, const SignerAddress& v) { hash_append(h, v.inner); }
inline void hash_append(SipHasher13& h, const InsuranceFundContributorAddress& v) {
  hash_append(h, v.inner);
}

inline void hash_append(SipHasher13& h, const TraderKey& k) { hash_append(h, k.inner); }
inline void hash_append(SipHasher13& h, const StrategyKey& k) {
  hash_append(h, k.trader_address);
  hash_append(h, k.strategy_id_hash);
}
inline void hash_append(SipHasher13& h, const PositionKey& k) {
  hash_append(h, k.trader_address);
  hash_append(h, k.strategy_id_hash);
  hash_append(h, k.symbol);
}
inline void hash_append(SipHasher13& h, const BookOrderKey& k) {
  hash_append(h, k.symbol);
  hash_append(h, k.order_hash);
}
inline void hash_append(SipHasher13& h, const PriceKey& k) {
  hash_append(h, k.symbol);
  hash_append(h, k.index_price_hash);
}
inline void hash_append(SipHasher13& h, const InsuranceFundKey& k) { hash_append_fixed(h, k.name); }
inline void hash_append(SipHasher13& h, const StatsKey& k) { hash_append(h, k.trader); }
inline void hash_append(SipHasher13& h, const SignerKey& k) { hash_append(h, k.inner); }
inline void hash_append(SipHasher13& h, const InsuranceFundContributionKey& k) {
  hash_append(h, k.inner);
}
inline void hash_append(SipHasher13& h, const EpochMetadataKey& k) { h.write_u64(k.epoch_id); }

}  // namespace zol::keys
