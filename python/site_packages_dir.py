"""Prints where the pxkt package goes under an install prefix, relative to it: a site directory
the interpreter already searches there (Debian's dist-packages), else the prefix scheme's."""

import os
import sys
import sysconfig

prefix = os.path.abspath(sys.argv[1])
searched = [p for p in sys.path if p.endswith(("site-packages", "dist-packages"))]
scheme = sysconfig.get_path("platlib", "posix_prefix", vars={"platbase": prefix, "base": prefix})
for path in searched + [scheme]:
    relative = os.path.relpath(path, prefix)
    if not relative.startswith(os.pardir) and "local" not in relative.split(os.sep):
        print(relative)
        break
