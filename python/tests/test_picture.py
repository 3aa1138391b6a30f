"""info and render: what a picture holds, and its pixels in one type."""

import pytest

import wpg


def pixel(image, x, y):
    channels = len(image.mode)
    at = (y * image.width + x) * channels
    return tuple(image.tobytes()[at:at + channels])


@pytest.mark.parametrize("name, version, layers, objects", [
    ("first.wpg", 2, 1, 2),
    ("curves.wpg", 2, 1, 9),
    ("wpg1_text.wpg", 1, 1, 10),
    ("wpg1_bitmap.wpg", 1, 1, 2),
])
def test_info_of_gallery_pictures(examples, name, version, layers, objects):
    info = wpg.info(examples / name)
    assert (info.version, info.layers, info.objects) == (version, layers, objects)
    left, bottom, right, top = info.extent
    assert right > left and top > bottom
    assert max(info.width, info.height) == 1024


def test_a_wpg1_picture_of_bitmaps_alone_is_read(built):
    picture = built / "wpg1_bitmap_only.wpg"
    info = wpg.info(picture)
    assert (info.version, info.objects) == (1, 1)
    # One upright bitmap: the default size is its own 4 x 3 pixels.
    assert (info.width, info.height) == (4, 3)
    image = wpg.render(picture)
    assert image.size == (4, 3)
    assert all(pixel(image, x, y)[3] == 255 for x in range(4) for y in range(3))


def test_render_gives_an_rgba_image_of_the_picture(examples):
    image = wpg.render(examples / "first.wpg", width=100)
    assert isinstance(image, wpg.Image)
    assert (image.width, image.height, image.size, image.mode) == (100, 100, (100, 100), "RGBA")
    assert len(image.tobytes()) == 100 * 100 * 4
    # A red rectangle over the upper-left quarter, nothing upper right, a blue
    # zigzag in the lower half.
    assert pixel(image, 25, 25) == (255, 0, 0, 255)
    assert pixel(image, 75, 25)[3] == 0
    blue = sum(1 for y in range(50, 100) for x in range(100)
               if pixel(image, x, y)[2] > 200 and pixel(image, x, y)[0] < 60)
    assert blue > 100


# curves.wpg: extent 4800 x 3600 units, 4 x 3 inches.
@pytest.mark.parametrize("options, size", [
    ({}, (1024, 768)),
    ({"width": 200}, (200, 150)),
    ({"height": 60}, (80, 60)),
    ({"width": 40, "height": 40}, (40, 30)),
    ({"width": 400, "height": 30}, (40, 30)),
    ({"dpi": 96}, (384, 288)),
    ({"dpi": 10.5}, (42, 32)),
])
def test_render_sizes(examples, options, size):
    assert wpg.render(examples / "curves.wpg", **options).size == size


# The same 2 x 1 inch page declared at 118 and at 1200 units to the inch.
@pytest.mark.parametrize("units", [118, 1200])
def test_sizes_follow_the_pictures_units_per_inch(built, units):
    picture = built / f"two_by_one_inches_at_{units}.wpg"
    info = wpg.info(picture)
    assert info.units_per_inch == units
    assert info.inches == (2.0, 1.0)
    assert (info.width, info.height) == (1024, 512)
    assert wpg.render(picture, dpi=100).size == (200, 100)
    image = wpg.render(picture, dpi=10)
    assert image.size == (20, 10)
    assert pixel(image, 10, 5)[:3] == (0, 160, 0)


@pytest.mark.parametrize("options", [
    {"width": 0}, {"height": -3}, {"width": "10"}, {"width": 2.5}, {"width": True}, {"width": 40000},
    {"dpi": 0}, {"dpi": -1}, {"dpi": float("inf")}, {"dpi": float("nan")}, {"dpi": 1e9},
    {"dpi": 96, "width": 10},
    {"background": "mauve-ish"}, {"background": (1, 2)}, {"background": (0, 0, 256)},
])
def test_render_refuses_bad_options(examples, options):
    with pytest.raises(ValueError):
        wpg.render(examples / "curves.wpg", **options)


@pytest.mark.parametrize("background, paper", [
    ("white", (255, 255, 255)), ("black", (0, 0, 0)), ("#00ff80", (0, 255, 128)), ("#08f", (0, 136, 255)),
    ((10, 20, 30), (10, 20, 30)),
])
def test_render_over_a_background_is_rgb(examples, background, paper):
    image = wpg.render(examples / "first.wpg", width=100, background=background)
    assert image.mode == "RGB" and len(image.tobytes()) == 100 * 100 * 3
    assert pixel(image, 75, 25) == paper
    assert pixel(image, 25, 25) == (255, 0, 0)


@pytest.mark.parametrize("background", [None, "none", "transparent"])
def test_render_without_paper_stays_rgba(examples, background):
    assert wpg.render(examples / "first.wpg", width=8, background=background).mode == "RGBA"


def test_the_pure_python_blend_matches_numpys(examples, monkeypatch):
    import builtins
    with_numpy = wpg.render(examples / "raster.wpg", width=64, background="#336699")
    real_import = builtins.__import__

    def without_numpy(name, *args, **kwargs):
        if name == "numpy":
            raise ImportError("numpy hidden for this test")
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", without_numpy)
    alone = wpg.render(examples / "raster.wpg", width=64, background="#336699")
    assert alone.tobytes() == with_numpy.tobytes()


def test_image_as_numpy_array_and_pillow_image(examples):
    import numpy
    image = wpg.render(examples / "shapes.wpg", height=30)
    array = numpy.asarray(image)
    assert array.shape == (30, 40, 4) and array.dtype == numpy.uint8
    assert array.tobytes() == image.tobytes()
    assert tuple(array[5, 7]) == pixel(image, 7, 5)
    pil = image.to_pil()
    assert (pil.mode, pil.size) == ("RGBA", (40, 30))
    assert pil.tobytes() == image.tobytes()
    rgb = wpg.render(examples / "shapes.wpg", height=30, background="white")
    assert numpy.asarray(rgb).shape == (30, 40, 3) and rgb.to_pil().mode == "RGB"


def test_render_rgba_gives_the_same_pixels(examples):
    w, h, pixels = wpg.render_rgba(examples / "shapes.wpg", height=60)
    assert (w, h) == (80, 60)
    assert pixels == wpg.render(examples / "shapes.wpg", height=60).tobytes()


def test_version_is_the_projects():
    import os
    assert wpg.__version__ == os.environ["WPG_PROJECT_VERSION"]


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[12:16] == b"IHDR"
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


@pytest.mark.parametrize("name", ["curves.wpg", "first.wpg", "wpg1_bitmap.wpg", "text.wpg"])
@pytest.mark.parametrize("dpi", [7.3, 96, 150.5, 300])
def test_a_dpi_gives_the_tools_size(examples, tool, tmp_path, name, dpi):
    import subprocess
    out = tmp_path / "out.png"
    subprocess.run([tool, "render", "-q", str(examples / name), "--dpi", str(dpi), "-o", str(out)], check=True)
    assert wpg.render(examples / name, dpi=dpi).size == png_size(out)
