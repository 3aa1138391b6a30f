"""Checks of an installed wpg package, wherever it came from:
python_checks.py EXAMPLES_DIR EXPECTED_PACKAGE_ROOT [EXPECTED_LIBRARY_ROOT]."""
import os
import sys
import tempfile

examples, package_root = sys.argv[1], sys.argv[2]
library_root = sys.argv[3] if len(sys.argv) > 3 else None

import wpg  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


check(os.path.realpath(wpg.__file__).startswith(os.path.realpath(package_root)),
      f"imported {wpg.__file__}, not the package under {package_root}")
check(isinstance(wpg.__version__, str) and wpg.__version__.count(".") == 2, f"version {wpg.__version__!r}")
here = os.path.dirname(wpg.__file__)
check(os.path.isfile(os.path.join(here, "py.typed")), "no py.typed beside the package")
if library_root:
    with open("/proc/self/maps") as maps:
        loaded = {line.split()[-1] for line in maps if "libwpgeasy.so" in line}
    check(loaded and all(os.path.realpath(p).startswith(os.path.realpath(library_root)) for p in loaded),
          f"libwpgeasy loaded from {loaded}, not from under {library_root}")

first = os.path.join(examples, "first.wpg")
info = wpg.info(first)
check(info.version == 2 and info.layers == 1 and info.objects == 2, f"info: {info}")
# Its shapes span 0..1000 both ways; the pens add a little around them.
left, bottom, right, top = info.extent
check(-30 <= left <= 0 and -30 <= bottom <= 0 and 1000 <= right <= 1030 and 1000 <= top <= 1030,
      f"extent: {info.extent}")
check(max(info.width, info.height) == 1024 and min(info.width, info.height) > 990, f"default size: {info}")
check(wpg.info(os.path.join(examples, "wpg1_text.wpg")).version == 1, "WPG1 version")

# first.wpg: a red rectangle over the upper-left quarter, nothing in the
# upper-right quarter.
image = wpg.render(first, width=100)
check(isinstance(image, wpg.Image) and image.mode == "RGBA" and image.size == (100, 100),
      f"image: {image!r}")
pixels = image.tobytes()
at = lambda x, y: tuple(pixels[(y * 100 + x) * 4:(y * 100 + x) * 4 + 4])  # noqa: E731
check(at(25, 25) == (255, 0, 0, 255), f"red quarter: {at(25, 25)}")
check(at(75, 25)[3] == 0, f"empty quarter: {at(75, 25)}")
check(wpg.render(open(first, "rb").read(), width=10).tobytes() == wpg.render(first, width=10).tobytes(),
      "bytes and path differ")

# Pillow is optional: to_pil needs it, render does not.
try:
    import PIL  # noqa: F401
except ImportError:
    try:
        image.to_pil()
        failures.append("to_pil without Pillow did not say so")
    except ImportError:
        pass
else:
    check(image.to_pil().getpixel((25, 25)) == (255, 0, 0, 255), "to_pil")

with tempfile.TemporaryDirectory() as tmp:
    target = os.path.join(tmp, "converted.wpg")
    wpg.convert(os.path.join(examples, "wpg1_shapes.wpg"), target)
    converted = wpg.info(target)
    check(converted.version == 2 and converted.objects > 0, f"converted: {converted}")
    try:
        wpg.convert(os.path.join(examples, "wpg1_shapes.wpg"), target)
        failures.append("an existing picture was replaced without overwrite")
    except FileExistsError as error:
        check(isinstance(error, wpg.WpgError), f"refusal: {error!r}")

    bad = os.path.join(tmp, "bad.wpg")
    with open(bad, "w") as f:
        f.write("a text file, long enough for a whole WPG header\n")
    for path, builtin in ((bad, ValueError), (os.path.join(tmp, "missing.wpg"), FileNotFoundError)):
        try:
            wpg.render(path, width=10)
            failures.append(f"no error for {path}")
        except wpg.WpgError as error:
            check(isinstance(error, builtin) and error.name.startswith("FLT_ERR_") and path in str(error),
                  f"error for {path}: {error.name}: {error}")

# Through the modules beside the package's libwpgkernel: a PNG imported, and
# the pictures of a slide show (an OLE file, read with libgsf) listed.
def tiny_png(width, height):
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes((200, 40, 40)) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


imported = wpg.info(wpg.convert_to_bytes(tiny_png(6, 4)))
check(imported.version == 2 and (imported.width, imported.height) == (6, 4), f"imported PNG: {imported}")
slides = list(wpg.pictures(os.path.join(examples, "slideshow.shw")))
check(len(slides) >= 2 and all(p.version == 2 for p in slides), f"slide show pictures: {slides}")

if failures:
    print("\n".join("FAIL: " + f for f in failures), file=sys.stderr)
    sys.exit(1)
print("python checks passed with", wpg.__file__)
