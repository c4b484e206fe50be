"""Shared fixtures: the kovex tool, the packer and the example archives the build made."""

import json
import os
import subprocess
from pathlib import Path

import pytest


def _required(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.exit(f"{name} is not set: run the suite through ctest", returncode=2)
    return value


TOOL = _required("KOVEX_TOOL")
EXAMPLES = {"sample": _required("KOVEX_SAMPLE"), "product": _required("KOVEX_PRODUCT")}
SOURCES = Path(__file__).resolve().parents[2] / "examples"


def tool_json(*args: str) -> dict:
    """What `kovex VERB ... --json` prints, parsed."""
    done = subprocess.run([TOOL, *args, "--json"], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def pack(output: Path, sources: Path, time: int = 1704067200) -> Path:
    """Packs a folder of sources into a Kovex archive with `kovex pack`, certified."""
    subprocess.run([TOOL, "pack", str(sources), "-o", str(output), "--time", str(time)], check=True,
                   capture_output=True)
    return output


@pytest.fixture(params=sorted(EXAMPLES))
def example(request):
    """(name, path) of each example archive."""
    return request.param, EXAMPLES[request.param]
