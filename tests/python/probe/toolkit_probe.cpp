// _zol_toolkit_probe: a test-only module that switches on every protocol of
// the binding toolkit on a few small classes, including ways to re-enter an
// object while it is borrowed and to fail in each way the guard maps. It is
// built from the toolkit's sources alone, with names of its own: its
// internal error, its exception for core errors and its logger.
#include <Python.h>

#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/debug_format.h"
#include "base/error.h"
#include "base/internal_error.h"
#include "base/keccak.h"
#include "base/log.h"
#include "base/record.h"
#include "base/siphash.h"
#include "bind/class_builder.h"
#include "bind/json.h"
#include "bind/log_bridge.h"

namespace probe {

using zol::Field;

struct Probe {
  std::uint32_t count;
  std::string label;
  std::optional<std::int64_t> maybe;

  static constexpr std::string_view kRecordName = "Probe";
  static constexpr auto kFields = std::tuple{Field{"count", &Probe::count},
                                             Field{"label", &Probe::label},
                                             Field{"maybe", &Probe::maybe}};
  friend bool operator==(const Probe&, const Probe&) = default;
  friend bool operator<(const Probe& a, const Probe& b) {
    return a.count != b.count ? a.count < b.count : a.label < b.label;
  }
};

enum class ProbeKind : std::uint8_t { kAlpha = 0, kBeta = 1 };

// A record held in a box: a map of named amounts.
struct Ledger {
  std::map<std::string, std::int64_t> entries;

  static constexpr std::string_view kRecordName = "Ledger";
  static constexpr auto kFields = std::tuple{Field{"entries", &Ledger::entries}};
  friend bool operator==(const Ledger&, const Ledger&) = default;
};

// A record whose value needs 16-byte alignment after the object header.
struct Wide {
  zol::Int128 value;

  static constexpr std::string_view kRecordName = "Wide";
  static constexpr auto kFields = std::tuple{Field{"value", &Wide::value}};
  friend bool operator==(const Wide&, const Wide&) = default;
};

// A record that counts the copies behind it, to tell a result that moves
// into its new object from one that is copied there.
struct Counted {
  std::uint32_t copies = 0;

  Counted() = default;
  Counted(const Counted& other) : copies(other.copies + 1) {}
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted& other) {
    copies = other.copies + 1;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
};

}  // namespace probe

namespace zol::py {

template <>
struct BoundClass<probe::Probe> : BoundAs<"Probe"> {};

template <>
struct BoundClass<probe::ProbeKind> : BoundAs<"ProbeKind"> {};

template <>
struct BoundClass<probe::Ledger> : BoundAs<"Ledger", Placement::kBoxed> {};

template <>
struct BoundClass<probe::Wide> : BoundAs<"Wide"> {};

template <>
struct BoundClass<probe::Counted> : BoundAs<"Counted"> {};

// The probe's own exception, for the core's errors.
struct ProbeError {
  static constexpr const char* kDottedName = "_zol_toolkit_probe.ProbeError";
};

template <>
struct ErrorMapping<zol::Error> {
  [[noreturn]] static void raise(const zol::Error& error) {
    zol::py::raise(exception_type<ProbeError>(), error.message());
  }
};

static_assert(Layout<probe::Ledger>::kBoxed && !Layout<probe::Probe>::kBoxed);
static_assert(alignof(Layout<probe::Wide>::Object) == 16);

namespace {

using probe::Counted;
using probe::Ledger;
using probe::Probe;
using probe::ProbeKind;
using probe::Wide;

Probe plus(const Probe& p, std::uint32_t n) { return {p.count + n, p.label, p.maybe}; }
Probe negated(const Probe& p) { return {~p.count, p.label, p.maybe}; }

Ledger make_ledger() { return {}; }
void credit(Ledger& self, std::string name, std::int64_t amount) { self.entries[name] += amount; }
// absorb borrows `other` for the call; it is never copied.
void absorb(Ledger& self, const Ledger& other) {
  for (const auto& [name, amount] : other.entries) self.entries[name] += amount;
}
std::int64_t total_of(const Ledger& ledger) {
  std::int64_t sum = 0;
  for (const auto& entry : ledger.entries) sum += entry.second;
  return sum;
}
// size_of borrows its argument; copied_size takes a copy (for the benchmark
// that shows the difference).
std::size_t size_of(const Ledger& ledger) { return ledger.entries.size(); }
std::size_t copied_size(Ledger ledger) { return ledger.entries.size(); }

Counted fresh() { return {}; }
zol::Result<Counted> fresh_or_error(bool fail) {
  if (fail) return std::unexpected(zol::Error::other("no record"));
  return Counted{};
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

// Registers Wide a second time, in a module of its own.
void register_wide_again() {
  Module again("again", "again");
  ClassBuilder<Wide>().add_to(again);
}

void emit_debug(std::string text) { zol::log::debug("probe event: ", text, " #", 42); }

// Raises `times` events while holding an exclusive borrow of the receiver.
void log_while_writing(Probe& self, std::string text, std::uint32_t times) {
  for (std::uint32_t i = 0; i < times; ++i) {
    self.count += 1;
    zol::log::debug("probe write ", i, ": ", text);
  }
}

// Raises an event while holding an exclusive borrow, then fails.
zol::Result<std::uint32_t> log_then_fail(Probe&, std::string text) {
  zol::log::debug("probe failing: ", text);
  return std::unexpected(zol::Error::other(text));
}

std::array<std::uint8_t, 32> keccak256(BytesView data) { return zol::keccak256(data.data); }
std::uint64_t siphash13(BytesView data) { return zol::siphash13(data.data); }

nlohmann::ordered_json json_round_trip(JsonArg ob) { return ob.value; }

std::string join(std::string a, std::optional<std::string> b) { return b ? a + *b : a; }

// Shown signatures: the count of parameters shown without "=None", or the
// refusal of a text that does not show the binding's parameters.
constexpr std::string_view kAB[] = {"a", "b"};
using detail::kNotShownAlike;
using detail::shown_required;
static_assert(shown_required("(a, b)", Receiver::kNone, kAB, 1) == 2);
static_assert(shown_required("(a, b=None)", Receiver::kNone, kAB, 1) == 1);
static_assert(shown_required("($self, a, b)", Receiver::kSelf, kAB, 1) == 2);
static_assert(shown_required("($cls, a=None, b=None)", Receiver::kClass, kAB, 0) == 0);
static_assert(shown_required("(a=None, b=None)", Receiver::kNone, kAB, 1) == kNotShownAlike);
static_assert(shown_required("(a=None, b)", Receiver::kNone, kAB, 0) == kNotShownAlike);
static_assert(shown_required("(b, a)", Receiver::kNone, kAB, 1) == kNotShownAlike);
static_assert(shown_required("(a)", Receiver::kNone, kAB, 1) == kNotShownAlike);
static_assert(shown_required("(a, b, c)", Receiver::kNone, kAB, 1) == kNotShownAlike);
static_assert(shown_required("(a, b)", Receiver::kSelf, kAB, 1) == kNotShownAlike);
static_assert(shown_required("($self, a, b)", Receiver::kNone, kAB, 1) == kNotShownAlike);
static_assert(shown_required("a, b", Receiver::kNone, kAB, 1) == kNotShownAlike);

}  // namespace
}  // namespace zol::py

namespace {

PyModuleDef g_probe_def = {PyModuleDef_HEAD_INIT, "_zol_toolkit_probe", nullptr, -1,
                           nullptr, nullptr, nullptr, nullptr, nullptr};

PyObject* init() {
  using namespace zol::py;
  create_internal_error_type("_zol_toolkit_probe");
  create_exception_types<ProbeError>();
  Module module(check(Ref::steal(PyModule_Create(&g_probe_def))), "_zol_toolkit_probe");
  install_log_bridge("_zol_toolkit_probe");
  ClassBuilder<probe::Probe>("A record with every protocol switched on.")
      .record_constructor()
      .property(member_rw<"count", &Probe::count>())
      .property(member_rw<"label", &Probe::label>())
      .property(member<"maybe", &Probe::maybe>())
      .def(method<"call_while_reading", &call_while_reading, "fn">())
      .def(method<"call_while_writing", &call_while_writing, "fn">())
      .def(method<"core_error", &core_error, "text">())
      .def(method<"log_while_writing", &log_while_writing, "text", "times">())
      .def(method<"log_then_fail", &log_then_fail, "text">())
      .def(method<"internal", &internal>())
      .def(method<"out_of_memory", &out_of_memory>())
      .def(method<"foreign_exception", &foreign_exception>())
      .repr()
      .structural_order()
      .record_hash()
      .deep_copy()
      .binary_operator<Py_nb_add, &plus>()
      .unary_operator<Py_nb_invert, &negated>()
      .add_to(module);
  ClassBuilder<probe::ProbeKind>()
      .enumeration({{"Alpha", probe::ProbeKind::kAlpha}, {"Beta", probe::ProbeKind::kBeta}})
      .add_to(module);
  ClassBuilder<Ledger>("A record held in a box.")
      .constructor<&make_ledger>()
      .def(method<"credit", &credit, "name", "amount">())
      .def(method<"absorb", &absorb, "other">())
      .repr()
      .structural_eq()
      .deep_copy()
      .add_to(module);
  ClassBuilder<Wide>()
      .record_constructor()
      .property(member_rw<"value", &Wide::value>())
      .repr()
      .add_to(module);
  ClassBuilder<probe::Counted>("A record that counts the copies behind it.")
      .def(static_method<"fresh", &fresh>())
      .def(static_method<"fresh_or_error", &fresh_or_error, "fail">())
      .property(member<"copies", &Counted::copies>())
      .deep_copy()
      .add_to(module);
  module.add_exception<ProbeError>();
  module.add_function(function<"total_of", &total_of, "ledger">());
  module.add_function(function<"size_of", &size_of, "ledger">());
  module.add_function(function<"copied_size", &copied_size, "ledger">());
  module.add_function(function<"emit_debug", &emit_debug, "text">());
  module.add_function(function<"register_wide_again", &register_wide_again>());
  module.add_function(function<"join", &join, "a", "b">());
  module.add_function(function<"join_shown", &join, "a", "b">(shown<"(a, b)">));
  module.add_function(function<"json_round_trip", &json_round_trip, "ob">());
  module.add_function(function<"keccak256", &keccak256, "data">());
  module.add_function(function<"siphash13", &siphash13, "data">());
  return Ref::borrow(module.get()).release();
}

}  // namespace

PyMODINIT_FUNC PyInit__zol_toolkit_probe() {
  return zol::py::guard<PyObject*>(nullptr, [] { return init(); });
}
