// _zol_toolkit_probe: a test-only module that switches on every protocol of
// the binding toolkit on two small classes, including ways to re-enter an
// object while it is borrowed and to fail in each way the guard maps.
#include <Python.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/debug_format.h"
#include "base/error.h"
#include "base/internal_error.h"
#include "base/keccak.h"
#include "base/log.h"
#include "base/siphash.h"
#include "bind/class_builder.h"
#include "bind/json.h"
#include "submodules.h"

namespace probe {

struct Probe {
  std::uint32_t count;
  std::string label;
  std::optional<std::int64_t> maybe;

  friend bool operator==(const Probe&, const Probe&) = default;
  friend bool operator<(const Probe& a, const Probe& b) {
    return a.count != b.count ? a.count < b.count : a.label < b.label;
  }
};

enum class ProbeKind : std::uint8_t { kAlpha = 0, kBeta = 1 };

}  // namespace probe

namespace zol::py {

template <>
struct BoundClass<probe::Probe> : BoundAs<ClassId::kToolkitProbe, "Probe"> {};

template <>
struct BoundClass<probe::ProbeKind> : BoundAs<ClassId::kToolkitProbeKind, "ProbeKind"> {};

namespace {

using probe::Probe;
using probe::ProbeKind;

Probe make(std::uint32_t count, std::string label, std::optional<std::int64_t> maybe) {
  return {count, std::move(label), maybe};
}

std::uint32_t get_count(const Probe& p) { return p.count; }
void set_count(Probe& p, std::uint32_t count) { p.count = count; }
std::string get_label(const Probe& p) { return p.label; }
void set_label(Probe& p, std::string label) { p.label = std::move(label); }
std::optional<std::int64_t> get_maybe(const Probe& p) { return p.maybe; }

std::string debug(const Probe& p) {
  return DebugStruct("Probe")
      .field("count", std::to_string(p.count))
      .field("label", debug_quote(p.label))
      .field("maybe", p.maybe ? "Some(" + std::to_string(*p.maybe) + ")" : "None")
      .finish();
}

void hash_input(SipHasher13& h, const Probe& p) {
  std::uint8_t le[4];
  for (int i = 0; i < 4; ++i) le[i] = std::uint8_t(p.count >> (8 * i));
  h.write(le);
  h.write(p.label);
  h.write_u8(0xFF);
}

// Calls `fn` while holding a shared borrow of the receiver.
Ref call_while_reading(const Probe&, PyObject* fn) {
  return check(Ref::steal(PyObject_CallNoArgs(fn)));
}

// Calls `fn` while holding an exclusive borrow of the receiver.
Ref call_while_writing(Probe& self, PyObject* fn) {
  self.count += 1;
  return check(Ref::steal(PyObject_CallNoArgs(fn)));
}

zol::Result<std::uint32_t> core_error(const Probe&, std::string text) {
  return std::unexpected(zol::Error::other(text));
}

void internal(const Probe&) { zol::internal_check(false, "probe invariant"); }
void out_of_memory(const Probe&) { throw std::bad_alloc(); }
void foreign_exception(const Probe&) { throw std::runtime_error("foreign failure"); }

void emit_debug(std::string text) { zol::log::debug("probe event: ", text, " #", 42); }

std::array<std::uint8_t, 32> keccak256(BytesView data) { return zol::keccak256(data.data); }
std::uint64_t siphash13(BytesView data) { return zol::siphash13(data.data); }

nlohmann::ordered_json json_round_trip(JsonArg ob) { return ob.value; }

std::string join(std::string a, std::optional<std::string> b) { return b ? a + *b : a; }

}  // namespace
}  // namespace zol::py

namespace {

PyModuleDef g_probe_def = {PyModuleDef_HEAD_INIT, "_zol_toolkit_probe", nullptr, -1,
                           nullptr, nullptr, nullptr, nullptr, nullptr};

PyObject* init() {
  using namespace zol::py;
  create_exception_types();
  Module module(check(Ref::steal(PyModule_Create(&g_probe_def))), "_zol_toolkit_probe");
  install_log_bridge();
  ClassBuilder<probe::Probe>("A record with every protocol switched on.")
      .constructor<&make, "count", "label", "maybe">()
      .property(property<"count", &get_count, &set_count>())
      .property(property<"label", &get_label, &set_label>())
      .property(property<"maybe", &get_maybe>())
      .def(method<"call_while_reading", &call_while_reading, "fn">())
      .def(method<"call_while_writing", &call_while_writing, "fn">())
      .def(method<"core_error", &core_error, "text">())
      .def(method<"internal", &internal>())
      .def(method<"out_of_memory", &out_of_memory>())
      .def(method<"foreign_exception", &foreign_exception>())
      .repr<&debug>()
      .structural_eq(/*ordered=*/true)
      .record_hash<&hash_input>()
      .deep_copy()
      .add_to(module);
  ClassBuilder<probe::ProbeKind>()
      .enumeration({{"Alpha", probe::ProbeKind::kAlpha}, {"Beta", probe::ProbeKind::kBeta}})
      .add_to(module);
  module.add_function(function<"emit_debug", &emit_debug, "text">());
  module.add_function(function<"join", &join, "a", "b">());
  module.add_function(function<"json_round_trip", &json_round_trip, "ob">());
  module.add_function(function<"keccak256", &keccak256, "data">());
  module.add_function(function<"siphash13", &siphash13, "data">());
  return Ref::borrow(module.get()).release();
}

}  // namespace

PyMODINIT_FUNC PyInit__zol_toolkit_probe() {
  return zol::py::guard<PyObject*>(nullptr, [] { return init(); });
}
