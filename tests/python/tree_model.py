"""The root of the full 256-level sparse Merkle tree, from its definition.

A model is a dict from key bytes to item object; the leaf value is
Keccak-256 (pycryptodome) of the item's abi_encoded_value. Written here
rather than asked of the module, so the tree's roots and proofs are checked
against an independent computation."""
from Crypto.Hash import keccak

ZERO = bytes(32)


def keccak256(data):
    return keccak.new(digest_bits=256, data=data).digest()


def bit(key, i):
    return (key[i // 8] >> (i % 8)) & 1


def hash_leaf(key, value):
    return ZERO if value == ZERO else keccak256(key + value)


def merge(left, right):
    if left == ZERO:
        return right
    if right == ZERO:
        return left
    return keccak256(left + right)


def subtree(entries, height):
    """The word of the full-tree node at `height` (-1: the leaves) covering
    `entries`, (key, leaf word) pairs whose keys agree above `height`. A lone
    leaf passes through every merge above it unchanged."""
    if not entries:
        return ZERO
    if len(entries) == 1:
        return entries[0][1]
    left = [e for e in entries if not bit(e[0], height)]
    right = [e for e in entries if bit(e[0], height)]
    return merge(subtree(left, height - 1), subtree(right, height - 1))


def value_word(item):
    encoded = item.abi_encoded_value()
    return ZERO if not encoded else keccak256(encoded)


def model_root(model):
    """The root of a tree holding `model` (key bytes -> item object)."""
    return subtree([(k, hash_leaf(k, value_word(v))) for k, v in model.items()], 255)


def tree_order(key):
    return int.from_bytes(key, "little")


def parent_path(key, height):
    if height == 255:
        return ZERO
    n = tree_order(key) >> (height + 1) << (height + 1)
    return n.to_bytes(32, "little")


def replay(program, leaves):
    """Runs a compiled proof over (key, value word) pairs; returns the root."""
    pairs = sorted(leaves, key=lambda kv: tree_order(kv[0]))
    stack, next_leaf, pc = [], 0, 0
    while pc < len(program):
        op = program[pc]
        pc += 1
        if op == 0x4C:
            key, value = pairs[next_leaf]
            next_leaf += 1
            stack.append((key, hash_leaf(key, value)))
        elif op == 0x50:
            height, sibling = program[pc], program[pc + 1:pc + 33]
            pc += 33
            key, node = stack.pop()
            word = merge(sibling, node) if bit(key, height) else merge(node, sibling)
            stack.append((parent_path(key, height), word))
        elif op == 0x48:
            height = program[pc]
            pc += 1
            _, right = stack.pop()
            key, left = stack.pop()
            stack.append((parent_path(key, height), merge(left, right)))
        else:
            raise AssertionError(f"bad opcode {op}")
    assert len(stack) == 1 and next_leaf == len(pairs)
    return stack[0][1]
