"""Kovex archives generated for the tests: small product trees that differ by seed."""

import random
from pathlib import Path

TETRA_MESH = """<?xml version="1.0" encoding="UTF-8"?>
<AssociatedXML name="Tetra">
  <Mesh>
    <Positions count="4">0 0 0  10 0 0  0 10 0  0 0 10</Positions>
    <Face><Triangles count="4">0 2 1  0 1 3  1 2 3  0 3 2</Triangles></Face>
  </Mesh>
</AssociatedXML>
"""

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<Manifest><Root>{root}</Root></Manifest>
"""


def _matrix(rng: random.Random) -> str:
    rotation = rng.choice(["1 0 0 0 1 0 0 0 1", "0 1 0 -1 0 0 0 0 1", "1 0 0 0 0 1 0 -1 0"])
    translation = " ".join(str(rng.choice([-2.5, 0, 1, 7.25, 40])) for _ in range(3))
    return f"{rotation} {translation}"


def product_document(seed: int, schema: str = "4.2") -> str:
    """A product: a root aggregating parts and a sub-assembly used twice; each part has the tetra mesh."""
    rng = random.Random(seed)
    parts = rng.randint(1, 4)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Model_KOVEX>",
             f"  <Header><SchemaVersion>{schema}</SchemaVersion></Header>", '  <ProductStructure root="1">',
             f'    <Reference3D id="1" name="Product{seed}"><V_Name>Product {seed}</V_Name></Reference3D>',
             f'    <Reference3D id="2" name="Sub{seed}"/>']
    for part in range(parts):
        lines.append(f'    <Reference3D id="{3 + part}" name="Part{seed}-{part}"/>')
    next_id = 10
    children = [(1, 2), (1, 2)] + [(1, 3 + part) for part in range(parts)]
    children += [(2, 3 + part) for part in range(rng.randint(1, parts))]
    for owner, reference in children:
        lines.append(f'    <Instance3D id="{next_id}" name="I{next_id}-{reference}">'
                     f"<IsAggregatedBy>{owner}</IsAggregatedBy><IsInstanceOf>{reference}</IsInstanceOf>"
                     f"<RelativeMatrix>{_matrix(rng)}</RelativeMatrix></Instance3D>")
        next_id += 1
    lines.append('    <ReferenceRep id="100" name="Tetra" format="Tessellated" version="1.0" '
                 'associatedFile="urn:KOVEX:Tetra.xml"/>')
    for part in range(parts):
        lines.append(f'    <InstanceRep id="{101 + part}" name="Tetra.{part}">'
                     f"<IsAggregatedBy>{3 + part}</IsAggregatedBy><IsInstanceOf>100</IsInstanceOf></InstanceRep>")
    lines += ["  </ProductStructure>", "</Model_KOVEX>", ""]
    return "\n".join(lines)


def write_sources(folder: Path, seed: int, root: str = "Model.kovex", schema: str = "4.2") -> Path:
    """The readable sources of one archive, written into folder, which is answered."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "Manifest.xml").write_text(MANIFEST.format(root=root))
    (folder / root).write_text(product_document(seed, schema))
    (folder / "Tetra.xml").write_text(TETRA_MESH)
    return folder
