/*
 * Builds the Python dict that stands for an EIP-712 typed-data value: a "types" map with the
 * member lists of the domain struct and the primary struct, the primary type's name, a domain
 * dict, and a message dict whose values are read from one word per member. Every Python object is
 * created as a new reference held by a Ref. Any failed CPython insert or append is turned into a
 * raised Python error through throw_python_error.
 */
#include "typed_data.h"

#include <span>
#include <string>
#include <string_view>

#include "base/hex.h"

namespace zol::py {
namespace {

using eip712::MemberKind;
using eip712::StructType;
using eip712::Word;

Ref text(std::string_view value) { return to_py(value); }

// Writes "0x" followed by hex_encode's digits, two per byte, so a 20-byte address gives 42
// characters.
Ref hex_text(std::span<const std::uint8_t> bytes) { return text("0x" + hex_encode(bytes)); }

// PyDict_SetItem does not steal references, so the caller's Refs keep ownership. A nonzero return
// means CPython has already set an exception.
void set_entry(const Ref& dict, const Ref& key, const Ref& value) {
  if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) throw_python_error();
}
void set_entry(const Ref& dict, std::string_view key, const Ref& value) {
  set_entry(dict, text(key), value);
}

// [{"name": ..., "type": ...}, ...] in the order of the type string.
Ref members_of(const StructType& type) {
  Ref list = check(Ref::steal(PyList_New(0)));
  for (const eip712::StructMember& member : type.members) {
    Ref entry = check(Ref::steal(PyDict_New()));
    set_entry(entry, "name", text(member.name));
    set_entry(entry, "type", text(member.type));
    if (PyList_Append(list.get(), entry.get()) != 0) throw_python_error();
  }
  return list;
}

// For kUint the whole word's hex digits are parsed in base 16, so any 256-bit value becomes a
// Python int without overflow; a word ending in bytes 0x01 0x00 gives 256. kAddress keeps only the
// last 20 bytes. kBool tests only the last byte. kString has no one-word form, so it falls through
// to raise_internal.
Ref word_value(MemberKind kind, const Word& word) {
  switch (kind) {
    case MemberKind::kBytes32: return hex_text(word);
    case MemberKind::kUint: {
      const std::string digits = hex_encode(word);
      return check(Ref::steal(PyLong_FromString(digits.c_str(), nullptr, 16)));
    }
    case MemberKind::kAddress: return hex_text(std::span(word).last<20>());
    case MemberKind::kBool: return boolean(word[word.size() - 1] != 0);
    case MemberKind::kString: break;
  }
  raise_internal("a message member fits in one word");
}

Ref domain_of(const eip712::MessageMetadata& domain) {
  Ref dict = check(Ref::steal(PyDict_New()));
  set_entry(dict, "name", text(eip712::kDomainName));
  set_entry(dict, "version", text(eip712::kDomainVersion));
  set_entry(dict, "chainId", to_py(domain.chain_id));
  set_entry(dict, "verifyingContract", hex_text(domain.contract));
  return dict;
}

}  // namespace

// The domain type goes into "types" before the primary type, so the dict lists it first.
// message[i] is read for each i below primary.members.size(), so value.message needs one word per
// primary member.
Ref Converter<eip712::TypedData>::to_py(const eip712::TypedData& value) {
  const StructType& primary = *value.primary;
  const StructType& domain_type = eip712::domain_struct_type();
  Ref types = check(Ref::steal(PyDict_New()));
  Ref primary_name = text(primary.name);
  set_entry(types, domain_type.name, members_of(domain_type));
  set_entry(types, primary_name, members_of(primary));

  Ref message = check(Ref::steal(PyDict_New()));
  for (std::size_t i = 0; i < primary.members.size(); ++i) {
    const eip712::StructMember& member = primary.members[i];
    set_entry(message, member.name, word_value(member.kind, value.message[i]));
  }

  Ref document = check(Ref::steal(PyDict_New()));
  set_entry(document, "types", types);
  set_entry(document, "primaryType", primary_name);
  set_entry(document, "domain", domain_of(value.domain));
  set_entry(document, "message", message);
  return document;
}

}  // namespace zol::py
