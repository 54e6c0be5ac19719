// The registry: every type object and exception type of the module.
//
// One struct, one instance, for the whole process. Type objects are created
// when their class is registered at import; exception types on first use.
// Each non-null pointer is a strong reference that is never released: the
// module uses single-phase initialisation and lives until the process ends.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>

namespace zol::py {

// Every class of the module, in registration order. A class binding names
// its id in its BoundClass specialisation (instance.h).
enum class ClassId : std::size_t {
  // decimal
  kDecimal,
  // h256
  kH256,
  // common.requests
  kAdvanceEpoch, kAdvanceTime, kAdvanceSettlementEpoch, kBlock, kIndexPrice,
  kMintPriceCheckpoint, kUpdateProductListings, kSettlementAction,
  // common.requests.intents
  kOrderIntent, kCancelOrderIntent, kCancelAllIntent, kProfileUpdateIntent, kWithdrawIntent,
  kWithdrawZOLIntent, kInsuranceFundWithdrawIntent,
  // common.enums
  kOrderSide, kOrderType, kPositionSide, kTradeSide, kPriceDirection,
  // common.state
  kItemKind, kItem, kTradableProductParameters, kQuenteralSMT, kMerkleProof, kBalance, kTrader,
  kStrategy, kPosition, kBookOrder, kPrice, kInsuranceFund, kStats, kSigner, kSpecs,
  kTradableProduct, kInsuranceFundContribution, kEpochMetadata,
  // common.state.keys
  kTraderKey, kStrategyKey, kPositionKey, kBookOrderKey, kPriceKey, kInsuranceFundKey,
  kStatsKey, kSignerKey, kSpecsKey, kTradableProductKey, kInsuranceFundContributionKey,
  kEpochMetadataKey,
  // common.transactions
  kStrategyUpdateKind, kInsuranceFundUpdateKind, kTraderUpdateKind,
  // common.specs
  kSpecsKind, kProductSpecs, kSingleNamePerpetual, kIndexFundPerpetual, kQuarterlyExpiryFuture,
  kQuarter,
  // common.accounting
  kMarkPriceMetadata,
  // common
  kProductSymbol, kTokenSymbol, kOperatorContext,
  // the toolkit's own test module (tests/python/probe), never the product
  kToolkitProbe, kToolkitProbeKind,
  kCount
};

enum class ExceptionId : std::size_t {
  kInternal,   // derives from BaseException: a broken invariant
  kZolCommon,  // "zol_common.ZolCommonError"
  kDecimal,    // "decimal.DecimalError"
  kH256,       // "h256.H256Error"
  kCount
};

struct Registry {
  std::array<PyTypeObject*, static_cast<std::size_t>(ClassId::kCount)> types{};
  std::array<PyObject*, static_cast<std::size_t>(ExceptionId::kCount)> exceptions{};
  PyObject* logger = nullptr;        // logging.getLogger("zol_python"), fetched on first event
  PyObject* logger_cache = nullptr;  // that logger's level cache dict, or null
};

// registry returns the process's registry. Only the binding layer's own
// code touches it; all access happens with the interpreter lock held.
Registry& registry();

// type_object returns the registered type (borrowed), or null before the
// class has been registered.
inline PyTypeObject* type_object(ClassId id) {
  return registry().types[static_cast<std::size_t>(id)];
}

// exception_type returns the exception type (borrowed), creating it on first
// use; null only when creation failed (a Python error is then set).
PyObject* exception_type(ExceptionId id);

}  // namespace zol::py
