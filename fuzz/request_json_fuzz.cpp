// Requests read back from their dictionary forms, from arbitrary JSON text.
//
// Input: a JSON text, as a request log holds it; text that is no JSON is
// skipped. The document is read as every request type in turn.
//
// Properties, beyond never crashing or leaking:
// - a document that does not read fails with an Other error whose message
//   names a path ("<path>: <fault>");
// - a document that reads is written by to_json into a document that reads
//   again into the same record, whose form is the same document.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "requests/intent_json.h"
#include "requests/request_envelope.h"
#include "requests/request_reader.h"

namespace {

using zol::fuzz::require;
using zol::fuzz::require_equal;
using Json = nlohmann::ordered_json;

template <class T>
void check(const Json& document) {
  const zol::Result<T> read = zol::requests::from_json<T>(document);
  if (!read) {
    require(read.error().kind() == zol::ErrorKind::kOther, "a document fails with an Other error");
    const std::string& message = read.error().message();
    // Member names are the document's own and may hold anything, ": " too.
    require(message.find(": ") != std::string::npos,
            "a failure names the path of the offending member");
    return;
  }
  const Json written = zol::requests::to_json(*read);
  const zol::Result<T> again = zol::requests::from_json<T>(written);
  require(again.has_value(), "what the writer writes, the reader reads");
  require_equal(zol::requests::to_json(*again).dump(), written.dump(),
                "a record read back writes the same document");
  if constexpr (std::equality_comparable<T>) require(*again == *read, "the same record comes back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json document = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return 0;
  using namespace zol::requests;
  check<OrderIntent>(document);
  check<CancelOrderIntent>(document);
  check<CancelAllIntent>(document);
  check<WithdrawIntent>(document);
  check<WithdrawZOLIntent>(document);
  check<InsuranceFundWithdrawIntent>(document);
  check<ProfileUpdate>(document);
  check<IndexPrice>(document);
  check<Block>(document);
  check<StampedTimeValue>(document);
  check<AdvanceEpoch>(document);
  check<AdvanceSettlementEpoch>(document);
  check<MintPriceCheckpoint>(document);
  check<UpdateProductListings>(document);
  return 0;
}
