// ClassBuilder: a bound class from a table of members.
//
//   ClassBuilder<zol::H256>("Wraps the tree's 256-bit word.")
//       .def(class_method<"from_bytes", &from_bytes, "b">())
//       .def(method<"is_zero", &is_zero>())
//       .repr<&zol::to_hex>()
//       .structural_eq()
//       .add_to(module);
//
// The type is a heap type made by PyType_FromSpec: its tp_name is the bare
// class name, it cannot be subclassed (no Py_TPFLAGS_BASETYPE), its
// instances have no __dict__ and no weak-reference slot, and __module__ is
// the dotted name of the registering module so that pickle can find it.
// Without a constructor, calling the class raises TypeError
// "No constructor defined".
#pragma once

#include <Python.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bind/function.h"
#include "bind/instance.h"
#include "bind/module.h"
#include "bind/operators.h"
#include "bind/protocols.h"

namespace zol::py {

namespace detail {

// Everything a type points into; never freed, because the type and its
// method descriptors live until the process ends.
struct ClassStorage {
  std::string doc;
  // Typed signatures of the members the class gets from its slots and
  // constructor, kept only when typed signatures are enabled (function.h).
  std::vector<std::string> typed_members;
  std::vector<PyMethodDef> methods;
  std::vector<PyGetSetDef> properties;
  std::vector<PyType_Slot> slots;
};

PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) noexcept;

// create_type makes the type, sets __module__, stores it in `slot` (the
// class's TypeSlot, which must still be empty) and registers it in `module`.
// Returns the type (borrowed from the slot).
PyTypeObject* create_type(ClassStorage* storage, const char* name, std::size_t basic_size,
                          Module& module, PyTypeObject*& slot);

// with_typed_members puts the class's typed members before its docstring
// (after the constructor's text signature, which CPython must find first):
// "typed members:", one signature a line, a blank line.
std::string with_typed_members(const std::string& doc, const std::vector<std::string>& members);

// add_typed_equality records the typed __eq__ and __ne__ when typed
// signatures are enabled. Out of line: g++ 12 inlining these string
// constructions into each class's registration warns falsely (-Warray-bounds).
void add_typed_equality(ClassStorage& storage);

// The dunder names of a binary operator's slot: the method and its
// reflected twin ("__add__", "__radd__").
std::pair<const char*, const char*> binary_operator_names(int slot);
// The dunder name of a unary operator's or conversion's slot ("__neg__").
const char* unary_operator_name(int slot);

// set_class_attribute stores `value` in the type's dictionary.
void set_class_attribute(PyTypeObject* type, const char* name, const Ref& value);

}  // namespace detail

template <Bound T>
class ClassBuilder {
 public:
  explicit ClassBuilder(const char* doc = nullptr) : storage_(new detail::ClassStorage) {
    if (doc != nullptr) storage_->doc = doc;
    slot(Py_tp_dealloc, reinterpret_cast<void*>(&instance_dealloc<T>));
  }

  template <auto Fn, FixedString... Params>
  ClassBuilder& constructor() {
    return constructor_of<Constructor<Fn, Params...>>();
  }

  // The constructor that takes every field of the record's field table
  // (function.h, RecordConstructor).
  ClassBuilder& record_constructor() { return constructor_of<RecordConstructor<T>>(); }

  // A constructor of keyword arguments only (function.h, KeywordConstructor).
  template <auto Fn>
  ClassBuilder& keyword_constructor() {
    using Ctor = KeywordConstructor<Fn>;
    storage_->doc = Ctor::doc(BoundClass<T>::kName, storage_->doc.c_str());
    typed_member([] { return std::string("__new__(**kwds: Any) -> Self"); });
    has_constructor_ = true;
    return slot(Py_tp_new, reinterpret_cast<void*>(&Ctor::tp_new));
  }

  ClassBuilder& def(PyMethodDef method) {
    storage_->methods.push_back(method);
    return *this;
  }

  ClassBuilder& property(PyGetSetDef property) {
    storage_->properties.push_back(property);
    return *this;
  }

  // slot adds a raw type slot, for protocols particular to one class.
  ClassBuilder& slot(int id, void* fn) {
    storage_->slots.push_back({id, fn});
    return *this;
  }

  // repr/str: Format is std::string(const T&) (or anything convertible).
  // Without a Format, a record with a field table (base/record.h) shows its
  // generated debug form.
  template <auto Format = nullptr>
  ClassBuilder& repr() {
    if constexpr (std::is_null_pointer_v<decltype(Format)>) {
      return slot(Py_tp_repr, reinterpret_cast<void*>(&text_slot<T, &zol::record_debug_form<T>>));
    } else {
      return slot(Py_tp_repr, reinterpret_cast<void*>(&text_slot<T, Format>));
    }
  }
  template <auto Format>
  ClassBuilder& str() {
    return slot(Py_tp_str, reinterpret_cast<void*>(&text_slot<T, Format>));
  }

  // Structural == and != by T's operator==.
  ClassBuilder& structural_eq() {
    typed_equality();
    return slot(Py_tp_richcompare, reinterpret_cast<void*>(&structural_richcompare<T, false>));
  }

  // Structural ==, != and < by T's operator== and operator< (> works through
  // reflection; <= and >= raise TypeError).
  ClassBuilder& structural_order() {
    typed_equality();
    for (const char* name : {"__lt__", "__gt__"}) {
      typed_member([name] {
        return std::string(name) + "(value: " + BoundClass<T>::kName + ", /) -> bool";
      });
    }
    return slot(Py_tp_richcompare, reinterpret_cast<void*>(&structural_richcompare<T, true>));
  }

  // The record hash; HashInput is void(zol::SipHasher13&, const T&). Without
  // one, a record with a field table hashes its fields in order.
  template <auto HashInput = nullptr>
  ClassBuilder& record_hash() {
    if constexpr (std::is_null_pointer_v<decltype(HashInput)>) {
      return slot(Py_tp_hash,
                  reinterpret_cast<void*>(&record_hash_slot<T, &zol::record_hash_append<T>>));
    } else {
      return slot(Py_tp_hash, reinterpret_cast<void*>(&record_hash_slot<T, HashInput>));
    }
  }

  // A binary operator (operators.h): Fn(A, B) with each operand converted
  // by its parameter's converter. Py_nb_power ignores pow()'s modulo.
  template <int Slot, auto Fn, OnMismatch Policy = OnMismatch::kNotImplemented>
  ClassBuilder& binary_operator() {
    using Args = typename detail::FnTraits<decltype(Fn)>::Args;
    using Result = typename detail::FnTraits<decltype(Fn)>::Return;
    const auto [name, reflected] = detail::binary_operator_names(Slot);
    // Slot wrappers take `value` positionally; pow() also takes a modulo.
    constexpr const char* kRest = Slot == Py_nb_power ? ", mod: None = None, /) -> " : ", /) -> ";
    typed_member([name] {
      return std::string(name) + "(value: " + arg_annotation<std::tuple_element_t<1, Args>>() +
             kRest + result_annotation<Result>();
    });
    typed_member([reflected] {
      return std::string(reflected) + "(value: " +
             arg_annotation<std::tuple_element_t<0, Args>>() + kRest + result_annotation<Result>();
    });
    if constexpr (Slot == Py_nb_power) {
      return slot(Slot, reinterpret_cast<void*>(&detail::power_slot<Fn, Policy>));
    } else {
      return slot(Slot, reinterpret_cast<void*>(&detail::binary_slot<Fn, Policy>));
    }
  }

  // A unary operator or conversion slot (Py_nb_negative, Py_nb_int, ...).
  template <int Slot, auto Fn>
  ClassBuilder& unary_operator() {
    typed_member([] {
      using Result = typename detail::FnTraits<decltype(Fn)>::Return;
      return std::string(detail::unary_operator_name(Slot)) + "() -> " +
             result_annotation<Result>();
    });
    return slot(Slot, reinterpret_cast<void*>(&detail::unary_slot<Fn>));
  }

  ClassBuilder& deep_copy() { return def(method<"__deepcopy__", &zol::py::deep_copy<T>, "_memo">()); }

  // Pickling through an N-byte raw state: ToRaw is std::array<uint8_t, N>(const T&),
  // FromRaw is T(const std::array<uint8_t, N>&); Restorer as in PickleState.
  template <std::size_t N, auto ToRaw, auto FromRaw, FixedString Restorer = "">
  ClassBuilder& pickle_state() {
    using State = PickleState<T, N, ToRaw, FromRaw, Restorer>;
    def(method<"__getstate__", &State::get_state>());
    def(method<"__setstate__", &State::set_state, "state">());
    return def(method<"__reduce__", &State::reduce>());
  }

  // A simple enumeration. `with_int` adds int(); `hashable` hashes like the
  // discriminant's int (so x == y implies hash(x) == hash(y)).
  ClassBuilder& enumeration(std::initializer_list<EnumVariant<T>> variants, bool with_int = true,
                            bool hashable = true) {
    EnumTable<T>::variants.assign(variants.begin(), variants.end());
    slot(Py_tp_repr, reinterpret_cast<void*>(&enum_repr<T>));
    slot(Py_tp_richcompare, reinterpret_cast<void*>(&enum_richcompare<T>));
    typed_equality();
    if (hashable) slot(Py_tp_hash, reinterpret_cast<void*>(&enum_hash<T>));
    if (with_int) {
      slot(Py_nb_int, reinterpret_cast<void*>(&enum_int<T>));
      typed_member([] { return std::string("__int__() -> int"); });
    }
    return *this;
  }

  // class_constants exposes `values` as class attributes holding instances,
  // for a record with named values that is not a simple enumeration (its
  // own repr and comparisons, no int()).
  ClassBuilder& class_constants(std::initializer_list<EnumVariant<T>> values) {
    EnumTable<T>::variants.assign(values.begin(), values.end());
    return *this;
  }

  // add_to creates the type and registers it in `module`; a class is
  // registered once. Returns the type (borrowed from the registry).
  PyTypeObject* add_to(Module& module) {
    if (!has_constructor_) slot(Py_tp_new, reinterpret_cast<void*>(&detail::no_constructor));
    if (typed_signatures_enabled())
      storage_->doc = detail::with_typed_members(storage_->doc, storage_->typed_members);
    PyTypeObject* type = detail::create_type(storage_, BoundClass<T>::kName, Layout<T>::kBasicSize,
                                             module, TypeSlot<T>::type);
    // Only enumerations have variants, and they are copyable values; a
    // record that cannot be copied implicitly (the tree) has none.
    if constexpr (std::is_copy_constructible_v<T>) {
      for (const EnumVariant<T>& v : EnumTable<T>::variants)
        detail::set_class_attribute(type, v.name, make_instance<T>(type, v.value));
    }
    return type;
  }

 private:
  template <class Ctor>
  ClassBuilder& constructor_of() {
    storage_->doc = Ctor::doc(BoundClass<T>::kName, storage_->doc.c_str());
    typed_member([] { return Ctor::typed_init(); });
    has_constructor_ = true;
    return slot(Py_tp_new, reinterpret_cast<void*>(&Ctor::tp_new));
  }

  // Records a typed member when typed signatures are enabled; `line` builds
  // it only then.
  template <class Line>
  void typed_member(Line line) {
    if (typed_signatures_enabled()) storage_->typed_members.push_back(line());
  }
  void typed_equality() { detail::add_typed_equality(*storage_); }

  detail::ClassStorage* storage_;  // owned by the type once created; see ClassStorage
  bool has_constructor_ = false;
};

}  // namespace zol::py
