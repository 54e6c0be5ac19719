// The variant names ("t") of the request envelope and of settlement
// actions: one table for the writers of the dictionary forms and their
// reader.
#pragma once

#include <array>
#include <string_view>

#include "requests/intents.h"
#include "requests/operator_requests.h"

namespace zol::requests {

// kRequestTag<T> is the envelope's variant name of the record type T.
template <class T>
inline constexpr std::string_view kRequestTag = T::kNoRequestTag;  // no envelope variant

template <> inline constexpr std::string_view kRequestTag<OrderIntent> = "Order";
template <> inline constexpr std::string_view kRequestTag<CancelOrderIntent> = "CancelOrder";
template <> inline constexpr std::string_view kRequestTag<CancelAllIntent> = "CancelAll";
template <> inline constexpr std::string_view kRequestTag<WithdrawIntent> = "Withdraw";
template <> inline constexpr std::string_view kRequestTag<WithdrawZOLIntent> = "WithdrawZOL";
template <>
inline constexpr std::string_view kRequestTag<InsuranceFundWithdrawIntent> =
    "InsuranceFundWithdraw";
template <> inline constexpr std::string_view kRequestTag<ProfileUpdate> = "ProfileUpdate";
template <> inline constexpr std::string_view kRequestTag<IndexPrice> = "IndexPrice";
template <> inline constexpr std::string_view kRequestTag<Block> = "Block";
template <> inline constexpr std::string_view kRequestTag<StampedTimeValue> = "AdvanceTime";
template <> inline constexpr std::string_view kRequestTag<AdvanceEpoch> = "AdvanceEpoch";
template <>
inline constexpr std::string_view kRequestTag<AdvanceSettlementEpoch> = "AdvanceSettlementEpoch";
template <> inline constexpr std::string_view kRequestTag<MintPriceCheckpoint> = "PriceCheckpoint";
template <>
inline constexpr std::string_view kRequestTag<UpdateProductListings> = "UpdateProductListings";

inline constexpr std::string_view kGenesisTag = "Genesis";
inline constexpr std::string_view kDisasterRecoveryTag = "DisasterRecovery";

// Every variant name of the envelope, in its families' declaration order.
inline constexpr std::array<std::string_view, 16> kEnvelopeTags = {
    kRequestTag<OrderIntent>,        kRequestTag<CancelOrderIntent>,
    kRequestTag<CancelAllIntent>,    kRequestTag<WithdrawIntent>,
    kRequestTag<WithdrawZOLIntent>,  kRequestTag<InsuranceFundWithdrawIntent>,
    kRequestTag<ProfileUpdate>,      kGenesisTag,
    kRequestTag<IndexPrice>,         kRequestTag<Block>,
    kRequestTag<StampedTimeValue>,   kRequestTag<AdvanceEpoch>,
    kRequestTag<AdvanceSettlementEpoch>, kRequestTag<MintPriceCheckpoint>,
    kRequestTag<UpdateProductListings>,  kDisasterRecoveryTag};

// Settlement actions' variant names, by variant index; they begin in lower
// case, unlike the envelope's.
inline constexpr std::array<std::string_view, 4> kSettlementActionTags = {
    "tradeMining", "pnlRealization", "fundingDistribution", "futuresExpiry"};

}  // namespace zol::requests
