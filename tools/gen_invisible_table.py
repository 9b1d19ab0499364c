#!/usr/bin/env python3
"""Writes the table of Unicode code point ranges that never show in a file name: the general
categories Cc (C0 and C1 controls, DEL) and Cf (format characters: bidi controls, zero-width
characters, tags, ...).

Usage: gen_invisible_table.py OUTPUT UnicodeData.txt
"""
import sys

from unicode_tables import category_ranges, merged, write_table


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    ranges = merged(category_ranges(argv[2], {'Cc', 'Cf'}))
    if not ranges:
        sys.exit('gen_invisible_table.py: no ranges found in the Unicode data')
    write_table(argv[1], 'gen_invisible_table.py', 'kestrav::platform::unicode',
                '// Sorted, disjoint and not adjacent.', 'kInvisible', ranges)


if __name__ == '__main__':
    main(sys.argv)
