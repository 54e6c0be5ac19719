"""Leak families of zol_python.common.requests."""
from leak_families.registry import family, raises


@family
def advance_time():
    from zol_python.common.requests import AdvanceTime

    value, stamp, too_big = 2**64 - 1, -(2**63), 2**64
    made = AdvanceTime(1, 2)

    def one_round():
        AdvanceTime(value, stamp), made.value, made.timestamp, repr(made)
        raises(OverflowError, AdvanceTime, too_big, stamp)
        raises(OverflowError, AdvanceTime, -1, stamp)
        raises(TypeError, AdvanceTime, value, "1")
        raises(TypeError, AdvanceTime, value)

    return one_round, [AdvanceTime, value, stamp, too_big, made]
