// zol_python.common.requests.intents: signed client intents.
#include "intents.h"

#include <optional>
#include <string>
#include <variant>

#include "bind/class_builder.h"
#include "bind/json.h"
#include "byte_values.h"
#include "decimal.h"
#include "eip712/domain.h"
#include "eip712/recovery.h"
#include "eip712/session_key.h"
#include "enums.h"
#include "exceptions.h"
#include "product_symbol.h"
#include "request_document.h"
#include "requests/intent_eip712.h"
#include "requests/intent_json.h"
#include "strategy_id.h"
#include "submodules.h"
#include "typed_data.h"

namespace zol::py {
namespace {

using primitives::Signature;

// A signature argument that must be given but may be None
// (session_key_signature in constructors).
struct RequiredOptionalSignature {
  // Holds nullopt when the argument was None.
  std::optional<Signature> value;
};

}  // namespace

// Unlike std::optional<Signature>, this converter exists for a parameter that must be passed
// explicitly, even when its value is None.
template <>
struct Converter<RequiredOptionalSignature> {
  static constexpr const char* kArgAnnotation = "str | None";
  static Converted<RequiredOptionalSignature> from_py(PyObject* obj) {
    // None is a valid value here and yields an empty signature rather than an error.
    if (obj == Py_None) return RequiredOptionalSignature{};
    // Every value other than None must pass the Signature converter; that converter's error is
    // passed on unchanged.
    Converted<Signature> value = Converter<Signature>::from_py(obj);
    if (!value) return std::unexpected(std::move(value.error()));
    return RequiredOptionalSignature{*value};
  }
};

// A session key's public key as given: bytes, or hex text. Only borrowed
// here; the call reads it, so a failure to allocate is a MemoryError there.
struct PublicKeyArg {
  // Either arm is a view into the argument object, valid only for the duration of the call.
  std::variant<BytesView, std::string_view> given;
};

template <>
struct Converter<PublicKeyArg> {
  static constexpr const char* kTypeName = "bytes | str";
  static constexpr const char* kArgAnnotation = "bytes | str";
  static Converted<PublicKeyArg> from_py(PyObject* obj) {
    // Only exact bytes and its subclasses take this arm. A bytearray or other buffer falls through
    // to the type error below.
    if (PyBytes_Check(obj)) return PublicKeyArg{*Converter<BytesView>::from_py(obj)};
    if (!PyUnicode_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    // A str with no UTF-8 form fails here, and that failure is returned as it stands.
    Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
    if (!text) return std::unexpected(std::move(text.error()));
    return PublicKeyArg{*text};
  }
};

// message_metadata: a tuple (chain id, contract text). A wrong shape or
// element type is a TypeError naming the argument, a chain id outside 64
// bits an OverflowError, a malformed contract ZolCommonError with the hex
// parser's message.
template <>
struct Converter<eip712::MessageMetadata> {
  // wrong_type names this type when the argument is not a tuple.
  static constexpr const char* kTypeName = "tuple";
  static constexpr const char* kArgAnnotation = "tuple[int, str]";
  static Converted<eip712::MessageMetadata> from_py(PyObject* obj) {
    if (!PyTuple_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    // The tuple must have exactly two items; for example, a three-item tuple gets the message
    // ending "got 3".
    if (PyTuple_GET_SIZE(obj) != 2) {
      return std::unexpected(ConvertError{
          PyExc_TypeError, "expected a tuple of 2 items (chain id, contract), got " +
                               std::to_string(PyTuple_GET_SIZE(obj))});
    }
    // PyTuple_GET_ITEM returns a borrowed item; the tuple keeps it alive for the whole conversion.
    Converted<std::uint64_t> chain_id = Converter<std::uint64_t>::from_py(PyTuple_GET_ITEM(obj, 0));
    if (!chain_id) return std::unexpected(std::move(chain_id.error()));
    Converted<std::string_view> contract =
        Converter<std::string_view>::from_py(PyTuple_GET_ITEM(obj, 1));
    if (!contract) return std::unexpected(std::move(contract.error()));
    // Only after both items convert is the contract text checked. Its Error becomes ZolCommonError
    // through core_failure.
    zol::Result<eip712::MessageMetadata> metadata =
        eip712::parse_message_metadata(*chain_id, *contract);
    if (!metadata) return std::unexpected(core_failure(metadata.error()));
    return *metadata;
  }
};

// recover_signer's result: (digest text, trader address text).
template <>
struct Converter<requests::SignedBy> {
  static constexpr const char* kResultAnnotation = "tuple[str, str]";
  // Both elements are converted before packing. PyTuple_Pack takes its own references, so the Refs
  // can release theirs afterwards.
  static Ref to_py(const requests::SignedBy& value) {
    Ref digest = zol::py::to_py(value.digest);
    Ref signer = zol::py::to_py(value.signer);
    // check turns a failed PyTuple_Pack into a Python exception.
    return check(Ref::steal(PyTuple_Pack(2, digest.get(), signer.get())));
  }
};

namespace {

using accounting::StrategyId;
using decimal::UnscaledI128;
using primitives::Bytes25;
using primitives::Hash;
using primitives::OrderSide;
using primitives::TokenAddress;
using requests::CancelAllIntent;
using requests::CancelOrderIntent;
using requests::InsuranceFundWithdrawIntent;
using requests::OrderIntent;
using requests::OrderType;
using requests::ProfileUpdate;
using requests::WithdrawIntent;
using requests::WithdrawZOLIntent;

// An omitted signature is 65 zero bytes: it hashes, but recovers no signer.
Signature or_unsigned(const std::optional<Signature>& signature) {
  // A missing signature becomes a default Signature rather than an empty field, so every intent
  // always carries one.
  return signature.value_or(Signature{});
}

// The amounts are UnscaledI128, so each is recorded as Converter<UnscaledI128> does. signature may
// be left out, but session_key_signature must be given, even as None.
OrderIntent make_order(ProductSymbolArg symbol, StrategyId strategy, OrderSide side,
                       OrderType order_type, Hash nonce, UnscaledI128 amount, UnscaledI128 price,
                       UnscaledI128 stop_price, RequiredOptionalSignature session_key_signature,
                       std::optional<Signature> signature) {
  // Brace initialization fills the fields in declaration order. Reordering OrderIntent's fields
  // would silently swap same-typed values such as amount, price and stop_price.
  return {symbol.value, strategy, side,       order_type, nonce, amount, price,
          stop_price,   session_key_signature.value, or_unsigned(signature)};
}

// A cancel carries the order's Bytes25 hash and, like an order, an optional session key signature.
CancelOrderIntent make_cancel_order(ProductSymbolArg symbol, Bytes25 order_hash, Hash nonce,
                                    RequiredOptionalSignature session_key_signature,
                                    std::optional<Signature> signature) {
  return {symbol.value, order_hash, nonce, session_key_signature.value, or_unsigned(signature)};
}

// CancelAllIntent takes no session key signature, so only an order or a single cancel can be
// signed by a session key.
CancelAllIntent make_cancel_all(ProductSymbolArg symbol, StrategyId strategy, Hash nonce,
                                std::optional<Signature> signature) {
  return {symbol.value, strategy, nonce, or_unsigned(signature)};
}

// strategy_id and currency are converted before construction, so a malformed token address fails
// the call before any intent exists.
WithdrawIntent make_withdraw(StrategyId strategy_id, TokenAddress currency, UnscaledI128 amount,
                             Hash nonce, std::optional<Signature> signature) {
  return {strategy_id, currency, amount, nonce, or_unsigned(signature)};
}

// The ZOL withdrawal names no strategy and no currency, only the amount and nonce.
WithdrawZOLIntent make_withdraw_zol(UnscaledI128 amount, Hash nonce,
                                    std::optional<Signature> signature) {
  return {amount, nonce, or_unsigned(signature)};
}

// Like WithdrawIntent, but without a strategy.
InsuranceFundWithdrawIntent make_fund_withdraw(TokenAddress currency, UnscaledI128 amount,
                                               Hash nonce, std::optional<Signature> signature) {
  return {currency, amount, nonce, or_unsigned(signature)};
}

// pay_fees_in_zol is a plain bool with no amount; the nonce and signature are as in every other
// intent.
ProfileUpdate make_profile_update(Hash nonce, bool pay_fees_in_zol,
                                  std::optional<Signature> signature) {
  return {nonce, pay_fees_in_zol, or_unsigned(signature)};
}

template <class T>
Hash hash_eip712(const T& intent, std::optional<eip712::MessageMetadata> message_metadata) {
  // metadata_or_context takes the given chain id and contract, or the operator context when
  // message_metadata is None.
  return requests::hash_eip712(intent, eip712::metadata_or_context(message_metadata));
}

template <class T>
eip712::TypedData typed_data(const T& intent,
                             std::optional<eip712::MessageMetadata> message_metadata) {
  // This uses the same domain choice as hash_eip712, so the digest of the returned document
  // matches hash_eip712 with the same argument.
  return requests::typed_data(intent, eip712::metadata_or_context(message_metadata));
}

template <class T>
zol::Result<requests::SignedBy> recover_signer(const T& intent) {
  // A failed recovery returns the core Error, which reaches Python as ZolCommonError.
  return requests::recover_signer(intent);
}

template <class T>
nlohmann::ordered_json intent_json(const T& intent) {
  // ordered_json keeps the keys in the order to_json writes them.
  return requests::to_json(intent);
}

// The text a wallet signs (EIP-191 personal_sign) to grant a session key.
zol::Result<std::string> session_key_message(PublicKeyArg public_key) {
  // bytes go to parse_public_key and hex text to parse_session_key_hex. Both produce the same
  // PublicKey, so the message text does not depend on how the key was given.
  zol::Result<eip712::PublicKey> key =
      std::holds_alternative<BytesView>(public_key.given)
          ? eip712::parse_public_key(std::get<BytesView>(public_key.given).data)
          : eip712::parse_session_key_hex(std::get<std::string_view>(public_key.given));
  // A rejected key's Error is returned as it is, with no message text.
  if (!key) return std::unexpected(key.error());
  return eip712::session_key_text(*key);
}

constexpr const char* kSessionKeyMessageDoc =
    "The text a wallet signs as an EIP-191 personal message (personal_sign) to let a session "
    "key sign intents for it: \"0x\" and the 130 lower-case hex digits of the key's "
    "uncompressed form. public_key is that form with or without its leading 04 byte (65 or 64 "
    "bytes), as bytes or hex text.";

// Only OrderIntent has this method; a parse or hashing failure is returned as an Error.
zol::Result<Bytes25> order_hash(const OrderIntent& intent) { return requests::order_hash(intent); }

constexpr const char* kTypedDataDoc =
    "The EIP-712 typed data of this intent, as the dict a wallet signs: \"types\", "
    "\"primaryType\", \"domain\" and \"message\". The domain's chain id and contract come "
    "from message_metadata or, without it, from the operator context, as for hash_eip712; the "
    "digest of the document is hash_eip712(message_metadata).";

constexpr const char* kRecoverSignerDoc =
    "The digest this intent's signature signs and the trader who signed it, as a tuple "
    "(digest, signer): the digest is hash_eip712() under the operator context, the signer "
    "\"0x00\" and the 40 lower-case hex digits of the signing wallet's Ethereum address. When "
    "session_key_signature is set (order and cancel intents), the signature is the session "
    "key's and the signer is the wallet that granted the key.";

// The members every intent shares, after its fields; intents compare by
// identity and have no deep copy.
template <class T>
void add_intent_members(ClassBuilder<T>& builder) {
  // These calls chain on the builder passed by reference, so the caller's b receives them without
  // being copied. from_json is the class method request_from_json<T>, documented by kFromJsonDoc.
  builder.def(method<"hash_eip712", &hash_eip712<T>, "message_metadata">())
      .def(method<"typed_data", &typed_data<T>, "message_metadata">(kTypedDataDoc))
      .def(method<"recover_signer", &recover_signer<T>>(kRecoverSignerDoc))
      .property(property<"json", &intent_json<T>>())
      .def(class_method<"from_json", &request_from_json<T>, "ob">(kFromJsonDoc))
      .repr();
}

// All nonce fields share this doc, except CancelOrderIntent's, whose nonce names the order being
// cancelled.
constexpr const char* kNonceDoc =
    "A salt for uniqueness of the EIP-712 hash function. May optionally have business meaning "
    "to the client.";

}  // namespace

// Each intent is built in its own block so that every builder b is separate. add_to comes last,
// once the class has all of its members.
void register_intents(Module& module) {
  {
    ClassBuilder<OrderIntent> b(
        "Order intents are meta-transactions signed by traders Ethereum wallets and submitted "
        "to operators.\n\n"
        "The exchange checks that the signature recovers the trader's address and that the "
        "maker stays solvent with the order, then matches it against the book.");
    // The quoted names are bound to make_order's parameters in order and must follow that order
    // one by one.
    b.constructor<&make_order, "symbol", "strategy", "side", "order_type", "nonce", "amount",
                  "price", "stop_price", "session_key_signature", "signature">()
        .property(member<"symbol", &OrderIntent::symbol>("Symbol of the market"))
        .property(member<"strategy", &OrderIntent::strategy>("Strategy Id (label)"))
        .property(member<"side", &OrderIntent::side>())
        .property(member<"order_type", &OrderIntent::order_type>("0-Limit, 1-Market, 2-Stop-Limit"))
        .property(member<"nonce", &OrderIntent::nonce>(kNonceDoc))
        .property(member<"amount", &OrderIntent::amount>("Order amount"))
        .property(member<"price", &OrderIntent::price>(
            "Order price. For a limit order, it is the limit price."))
        .property(member<"stop_price", &OrderIntent::stop_price>(
            "Stop price. Set to 0 if the order is not a Stop-Limit."))
        .property(member_rw<"session_key_signature", &OrderIntent::session_key_signature>(
            "EIP-191 signature of the 1CT session public key"))
        .property(member_rw<"signature", &OrderIntent::signature>(
            "EIP-712 signature of the order intent attributes"))
        .def(method<"hash", &order_hash>())
        .def(static_method<"session_key_message", &session_key_message, "public_key">(
            kSessionKeyMessageDoc));
    // The shared members are added after the class's own fields, just before the class goes to the
    // module.
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // CancelOrderIntent is registered without a class docstring.
    ClassBuilder<CancelOrderIntent> b;
    b.constructor<&make_cancel_order, "symbol", "order_hash", "nonce", "session_key_signature",
                  "signature">()
        .property(member<"symbol", &CancelOrderIntent::symbol>("Symbol of the market"))
        .property(member<"order_hash", &CancelOrderIntent::order_hash>(
            "hash of the corresponding order intent"))
        .property(member<"nonce", &CancelOrderIntent::nonce>(
            "Nonce specified in the order intent to cancel (to lookup the order without storing "
            "its hash)"))
        .property(member_rw<"session_key_signature", &CancelOrderIntent::session_key_signature>(
            "EIP-191 signature of the 1CT session public key"))
        .property(member_rw<"signature", &CancelOrderIntent::signature>(
            "EIP-712 signature of the order cancellation intent attributes"))
        .def(static_method<"session_key_message", &session_key_message, "public_key">(
            kSessionKeyMessageDoc));
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // CancelAllIntent has no session_key_message, since it takes no session key signature.
    ClassBuilder<CancelAllIntent> b("Batch cancel all orders for a given strategy");
    b.constructor<&make_cancel_all, "symbol", "strategy", "nonce", "signature">()
        .property(member<"symbol", &CancelAllIntent::symbol>("Symbol of the market"))
        .property(member<"strategy", &CancelAllIntent::strategy>("Strategy to cancel orders for"))
        .property(member<"nonce", &CancelAllIntent::nonce>(kNonceDoc))
        .property(member_rw<"signature", &CancelAllIntent::signature>(
            "EIP-712 signature of the cancel all intent attributes"));
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // ProfileUpdate is registered without a docstring; its constructor takes no strategy and no
    // amount.
    ClassBuilder<ProfileUpdate> b;
    b.constructor<&make_profile_update, "nonce", "pay_fees_in_zol", "signature">()
        .property(member<"nonce", &ProfileUpdate::nonce>(kNonceDoc))
        .property(member<"pay_fees_in_zol", &ProfileUpdate::pay_fees_in_zol>(
            "Sets the flag in the trader profile"))
        .property(member_rw<"signature", &ProfileUpdate::signature>(
            "EIP-712 signature of the profile update intent attributes"));
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // The amount is recorded through UnscaledI128 like every other amount argument.
    ClassBuilder<WithdrawIntent> b(
        "Withdraw collateral from a strategy.\n\n"
        "The requested amount is frozen until the withdrawal is proven on chain at a checkpoint, "
        "or claimed with a Merkle proof of the frozen amount.");
    b.constructor<&make_withdraw, "strategy_id", "currency", "amount", "nonce", "signature">()
        .property(member<"strategy_id", &WithdrawIntent::strategy_id>("Strategy Id (label)"))
        .property(member<"currency", &WithdrawIntent::currency>(
            "Ethereum address of the collateral token (ERC-20)"))
        .property(member<"amount", &WithdrawIntent::amount>("Amount to withdraw"))
        .property(member<"nonce", &WithdrawIntent::nonce>(kNonceDoc))
        .property(member_rw<"signature", &WithdrawIntent::signature>(
            "EIP-712 signature of the withdraw intent attributes"));
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // WithdrawZOLIntent's constructor takes no strategy or currency, matching make_withdraw_zol.
    ClassBuilder<WithdrawZOLIntent> b(
        "Withdraw ZOL from the trader's balance.\n\n"
        "The requested amount is frozen until the withdrawal is proven on chain at a checkpoint, "
        "or claimed with a Merkle proof of the frozen amount.");
    b.constructor<&make_withdraw_zol, "amount", "nonce", "signature">()
        .property(member<"amount", &WithdrawZOLIntent::amount>("Amount to withdraw"))
        .property(member<"nonce", &WithdrawZOLIntent::nonce>(kNonceDoc))
        .property(member_rw<"signature", &WithdrawZOLIntent::signature>(
            "EIP-712 signature of the withdraw zol intent attributes"));
    add_intent_members(b);
    b.add_to(module);
  }
  {
    // This is the last intent class; register_intents adds nothing after it.
    ClassBuilder<InsuranceFundWithdrawIntent> b;
    b.constructor<&make_fund_withdraw, "currency", "amount", "nonce", "signature">()
        .property(member<"currency", &InsuranceFundWithdrawIntent::currency>(
            "Ethereum address of the collateral token (ERC-20)"))
        .property(member<"amount", &InsuranceFundWithdrawIntent::amount>("Amount to withdraw"))
        .property(member<"nonce", &InsuranceFundWithdrawIntent::nonce>(kNonceDoc))
        .property(member_rw<"signature", &InsuranceFundWithdrawIntent::signature>(
            "EIP-712 signature of the insurance fund withdraw intent attributes"));
    add_intent_members(b);
    b.add_to(module);
  }
}

}  // namespace zol::py
