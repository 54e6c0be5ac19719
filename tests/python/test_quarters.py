"""zol_python.common.specs.Quarter: the futures calendar, the listing rule of
SpecsKey.current_tradable_products, and the datetime arguments they take."""
import calendar
import datetime as dt

import pytest

from internal_error import InternalError
from record_hash import python_hash
from zol_python.common import ProductSymbol, TokenSymbol, ZolCommonError
from zol_python.common.specs import Quarter, SpecsKind
from zol_python.common.state import Balance, QuenteralSMT, TradableProductParameters
from zol_python.common.state.keys import SpecsKey, TradableProductKey
from zol_python.decimal import Decimal

UTC = dt.timezone.utc
QUARTERS = [Quarter.March, Quarter.June, Quarter.September, Quarter.December]
FUTURES = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
WEEK = dt.timedelta(days=7)
TICK = dt.timedelta(microseconds=1)


def at(text):
    return dt.datetime.fromisoformat(text).replace(tzinfo=UTC)


# --- an independent calendar ---------------------------------------------------

def model_expiry(quarter, year):
    """Last Friday on or before the last day of the quarter's final month, 08:00 UTC."""
    month = 3 * (int(quarter) + 1)
    day = dt.date(year, month, calendar.monthrange(year, month)[1])
    day -= dt.timedelta(days=(day.weekday() - calendar.FRIDAY) % 7)
    return dt.datetime(day.year, day.month, day.day, 8, tzinfo=UTC)


def model_find_quarter(t):
    for q in QUARTERS:
        if model_expiry(q, t.year) > t:
            return q
    return Quarter.March


def model_upcoming(t):
    return min(model_expiry(q, y) for q in QUARTERS for y in (t.year, t.year + 1)
               if model_expiry(q, y) > t)


def model_expiry_after(q, t):
    this_year = model_expiry(q, t.year)
    return this_year if t <= this_year else model_expiry(q, t.year + 1)


def model_listing(t):
    q = model_find_quarter(t)
    listed = [q, q.next()]
    if model_expiry_after(q, t) - t <= WEEK:
        listed.append(q.next().next())
    return listed


def quarters_listed(specs_key, t):
    return [k.parameters.futures_quarter() for k in specs_key.current_tradable_products(t)]


# Every quarter of 1700..2250: leap years and common ones, centuries (1900
# is not a leap year, 2000 is), and the months whose last day is a Friday.
YEARS = range(1700, 2251)


def test_expiry_calendar_matches_an_independent_computation():
    for year in YEARS:
        new_year = dt.datetime(year, 1, 1, tzinfo=UTC)
        for q in QUARTERS:
            expiry = model_expiry(q, year)
            assert q.expiry_date_after(new_year) == expiry, (q, year)
            # The expiry itself still counts as "at or before"; a tick later,
            # the next year's expiry.
            assert q.expiry_date_after(expiry) == expiry
            assert q.expiry_date_after(expiry + TICK) == model_expiry(q, year + 1)


def test_last_days_that_are_fridays_are_the_expiry():
    fridays = [(q, y) for y in YEARS for q in QUARTERS
               if model_expiry(q, y).day == calendar.monthrange(y, 3 * (int(q) + 1))[1]]
    assert (Quarter.June, 2023) in fridays and len(fridays) > 200
    for q, y in fridays:
        assert q.expiry_date_after(dt.datetime(y, 1, 1, tzinfo=UTC)) == model_expiry(q, y)


def test_find_quarter_and_upcoming_expiry_around_every_expiry():
    for year in YEARS:
        instants = [dt.datetime(year, 1, 1, tzinfo=UTC),
                    dt.datetime(year, 12, 31, 23, 59, 59, 999999, tzinfo=UTC)]
        for q in QUARTERS:
            e = model_expiry(q, year)
            instants += [e - TICK, e, e + TICK]
        for t in instants:
            assert Quarter.find_quarter(t) == model_find_quarter(t), t
            assert Quarter.upcoming_expiry_date(t) == model_upcoming(t), t


EXPIRY_EXAMPLES = [
    # (quarter, t, expiry_date_after)
    (Quarter.March, "2025-03-28T08:00:00", "2025-03-28T08:00:00"),
    (Quarter.March, "2025-03-28T08:00:01", "2026-03-27T08:00:00"),
    (Quarter.June, "2023-01-01T00:00:00", "2023-06-30T08:00:00"),
    (Quarter.June, "2025-01-01T00:00:00", "2025-06-27T08:00:00"),
    (Quarter.September, "2025-01-01T00:00:00", "2025-09-26T08:00:00"),
    (Quarter.December, "2025-01-01T00:00:00", "2025-12-26T08:00:00"),
    (Quarter.March, "2024-01-01T00:00:00", "2024-03-29T08:00:00"),
]


@pytest.mark.parametrize("quarter,t,expiry", EXPIRY_EXAMPLES)
def test_worked_expiries(quarter, t, expiry):
    result = quarter.expiry_date_after(at(t))
    assert result == at(expiry)
    assert result.tzinfo is UTC


FIND_EXAMPLES = [
    ("2025-03-28T07:59:59", Quarter.March, "2025-03-28T08:00:00"),
    ("2025-03-28T08:00:00", Quarter.June, "2025-06-27T08:00:00"),
    ("2025-12-26T07:59:59.999999", Quarter.December, "2025-12-26T08:00:00"),
    ("2025-12-26T08:00:00", Quarter.March, "2026-03-27T08:00:00"),
    ("2025-12-30T00:00:00", Quarter.March, "2026-03-27T08:00:00"),
]


@pytest.mark.parametrize("t,quarter,upcoming", FIND_EXAMPLES)
def test_worked_quarters_and_upcoming_expiries(t, quarter, upcoming):
    assert Quarter.find_quarter(at(t)) == quarter
    assert Quarter.upcoming_expiry_date(at(t)) == at(upcoming)


# --- the listing rule ------------------------------------------------------------

M, J, S, D = QUARTERS
LISTING_EXAMPLES = [
    ("2025-01-15T00:00:00", [M, J]),
    ("2025-03-21T07:59:59", [M, J]),
    ("2025-03-21T07:59:59.999999", [M, J]),
    ("2025-03-21T08:00:00", [M, J, S]),         # exactly 7 days before the March expiry
    ("2025-03-28T07:59:59.999999", [M, J, S]),
    ("2025-03-28T08:00:00", [J, S]),            # the expiry instant: March is gone
    ("2025-12-19T08:00:00", [D, M, J]),         # across the turn of the year
    ("2025-12-20T00:00:00", [D, M, J]),
    ("2025-12-26T08:00:00", [M, J]),
    ("2025-12-31T23:59:59.999999", [M, J]),
    ("2026-01-01T00:00:00", [M, J]),
    ("2026-03-20T08:00:00", [M, J, S]),
]


@pytest.mark.parametrize("t,quarters", LISTING_EXAMPLES)
def test_listing_rule_at_its_boundaries(t, quarters):
    products = FUTURES.current_tradable_products(at(t))
    assert [p.parameters.futures_quarter() for p in products] == quarters
    assert all(p.specs == FUTURES for p in products)
    assert [str(p.as_product_symbol()) for p in products] == ["ETHF" + "HMUZ"[int(q)]
                                                              for q in quarters]


def test_listing_rule_matches_the_model_around_every_expiry():
    for year in range(1990, 2061):
        for q in QUARTERS:
            e = model_expiry(q, year)
            for t in (e - WEEK - TICK, e - WEEK, e - TICK, e, e + TICK):
                assert quarters_listed(FUTURES, t) == model_listing(t), t


@pytest.mark.parametrize("kind,count", [
    (SpecsKind.SingleNamePerpetual, 1), (SpecsKind.IndexFundPerpetual, 1),
    (SpecsKind.MarketGateway, 0), (SpecsKind.KYC, 0),
])
def test_other_kinds_list_a_fixed_set(kind, count):
    key = SpecsKey(kind, "ETHP")
    for t in ("2025-01-15T00:00:00", "2025-03-21T08:00:00", "2025-12-30T00:00:00"):
        assert key.current_tradable_products(at(t)) == [TradableProductKey(key)] * count


# --- datetime arguments ------------------------------------------------------------

class ZeroOffsetZone(dt.tzinfo):
    """A zone at offset zero that is not timezone.utc."""

    def utcoffset(self, _):
        return dt.timedelta(0)

    def dst(self, _):
        return dt.timedelta(0)


CALLS = [
    ("datetime", lambda t: Quarter.find_quarter(t)),
    ("datetime", lambda t: Quarter.March.expiry_date_after(t)),
    ("current_time", lambda t: Quarter.upcoming_expiry_date(t)),
    ("current_time", lambda t: FUTURES.current_tradable_products(t)),
]
NOT_UTC = [dt.timezone(dt.timedelta(hours=1)), dt.timezone(-dt.timedelta(minutes=30)),
           ZeroOffsetZone()]


@pytest.mark.parametrize("name,call", CALLS)
def test_datetime_arguments_are_checked(name, call):
    with pytest.raises(TypeError,
                       match=f"^argument '{name}': expected a datetime with non-None tzinfo$"):
        call(dt.datetime(2025, 1, 1))
    for zone in NOT_UTC:
        with pytest.raises(ValueError, match=r"^expected datetime\.timezone\.utc$"):
            call(dt.datetime(2025, 1, 1, tzinfo=zone))
    for other in (dt.date(2025, 1, 1), "2025-01-01T00:00:00Z", 1735689600):
        with pytest.raises(TypeError, match=f"^argument '{name}': '.*' object is not an "
                                            "instance of 'datetime'$"):
            call(other)
    # A fixed zone of offset zero equals timezone.utc.
    call(dt.datetime(2025, 1, 1, tzinfo=dt.timezone(dt.timedelta(0))))


# The datetimes a 64-bit count of nanoseconds holds, to the microsecond.
FIRST = dt.datetime(1677, 9, 21, 0, 12, 43, 145225, tzinfo=UTC)
LAST = dt.datetime(2262, 4, 11, 23, 47, 16, 854775, tzinfo=UTC)
OUT_OF_RANGE = (r"^datetime outside the instants this module handles "
                r"\(1677-09-21 to 2262-04-11 UTC\)$")


def test_datetimes_beyond_nanosecond_instants_overflow():
    for t in (dt.datetime(1, 1, 1, tzinfo=UTC), dt.datetime(1677, 9, 21, tzinfo=UTC),
              FIRST - TICK, LAST + TICK, dt.datetime(2262, 4, 12, tzinfo=UTC),
              dt.datetime.max.replace(tzinfo=UTC)):
        for _, call in CALLS:
            with pytest.raises(OverflowError, match=OUT_OF_RANGE):
                call(t)


# Near either end of the range the calendar needs expiries the range does not
# hold (March 1677, June 2262): the answers are still those of the model, and
# only a result outside the range is refused, as an argument would be.
S1677, D1677, M1678 = (model_expiry(q, y) for q, y in [(Quarter.September, 1677),
                                                      (Quarter.December, 1677),
                                                      (Quarter.March, 1678)])
M2262 = model_expiry(Quarter.March, 2262)
RANGE_ENDS = [
    FIRST,
    at("1677-09-22T00:00:00"),
    S1677 - TICK, S1677, S1677 + TICK,
    D1677 - WEEK,                        # the quarter after next (March 1678) joins
    at("1677-12-30T00:00:00"),
    D1677,                               # December's expiry is on the year's last day
    at("1677-12-31T23:59:59.999999"),
    at("1678-01-01T00:00:00"),
    M1678 - WEEK - TICK,
    at("2262-01-01T00:00:00"),
    at("2262-03-01T00:00:00"),
    M2262 - WEEK,                        # September 2262 joins the listing
    M2262 - TICK,
    M2262,                               # from here on the upcoming expiry is out of range
    at("2262-03-31T00:00:00"),
    LAST,
]


def result_or_overflow(expected, call):
    """call()'s result, checked: `expected` if it is in range, else OverflowError."""
    if FIRST <= expected <= LAST:
        result = call()
        assert result == expected and result.tzinfo is UTC
    else:
        with pytest.raises(OverflowError, match=OUT_OF_RANGE):
            call()


@pytest.mark.parametrize("t", RANGE_ENDS, ids=str)
def test_calendar_at_the_ends_of_the_range(t):
    assert Quarter.find_quarter(t) == model_find_quarter(t)
    result_or_overflow(model_upcoming(t), lambda: Quarter.upcoming_expiry_date(t))
    for q in QUARTERS:
        result_or_overflow(model_expiry_after(q, t), lambda: q.expiry_date_after(t))
    assert quarters_listed(FUTURES, t) == model_listing(t)


@pytest.mark.parametrize("t", [FIRST, D1677 - WEEK, at("1677-12-30T00:00:00"), M2262 - WEEK,
                               M2262, LAST], ids=str)
def test_genesis_lists_products_at_the_ends_of_the_range(operator_context, t):
    tree = QuenteralSMT.from_genesis(Balance(Decimal(0), TokenSymbol.USDC), 0,
                                     {FUTURES: "(QuarterlyExpiryFuture)"}, t)
    listed = [k.parameters.futures_quarter() for k, _ in tree.all_tradable_products()]
    assert sorted(listed) == sorted(model_listing(t))


# --- the Quarter class -----------------------------------------------------------

def test_quarter_variants_text_and_order():
    for i, (name, q) in enumerate(zip(["March", "June", "September", "December"], QUARTERS)):
        assert Quarter(name) == q and getattr(Quarter, name) == q
        assert int(q) == i
        assert repr(q) == str(q) == name
        assert hash(q) == python_hash(bytes([i]))
        assert q.next() == QUARTERS[(i + 1) % 4]
    assert Quarter.March < Quarter.June < Quarter.September < Quarter.December
    assert Quarter.December > Quarter.March and not Quarter.June < Quarter.June
    assert sorted(reversed(QUARTERS)) == QUARTERS
    with pytest.raises(TypeError):
        Quarter.March <= Quarter.June


def test_quarter_equals_only_quarters():
    assert (Quarter.March == 0) is False and (Quarter.March != 0) is True
    assert int(Quarter.March) == 0
    assert Quarter.June != Quarter.September


@pytest.mark.parametrize("name", ["march", "MARCH", "Mar", " March", "H", ""])
def test_quarter_names_are_exact(name):
    with pytest.raises(ZolCommonError, match="^Error parsing string into struct: Invalid quarter$"):
        Quarter(name)


def test_quarter_constructor_takes_a_str():
    with pytest.raises(TypeError, match="^argument 'name': "):
        Quarter(0)
    assert Quarter.__text_signature__ == "(name)"
    assert Quarter.find_quarter.__text_signature__ == "($cls, datetime)"
    assert Quarter.upcoming_expiry_date.__text_signature__ == "($cls, current_time)"
    assert Quarter.expiry_date_after.__text_signature__ == "($self, datetime)"


# --- ProductSymbol.futures_quarter ---------------------------------------------

@pytest.mark.parametrize("symbol,quarter", [
    ("ETHFH", Quarter.March), ("ETHFM", Quarter.June), ("BTCFU", Quarter.September),
    ("FZ", Quarter.December), ("ETHP", None), ("BTCP", None),
])
def test_futures_quarter_of_symbols(symbol, quarter):
    assert ProductSymbol(symbol).futures_quarter() == quarter


def test_futures_quarter_of_an_unknown_letter_is_a_broken_invariant():
    with pytest.raises(InternalError) as e:
        ProductSymbol("ETHFQ").futures_quarter()
    assert str(e.value) == "Invalid quarter"


def test_parameters_name_their_quarter():
    for q in QUARTERS:
        p = TradableProductParameters.QuarterlyExpiryFuture(q)
        key = TradableProductKey(FUTURES, p)
        assert key.as_product_symbol().futures_quarter() == q == p.futures_quarter()
