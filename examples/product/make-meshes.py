#!/usr/bin/env python3
"""Writes the mesh sources of the gripper once; the output is committed and
the build packs it as it stands (this script is not run by the build).

Every triangle is checked to face away from the solid's axis or centre, so
that the meshes keep the counter-clockwise winding seen from outside."""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def fmt(value):
    text = f"{value:.4f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def triples(points):
    return "  ".join(" ".join(fmt(c) for c in p) for p in points)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def strip_triangles(s):
    out = []
    for i in range(len(s) - 2):
        out.append((s[i], s[i + 1], s[i + 2]) if i % 2 == 0 else (s[i + 1], s[i], s[i + 2]))
    return out


def fan_triangles(f):
    return [(f[0], f[i], f[i + 1]) for i in range(1, len(f) - 1)]


def check_outward(points, triangles, inside):
    for a, b, c in triangles:
        n = cross(sub(points[b], points[a]), sub(points[c], points[a]))
        centre = tuple((points[a][k] + points[b][k] + points[c][k]) / 3 for k in range(3))
        assert dot(n, sub(centre, inside(centre))) > 0, (a, b, c)


def box(x0, y0, z0, x1, y1, z1):
    p = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    t = [(0, 2, 1), (0, 3, 2),  # bottom
         (4, 5, 6), (4, 6, 7),  # top
         (0, 1, 5), (0, 5, 4),  # front (y0)
         (1, 2, 6), (1, 6, 5),  # right (x1)
         (2, 3, 7), (2, 7, 6),  # back (y1)
         (3, 0, 4), (3, 4, 7)]  # left (x0)
    centre = ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)
    check_outward(p, t, lambda _: centre)
    return p, t


def write_box(name, comment, size, colour=None, material=None, header=""):
    p, t = box(*size)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f"<!-- {comment} -->", f'<AssociatedXML name="{name}">']
    if header:
        lines.append(header)
    if colour:
        lines.append('  <Color red="%s" green="%s" blue="%s"/>' % tuple(fmt(c) for c in colour))
    lines += ["  <Mesh>", f'    <Positions count="{len(p)}">{triples(p)}</Positions>',
              "    <Face>", f'      <Triangles count="{len(t)}">{triples(t)}</Triangles>', "    </Face>",
              "  </Mesh>", "</AssociatedXML>", ""]
    return "\n".join(lines)


def cylinder(radius, z0, z1, sides):
    """Side vertices (top ring, bottom ring) with radial normals, then each
    cap's ring and centre with axial normals: a strip round the side and one
    fan a cap."""
    angles = [2 * math.pi * i / sides for i in range(sides)]
    ring = [(radius * math.cos(a), radius * math.sin(a)) for a in angles]
    points, normals = [], []
    for (x, y), a in zip(ring, angles):  # side: top i at 2i, bottom i at 2i+1
        points += [(x, y, z1), (x, y, z0)]
        normals += [(math.cos(a), math.sin(a), 0)] * 2
    top = len(points)
    points += [(0, 0, z1)] + [(x, y, z1) for x, y in ring]
    normals += [(0, 0, 1)] * (sides + 1)
    bottom = len(points)
    points += [(0, 0, z0)] + [(x, y, z0) for x, y in ring]
    normals += [(0, 0, -1)] * (sides + 1)
    strip = []
    for i in list(range(sides)) + [0]:
        strip += [2 * i, 2 * i + 1]
    top_fan = [top] + [top + 1 + i for i in range(sides)] + [top + 1]
    bottom_fan = [bottom] + [bottom + 1 + i for i in reversed(range(sides))] + [bottom + 1 + sides - 1]
    axis = lambda c: (0, 0, c[2])
    check_outward(points, strip_triangles(strip), axis)
    mid = (z0 + z1) / 2
    check_outward(points, fan_triangles(top_fan), lambda c: (0, 0, mid))
    check_outward(points, fan_triangles(bottom_fan), lambda c: (0, 0, mid))
    return points, normals, strip, top_fan, bottom_fan


def write_cylinder(name, comment, radius, z0, z1, sides, body, head=""):
    p, n, strip, top_fan, bottom_fan = cylinder(radius, z0, z1, sides)
    ints = lambda xs: " ".join(str(x) for x in xs)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f"<!-- {comment} -->", f'<AssociatedXML name="{name}">']
    lines += [head] if head else []
    lines += ["  <Mesh>", f'    <Positions count="{len(p)}">{triples(p)}</Positions>',
              f'    <Normals count="{len(n)}">{triples(n)}</Normals>',
              f'    <Face>{body}<Strip count="{len(strip)}">{ints(strip)}</Strip></Face>',
              f'    <Face><Fan count="{len(top_fan)}">{ints(top_fan)}</Fan></Face>',
              f'    <Face><Fan count="{len(bottom_fan)}">{ints(bottom_fan)}</Fan></Face>',
              "  </Mesh>", "</AssociatedXML>", ""]
    return "\n".join(lines)


def save(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
        out.write(text)


save("BasePlateMesh.xml", write_box(
    "BasePlateMesh", "The base plate: 120 x 60 x 10 mm, its top face at z = 10.",
    (-60, -30, 0, 60, 30, 10), colour=(0.35, 0.35, 0.38)))
save("JawMesh.xml", write_box(
    "JawMesh", "A jaw: a block 12 x 24 x 70 mm standing on its sliding foot.",
    (-6, -12, 0, 6, 12, 70), header=(
        '  <MaterialApplication xsi:type="MaterialApplicationType">\n'
        '    <Material xsi:type="BasicMaterialType" name="anodised aluminium" ambient="0.25"'
        ' diffuse="0.8" specular="0.6" shininess="0.7">\n'
        '      <Color red="0.55" green="0.6" blue="0.7"/>\n'
        '    </Material>\n'
        '  </MaterialApplication>')))
save("PadMesh.xml", write_box(
    "PadMesh", "A finger pad: a rubber plate 2 x 20 x 30 mm, its back on the plane x = 0.",
    (-2, -10, -15, 0, 10, 15), colour=(0.15, 0.15, 0.15)))
save("ActuatorMesh.xml", write_cylinder(
    "ActuatorMesh", "The pneumatic actuator: a cylinder of 12 sides, radius 15 mm, 50 mm long.",
    15, 0, 50, 12, "", '  <Color red="0.1" green="0.1" blue="0.12"/>'))
save("BoltMesh.xml", write_cylinder(
    "BoltMesh", "A bolt head: a cylinder of 8 sides, radius 4 mm, 5 mm high.",
    4, 0, 5, 8, "", '  <Color red="0.75" green="0.75" blue="0.78"/>'))
