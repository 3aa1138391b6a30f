"""Checks of the wpg package: python_checks.py EXAMPLES_DIR EXPECTED_PACKAGE_ROOT."""
import os
import subprocess
import sys
import tempfile

examples, package_root = sys.argv[1], sys.argv[2]

import wpg  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


check(os.path.realpath(wpg.__file__).startswith(os.path.realpath(package_root)),
      f"imported {wpg.__file__}, not the package under {package_root}")

first = os.path.join(examples, "first.wpg")
info = wpg.info(first)
check(info.version == 2 and info.layers == 1 and info.objects == 2, f"info: {info}")
# Its shapes span 0..1000 both ways; the pens add a little around them.
left, bottom, right, top = info.extent
check(-30 <= left <= 0 and -30 <= bottom <= 0 and 1000 <= right <= 1030 and 1000 <= top <= 1030,
      f"extent: {info.extent}")
check(max(info.width, info.height) == 1024 and min(info.width, info.height) > 990, f"default size: {info}")
check(wpg.info(os.path.join(examples, "wpg1_text.wpg")).version == 1, "WPG1 version")

# first.wpg: a red rectangle over the upper-left quarter, a blue zigzag in the
# lower half, nothing in the upper-right quarter.
image = wpg.render(first, width=100)
check(image.mode == "RGBA" and image.size == (100, 100), f"Pillow image: {image.mode} {image.size}")
check(image.getpixel((25, 25)) == (255, 0, 0, 255), f"red quarter: {image.getpixel((25, 25))}")
check(image.getpixel((75, 25))[3] == 0, f"empty quarter: {image.getpixel((75, 25))}")
blue = sum(1 for y in range(50, 100) for x in range(100)
           if image.getpixel((x, y))[2] > 200 and image.getpixel((x, y))[0] < 60)
check(blue > 100, f"blue zigzag pixels in the lower half: {blue}")

# shapes.wpg is about 4:3 wide.
w, h, pixels = wpg.render_rgba(os.path.join(examples, "shapes.wpg"), height=60)
check(h == 60 and 78 <= w <= 82 and len(pixels) == w * h * 4, f"render_rgba size: {w}x{h}, {len(pixels)} bytes")
boxed = wpg.render(os.path.join(examples, "shapes.wpg"), 40, 40).size
check(boxed[0] == 40 and 28 <= boxed[1] <= 31, f"fit in a box: {boxed}")

# Without Pillow, render gives the bytes.
script = ("import sys; sys.modules['PIL'] = None; import wpg; "
          f"r = wpg.render({first!r}, width=8); print(type(r).__name__, len(r))")
out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
check(out.stdout.split() == ["bytes", str(8 * 8 * 4)], f"render without Pillow: {out.stdout} {out.stderr}")

with tempfile.TemporaryDirectory() as tmp:
    target = os.path.join(tmp, "converted.wpg")
    wpg.convert(os.path.join(examples, "wpg1_shapes.wpg"), target)
    converted = wpg.info(target)
    check(converted.version == 2 and converted.objects > 0, f"converted: {converted}")

    bad = os.path.join(tmp, "bad.wpg")
    with open(bad, "w") as f:
        f.write("a text file, long enough for a whole WPG header\n")
    for path, name in ((bad, "FLT_ERR_FILE_FORMAT"), (os.path.join(tmp, "missing.wpg"), "FLT_ERR_FILE_OPEN")):
        try:
            wpg.render(path, width=10)
            failures.append(f"no error for {path}")
        except wpg.WpgError as error:
            check(error.name == name and error.meaning and str(error).startswith(path),
                  f"error for {path}: {error.name}: {error}")

if failures:
    print("\n".join("FAIL: " + f for f in failures), file=sys.stderr)
    sys.exit(1)
print("python checks passed with", wpg.__file__)
