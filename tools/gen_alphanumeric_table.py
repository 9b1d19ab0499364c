#!/usr/bin/env python3
"""Writes the table of Unicode code point ranges that count as alphanumeric: the derived
property Alphabetic, plus the numeric general categories Nd, Nl and No.

Usage: gen_alphanumeric_table.py OUTPUT DerivedCoreProperties.txt UnicodeData.txt
"""
import pathlib
import sys

from unicode_tables import category_ranges, merged, write_table

NUMERIC_CATEGORIES = {'Nd', 'Nl', 'No'}


def alphabetic(path):
    for line in path.read_text(encoding='utf-8').splitlines():
        fields = [f.strip() for f in line.split('#', 1)[0].split(';')]
        if len(fields) == 2 and fields[1] == 'Alphabetic':
            first, _, last = fields[0].partition('..')
            yield int(first, 16), int(last or first, 16)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    ranges = merged(list(alphabetic(pathlib.Path(argv[2]))) +
                    list(category_ranges(argv[3], NUMERIC_CATEGORIES)))
    if not ranges:
        sys.exit('gen_alphanumeric_table.py: no ranges found in the Unicode data')
    write_table(argv[1], 'gen_alphanumeric_table.py', 'kestrav::bridge::unicode',
                '// Sorted, disjoint and not adjacent.', 'kAlphanumeric', ranges)


if __name__ == '__main__':
    main(sys.argv)
