#!/usr/bin/env python3
"""Reads `veltrane-tool orders` output back with Python's csv or json module and compares it
with the expected rows.

  check_order_formats.py csv|json OUTPUT EXPECTED

EXPECTED: one row per line, each field as the hex of its UTF-8 bytes, fields separated by
one space (an empty field is "-"). The csv output must start with a byte-order mark and a
header row; the json output holds one object per line with the named fields.
"""
import csv
import io
import json
import sys

NAMES = ["shop", "order", "variant", "goods", "group", "time", "receiver", "link", "time_left"]


def expected_rows(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f.read().splitlines():
            rows.append([bytes.fromhex("" if h == "-" else h).decode("utf-8") for h in line.split(" ")])
    return rows


def read_csv(data):
    if not data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError("no byte-order mark")
    text = data[3:].decode("utf-8")  # strict: invalid UTF-8 fails here
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if rows[0] != ["店名", "订单", "套餐", "商品", "团号", "时间", "地址", "分享链接", "剩余时间"]:
        raise AssertionError("header row: %r" % rows[0])
    # Every record ends in CRLF; line breaks inside a field are kept as they are.
    if not text.endswith("\r\n"):
        raise AssertionError("the last record does not end in CRLF")
    return rows[1:]


def read_json(data):
    rows = []
    for line in data.decode("utf-8").split("\n")[:-1]:
        obj = json.loads(line)
        if list(obj.keys()) != NAMES:
            raise AssertionError("field names: %r" % list(obj.keys()))
        rows.append([obj[name] for name in NAMES])
    if not data.endswith(b"\n"):
        raise AssertionError("the last object does not end in a line break")
    return rows


def main():
    form, output, expected = sys.argv[1:4]
    with open(output, "rb") as f:
        data = f.read()
    rows = read_csv(data) if form == "csv" else read_json(data)
    want = expected_rows(expected)
    if rows != want:
        for i, (got, exp) in enumerate(zip(rows, want)):
            if got != exp:
                print("row %d:\n  got  %r\n  want %r" % (i, got, exp))
        print("rows: got %d, want %d" % (len(rows), len(want)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
