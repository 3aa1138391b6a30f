"""Pictures for WordPerfect 5.x: convert with version=1 writes WPG1, and PNG,
JPEG and SVG pictures convert to either version."""

import io

import pytest
from PIL import Image as PilImage

import wpg


def png_bytes(mode="RGBA", size=(12, 8)):
    picture = PilImage.new(mode, size, (200, 30, 40, 255) if mode == "RGBA" else (200, 30, 40))
    for x in range(size[0] // 2):
        for y in range(size[1]):
            picture.putpixel((x, y), (10, 20, 230, 255) if mode == "RGBA" else (10, 20, 230))
    out = io.BytesIO()
    picture.save(out, "PNG" if mode != "RGB" else "JPEG", dpi=(300, 300))
    return out.getvalue()


SVG = (b"<svg xmlns='http://www.w3.org/2000/svg' width='12' height='8'>"
       b"<rect width='6' height='8' fill='#0a14e6'/><rect x='6' width='6' height='8' fill='#c81e28'/></svg>")


@pytest.mark.parametrize("source", [png_bytes("RGBA"), png_bytes("RGB"), SVG], ids=["png", "jpeg", "svg"])
@pytest.mark.parametrize("version,colors", [(2, 256), (1, 256), (1, 16)])
def test_images_convert_to_each_version(source, version, colors):
    data = wpg.convert_to_bytes(source, version=version, colors=colors)
    assert data[:4] == b"\xffWPC" and data[9] == 0x16 and data[10] == version
    info = wpg.info(data)
    assert info.version == version and info.objects == 1
    image = wpg.render(data)
    assert (image.width, image.height) == (12, 8)
    # The blue left half and the red right half survive the colour table.
    left, right = image.to_pil().convert("RGB").getpixel((2, 4)), image.to_pil().convert("RGB").getpixel((9, 4))
    assert left[2] > 150 and left[0] < 80, left
    assert right[0] > 150 and right[2] < 120, right


def test_a_wpg_picture_converts_to_wpg1_and_looks_the_same(examples, tmp_path):
    target = tmp_path / "shapes1.wpg"
    wpg.convert(examples / "wpg1_shapes.wpg", target, version=1)
    assert wpg.info(target).version == 1
    before = wpg.render(examples / "wpg1_shapes.wpg", width=256).to_pil().convert("RGB")
    after = wpg.render(target, width=256).to_pil().convert("RGB")
    assert before.size == after.size
    far = sum(1 for a, b in zip(before.getdata(), after.getdata()) if max(abs(x - y) for x, y in zip(a, b)) > 32)
    assert far <= before.size[0] * before.size[1] // 50, far


@pytest.mark.parametrize("arguments", [{"version": 3}, {"version": 1, "colors": 200}, {"colors": 16}])
def test_unknown_versions_and_colour_counts_are_refused(examples, arguments):
    with pytest.raises(ValueError):
        wpg.convert_to_bytes(examples / "first.wpg", **arguments)


def test_a_huge_declared_png_is_a_memory_error():
    # Signature and an IHDR of 100000 x 100000 with its CRC; no pixels.
    import struct
    import zlib
    chunk = b"IHDR" + struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + chunk + struct.pack(">I", zlib.crc32(chunk))
    with pytest.raises(MemoryError) as refused:
        wpg.convert_to_bytes(png)
    assert "100000 x 100000" in str(refused.value)
