// The registry: every type object and exception type of the module.
//
// One struct, one instance, for the whole process. Exception types are
// created first thing at import, type objects when their class is
// registered, also at import: creating a type can run Python code that
// switches threads, so nothing is created lazily where two threads could
// race to create it. Each non-null pointer is a strong reference that is
// never released: the module uses single-phase initialisation and lives
// until the process ends.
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
  kToolkitProbe, kToolkitProbeKind, kToolkitProbeLedger, kToolkitProbeWide,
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
  PyObject* logger = nullptr;        // logging.getLogger("zol_python"), fetched at import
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

// create_exception_types creates every exception type; the module's
// initialisation calls it before registering anything. Throws
// PythonErrorSet when CPython fails.
void create_exception_types();

// exception_type returns the exception type (borrowed). Before
// create_exception_types has run it is null, and raising through it raises
// SystemError instead.
inline PyObject* exception_type(ExceptionId id) {
  return registry().exceptions[static_cast<std::size_t>(id)];
}

}  // namespace zol::py
