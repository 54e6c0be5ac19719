"""Leak families of zol_python.common.specs: product definitions, their
keyword constructors and text conversions, and quarterly expiries."""
from leak_families.registry import family, raises, read_properties

FIELDS = (':tick-size 0.1 :max-order-notional 1000000 :max-taker-price-deviation 0.02 '
          ':min-order-size 0.0001')
PERPETUAL_TEXT = f'(SingleNamePerpetual :underlying "ETH" {FIELDS})'
FUTURES_TEXT = f'(QuarterlyExpiryFuture :underlying "ETH" {FIELDS} :expiry 1)'
INDEX_TEXT = ('(IndexFundPerpetual :underlying \'("ETH" "BTC" "SOL") :weights \'(0.5 0.5) '
              f':rebalance-interval 86400 :initial-index-price 100 {FIELDS})')


@family
def specs():
    from zol_python.common import ZolCommonError
    from zol_python.common.specs import (IndexFundPerpetual, ProductSpecs, QuarterlyExpiryFuture,
                                         SingleNamePerpetual, SpecsKind)
    from zol_python.common.state import Specs
    from zol_python.decimal import Decimal

    keywords = dict(underlying="ETH", tick_size="0.1", max_order_notional=1000000,
                    max_taker_price_deviation=Decimal("0.02"), min_order_size=0.0001)
    single, future = SingleNamePerpetual(**keywords), QuarterlyExpiryFuture(**keywords)
    perpetual_kind, index_kind, futures_kind = (SpecsKind.SingleNamePerpetual,
                                                SpecsKind.IndexFundPerpetual,
                                                SpecsKind.QuarterlyExpiryFuture)
    texts = [Specs(PERPETUAL_TEXT), Specs(INDEX_TEXT), Specs(FUTURES_TEXT)]
    kind_name, wrong_kind_name = "QUARTERLYEXPIRYFUTURE", "Gateway"
    missing_field, mistyped_field = dict(underlying="ETH"), dict(keywords, underlying=5)
    bad_decimal, index_keywords = dict(keywords, tick_size="abc"), dict(underlying=["ETH"])
    too_deep, unclosed = "(" * 300 + ")" * 300, "(SingleNamePerpetual :underlying"

    def one_round():
        SingleNamePerpetual(**keywords), QuarterlyExpiryFuture(**keywords)
        made = [ProductSpecs.SingleNamePerpetual(single),
                ProductSpecs.QuarterlyExpiryFuture(future),
                texts[0].as_product_specs(perpetual_kind), texts[1].as_product_specs(index_kind),
                texts[2].as_product_specs(futures_kind)]
        for product in made:
            product.underlying_symbols(), repr(product), product == made[0]
        read_properties(single, future, *made)
        SpecsKind(kind_name), repr(index_kind), int(index_kind), index_kind == 1
        raises(ZolCommonError, SpecsKind, wrong_kind_name)
        raises(TypeError, SpecsKind, 1)
        raises(TypeError, hash, index_kind)
        raises(ZolCommonError, texts[0].as_product_specs, futures_kind)
        raises(ZolCommonError, Specs(too_deep).as_product_specs, perpetual_kind)
        raises(ZolCommonError, Specs(unclosed).as_product_specs, perpetual_kind)
        raises(TypeError, texts[0].as_product_specs, 0)
        raises(ZolCommonError, lambda: SingleNamePerpetual(**missing_field))
        raises(ZolCommonError, lambda: QuarterlyExpiryFuture(**mistyped_field))
        raises(ZolCommonError, lambda: SingleNamePerpetual(**bad_decimal))
        raises(TypeError, SingleNamePerpetual, keywords)
        raises(ZolCommonError, IndexFundPerpetual)
        raises("InternalError", lambda: IndexFundPerpetual(**index_keywords))
        raises(TypeError, ProductSpecs.IndexFundPerpetual, single)
        raises(TypeError, ProductSpecs.SingleNamePerpetual, future)
        raises(TypeError, ProductSpecs.QuarterlyExpiryFuture, single)
        raises(TypeError, ProductSpecs)
        raises(TypeError, hash, made[0])

    return one_round, [SingleNamePerpetual, QuarterlyExpiryFuture, IndexFundPerpetual,
                       ProductSpecs, SpecsKind, Specs, ZolCommonError, single, future,
                       perpetual_kind, index_kind, futures_kind, kind_name, wrong_kind_name,
                       missing_field, mistyped_field, bad_decimal, index_keywords, too_deep,
                       unclosed, *keywords.values(), *texts]


@family
def quarters():
    from datetime import datetime, timedelta, timezone

    from zol_python.common import ZolCommonError
    from zol_python.common.specs import Quarter

    utc = timezone.utc
    quarters = [Quarter.March, Quarter.June, Quarter.September, Quarter.December]
    at, name, wrong_name = datetime(2025, 3, 21, 8, tzinfo=utc), "June", "june"
    naive, not_utc = datetime(2025, 1, 1), datetime(2025, 1, 1, tzinfo=timezone(timedelta(hours=1)))
    # Before the instants the module handles, and a time whose next expiry is after them.
    before_instants = datetime(1600, 1, 1, tzinfo=utc)
    expiry_beyond = datetime(2262, 4, 1, tzinfo=utc)

    def one_round():
        Quarter(name), Quarter.find_quarter(at), Quarter.upcoming_expiry_date(at)
        for quarter in quarters:
            quarter.expiry_date_after(at), quarter.next(), int(quarter), repr(quarter), str(quarter)
            hash(quarter), quarter == quarters[1], quarter != quarters[1], quarter < quarters[1]
            quarter > quarters[1]
        raises(ZolCommonError, Quarter, wrong_name)
        raises(TypeError, Quarter, 0)
        raises(TypeError, Quarter.find_quarter, naive)
        raises(ValueError, quarters[0].expiry_date_after, not_utc)
        raises(TypeError, Quarter.upcoming_expiry_date, name)
        raises(OverflowError, Quarter.find_quarter, before_instants)
        raises(OverflowError, Quarter.upcoming_expiry_date, expiry_beyond)
        raises(TypeError, lambda: quarters[0] <= quarters[1])

    return one_round, [Quarter, ZolCommonError, at, name, wrong_name, naive, not_utc,
                       before_instants, expiry_beyond, *quarters]
