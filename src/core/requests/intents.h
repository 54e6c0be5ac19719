// The client intents: requests a trader signs with an Ethereum key under
// EIP-712 and sends to the exchange.
//
// Each intent is a plain record whose fields, in declaration order, fix its
// debug form and the order of its dictionary form. Its signed content is an
// EIP-712 struct (intent_eip712.h); the signature fields never enter it.
// An unsigned intent carries 65 zero bytes as its signature, which hashes
// normally but recovers no signer (its v is 0).
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "accounting/strategy_id.h"
#include "base/record.h"
#include "decimal/recorded.h"
#include "primitives/byte_values.h"
#include "primitives/order_side.h"
#include "primitives/product_symbol.h"
#include "requests/order_type.h"

namespace zol::requests {

using accounting::StrategyId;
using decimal::UnscaledI128;
using primitives::Bytes25;
using primitives::Hash;
using primitives::OrderSide;
using primitives::ProductSymbol;
using primitives::Signature;
using primitives::TokenAddress;
using primitives::TraderAddress;

// OrderIntent: place an order. Signed directly by the trader's wallet, or by
// a session key whose public key the wallet signed (session_key_signature).
struct OrderIntent {
  ProductSymbol symbol;
  StrategyId strategy;
  OrderSide side = OrderSide::kBid;
  OrderType order_type = OrderType::kLimit;
  Hash nonce;
  UnscaledI128 amount;
  UnscaledI128 price;
  UnscaledI128 stop_price;  // 0 unless a StopLimit order
  std::optional<Signature> session_key_signature;
  Signature signature;

  static constexpr std::string_view kRecordName = "OrderIntent";
  static constexpr auto kFields = std::tuple{
      Field{"symbol", &OrderIntent::symbol},
      Field{"strategy", &OrderIntent::strategy},
      Field{"side", &OrderIntent::side},
      Field{"order_type", &OrderIntent::order_type},
      Field{"nonce", &OrderIntent::nonce},
      Field{"amount", &OrderIntent::amount},
      Field{"price", &OrderIntent::price},
      Field{"stop_price", &OrderIntent::stop_price},
      Field{"session_key_signature", &OrderIntent::session_key_signature},
      Field{"signature", &OrderIntent::signature}};
  friend bool operator==(const OrderIntent&, const OrderIntent&) = default;
};

// CancelOrderIntent: cancel one order, named by its order hash and nonce.
struct CancelOrderIntent {
  ProductSymbol symbol;
  Bytes25 order_hash;
  Hash nonce;  // the nonce of the order to cancel
  std::optional<Signature> session_key_signature;
  Signature signature;

  static constexpr std::string_view kRecordName = "CancelOrderIntent";
  static constexpr auto kFields = std::tuple{
      Field{"symbol", &CancelOrderIntent::symbol},
      Field{"order_hash", &CancelOrderIntent::order_hash},
      Field{"nonce", &CancelOrderIntent::nonce},
      Field{"session_key_signature", &CancelOrderIntent::session_key_signature},
      Field{"signature", &CancelOrderIntent::signature}};
  friend bool operator==(const CancelOrderIntent&, const CancelOrderIntent&) = default;
};

// CancelAllIntent: cancel every order of one strategy in one market.
struct CancelAllIntent {
  ProductSymbol symbol;
  StrategyId strategy;
  Hash nonce;
  Signature signature;

  static constexpr std::string_view kRecordName = "CancelAllIntent";
  static constexpr auto kFields = std::tuple{
      Field{"symbol", &CancelAllIntent::symbol}, Field{"strategy", &CancelAllIntent::strategy},
      Field{"nonce", &CancelAllIntent::nonce}, Field{"signature", &CancelAllIntent::signature}};
  friend bool operator==(const CancelAllIntent&, const CancelAllIntent&) = default;
};

// WithdrawIntent: withdraw collateral from a strategy.
struct WithdrawIntent {
  StrategyId strategy_id;
  TokenAddress currency;  // the collateral token contract
  UnscaledI128 amount;
  Hash nonce;
  Signature signature;

  static constexpr std::string_view kRecordName = "WithdrawIntent";
  static constexpr auto kFields = std::tuple{
      Field{"strategy_id", &WithdrawIntent::strategy_id},
      Field{"currency", &WithdrawIntent::currency}, Field{"amount", &WithdrawIntent::amount},
      Field{"nonce", &WithdrawIntent::nonce}, Field{"signature", &WithdrawIntent::signature}};
  friend bool operator==(const WithdrawIntent&, const WithdrawIntent&) = default;
};

// WithdrawZOLIntent: withdraw the exchange's token from the trader's balance.
struct WithdrawZOLIntent {
  UnscaledI128 amount;  // in tokens at 6 places, like every recorded amount
  Hash nonce;
  Signature signature;

  static constexpr std::string_view kRecordName = "WithdrawZOLIntent";
  static constexpr auto kFields =
      std::tuple{Field{"amount", &WithdrawZOLIntent::amount},
                 Field{"nonce", &WithdrawZOLIntent::nonce},
                 Field{"signature", &WithdrawZOLIntent::signature}};
  friend bool operator==(const WithdrawZOLIntent&, const WithdrawZOLIntent&) = default;
};

// InsuranceFundWithdrawIntent: withdraw an insurance-fund contribution.
struct InsuranceFundWithdrawIntent {
  TokenAddress currency;
  UnscaledI128 amount;
  Hash nonce;
  Signature signature;

  static constexpr std::string_view kRecordName = "InsuranceFundWithdrawIntent";
  static constexpr auto kFields =
      std::tuple{Field{"currency", &InsuranceFundWithdrawIntent::currency},
                 Field{"amount", &InsuranceFundWithdrawIntent::amount},
                 Field{"nonce", &InsuranceFundWithdrawIntent::nonce},
                 Field{"signature", &InsuranceFundWithdrawIntent::signature}};
  friend bool operator==(const InsuranceFundWithdrawIntent&,
                         const InsuranceFundWithdrawIntent&) = default;
};

// ProfileUpdate (Python: ProfileUpdateIntent): change the trader profile.
struct ProfileUpdate {
  Hash nonce;
  bool pay_fees_in_zol = false;
  Signature signature;

  static constexpr std::string_view kRecordName = "ProfileUpdate";
  static constexpr auto kFields =
      std::tuple{Field{"nonce", &ProfileUpdate::nonce},
                 Field{"pay_fees_in_zol", &ProfileUpdate::pay_fees_in_zol},
                 Field{"signature", &ProfileUpdate::signature}};
  friend bool operator==(const ProfileUpdate&, const ProfileUpdate&) = default;
};

}  // namespace zol::requests
