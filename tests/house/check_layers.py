#!/usr/bin/env python3
"""Checks that the library's layers run one way.

Usage: check_layers.py LIBRARY_DIR LAYER [LAYER ...]   (layers lowest first)

Every source file under LIBRARY_DIR/<layer>/ may include headers of its own layer and of the
layers listed before it, never of a layer listed after it. Prints each include that breaks the
rule as 'file:line: <layer> includes <header> of <higher layer>' and exits 1; exits 0 when there
is none.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, layers = sys.argv[1], sys.argv[2:]
    rank = {name: i for i, name in enumerate(layers)}
    problems = []
    for layer in layers:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1).split('/')[0]
                        if target in rank and rank[target] > rank[layer]:
                            problems.append(f'{os.path.relpath(path, root)}:{number}: {layer} includes '
                                            f'{match.group(1)} of {target}, a higher layer')
    for problem in problems:
        print(problem)
    print(f'{len(problems)} upward include(s) in {len(layers)} layers')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
