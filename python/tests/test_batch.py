"""The batch on a LocalCluster of two worker processes: 20 generated archives, one broken."""

import os
import subprocess
import sys

import pandas
import pytest

import kovex.batch
from conftest import pack, tool_json
from generated import write_sources

BROKEN = 7


@pytest.fixture(scope="module")
def archives(tmp_path_factory):
    """20 archives under one folder, some in a subfolder; all name their root
    document Model.kovex, so a worker that opens several must number each afresh."""
    folder = tmp_path_factory.mktemp("archives")
    sources = tmp_path_factory.mktemp("sources")
    paths = []
    for seed in range(20):
        target = folder / ("deep" if seed % 3 == 0 else "") / f"archive-{seed:02d}.kovex"
        target.parent.mkdir(exist_ok=True)
        pack(target, write_sources(sources / str(seed), seed))
        if seed == BROKEN:
            target.write_bytes(target.read_bytes()[:200])
        paths.append(str(target))
    return folder, sorted(paths)


def expected_rows(archive):
    """The occurrence table of one archive as `kovex tree --json --matrix` gives it."""
    tree = tool_json("tree", archive, "--matrix")
    rows = []
    for index, line in enumerate(tree["occurrences"]):
        rows.append({
            "archive": archive, "occurrence": line["occurrence"], "index": index, "depth": line["depth"],
            "instance_id": line["instance"]["id"], "instance_name": line["instance"]["name"],
            "reference_id": line["reference"]["id"], "reference_name": line["reference"]["name"],
            "matrix": " ".join(repr(float(x)) for x in line["matrix"]),
        })
    return rows


def check_table(table, paths):
    broken = paths[[os.path.basename(p) for p in paths].index(f"archive-{BROKEN:02d}.kovex")]
    errors = table[table["error"].notna()]
    assert list(errors["archive"]) == [broken]
    assert errors.iloc[0]["error_operation"] == "open" and pandas.notna(errors.iloc[0]["error_code"])
    good = table[table["error"].isna()]
    expected = [row for path in paths if path != broken for row in expected_rows(path)]
    columns = list(expected[0])
    mine = good[columns].astype(object).to_dict("records")
    assert len(mine) == len(expected)
    assert mine == expected


def test_batch_on_a_local_cluster(archives, tmp_path):
    folder, paths = archives
    table = kovex.batch.run(kovex.batch.find_archives(folder), tmp_path, workers=2, base=folder)
    check_table(table, paths)
    outputs = sorted(str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*.glb"))
    assert outputs == sorted(os.path.relpath(p, folder)[:-len(".kovex")] + ".glb"
                             for p in paths if f"{BROKEN:02d}" not in os.path.basename(p))


def test_batch_command_line(archives, tmp_path):
    folder, paths = archives
    done = subprocess.run([sys.executable, "-m", "kovex.batch", str(folder), "-o", str(tmp_path),
                           "--workers", "2", "--units", "m", "--up", "z"], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr  # one archive failed
    assert "20 archives, 19 converted, 1 failed" in done.stderr
    table = pandas.read_csv(tmp_path / "occurrences.csv", dtype=kovex.batch._DTYPES)
    check_table(table, paths)
