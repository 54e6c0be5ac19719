"""The family registry and the helpers every family uses."""
import types

FAMILIES = {}

# What the rounds did that the coverage check cannot see from outside: the
# exception types `raises` caught and the classes whose properties
# `read_properties` read. The check clears and reads them.
RAISED = set()
PROPERTIES_READ = set()


def family(function=None, *, cost=1):
    """Registers a family: a function returning (one round, objects to watch).
    `cost` is about what one of its rounds takes in rounds of a light family
    (some 100 microseconds); the check runs fewer rounds of a costly family,
    so that every family takes about the same time."""
    def register(function):
        function.cost = cost
        FAMILIES[function.__name__] = function
        return function

    return register(function) if function else register


def raises(expected, call, *args):
    """Calls call(*args) and checks that it raises `expected`, a type or, for
    the internal-error exception the module does not export, its name."""
    try:
        call(*args)
    except BaseException as e:  # noqa: BLE001 - the internal error derives from BaseException
        RAISED.add(type(e))
        if isinstance(expected, str) and type(e).__name__ == expected:
            return
        if isinstance(expected, type) and isinstance(e, expected):
            return
        raise AssertionError(f"{call!r}{args!r} raised {type(e).__name__}: {e}") from e
    raise AssertionError(f"{call!r}{args!r} did not raise {expected}")


def read_properties(*objects):
    """Reads every property of each object, and notes its class as read."""
    for obj in objects:
        cls = type(obj)
        for member in vars(cls).values():
            if isinstance(member, types.GetSetDescriptorType):
                member.__get__(obj, cls)
        PROPERTIES_READ.add(cls)
