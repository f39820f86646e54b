#!/usr/bin/env python3
"""Writes the compact binary form of a JSON document (the editor's older binary export).

Usage: make_cocobin.py INPUT.json OUTPUT [--zlib]

Layout (little-endian): an 88-byte header (64 bytes of designator, body size, compressed size,
class count, key-area, node-area and string-area offsets from the start of the body), then the
body, plain or as one zlib stream. The body holds the class records (12 bytes: unused, name text,
offset of its keys in the key area), the key records (8 bytes: type letter, 3 unused, name text),
the node records (16 bytes: class index, key index, child count or scalar type code, 3 unused,
value text, first-child offset in the node area or, for an unkeyed scalar, its name text) and the
NUL-terminated texts. One class is written per object shape (its "classname" and its keys with
their value kinds); the children of a node are consecutive records.

Also importable: encode(document, compress=False) -> bytes.
"""
import json
import struct
import sys
import zlib

LETTER_NULL, LETTER_FALSE, LETTER_TRUE = "N", "O", "P"
LETTER_OBJECT, LETTER_ARRAY, LETTER_STRING, LETTER_NUMBER = "Q", "R", "S", "T"
TYPE_CODE = {"N": 0, "O": 1, "P": 2, "Q": 3, "R": 4, "S": 5, "T": 6}


def letter_of(value):
    if value is None:
        return LETTER_NULL
    if value is True:
        return LETTER_TRUE
    if value is False:
        return LETTER_FALSE
    if isinstance(value, dict):
        return LETTER_OBJECT
    if isinstance(value, list):
        return LETTER_ARRAY
    if isinstance(value, str):
        return LETTER_STRING
    if isinstance(value, (int, float)):
        return LETTER_NUMBER
    raise TypeError("no compact form for %r" % (value,))


def text_of(value):
    """Every scalar is stored as text; containers carry an empty value text."""
    if value is None:
        return "null"
    if value is True:
        return "1"
    if value is False:
        return "0"
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    return ""


class Writer:
    def __init__(self):
        self.strings = bytearray(b"\0")
        self.string_offsets = {"": 0}
        self.classes = []  # (name offset, key offset in key area)
        self.class_index = {}
        self.keys = bytearray()
        self.nodes = []  # [class, key, count, value offset, child offset]

    def text(self, s, shared=True):
        if not shared:
            # The reader empties a string "null" in place: it gets a copy of its own.
            at = len(self.strings)
            self.strings += s.encode("utf-8") + b"\0"
            return at
        if s not in self.string_offsets:
            self.string_offsets[s] = len(self.strings)
            self.strings += s.encode("utf-8") + b"\0"
        return self.string_offsets[s]

    def class_of(self, obj):
        name = obj.get("classname") if isinstance(obj.get("classname"), str) else ""
        shape = (name, tuple((k, letter_of(v)) for k, v in obj.items()))
        if shape not in self.class_index:
            key_offset = len(self.keys)
            for key, letter in shape[1]:
                self.keys += struct.pack("<b3xI", ord(letter), self.text(key))
            self.class_index[shape] = len(self.classes)
            self.classes.append((self.text(name), key_offset))
        return self.class_index[shape]

    def new_node(self):
        self.nodes.append(None)
        return len(self.nodes) - 1

    def children_of(self, value):
        if isinstance(value, dict):
            return list(value.items())
        if isinstance(value, list):
            return [(None, v) for v in value]
        return []

    def fill(self, index, cls, key, value, parent_is_keyed=True):
        """Fills record `index` for `value`; cls/key: the record's class and key index."""
        items = self.children_of(value)
        if len(items) > 255:
            raise ValueError("a node holds at most 255 children, this one %d" % len(items))
        first = len(self.nodes)
        for _ in items:
            self.new_node()
        if cls < 0 and key >= 0:
            # Unkeyed scalar: the count byte is its type code, the child field its name text.
            code = TYPE_CODE[letter_of(value)]
            own = not (isinstance(value, str) and value == "null")
            self.nodes[index] = [cls, key, code, self.text(text_of(value), own), self.text("")]
            return
        own = not (isinstance(value, str) and value == "null")
        self.nodes[index] = [cls, key, len(items), self.text(text_of(value), own), first * 16 if items else 0]
        own_class = self.class_of(value) if isinstance(value, dict) else -1
        for i, (name, child) in enumerate(items):
            slot = first + i
            if name is not None:
                self.fill(slot, own_class, i, child)
            elif isinstance(child, dict):
                self.fill(slot, self.class_of(child), -1, child)
            elif isinstance(child, list):
                self.fill(slot, -1, -1, child)
            else:
                self.fill(slot, -1, 0, child)

    def body(self, document):
        root = self.new_node()
        if isinstance(document, dict):
            self.fill(root, self.class_of(document), -1, document)
        elif isinstance(document, list):
            self.fill(root, -1, -1, document)
        else:
            raise ValueError("the root must be an object or an array")
        class_area = b"".join(struct.pack("<4xII", name, keys) for name, keys in self.classes)
        node_area = b"".join(struct.pack("<hhB3xII", c, k, n, v, o) for c, k, n, v, o in self.nodes)
        key_offset = len(class_area)
        node_offset = key_offset + len(self.keys)
        string_offset = node_offset + len(node_area)
        body = class_area + bytes(self.keys) + node_area + bytes(self.strings)
        return body, (key_offset, node_offset, string_offset)


def encode(document, compress=False):
    writer = Writer()
    body, (key_offset, node_offset, string_offset) = writer.body(document)
    payload = zlib.compress(body, 9) if compress else body
    header = b"tessera compact export".ljust(64, b"\0")
    header += struct.pack("<6I", len(body), len(payload) if compress else 0, len(writer.classes), key_offset,
                          node_offset, string_offset)
    assert len(header) == 88
    return header + payload


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(args[0], "rb") as f:
        document = json.loads(f.read().decode("utf-8-sig"))
    with open(args[1], "wb") as f:
        f.write(encode(document, compress="--zlib" in argv))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
