"""QuenteralSMT.verify_merkle_proof: proofs checked without the tree.

Every proof the module makes must verify against the root, as the
independent replay of tree_model computes it; a changed proof byte or a
changed leaf must never verify."""
import random

import pytest

from zol_python.common import ZolCommonError
from zol_python.common.enums import PositionSide
from zol_python.common.state import Item, ItemKind, Position, QuenteralSMT, Stats
from zol_python.common.state.keys import StatsKey
from zol_python.h256 import H256

from test_state_tree import address, make_strategy
from tree_model import ZERO, model_root, replay, value_word

verify = QuenteralSMT.verify_merkle_proof
EMPTY_ITEM = Item.abi_decode_value_into_item(ItemKind.Empty, b"")
P, H, L = 0x50, 0x48, 0x4C


def random_key(rng, kind):
    """A raw key of `kind` (2: strategy, 3: position; they differ in bit 0)."""
    return bytes([kind]) + rng.randbytes(31)


def random_item(rng, kind):
    if kind == 2:
        return make_strategy(rng).as_item()
    side = rng.choice([PositionSide.Long, PositionSide.Short])
    return Position(side, str(rng.randrange(1, 10**6)), rng.randrange(1, 10**6)).as_item()


def random_tree(rng, size):
    """A tree and its model (key bytes -> Item), with pairs of keys that
    differ only in bit 0 and keys sharing all but their low bits."""
    model = {}
    while len(model) < size:
        key = random_key(rng, rng.choice([2, 3]))
        model[key] = random_item(rng, key[0])
        shape = rng.randrange(3)
        if shape == 0 and len(model) < size:  # the other kind, bit 0 flipped
            model[bytes([key[0] ^ 1]) + key[1:]] = random_item(rng, key[0] ^ 1)
        elif shape == 1 and len(model) < size:  # a low bit of byte 1 flipped
            near = key[:1] + bytes([key[1] ^ (1 << rng.randrange(8))]) + key[2:]
            model[near] = random_item(rng, near[0])
    tree = QuenteralSMT()
    for key, item in model.items():
        tree.store_item_by_key(H256.from_bytes(key), item)
    assert tree.root().as_bytes() == model_root(model)
    return tree, model


def asked_keys(rng, model):
    present = rng.sample(sorted(model), min(len(model), rng.randrange(1, 5)))
    absent = [random_key(rng, rng.choice([2, 3])) for _ in range(rng.randrange(0 if present else 1, 3))]
    if present:  # a neighbour: bit 0 of a present key flipped, absent unless stored
        absent.append(bytes([present[0][0] ^ 1]) + present[0][1:])
    return present + [k for k in absent if k not in model]


def leaves_of(model, keys):
    return [(H256.from_bytes(k), model.get(k)) for k in keys]


def p_height_offsets(program):
    """The 'P' height bytes: a sibling word does not say which height it
    sits at, so these alone may change without changing the root."""
    out, pc = set(), 0
    while pc < len(program):
        if program[pc] == P:
            out.add(pc + 1)
        pc += {L: 1, P: 34}.get(program[pc], 2)
    return out


def outcome(root, program, leaves):
    """True or False, or the message of a program that cannot be run."""
    try:
        return verify(root, program, leaves)
    except ZolCommonError as error:
        assert str(error).startswith("merkle proof error: ")
        return str(error)


@pytest.mark.parametrize("seed, size", [(1, 0), (2, 1), (3, 2), (4, 7), (5, 40)])
def test_proofs_verify_and_changes_never_do(operator_context, seed, size):
    rng = random.Random(seed)
    tree, model = random_tree(rng, size)
    root = tree.root()
    for _ in range(4):
        keys = asked_keys(rng, model)
        rng.shuffle(keys)
        program = tree.merkle_proof([H256.from_bytes(k) for k in keys]).as_bytes()
        leaves = leaves_of(model, keys)
        assert replay(program, [(k, value_word(v) if v else ZERO) for k, v in
                                ((k, model.get(k)) for k in set(keys))]) == root.as_bytes()
        assert verify(root, program, leaves) is True
        assert verify(root, program, list(reversed(leaves))) is True

        free = p_height_offsets(program)
        for at in range(len(program)):
            if at in free:
                continue
            for flip in (0x01, 0x80, rng.randrange(1, 256)):
                changed = bytearray(program)
                changed[at] ^= flip
                assert outcome(root, bytes(changed), leaves) is not True, (at, flip)
        for i, (key, item) in enumerate(leaves):
            others = [random_item(rng, key.as_bytes()[0])] + ([] if item is None else [None])
            for other in others:
                if other is not None and item is not None and value_word(other) == value_word(item):
                    continue
                changed = [(k, v) for k, v in leaves if k != key] + [(key, other)]
                assert outcome(root, program, changed) is not True, i
        assert verify(H256.from_bytes(rng.randbytes(32)), program, leaves) is False


def two_leaf_tree():
    tree = QuenteralSMT()
    a, b = StatsKey(address(1)).encode_key(), StatsKey(address(2)).encode_key()
    tree.store_item_by_key(a, Stats(1, 2).as_item())
    tree.store_item_by_key(b, Stats(3, 4).as_item())
    return tree, a, b


def test_repeated_keys_count_once():
    tree, a, b = two_leaf_tree()
    item_a = Stats(1, 2).as_item()
    program = tree.merkle_proof([a, b, a]).as_bytes()
    assert program == tree.merkle_proof([a, b]).as_bytes()
    for leaves in ([(a, item_a), (b, Stats(3, 4).as_item()), (a, Stats(1, 2).as_item())],
                   [(b, Stats(3, 4).as_item()), (a, item_a)]):
        assert verify(tree.root(), program, leaves) is True
    absent = StatsKey(address(3)).encode_key()
    program = tree.merkle_proof([absent, a]).as_bytes()
    assert verify(tree.root(), program, [(absent, None), (a, item_a), (absent, EMPTY_ITEM)]) is True


CONFLICTS = [
    ("two items", Stats(1, 2).as_item(), Stats(1, 3).as_item()),
    ("an item and None", Stats(1, 2).as_item(), None),
    ("an item and the empty item", Stats(1, 2).as_item(), EMPTY_ITEM),
]


@pytest.mark.parametrize("name, first, second", CONFLICTS)
def test_one_key_with_two_values_is_refused(name, first, second):
    tree, a, b = two_leaf_tree()
    program = tree.merkle_proof([a]).as_bytes()
    with pytest.raises(ZolCommonError) as info:
        verify(tree.root(), program, [(a, first), (b, None), (a, second)])
    assert str(info.value) == "conflicting leaves for key " + str(a)
    assert str(a).startswith("0x07") and len(str(a)) == 66


def test_a_kind_that_is_not_the_keys_is_refused_before_the_program_runs():
    tree, a, _ = two_leaf_tree()
    with pytest.raises(ZolCommonError, match="^key and item discriminant mismatch$"):
        verify(tree.root(), b"\x41", [(a, Position.default().as_item())])


STATS_1 = StatsKey(address(1)).encode_key()
STATS_2 = StatsKey(address(2)).encode_key()  # forks from STATS_1 within byte 1
FORK = (int.from_bytes(STATS_1.as_bytes(), "little")
        ^ int.from_bytes(STATS_2.as_bytes(), "little")).bit_length() - 1
ONE = [(STATS_1, Stats(1, 2).as_item())]
TWO = ONE + [(STATS_2, None)]
FAULTS = [
    (b"\x4c\x41", ONE, "unknown instruction 0x41 at byte 1"),
    (b"\x4c\x50\x03\x00", ONE, "truncated operand of instruction 0x50 at byte 1"),
    (b"\x4c\x4c\x48", TWO, "truncated operand of instruction 0x48 at byte 2"),
    (b"\x50\x03" + bytes(32), ONE, "stack underflow at byte 0"),
    (b"\x4c\x48\x00", ONE, "stack underflow at byte 1"),
    (b"\x4c\x4c", ONE, "leaves exhausted at byte 1"),
    (bytes([L, L, H, FORK + 1]), TWO, "merge of non-siblings at byte 2"),
    (bytes([L, L, H, FORK, P, 0]) + bytes(32), TWO,
     "merge height not above the entry's last merge at byte 4"),
    (b"\x4c", TWO, "leaves left over at byte 1"),
    (b"\x4c\x4c", TWO, "more than one entry left at byte 2"),
]


@pytest.mark.parametrize("program, leaves, message", FAULTS)
def test_programs_that_cannot_run(program, leaves, message):
    with pytest.raises(ZolCommonError) as info:
        verify(H256.zero(), program, leaves)
    assert str(info.value) == "merkle proof error: " + message


def test_the_empty_proof_verifies_nothing():
    empty = QuenteralSMT()
    assert empty.merkle_proof([]).as_bytes() == b""
    assert verify(empty.root(), b"", []) is False
    assert verify(empty.root(), b"", TWO) is False


ARGUMENT_ERRORS = [
    ((b"x" * 32, b"L", ONE), "argument 'root': 'bytes' object is not an instance of 'H256'"),
    ((STATS_1, bytearray(b"L"), ONE),
     "argument 'proof': 'bytearray' object is not an instance of 'bytes'"),
    ((STATS_1, b"L", "ab"), "argument 'leaves': 'str' object is not an instance of 'Sequence'"),
    ((STATS_1, b"L", 7), "argument 'leaves': 'int' object is not an instance of 'Sequence'"),
    ((STATS_1, b"L", [[STATS_1, None]]),
     "argument 'leaves': 'list' object is not an instance of 'tuple'"),
    ((STATS_1, b"L", [(STATS_1,)]), "argument 'leaves': expected a (key, item) pair"),
    ((STATS_1, b"L", [(b"k", None)]),
     "argument 'leaves': 'bytes' object is not an instance of 'H256'"),
    ((STATS_1, b"L", [(STATS_1, Stats(1, 2))]),
     "argument 'leaves': 'Stats' object is not an instance of 'Item'"),
]


@pytest.mark.parametrize("args, message", ARGUMENT_ERRORS)
def test_argument_errors(args, message):
    with pytest.raises(TypeError) as info:
        verify(*args)
    assert str(info.value) == message


def test_a_static_method_with_its_signature():
    tree, a, _ = two_leaf_tree()
    program = tree.merkle_proof([a]).as_bytes()
    assert tree.verify_merkle_proof(tree.root(), program, [(a, Stats(1, 2).as_item())]) is True
    assert verify.__text_signature__ == "(root, proof, leaves)"
    assert verify(root=tree.root(), proof=program, leaves=[(a, Stats(1, 2).as_item())]) is True
