"""The API on both example archives, checked against what the kovex tool prints."""

import re
import struct

import numpy
import pytest

import kovex
from conftest import SOURCES, tool_json


def placement(numbers):
    """The 4x4 matrix of a placement's 12 numbers (rotation column by column, then the translation)."""
    matrix = numpy.identity(4)
    if numbers is not None:
        matrix[:3, :4] = numpy.array(numbers, dtype=float).reshape(4, 3).T
    return matrix


def test_occurrences_match_the_tree_verb(example):
    name, path = example
    tree = tool_json("tree", path, "--matrix")
    with kovex.open(path) as doc:
        occurrences = list(doc.occurrences())
        assert doc.root.id == tree["root"]["id"] and doc.root.name == tree["root"]["name"]
    assert len(occurrences) == len(tree["occurrences"]) > 0
    worlds = []
    for occurrence, line in zip(occurrences, tree["occurrences"]):
        assert occurrence.depth == line["depth"]
        assert (occurrence.instance.id, occurrence.instance.name) == (line["instance"]["id"], line["instance"]["name"])
        assert (occurrence.reference.id, occurrence.reference.name) == (line["reference"]["id"],
                                                                        line["reference"]["name"])
        assert occurrence.number == line["occurrence"] is not None
        assert occurrence.placement == (None if line["matrix"] is None else tuple(line["matrix"]))
        # The world placement: the placements from the root multiplied, as the tree nests them.
        del worlds[line["depth"] - 1:]
        above = worlds[-1] if worlds else numpy.identity(4)
        worlds.append(above @ placement(line["matrix"]))
        numpy.testing.assert_allclose(occurrence.matrix, worlds[-1], atol=1e-12)
        assert occurrence.path[-1] == occurrence.instance.id and len(occurrence.path) == occurrence.depth
    assert len({o.number for o in occurrences}) == len(occurrences)


def test_numbers_are_those_the_views_name():
    with kovex.open(kovex_path("product")) as doc:
        names = {o.number: "/".join(doc.instance(i).name for i in o.path) for o in doc.occurrences()}
        properties = [p for view in doc.views() for p in view.properties]
    assert properties
    for property in properties:
        assert names[property.occurrence] == property.path


def kovex_path(name):
    from conftest import EXAMPLES
    return EXAMPLES[name]


def source_counts(entry):
    """Vertices and triangles of an XML mesh source of the examples, counted from its text."""
    text = entry.read_text()

    def lists(tag):
        return [body.split() for body in re.findall(rf"<{tag}\b[^>]*>([^<]*)</{tag}>", text)]

    vertices = sum(len(numbers) // 3 for numbers in lists("Positions"))
    triangles = sum(len(numbers) // 3 for numbers in lists("Triangles"))
    triangles += sum(len(numbers) - 2 for tag in ("Strip", "Fan") for numbers in lists(tag))
    return vertices, triangles


def test_meshes_match_the_reps_verb(example):
    name, path = example
    reps = tool_json("reps", path)["reps"]
    with kovex.open(path) as doc:
        for rep in reps:
            if "status" in rep:
                with pytest.raises(kovex.Error) as failure:
                    doc.mesh(rep["id"])
                assert failure.value.code == int(rep["status"]["code"], 16)
                continue
            mesh = doc.mesh(rep["id"])
            assert (mesh.size, mesh.doc_type) == (rep["size"], rep["docType"])
            entry = tool_json("show", path, str(rep["id"]))["associatedFile"].split(":")[-1]
            vertices, triangles = source_counts(SOURCES / name / entry)
            assert mesh.positions.shape == (vertices, 3) and mesh.positions.dtype == numpy.float32
            assert mesh.triangles.shape == (triangles, 3) and mesh.triangles.dtype == numpy.uint32
            assert mesh.normals is None or mesh.normals.shape == mesh.positions.shape
            assert int(mesh.triangles.max()) < vertices
            assert sum(part.triangle_count for part in mesh.parts) == triangles


def test_entities_with_typed_attributes():
    with kovex.open(kovex_path("product")) as doc:
        show = tool_json("show", doc.path, "3")
        plate = doc.reference(3)
        assert (plate.kind, plate.name) == ("Reference3D", show["name"])
        assert [(a.name, a.type, a.text) for a in plate.attributes] == [
            (a["name"], a["type"], a["value"]) for a in show["attributes"]]
        assert plate.attribute("Mass") == pytest.approx(0.62) and isinstance(plate.attribute("Mass"), float)
        assert plate.attribute("PartNumber") == "GR-60-001"
        assert [r.id for r in plate.representations] == [i["instanceOf"]["id"] for i in show["repInstances"]]
        actuator = doc.instance(11)
        show = tool_json("show", doc.path, "11")
        assert actuator.reference.id == show["instanceOf"]["id"]
        numpy.testing.assert_allclose(actuator.placement, placement(show["matrix"]))
        assert doc.root.instances == tuple(i["id"] for i in tool_json("show", doc.path, "1")["instances"])


def test_document_summary_views_and_session(example):
    name, path = example
    info = tool_json("info", path)
    with kovex.open(path) as doc:
        assert doc.schema_version == (info["schemaVersion"]["major"], info["schemaVersion"]["minor"])
        assert doc.integrity.outcome == info["integrity"]
        assert doc.entity_counts == info["entities"]
        assert doc.status.code == int(info["status"]["code"], 16)
        views = tool_json("views", path)["views"]
        assert [(v.number, v.name, len(v.properties)) for v in doc.views()] == [
            (v["number"], v["name"], len(v["properties"])) for v in views]
        session = tool_json("session", path)
        mine = doc.session()
        assert mine.status == session["status"]["words"] and mine.projection == session["projection"]
        assert len(mine.lights) == len(session["lights"])


def test_export_writes_a_binary_gltf(tmp_path, example):
    name, path = example
    output = tmp_path / f"{name}.glb"
    with kovex.open(path) as doc:
        result = doc.export(output)
        count = len(list(doc.occurrences()))
    data = output.read_bytes()
    magic, version, length = struct.unpack_from("<4sII", data)
    assert (magic, version, length) == (b"glTF", 2, len(data) == result.bytes and len(data))
    assert result.occurrences == count
    assert [p.name for p in tmp_path.iterdir()] == [output.name]  # no temporary file left


def test_closed_document_refuses_and_closing_twice_is_harmless():
    doc = kovex.open(kovex_path("sample"))
    doc.close()
    doc.close()
    assert doc.closed
    with pytest.raises(kovex.Error, match="closed"):
        list(doc.occurrences())


def test_check_matches_the_check_verb(example):
    name, path = example
    verb = tool_json("check", path)
    with kovex.open(path) as doc:
        report = doc.check()
    assert report.ok == verb["ok"] and report.opened
    assert report.status.code == int(verb["status"]["code"], 16)
    assert report.schema_version == (verb["schemaVersion"]["major"], verb["schemaVersion"]["minor"])
    assert report.schema == verb["schemaVersion"]["status"] and report.integrity == verb["integrity"]["outcome"]
    assert (report.entries, report.xml_entries) == (verb["entries"]["read"], verb["entries"]["xml"])
    assert report.representations == verb["representations"]
    assert [(p.place, p.problem) for p in report.problems] == [(p["place"], p["problem"]) for p in verb["problems"]]
    assert [(p.place, p.problem) for p in report.warnings] == [(p["place"], p["problem"]) for p in verb["warnings"]]
    certificate = verb["integrity"]["certificate"]
    assert report.certificate_time == (certificate and certificate["seconds"])


def test_export_options_and_what_its_extras_say(tmp_path, example):
    """The glTF export names each occurrence by the number and path the API
    gives, and counts each representation's triangles as doc.mesh does."""
    import json

    name, path = example
    output = tmp_path / f"{name}.gltf"
    with kovex.open(path) as doc:
        result = doc.export(output, units="cm", up="z", apply_default_view=False)
        occurrences = {o.path: o.number for o in doc.occurrences()}
        gltf = json.loads(output.read_text())
        assert (tmp_path / f"{name}.bin").exists() and result.nodes == len(gltf["nodes"])
        root = gltf["nodes"][gltf["scenes"][0]["nodes"][0]]["extras"]["kovex"]
        assert (root["unit"], root["unitScale"], root["up"]) == ("cm", 0.01, "z")
        seen = 0
        for node in gltf["nodes"]:
            extras = node.get("extras", {}).get("kovex", {})
            if "occurrence" not in extras:
                continue
            seen += 1
            assert occurrences[tuple(extras["path"])] == extras["occurrence"]
            for rep in extras["representations"]:
                if rep["triangles"]:
                    assert len(doc.mesh(rep["id"]).triangles) == rep["triangles"]
        assert seen == len(occurrences)
        with pytest.raises(TypeError):
            doc.export(tmp_path / "x.glb", colour="red")
        with pytest.raises(ValueError):
            doc.export(tmp_path / "x.glb", units="furlong")
