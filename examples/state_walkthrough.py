"""A walk through what the module computes today.

1. Amounts: a price and a size become recorded amounts (6 places, truncated
   toward zero), the form in which the exchange stores and hashes them.
2. Keys: a trader, one of its strategies and a position get their 32-byte
   verified-state keys, which are the tree words that address the state.
3. Tree words: where the paths of those keys part in the sparse Merkle tree
   (fork heights) and which node covers a key one level up (parent path).
4. Genesis: the first state of an exchange, built from an insurance fund, a
   fee pool and two product specifications (the ETH perpetual and the ETH
   quarterly futures); the tradable products they list at the genesis time.
5. The state tree: traders, strategies, positions and prices written on top
   of genesis under their keys (each item's leaf is Keccak-256 of its ABI
   encoding), the root after each group of writes, and a Merkle proof of two
   present keys and one absent key, checked by the small verifier below as a
   follower would.
6. A signed order: an order intent signed with a throwaway key made here,
   and the trader address recovered from the signature.

The insurance fund's USDC and the intent's EIP-712 domain come from the
operator context: `make run` points APP_CONFIG at examples/app_config, a
local deployment named "example".

Run with: make run
"""
import pickle
from datetime import datetime, timezone

from Crypto.Hash import keccak
from eth_account import Account

from zol_python.common import ProductSymbol, TokenSymbol, get_operator_context
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common.enums import OrderSide, OrderType, PositionSide
from zol_python.common.requests import IndexPrice
from zol_python.common.requests.intents import OrderIntent
from zol_python.common.specs import SpecsKind
from zol_python.common.state import (Balance, ItemKind, Position, Price, QuenteralSMT, Specs,
                                     Strategy, Trader)
from zol_python.common.state.keys import (InsuranceFundKey, PriceKey, SpecsKey, StrategyKey,
                                          TradableProductKey, TraderKey)
from zol_python.decimal import Decimal
from zol_python.h256 import H256

TRADER = "0x00" + "5a" * 20


def amounts():
    print("== amounts")
    price, size = Decimal("2315.4478912"), Decimal("0.1250000001")
    print(f"price {price} is recorded as {price.recorded_amount()}")
    print(f"size  {size} is recorded as {size.recorded_amount()}")
    notional = (price * size).recorded_amount()
    print(f"notional {notional} = {notional.to_usdc_grains()} USDC grains")
    restored = pickle.loads(pickle.dumps(notional))
    print(f"pickled and restored: {restored!r}")


def keys():
    print("\n== keys")
    strategy_hash = StrategyKey.generate_strategy_id_hash("main")
    trader = TraderKey(TRADER)
    strategy = StrategyKey(TRADER, strategy_hash)
    position = strategy.as_position_key(ProductSymbol("ETHP"))
    words = {}
    for name, key in [("trader", trader), ("strategy", strategy), ("position", position)]:
        words[name] = key.encode_key()
        print(f"{name:8s} {words[name]}")
        assert type(key).decode_key(words[name]) == key
    return words


def tree_words(words):
    print("\n== tree words")
    names = list(words)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            print(f"fork height {a} / {b}: {words[a].fork_height(words[b])}")
    position = words["position"]
    for height in (0, 7, 255):
        print(f"position parent_path({height:3d}) = {position.parent_path(height)}")
    print(f"zero word is_zero: {H256.zero().is_zero()}")


# --- a verifier, written from the proof format alone ------------------------

ZERO = bytes(32)


def keccak256(data):
    return keccak.new(digest_bits=256, data=data).digest()


def hash_leaf(key, value):
    return ZERO if value == ZERO else keccak256(key + value)


def merge(left, right):
    if left == ZERO:
        return right
    if right == ZERO:
        return left
    return keccak256(left + right)


def bit(word, i):
    return (word[i // 8] >> (i % 8)) & 1


def parent_path(word, height):
    """The word with bits 0..height cleared (all of them at height 255)."""
    if height == 255:
        return ZERO
    n = int.from_bytes(word, "little") >> (height + 1) << (height + 1)
    return n.to_bytes(32, "little")


def verify(program, leaves, root):
    """Replays `program` over (key, value word) pairs; True when it yields `root`.

    L pushes a leaf; P h s merges the top with the sibling word s at height
    h; H h merges the two top entries. Keys go in tree order: the word read
    as a little-endian number."""
    pairs = sorted(leaves, key=lambda kv: int.from_bytes(kv[0], "little"))
    stack, pc = [], 0
    while pc < len(program):
        op, pc = program[pc], pc + 1
        if op == ord("L"):
            key, value = pairs.pop(0)
            stack.append((key, hash_leaf(key, value)))
        elif op == ord("P"):
            h, sibling, pc = program[pc], program[pc + 1:pc + 33], pc + 33
            key, node = stack.pop()
            stack.append((parent_path(key, h),
                          merge(sibling, node) if bit(key, h) else merge(node, sibling)))
        elif op == ord("H"):
            h, pc = program[pc], pc + 1
            _, right = stack.pop()
            key, left = stack.pop()
            stack.append((parent_path(key, h), merge(left, right)))
        else:
            return False
    return not pairs and len(stack) == 1 and stack[0][1] == root


def value_word(item):
    """The leaf value of an item: Keccak-256 of its ABI encoding; zero if absent."""
    return ZERO if item is None else keccak256(item.abi_encoded_value())


FIELDS = (':tick-size 0.1 :max-order-notional 1000000 :max-taker-price-deviation 0.02 '
          ':min-order-size 0.0001')
SPECS = {
    SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"):
        f'(SingleNamePerpetual :underlying "ETH" {FIELDS})',
    SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}"):
        f'(QuarterlyExpiryFuture :underlying "ETH" {FIELDS} :expiry 1)',
}


def genesis():
    print("\n== genesis")
    # Four days before the March 2025 expiry: the futures family lists
    # March, June and, within the last week of March, September too.
    at = datetime(2025, 3, 24, 12, tzinfo=timezone.utc)
    fund = Balance(Decimal("250000"), TokenSymbol.USDC)
    tree = QuenteralSMT.from_genesis(fund, "0", SPECS, at)
    print(f"genesis at {at.isoformat()}: root {tree.root()}")
    print(f"insurance fund: {tree.insurance_fund(InsuranceFundKey()).total_value()} USDC")
    for key, text in SPECS.items():
        # Genesis stores the texts unevaluated; this is what they read as.
        specs = Specs(text).as_product_specs(key.kind)
        print(f"  specs {key.name!r}: tick size {specs.tick_size}, "
              f"min order size {specs.min_order_size}")
    leaves = tree.all_leaves()
    print(f"{len(leaves)} leaves: fund, epoch 1, {len(SPECS)} specs and their tradable products")
    products = sorted(TradableProductKey.decode_key(word) for word, item in leaves
                      if item.item_kind() == ItemKind.TradableProduct)
    for key in products:
        quarter = key.parameters.futures_quarter() if key.parameters else None
        print(f"  tradable {key.as_product_symbol()!s:6s} from {key.specs.name!r}"
              + (f", quarter {quarter!r}, expires {quarter.expiry_date_after(at).date()}"
                 if quarter else ""))
    return tree


def state_tree(tree):
    print("\n== state tree")
    traders = [("0x00" + f"{n:02x}" * 20, Trader(f"{n}00.5", 0, "0x" + "00" * 20, n % 2 == 0))
               for n in (0x11, 0x22, 0x33)]
    for address, trader in traders:
        tree.store_trader(TraderKey(address), trader)
    print(f"root after {len(traders)} traders:        {tree.root()}")

    main = StrategyKey.generate_strategy_id_hash("main")
    for address, _ in traders:
        tree.store_strategy(StrategyKey(address, main), Strategy("main"))
    print(f"root after their strategies: {tree.root()}")

    for i, (address, _) in enumerate(traders):
        key = StrategyKey(address, main).as_position_key(ProductSymbol("ETHP"))
        tree.store_position(key, Position(PositionSide.Long, f"0.{i + 1}", "2315.44"))
    print(f"root after their positions:  {tree.root()}")

    # A price item is keyed by the hash of the index price it records.
    price_keys = {}
    for symbol, index in (("ETHP", "2315.4478912"), ("BTCP", "97012.5")):
        update = IndexPrice(symbol, index, "0", ProductSymbol(symbol).price_metadata(), 1700000000)
        price_keys[symbol] = PriceKey(symbol, update.hash())
        tree.store_price(price_keys[symbol],
                         Price(update.price, MarkPriceMetadata.Ema("0.5"), 1, 1700000000))
        print(f"  index price {symbol} {update.price}: hash {update.hash()}")
    print(f"root after two prices:       {tree.root()}")
    # Listings come in no defined order; sort for a stable printout.
    for key, position in sorted(tree.all_positions_for_symbol("ETHP")):
        print(f"  ETHP position {key.trader_address}: {position.balance} long")

    present = [TraderKey(traders[0][0]), price_keys["BTCP"]]
    absent = TraderKey("0x00" + "99" * 20)
    words = [k.encode_key() for k in present + [absent]]
    proof = tree.merkle_proof(words).as_bytes()
    print(f"proof of 2 present and 1 absent key: {len(proof)} bytes")

    leaves = [(present[0].encode_key().as_bytes(), value_word(tree.trader(present[0]))),
              (present[1].encode_key().as_bytes(), value_word(tree.price(present[1]))),
              (absent.encode_key().as_bytes(), value_word(tree.trader(absent)))]
    root = tree.root().as_bytes()
    print(f"verifier replays the proof to the root: {verify(proof, leaves, root)}")
    forged = [(leaves[0][0], value_word(Trader.default()))] + leaves[1:]
    print(f"with a forged trader it does not:       {not verify(proof, forged, root)}")


def signed_order():
    print("\n== a signed order")
    context = get_operator_context()
    account = Account.create()  # a throwaway key, made for this run only
    order = OrderIntent("ETHFH", "main", OrderSide.Bid, OrderType.Limit, "0x" + "01" * 32,
                        "0.25", "2315.4478912", 0, None)
    digest = order.hash_eip712()
    print(f"EIP-712 digest (chain {context.chain_id}, {context.contract_address}): {digest}")
    signed = Account.unsafe_sign_hash(bytes.fromhex(digest[2:]), account.key)
    order.signature = "0x" + bytes(signed.signature).hex()
    recovered_digest, signer = order.recover_signer()
    print(f"signed by   {account.address.lower()}")
    print(f"recovered   {signer} (chain byte 00, then the address)")
    assert recovered_digest == digest and signer == "0x00" + account.address[2:].lower()
    print(f"order hash: {order.hash()}")
    print(f"json: {order.json}")


def main():
    amounts()
    tree_words(keys())
    state_tree(genesis())
    signed_order()


if __name__ == "__main__":
    main()
