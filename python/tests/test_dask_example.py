"""examples/dask_convert.py on a local cluster of two worker processes
draws a folder tree exactly as `wpg render --keep-tree` does and reports the
files that failed."""

import os
import pathlib
import shutil
import subprocess
import sys

EXAMPLE = pathlib.Path(os.environ["WPG_EXAMPLES"]) / "dask_convert.py"


def tree(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def test_the_dask_batch_matches_the_tool(examples, built, tool, tmp_path):
    source = tmp_path / "pictures"
    for place, name in [("a", "first.wpg"), ("a/deep", "curves.wpg"), ("b", "wpg1_text.wpg"),
                        ("b", "raster.wpg"), ("b/c", "wpg1_shapes.wpg")]:
        (source / place).mkdir(parents=True, exist_ok=True)
        shutil.copy(examples / name, source / place / name)
    shutil.copy(built / "wpg1_bitmap_only.wpg", source / "a" / "scan.WPG")
    (source / "b" / "broken.wpg").write_bytes(b"\xffWPC" + bytes(30))
    (source / "b" / "readme.txt").write_text("not a picture, not even named like one")

    by_dask = tmp_path / "dask"
    run = subprocess.run([sys.executable, str(EXAMPLE), str(source), str(by_dask), "--workers", "2",
                          "--tool", tool, "--", "-w", "120"],
                         capture_output=True, text=True, timeout=240)
    assert run.returncode == 1, run.stderr
    failed = [line for line in run.stderr.splitlines() if line.startswith("failed: ")]
    assert len(failed) == 1 and "broken.wpg" in failed[0], run.stderr
    assert "6 of 7 pictures drawn" in run.stdout

    pictures = sorted(str(p) for p in source.rglob("*") if p.suffix.lower() == ".wpg" and p.name != "broken.wpg")
    by_tool = tmp_path / "tool"
    subprocess.run([tool, "render", "-q", "-w", "120", *pictures, "--out-dir", str(by_tool), "--keep-tree"],
                   check=True, timeout=240)
    expected = tree(by_tool)
    assert len(expected) == 6 and "a/deep/curves.png" in expected and "b/c/wpg1_shapes.png" in expected
    assert tree(by_dask) == expected


def test_a_folder_without_pictures_is_a_failure(tmp_path):
    run = subprocess.run([sys.executable, str(EXAMPLE), str(tmp_path), str(tmp_path / "out")],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 1 and "no .wpg pictures" in run.stderr
