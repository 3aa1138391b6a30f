"""Prints the folder, relative to PREFIX, where this Python looks for
packages installed under PREFIX: the site folder of one of its own install
schemes that sits in PREFIX's lib folder (Debian's deb_system for /usr,
posix_local for /usr/local), else the posix_prefix scheme's for PREFIX.

    python3 python_site_dir.py PREFIX
"""
import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
names = sysconfig.get_scheme_names()
default = sysconfig.get_default_scheme() if hasattr(sysconfig, "get_default_scheme") else "posix_prefix"
for scheme in dict.fromkeys((default, "deb_system", "posix_local", "posix_prefix")):
    if scheme not in names:
        continue
    relative = os.path.relpath(sysconfig.get_path("purelib", scheme), prefix)
    if relative.split(os.sep)[0].startswith("lib"):
        print(relative)
        break
else:
    path = sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(path, prefix))
