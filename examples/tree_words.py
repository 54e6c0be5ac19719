"""Tree words: how the verified-state tree addresses its keys.

Builds a few 256-bit keys, shows where their paths through the tree part
(the fork height), the node that covers each key one level up (parent path)
and that a word survives pickling byte for byte.

Run with: make run
"""
import pickle

from zol_python.h256 import H256, H256Error


def key_from_int(n):
    """A word whose little-endian integer value is n."""
    return H256.from_bytes(n.to_bytes(32, "little"))


def main():
    keys = {
        "a": key_from_int(0b1011),
        "b": key_from_int(0b0011),
        "c": key_from_int(1 << 200 | 0b1011),
    }
    for name, word in keys.items():
        print(f"{name} = {word}")

    print("\nfork heights (highest bit where two keys differ):")
    names = sorted(keys)
    for i, x in enumerate(names):
        for y in names[i + 1:]:
            print(f"  {x} / {y}: {keys[x].fork_height(keys[y])}")

    a = keys["a"]
    print("\npath of a from the leaf upwards (bits at or below the height cleared):")
    for height in (0, 2, 3, 255):
        print(f"  parent_path({height:3d}) = {a.parent_path(height)}")

    restored = pickle.loads(pickle.dumps(a))
    print(f"\npickled and restored: {restored == a}")

    try:
        H256.from_bytes(b"too short")
    except H256Error as error:
        print(f"a 9-byte word is refused: {error}")


if __name__ == "__main__":
    main()
