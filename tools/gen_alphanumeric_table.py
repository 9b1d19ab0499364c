#!/usr/bin/env python3
"""Writes the table of Unicode code point ranges that count as alphanumeric: the derived
property Alphabetic, plus the numeric general categories Nd, Nl and No.

Usage: gen_alphanumeric_table.py OUTPUT DerivedCoreProperties.txt UnicodeData.txt
"""
import sys

from unicode_tables import category_ranges, merged, property_ranges, write_table

NUMERIC_CATEGORIES = {'Nd', 'Nl', 'No'}


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    ranges = merged(list(property_ranges(argv[2], 'Alphabetic')) +
                    list(category_ranges(argv[3], NUMERIC_CATEGORIES)))
    if not ranges:
        sys.exit('gen_alphanumeric_table.py: no ranges found in the Unicode data')
    write_table(argv[1], 'gen_alphanumeric_table.py', 'kestrav::bridge::unicode',
                '// Sorted, disjoint and not adjacent.', 'kAlphanumeric', ranges)


if __name__ == '__main__':
    main(sys.argv)
