"""What the families leave unexercised, so that a class, method or
exception added to the module without a leak family fails the check.

One round of each family runs under a profile hook, which sees every call
of a built-in function or method (not the constructors, slots and
properties, which CPython calls without it). Then every class, function and
exception the module exports (each module's __all__) must be covered:
  - a class is among the objects some family watches (an instance it leaks
    holds a reference to its class), each of its methods, class methods and
    static methods was called, and its properties, if it has any, were read
    through read_properties;
  - a function was called;
  - an exception type was caught by `raises`.
"""
import sys
import types

from leak_families import registry

METHODS = (types.MethodDescriptorType, types.ClassMethodDescriptorType, staticmethod)

# What no round can exercise, and why. An entry that the families come to
# cover is reported, so that the list only holds what is still out of reach.
UNREACHABLE = {
    "zol_python.common.specs.IndexFundPerpetual: its properties are never read":
        "no instance can be made: its keyword form is not implemented, and no method returns one",
}


def exported(package, dotted):
    """(dotted name, object) of every non-module name of every module's
    __all__, parents before children."""
    for name in getattr(package, "__all__", []):
        obj = getattr(package, name)
        if isinstance(obj, types.ModuleType):
            yield from exported(obj, f"{dotted}.{name}")
        else:
            yield f"{dotted}.{name}", obj


def run_profiled(families):
    """Runs one round of each family under a profile hook; returns the
    (receiver's class, method name) pairs and the functions without a
    receiver (module functions, static methods) it saw called, and the
    objects the families watch."""
    methods, functions, watched = set(), set(), []

    def note(frame, event, arg):
        if event != "c_call":
            return
        receiver = getattr(arg, "__self__", None)
        if receiver is None or isinstance(receiver, types.ModuleType):
            functions.add(arg)
        else:
            owner = receiver if isinstance(receiver, type) else type(receiver)
            methods.add((owner, arg.__name__))

    for make in families.values():
        one_round, objects = make()
        watched += objects
        sys.setprofile(note)
        try:
            one_round()
        finally:
            sys.setprofile(None)
    return methods, functions, watched


def unexercised(families, package):
    """What the families leave uncovered of `package`'s exports, as readable
    lines (empty when everything is covered)."""
    def called(cls, name, member):
        # A static method has no receiver: it is seen as the function itself.
        if isinstance(member, staticmethod):
            return member.__func__ in functions
        return (cls, name) in methods

    registry.RAISED.clear()
    registry.PROPERTIES_READ.clear()
    methods, functions, watched = run_profiled(families)
    watched_ids = {id(obj) for obj in watched}
    missing = []
    for where, obj in exported(package, package.__name__):
        if isinstance(obj, type) and issubclass(obj, BaseException):
            if obj not in registry.RAISED:
                missing.append(f"{where} is never raised")
        elif isinstance(obj, type):
            if id(obj) not in watched_ids:
                missing.append(f"{where} is watched by no family")
            members = vars(obj)
            missing += [f"{where}.{member} is never called" for member, value in members.items()
                        if isinstance(value, METHODS) and not called(obj, member, value)]
            has_properties = any(isinstance(value, types.GetSetDescriptorType)
                                 for value in members.values())
            if has_properties and obj not in registry.PROPERTIES_READ:
                missing.append(f"{where}: its properties are never read")
        elif obj not in functions:
            missing.append(f"{where} is never called")
    covered_now = [f"{line} (listed as unreachable) is covered now" for line in UNREACHABLE
                   if line not in missing]
    return [line for line in missing if line not in UNREACHABLE] + covered_now
