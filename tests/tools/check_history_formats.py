#!/usr/bin/env python3
"""Reads `veltrane-tool history` output back with Python's csv or json module and compares it
with the expected rows.

  check_history_formats.py csv|json day|goods OUTPUT EXPECTED

EXPECTED: one row per line, fields separated by a tab (UTF-8), numbers as the tool writes them,
an empty field where there is no value. The csv output must start with a byte-order mark and a
header row of the column names; the json output holds one object per line with those names as
keys, the counts as integers and the share and median as numbers or null.
"""
import csv
import io
import json
import sys


def names(key):
    return [key, "shop", "waiting_at_start", "seen", "left_in_time", "ran_out", "unknown",
            "waiting_at_end", "ran_out_share", "median_hours_to_leave"]


COUNTS = ("waiting_at_start", "seen", "left_in_time", "ran_out", "unknown", "waiting_at_end")


def expected_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return [line.split("\t") for line in f.read().split("\n") if line]


def check_csv(data, key, want):
    if not data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError("no byte-order mark")
    text = data[3:].decode("utf-8")
    if not text.endswith("\r\n"):
        raise AssertionError("the last record does not end in CRLF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if rows[0] != names(key):
        raise AssertionError("header row: %r" % rows[0])
    if rows[1:] != want:
        raise AssertionError("rows:\n  got  %r\n  want %r" % (rows[1:], want))


def check_json(data, key, want):
    if data and not data.endswith(b"\n"):
        raise AssertionError("the last object does not end in a line break")
    lines = data.decode("utf-8").split("\n")[:-1]
    if len(lines) != len(want):
        raise AssertionError("rows: got %d, want %d" % (len(lines), len(want)))
    for line, row in zip(lines, want):
        obj = json.loads(line)
        if list(obj.keys()) != names(key):
            raise AssertionError("keys: %r" % list(obj.keys()))
        got = [obj[name] for name in names(key)]
        for name, value, expected in zip(names(key), got, row):
            if name in (key, "shop"):
                ok = value == expected
            elif name in COUNTS:
                ok = type(value) is int and value == int(expected)
            elif expected == "":
                ok = value is None
            else:
                ok = type(value) in (int, float) and value == float(expected)
            if not ok:
                raise AssertionError("%s: got %r, want %r in %s" % (name, value, expected, line))


def main():
    form, key, output, expected = sys.argv[1:5]
    with open(output, "rb") as f:
        data = f.read()
    try:
        (check_csv if form == "csv" else check_json)(data, key, expected_rows(expected))
    except AssertionError as problem:
        print(problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
