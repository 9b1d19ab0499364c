#!/usr/bin/env python3
"""Writes the table of Unicode code point ranges that never show in a file name: the general
categories Cc (C0 and C1 controls, DEL), Cf (format characters: bidi controls, zero-width
characters, tags, ...), Zl and Zp (the line and paragraph separators), and the derived property
Default_Ignorable_Code_Point (fillers and variation selectors that render as nothing, and the
code points kept for more of them).

Usage: gen_invisible_table.py OUTPUT UnicodeData.txt DerivedCoreProperties.txt
"""
import sys

from unicode_tables import category_ranges, merged, property_ranges, write_table


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    ranges = merged(list(category_ranges(argv[2], {'Cc', 'Cf', 'Zl', 'Zp'})) +
                    list(property_ranges(argv[3], 'Default_Ignorable_Code_Point')))
    if not ranges:
        sys.exit('gen_invisible_table.py: no ranges found in the Unicode data')
    write_table(argv[1], 'gen_invisible_table.py', 'kestrav::platform::unicode',
                '// Sorted, disjoint and not adjacent.', 'kInvisible', ranges)


if __name__ == '__main__':
    main(sys.argv)
