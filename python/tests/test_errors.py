"""Failures raised as kovex.Error, of the right kind, with the library's status and cause."""

import pickle
import subprocess

import pytest

import kovex
from conftest import EXAMPLES, TOOL, pack
from generated import write_sources


def tool_error_line(path):
    """The error line `kovex info` prints for a file that does not open."""
    done = subprocess.run([TOOL, "info", str(path)], capture_output=True, text=True)
    assert done.returncode == 1
    return done.stderr.strip()


def broken_archives(tmp_path):
    good = pack(tmp_path / "good.kovex", write_sources(tmp_path / "good", 1))
    truncated = tmp_path / "truncated.kovex"
    truncated.write_bytes(good.read_bytes()[: good.stat().st_size // 2])
    text = tmp_path / "text.kovex"
    text.write_text("not an archive\n")
    newer = pack(tmp_path / "newer.kovex", write_sources(tmp_path / "newer", 2, schema="9.0"))
    return {"truncated": truncated, "text": text, "newer": newer}


@pytest.mark.parametrize("case, kind", [
    ("missing", kovex.NotFoundError),
    ("truncated", kovex.NotAKovexArchiveError),
    ("text", kovex.NotAKovexArchiveError),
    ("newer", kovex.UnsupportedSchemaVersionError),
])
def test_opening_failures(tmp_path, case, kind):
    path = tmp_path / "missing.kovex" if case == "missing" else broken_archives(tmp_path)[case]
    with pytest.raises(kind) as raised:
        kovex.open(path)
    error = raised.value
    assert isinstance(error, kovex.Error)
    assert error.operation == "open" and error.path == str(path)
    assert error.code is not None and error.status and error.words
    # The same status and cause as the tool reports for the file.
    line = tool_error_line(path)
    assert error.cause and line.startswith(f"kovex: {path}: open failed: ") and line.endswith(error.cause.removeprefix(f"{path}: "))
    assert error.code == 0x80004005 or f"failed: {error.words}: " in line
    assert str(path) in str(error)
    if case == "missing":
        assert isinstance(error, LookupError) and error.cause
    if case == "newer":
        assert error.code == 0x80000004


def test_lookups_and_conversions_that_fail():
    with kovex.open(EXAMPLES["sample"]) as doc:
        with pytest.raises(kovex.NotFoundError) as raised:
            doc.reference(99)
        assert raised.value.operation == "reference" and "99" in raised.value.cause
        with pytest.raises(kovex.NotFoundError):
            doc.instance(1)  # a Reference3D, not an Instance3D
        with pytest.raises(kovex.Error) as raised:
            doc.mesh(9)  # the shaft's tolerances: no mesh
        assert raised.value.operation == "mesh" and raised.value.code == 0x80004005
        with pytest.raises(kovex.Error, match="more than 1 occurrences"):
            list(doc.occurrences(max_occurrences=1))


def test_one_document_at_a_time():
    with kovex.open(EXAMPLES["sample"]):
        with pytest.raises(kovex.Error, match="another document is open") as raised:
            kovex.open(EXAMPLES["product"])
        assert raised.value.code is None
    with kovex.open(EXAMPLES["product"]) as doc:
        assert doc.root.name == "Gripper"


def test_errors_cross_process_boundaries():
    error = kovex.UnsupportedSchemaVersionError("open", "a.kovex", "E", 0x80000004, "words", "cause")
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is type(error) and str(copy) == str(error) and copy.code == error.code
