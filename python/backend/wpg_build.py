"""The wpg package's build backend (PEP 517), with nothing to install first.

As a backend it builds a wheel of the package alone, which uses the system's
libwpgeasy.so.0. Run as a program it builds the wheel `make wheel` makes,
with the shared libraries inside the package (wpg/_libs), found through the
package's own folder:

    python3 wpg_build.py --libraries DIR --out DIR

DIR holds libwpgeasy.so.0, libwpgfilter.so.0, libwpgkernel.so.0 and the
modules libwpg_import.so.0 and libwpg_container.so.0 as installed (their run
path is $ORIGIN, so they find each other).
"""

import argparse
import base64
import hashlib
import io
import os
import re
import sysconfig
import tarfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "wpg"
# The modules are opened on first use from beside libwpgkernel.
LIBRARIES = ("libwpgeasy.so.0", "libwpgfilter.so.0", "libwpgkernel.so.0", "libwpg_import.so.0",
             "libwpg_container.so.0")
# A fixed time for every member, so the same sources give the same wheel.
ZIP_TIME = (2020, 1, 1, 0, 0, 0)


def _project():
    try:
        import tomllib
    except ImportError:  # Python before 3.11
        import tomli as tomllib  # type: ignore[no-redef]
    with open(os.path.join(SOURCE, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def version():
    with open(os.path.join(SOURCE, PACKAGE, "_version.py"), encoding="utf-8") as f:
        return re.search(r'^__version__ = "([^"]+)"', f.read(), re.M).group(1)


def _metadata():
    project = _project()
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {version()}",
        f"Summary: {project['description']}",
        f"Requires-Python: {project['requires-python']}",
        f"License: {project['license']['text']}",
    ]
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    lines.append("Description-Content-Type: text/markdown")
    with open(os.path.join(SOURCE, project["readme"]), encoding="utf-8") as f:
        return "\n".join(lines) + "\n\n" + f.read()


def _package_files():
    folder = os.path.join(SOURCE, PACKAGE)
    for name in sorted(os.listdir(folder)):
        if name.endswith(".py") or name == "py.typed":
            yield f"{PACKAGE}/{name}", os.path.join(folder, name)


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(directory, libraries=None):
    tag = "py3-none-any"
    if libraries:
        tag = "py3-none-" + sysconfig.get_platform().replace("-", "_").replace(".", "_")
    name = f"{PACKAGE}-{version()}-{tag}.whl"
    dist_info = f"{PACKAGE}-{version()}.dist-info"
    members = []
    for arcname, path in _package_files():
        with open(path, "rb") as f:
            members.append((arcname, f.read(), 0o644))
    for library in LIBRARIES if libraries else ():
        with open(os.path.join(libraries, library), "rb") as f:  # follows the soname link
            members.append((f"{PACKAGE}/_libs/{library}", f.read(), 0o755))
    wheel = ("Wheel-Version: 1.0\nGenerator: wpg_build\n"
             f"Root-Is-Purelib: {'false' if libraries else 'true'}\nTag: {tag}\n")
    members += [(f"{dist_info}/METADATA", _metadata().encode(), 0o644),
                (f"{dist_info}/WHEEL", wheel.encode(), 0o644),
                (f"{dist_info}/top_level.txt", f"{PACKAGE}\n".encode(), 0o644)]
    record = [_record_line(n, d) for n, d, _ in members] + [f"{dist_info}/RECORD,,"]
    members.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode(), 0o644))
    os.makedirs(directory, exist_ok=True)
    # Written beside its name and renamed when complete.
    path = os.path.join(directory, name)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for arcname, data, mode in members:
            info = zipfile.ZipInfo(arcname, ZIP_TIME)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    os.replace(partial, path)
    return name


# ---- PEP 517 hooks ---------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    libraries = (config_settings or {}).get("libraries")
    return _write_wheel(wheel_directory, libraries)


def build_sdist(sdist_directory, config_settings=None):
    base = f"{PACKAGE}-{version()}"
    name = f"{base}.tar.gz"
    os.makedirs(sdist_directory, exist_ok=True)
    files = ["pyproject.toml", "README.md", "backend/wpg_build.py"] + [a for a, _ in _package_files()]
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as archive:
        for relative in files:
            archive.add(os.path.join(SOURCE, relative), f"{base}/{relative}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    return name


def main():
    parser = argparse.ArgumentParser(description="Builds the wpg wheel with the shared libraries inside.")
    parser.add_argument("--libraries", required=True, help="folder with the installed shared libraries")
    parser.add_argument("--out", required=True, help="folder the wheel is written to")
    arguments = parser.parse_args()
    print(os.path.join(arguments.out, _write_wheel(arguments.out, arguments.libraries)))


if __name__ == "__main__":
    main()
