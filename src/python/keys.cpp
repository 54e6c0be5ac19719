// zol_python.common.state.keys: the verified-state keys.
#include "keys.h"

#include "bind/class_builder.h"
#include "byte_values.h"
#include "exceptions.h"
#include "product_symbol.h"
#include "specs.h"
#include "h256.h"
#include "keys/key_codec.h"
#include "keys/key_debug.h"
#include "keys/key_hash.h"
#include "submodules.h"

namespace zol::py {
namespace {

using zol::keys::BookOrderKey;
using zol::keys::EpochMetadataKey;
using zol::keys::InsuranceFundContributionKey;
using zol::keys::InsuranceFundKey;
using zol::keys::PositionKey;
using zol::keys::PriceKey;
using zol::keys::SignerKey;
using zol::keys::StatsKey;
using zol::keys::StrategyIdHash;
using zol::keys::StrategyKey;
using zol::keys::TraderKey;
using primitives::Bytes25;
using primitives::ProductSymbol;
using primitives::TraderAddress;

// The members every key class shares: encode_key, decode_key, repr, ==, <,
// record hash and deep copy.
template <class K>
H256 encode(const K& self) {
  // Turns the key into its H256 encoding; decode reverses this for the same key type.
  return keys::encode_key(self);
}
template <class K>
zol::Result<K> decode(H256 value) {
  // Decodes an H256 as key type K. A value that is not a valid K comes back as the Result's error.
  return keys::decode_key<K>(value);
}
template <class K>
std::string key_debug_text(const K& key) {
  return keys::debug_form(key);
}
template <class K>
void hash_input(SipHasher13& hasher, const K& key) {
  // Feeds the key's fields into the SipHasher13 that record_hash uses for the Python hash.
  keys::hash_append(hasher, key);
}

// The .template disambiguator is required on repr and record_hash because builder's type depends
// on K and those calls carry explicit template arguments. Each caller applies common_members after
// the class's own members.
template <class K>
ClassBuilder<K>& common_members(ClassBuilder<K>& builder) {
  return builder.def(method<"encode_key", &encode<K>>())
      .def(class_method<"decode_key", &decode<K>, "value">())
      .template repr<&key_debug_text<K>>()
      .structural_order()
      .template record_hash<&hash_input<K>>()
      .deep_copy();
}

// --- constructors, properties and conversions ------------------------------

TraderKey make_trader_key(TraderAddress inner) { return {inner}; }

StrategyKey make_strategy_key(TraderAddress trader_address, StrategyIdHash strategy_id_hash) {
  return {trader_address, strategy_id_hash};
}
// Static method that maps a strategy name to its StrategyIdHash. A name that cannot be hashed
// comes back as the Result's error.
zol::Result<StrategyIdHash> generate_strategy_id_hash(std::string_view strategy_id) {
  return keys::strategy_id_hash_of_name(strategy_id);
}
// Combines the strategy key with a product symbol to give the position key for that market.
PositionKey strategy_as_position_key(const StrategyKey& self, ProductSymbol symbol) {
  return as_position_key(self, symbol);
}

// The symbol accepts anything ProductSymbolArg converts, such as a ProductSymbol or a str; only
// the converted value is stored.
PositionKey make_position_key(TraderAddress trader_address, StrategyIdHash strategy_id_hash,
                              ProductSymbolArg symbol) {
  return {trader_address, strategy_id_hash, symbol.value};
}
// Gives back the strategy key made from this position key.
StrategyKey position_as_strategy_key(const PositionKey& self) { return as_strategy_key(self); }

BookOrderKey make_book_order_key(ProductSymbolArg symbol, Bytes25 order_hash) {
  return {symbol.value, order_hash};
}

PriceKey make_price_key(ProductSymbolArg symbol, Bytes25 index_price_hash) {
  return {symbol.value, index_price_hash};
}

// Takes no arguments and builds the key from {}.
InsuranceFundKey make_insurance_fund_key() { return {}; }

StatsKey make_stats_key(TraderAddress trader) { return {trader}; }
TraderKey stats_as_trader_key(const StatsKey& self) { return as_trader_key(self); }

// The outer braces build the key and the inner braces build its first member from the address. The
// contribution key below is built the same way.
SignerKey make_signer_key(TraderAddress inner) { return {{inner}}; }

InsuranceFundContributionKey make_contribution_key(TraderAddress inner) { return {{inner}}; }

EpochMetadataKey make_epoch_metadata_key(std::uint64_t epoch_id) { return {epoch_id}; }

}  // namespace

// Each class is built in its own block, so every builder can be named b. common_members comes last
// and add_to registers the class. Specs and tradable-product keys are registered by their own
// functions, between the signer and contribution keys.
void register_keys(Module& module) {
  {
    ClassBuilder<TraderKey> b;
    b.constructor<&make_trader_key, "inner">();
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<StrategyKey> b;
    // These properties use member rather than member_rw, unlike the read-write fields of the item
    // records.
    b.constructor<&make_strategy_key, "trader_address", "strategy_id_hash">()
        .property(member<"trader_address", &StrategyKey::trader_address>())
        .property(member<"strategy_id_hash", &StrategyKey::strategy_id_hash>())
        .def(static_method<"generate_strategy_id_hash", &generate_strategy_id_hash,
                           "strategy_id">())
        .def(method<"as_position_key", &strategy_as_position_key, "symbol">());
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<PositionKey> b;
    b.constructor<&make_position_key, "trader_address", "strategy_id_hash", "symbol">()
        .property(member<"trader_address", &PositionKey::trader_address>())
        .property(member<"strategy_id_hash", &PositionKey::strategy_id_hash>())
        .property(member<"symbol", &PositionKey::symbol>())
        .def(method<"as_strategy_key", &position_as_strategy_key>());
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<BookOrderKey> b;
    b.constructor<&make_book_order_key, "symbol", "order_hash">()
        .property(member<"symbol", &BookOrderKey::symbol>())
        .property(member<"order_hash", &BookOrderKey::order_hash>());
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<PriceKey> b;
    b.constructor<&make_price_key, "symbol", "index_price_hash">()
        .property(member<"symbol", &PriceKey::symbol>())
        .property(member<"index_price_hash", &PriceKey::index_price_hash>());
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<InsuranceFundKey> b;
    b.constructor<&make_insurance_fund_key>();
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<StatsKey> b;
    b.constructor<&make_stats_key, "trader">()
        .property(member<"trader", &StatsKey::trader>())
        .def(method<"as_trader_key", &stats_as_trader_key>());
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<SignerKey> b;
    b.constructor<&make_signer_key, "inner">();
    common_members(b).add_to(module);
  }
  register_specs_key(module);
  register_tradable_product_key(module);
  {
    ClassBuilder<InsuranceFundContributionKey> b;
    b.constructor<&make_contribution_key, "inner">();
    common_members(b).add_to(module);
  }
  {
    ClassBuilder<EpochMetadataKey> b;
    // epoch_id is an unsigned 64-bit value exposed as a property.
    b.constructor<&make_epoch_metadata_key, "epoch_id">()
        .property(member<"epoch_id", &EpochMetadataKey::epoch_id>());
    common_members(b).add_to(module);
  }
}

}  // namespace zol::py
