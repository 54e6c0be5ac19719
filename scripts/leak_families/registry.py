"""The family registry and the checked-raise helper every family uses."""


def raises(expected, call, *args):
    """Calls call(*args) and checks that it raises `expected`, a type or, for
    the internal-error exception the module does not export, its name."""
    try:
        call(*args)
    except BaseException as e:  # noqa: BLE001 - the internal error derives from BaseException
        if isinstance(expected, str) and type(e).__name__ == expected:
            return
        if isinstance(expected, type) and isinstance(e, expected):
            return
        raise AssertionError(f"{call!r}{args!r} raised {type(e).__name__}: {e}") from e
    raise AssertionError(f"{call!r}{args!r} did not raise {expected}")


FAMILIES = {}


def family(function):
    """Registers a family: a function returning (one round, objects to watch)."""
    FAMILIES[function.__name__] = function
    return function

