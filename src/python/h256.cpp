// zol_python.h256: the tree word H256 and its exception.
#include "h256.h"

#include <algorithm>

#include "bind/class_builder.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

using zol::H256;

// Only exactly 32 bytes are accepted; 31 or 33 bytes raise H256Error before any copy is made.
H256 from_bytes(BytesView b) {
  if (b.data.size() != 32)
    raise(exception_type<H256Error>(), "Invalid length for H256: could not convert slice to array");
  return H256::from_span_unchecked(b.data);  // length checked above
}

// The 32 bytes are returned as an array copy of the word; the pickle state reads them here.
std::array<std::uint8_t, 32> as_bytes(const H256& self) { return self.bytes; }
// This is the inverse of as_bytes, through which pickle_state rebuilds a word from its 32-byte
// state.
H256 h256_from_raw(const std::array<std::uint8_t, 32>& raw) { return H256{raw}; }
H256 zero() { return H256::zero(); }
bool is_zero(const H256& self) { return self.is_zero(); }
// A std::uint8_t index spans 0 to 255, one value for each bit of the 256-bit word.
bool get_bit(const H256& self, std::uint8_t i) { return self.get_bit(i); }
// set_bit and clear_bit change the Python object's word in place and return nothing.
void set_bit(H256& self, std::uint8_t i) { self.set_bit(i); }
void clear_bit(H256& self, std::uint8_t i) { self.clear_bit(i); }
std::uint8_t fork_height(const H256& self, H256 key) { return self.fork_height(key); }
H256 parent_path(const H256& self, std::uint8_t height) { return self.parent_path(height); }
H256 copy_bits(const H256& self, std::uint8_t start) { return self.copy_bits(start); }

}  // namespace

// The class and its exception are added to the same module, the class first.
void register_h256(Module& module) {
  ClassBuilder<H256>("Wraps the 256-bit word of the sparse Merkle tree.")
      .def(class_method<"from_bytes", &from_bytes, "b">())
      .def(method<"as_bytes", &as_bytes>())
      .def(static_method<"zero", &zero>())
      .def(method<"is_zero", &is_zero>())
      .def(method<"get_bit", &get_bit, "i">())
      .def(method<"set_bit", &set_bit, "i">())
      .def(method<"clear_bit", &clear_bit, "i">())
      .def(method<"fork_height", &fork_height, "key">())
      .def(method<"parent_path", &parent_path, "height">())
      .def(method<"copy_bits", &copy_bits, "start">())
      .pickle_state<32, &as_bytes, &h256_from_raw, "from_bytes">()
      .repr<&zol::to_hex>()
      .str<&zol::to_hex>()
      .structural_eq()
      .add_to(module);
  // H256Error is added here, after the class, as every other submodule registers its own
  // exceptions.
  module.add_exception<H256Error>();
}

}  // namespace zol::py
