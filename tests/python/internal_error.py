"""InternalError: the module's internal-error exception, for pytest.raises.

The module does not export the type, so it is taken once from a call that
always raises it: a decimal of an integer too wide for the 96-bit mantissa
but within the 128-bit range the conversion reads. Importing this module
fails when that exception is not a direct BaseException subclass named
InternalError, so no test can quietly catch something else with it."""
from zol_python.decimal import Decimal


def _raised_by_a_broken_invariant():
    try:
        Decimal(2**100)
    except BaseException as e:  # noqa: B036 - the internal error derives from it only
        return type(e)
    raise AssertionError("Decimal(2**100) raised nothing")


InternalError = _raised_by_a_broken_invariant()

if InternalError.__name__ != "InternalError" or InternalError.__bases__ != (BaseException,):
    raise AssertionError(f"not the internal-error exception: {InternalError!r} "
                         f"with bases {InternalError.__bases__!r}")
