#!/usr/bin/python3
# Writes the drawings of the DXF reader test with an independent DXF library (ezdxf 0.18)
# in every DXF version that has their entities, and beside each file the geometry that a
# CAD program shows of it, as ezdxf itself works it out: lines, conic arcs (centre and two
# conjugate half-axes over a parameter range) and NURBS curves, in millimetres on the XY
# plane, with a few points of each that ezdxf evaluated, so that the test can check its
# reading of the description. Run once; the test needs only the files written.
import json
import math
import os
import sys

import ezdxf
from ezdxf import units
from ezdxf.math import Vec3, Matrix44

HERE = os.path.dirname(os.path.abspath(__file__))
ALL = ["R12", "R2000", "R2010", "R2018"]
MODERN = ["R2000", "R2010", "R2018"]


def xy(v):
    return [float(v.x), float(v.y)]


class Reference:
    def __init__(self, mm):
        self.mm = mm
        self.curves = []

    def p(self, v):
        return [float(v.x) * self.mm, float(v.y) * self.mm]

    def line(self, a, b):
        self.curves.append({"kind": "line", "a": self.p(Vec3(a)), "b": self.p(Vec3(b))})

    # centre + u cos t + v sin t for t from t0 to t1 (t1 > t0); check: (t, point) pairs
    # of ezdxf's own evaluation.
    def conic(self, c, u, v, t0, t1, check):
        self.curves.append({
            "kind": "conic", "c": self.p(Vec3(c)), "u": self.p(Vec3(u)), "v": self.p(Vec3(v)),
            "t0": t0, "t1": t1,
            "check": [[t] + self.p(Vec3(q)) for t, q in check],
        })

    def spline(self, bs):
        degree = bs.degree
        knots = list(bs.knots())
        n = bs.count
        lo, hi = knots[degree], knots[n]
        params = [lo + (hi - lo) * i / 40 for i in range(41)]
        self.curves.append({
            "kind": "spline", "degree": degree, "knots": knots,
            "points": [self.p(Vec3(q)) for q in bs.control_points],
            "weights": list(bs.weights()) if bs.is_rational else [],
            "check": [[t] + self.p(Vec3(bs.point(t))) for t in params],
        })


def add_arc_like(ref, e):
    ocs = e.ocs()
    r = e.dxf.radius
    c = ocs.to_wcs(e.dxf.center)
    u = ocs.to_wcs(Vec3(r, 0, 0))
    v = ocs.to_wcs(Vec3(0, r, 0))
    if e.dxftype() == "CIRCLE":
        a0, a1 = 0.0, 360.0
    else:
        a0 = e.dxf.start_angle % 360
        a1 = e.dxf.end_angle % 360
        if a1 <= a0:
            a1 += 360
    angles = [a0 + (a1 - a0) * i / 8 for i in range(9)]
    check = [(math.radians(a), q) for a, q in zip(angles, e.vertices(angles))]
    ref.conic(c, u, v, math.radians(a0), math.radians(a1), check)


def add_ellipse(ref, e):
    ce = e.construction_tool()
    t0 = e.dxf.start_param
    t1 = e.dxf.end_param
    if t1 <= t0:
        t1 += 2 * math.pi
    params = [t0 + (t1 - t0) * i / 8 for i in range(9)]
    check = list(zip(params, ce.vertices(params)))
    ref.conic(ce.center, ce.major_axis, ce.minor_axis, t0, t1, check)


def layer_hidden(doc, name, frozen_only=False):
    layer = doc.layers.get(name) if doc.layers.has_entry(name) else None
    if layer is None:
        return False
    if frozen_only:
        return layer.is_frozen()
    return layer.is_off() or layer.is_frozen()


# What a CAD program shows of the entities: blocks expanded (with their arrays), contents
# on layer "0" in the layer of their reference, nothing on layers that are off or frozen.
def walk(doc, ref, entities, inherited=None):
    for e in entities:
        layer = e.dxf.layer
        if layer == "0" and inherited is not None:
            layer = inherited
        kind = e.dxftype()
        if kind == "INSERT":
            if layer_hidden(doc, layer, frozen_only=True):
                continue
            inserts = list(e.multi_insert()) if e.mcount > 1 else [e]
            for one in inserts:
                walk(doc, ref, one.virtual_entities(), layer)
            continue
        if layer_hidden(doc, layer):
            continue
        if kind == "LINE":
            ref.line(e.dxf.start, e.dxf.end)
        elif kind in ("ARC", "CIRCLE"):
            add_arc_like(ref, e)
        elif kind == "ELLIPSE":
            add_ellipse(ref, e)
        elif kind == "SPLINE":
            ref.spline(e.construction_tool())
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            walk(doc, ref, e.virtual_entities(), layer)
        # Everything else is not geometry the reader is asked to show.


def save(case, version, doc, fmt="asc"):
    name = "%s_%s" % (case, version)
    path = os.path.join(HERE, name + ".dxf")
    if fmt == "bin":
        doc.saveas(path, fmt="bin")
        return
    doc.saveas(path)
    # The reference comes from the file as written and read back.
    back = ezdxf.readfile(path)
    mm = 1.0
    if back.dxfversion > "AC1009":
        insunits = back.header.get("$INSUNITS", 0)
        if insunits not in (0, 4):
            mm = units.conversion_factor(insunits, units.MM)
    ref = Reference(mm)
    walk(back, ref, back.modelspace())
    with open(os.path.join(HERE, name + ".json"), "w") as f:
        json.dump({"version": back.dxfversion, "curves": ref.curves}, f, indent=None)
        f.write("\n")


def new(version, insunits=None):
    doc = ezdxf.new(version)
    if version != "R12":
        doc.header["$INSUNITS"] = 4 if insunits is None else insunits
    return doc


# ---- the cases ----

def basic(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_line((1, 2), (3, 4))
    msp.add_circle((0, 0), 5)
    msp.add_arc((20, 5), 40, 10.07, 123.456)
    msp.add_arc((-3, 7), 2.5, 350, 10)
    msp.add_arc((6, -4), 1.25, 200.123456789, 200.000001)
    save("basic", version, doc)


def polyline_bulges(version):
    doc = new(version)
    msp = doc.modelspace()
    quarter = math.tan(math.pi / 8)
    # A closed outline: a half circle, a fillet, a clockwise arc and straight runs.
    msp.add_polyline2d([(0, 0, 0), (10, 0, 1), (10, 0.001, 0), (20, 0, quarter), (22, 2, -0.3),
                        (22, 12, 0), (0, 12, 0)], format="xyb", close=True)
    # Open, without bulges.
    msp.add_polyline2d([(0, 20), (5, 21), (9, 19.5), (12, 25)])
    save("polyline_bulges", version, doc)


def polyline_3d(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 8, -3), (2, 9, 1)], close=True)
    save("polyline_3d", version, doc)


def lwpolyline(version):
    doc = new(version)
    msp = doc.modelspace()
    quarter = math.tan(math.pi / 8)
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (8, 0, 0, 0, quarter), (10, 2, 0, 0, 0), (10, 10, 0, 0, -0.5),
                        (0, 10, 0, 0, 0)], format="xyseb", close=True, dxfattribs={"elevation": 3})
    save("lwpolyline", version, doc)


def part_block(doc, name="PART"):
    block = doc.blocks.new(name, base_point=(1, 1))
    block.add_line((1, 1), (11, 1))
    block.add_line((11, 1), (11, 4))
    block.add_arc((8, 4), 3, 0, 90)
    block.add_arc((4, 4), 1.5, 100, 200)
    block.add_circle((5, 2.5), 0.75)
    block.add_polyline2d([(1, 1, 0), (1, 7, -0.4), (8, 7, 0)], format="xyb")
    return block


def insert_case(case, version, attribs):
    doc = new(version)
    part_block(doc)
    msp = doc.modelspace()
    msp.add_blockref("PART", (20, 10), dxfattribs=attribs)
    save(case, version, doc)


def insert_nested(version):
    doc = new(version)
    inner = doc.blocks.new("INNER", base_point=(0, 0))
    inner.add_line((0, 0), (4, 0))
    inner.add_arc((2, 0), 2, 0, 180)
    outer = doc.blocks.new("OUTER", base_point=(0, 0))
    outer.add_line((0, 0), (20, 0))
    outer.add_blockref("INNER", (5, 1), dxfattribs={"rotation": 30, "xscale": 1.5, "yscale": 1.5})
    outer.add_blockref("INNER", (15, 1), dxfattribs={"xscale": -1})
    msp = doc.modelspace()
    msp.add_blockref("OUTER", (0, 0))
    msp.add_blockref("OUTER", (0, 30), dxfattribs={"rotation": 90})
    save("insert_nested", version, doc)


def insert_array(version):
    doc = new(version)
    block = doc.blocks.new("CELL", base_point=(0, 0))
    block.add_line((0, 0), (3, 0))
    block.add_arc((0, 0), 1, 0, 90)
    msp = doc.modelspace()
    ref = msp.add_blockref("CELL", (2, 3), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
    ref.dxf.column_count = 3
    ref.dxf.row_count = 2
    ref.dxf.column_spacing = 7
    ref.dxf.row_spacing = 4
    save("insert_array", version, doc)


def extrusion(version):
    doc = new(version)
    msp = doc.modelspace()
    down = {"extrusion": (0, 0, -1)}
    msp.add_arc((5, 2), 3, 20, 110, dxfattribs=down)
    msp.add_circle((-4, 1, 2), 1.5, dxfattribs=down)
    msp.add_polyline2d([(0, 0, 0), (6, 0, 0.5), (6, 4, 0)], format="xyb", dxfattribs=dict(down))
    if version != "R12":
        msp.add_lwpolyline([(10, 0, 0, 0, -0.7), (14, 0, 0, 0, 0), (14, 3, 0, 0, 0)], format="xyseb",
                           close=True, dxfattribs={"extrusion": (0, 0, -1), "elevation": 2})
        msp.add_ellipse((3, -6, 0), (4, 1, 0), 0.5, 0.3, 4.0, dxfattribs=down)
    block = doc.blocks.new("MARK", base_point=(0, 0))
    block.add_line((0, 0), (2, 1))
    block.add_arc((0, 0), 2, 0, 60)
    msp.add_blockref("MARK", (7, 7), dxfattribs={"extrusion": (0, 0, -1), "rotation": 15})
    save("extrusion", version, doc)


def extrusion_tilted(version):
    doc = new(version)
    msp = doc.modelspace()
    # Circles on tilted planes look like ellipses from above.
    msp.add_circle((1, 2, 3), 4, dxfattribs={"extrusion": (0, 0.6, 0.8)})
    msp.add_arc((0, 0, 0), 5, 30, 250, dxfattribs={"extrusion": (0.01, 0.001, 1)})
    save("extrusion_tilted", version, doc)


def outline(msp, size):
    # A 40 mm square outline with a rounded corner, drawn in the file's unit.
    s = size
    msp.add_line((0, 0), (s, 0))
    msp.add_line((s, 0), (s, 0.75 * s))
    msp.add_arc((0.75 * s, 0.75 * s), 0.25 * s, 0, 90)
    msp.add_line((0.75 * s, s), (0, s))
    msp.add_line((0, s), (0, 0))


def units_case(version, code, size):
    doc = new(version, insunits=code)
    outline(doc.modelspace(), size)
    save("units_%d" % code, version, doc)


def layers(version):
    doc = new(version)
    doc.layers.add("SHOWN", color=1)
    doc.layers.add("OFF", color=2).off()
    doc.layers.add("FROZEN", color=3).freeze()
    doc.layers.add("CONSTRUCTION", color=4).off()
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "SHOWN"})
    msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "OFF"})
    msp.add_circle((5, 2), 20, dxfattribs={"layer": "FROZEN"})
    msp.add_line((-50, -50), (50, 50), dxfattribs={"layer": "CONSTRUCTION"})
    msp.add_arc((0, 0), 3, 0, 90, dxfattribs={"layer": "UNLISTED"})
    # Layer-0 contents take the layer of the reference; contents on their own layer keep it.
    block = doc.blocks.new("B", base_point=(0, 0))
    block.add_line((0, 0), (1, 1))
    block.add_line((0, 1), (1, 0), dxfattribs={"layer": "SHOWN"})
    block.add_line((0, 2), (1, 3), dxfattribs={"layer": "FROZEN"})
    msp.add_blockref("B", (20, 0), dxfattribs={"layer": "SHOWN"})
    msp.add_blockref("B", (30, 0), dxfattribs={"layer": "OFF"})
    msp.add_blockref("B", (40, 0), dxfattribs={"layer": "FROZEN"})
    save("layers", version, doc)


def paperspace(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_arc((10, 5), 5, -90, 90)
    psp = doc.layout("Layout1")
    for a, b in [((0, 0), (420, 0)), ((420, 0), (420, 297)), ((420, 297), (0, 297)), ((0, 297), (0, 0))]:
        psp.add_line(a, b)
    psp.add_circle((400, 20), 5)
    save("paperspace", version, doc)


def splines(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_open_spline([(0, 0), (10, 0), (10, 10), (20, 10), (25, -5)])
    msp.add_rational_spline([(0, 20), (10, 30), (20, 20), (30, 30)], [1, 3, 0.5, 1], degree=2)
    closed = msp.add_spline()
    closed.set_closed([(40, 0, 0), (50, 0, 0), (55, 8, 0), (45, 12, 0), (38, 6, 0)])
    rational_closed = msp.add_spline()
    rational_closed.set_closed_rational([(60, 0, 0), (70, 0, 0), (70, 10, 0), (60, 10, 0)], [1, 2, 1, 2])
    # A whole circle as a rational quadratic spline, and an arc of a large one.
    for arc in [msp.add_circle((0, -30), 12), msp.add_arc((100, -100), 150, 60, 120)]:
        spline = ezdxf.entities.Spline.from_arc(arc)
        doc.entitydb.add(spline)
        msp.add_entity(spline)
        msp.delete_entity(arc)
    # Degree 5 with a double inner knot, and a 3D one seen from above.
    msp.add_open_spline([(0, 50), (3, 58), (8, 45), (12, 60), (15, 50), (20, 52), (24, 44), (30, 50)], degree=5,
                        knots=[0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2])
    msp.add_open_spline([(40, 40, 0), (45, 50, 10), (55, 45, -10), (60, 55, 5)])
    save("splines", version, doc)


def spline_fit_points(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_spline([(0, 0), (3, 4), (7, -2), (10, 0)])
    save("spline_fit_points", version, doc)


def ellipses(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_ellipse((0, 0), (12, 0), 0.5)
    msp.add_ellipse((40, 0), (0, 50), 0.3)
    msp.add_ellipse((0, 40), (3, 3), 0.25, 1.5 * math.pi, 0.25 * math.pi)
    msp.add_ellipse((80, 20), (-20, 7), 0.8, 0.3, 2.9)
    save("ellipses", version, doc)


def insert_nonuniform(version):
    doc = new(version)
    part_block(doc)
    msp = doc.modelspace()
    msp.add_blockref("PART", (20, 10), dxfattribs={"xscale": 2, "yscale": 0.5, "rotation": 30})
    msp.add_blockref("PART", (60, 10), dxfattribs={"xscale": -1.5, "yscale": 1})
    save("insert_nonuniform", version, doc)


def unread(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_text("DETAIL A", dxfattribs={"insert": (0, 5), "height": 2})
    msp.add_point((3, 3))
    dim = msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0))
    dim.render()
    msp.add_3dface([(0, 0, 0), (5, 0, 0), (5, 5, 0), (0, 5, 0)])
    msp.add_3dface([(10, 0, 0), (15, 0, 0), (15, 5, 0)])
    mesh = msp.add_polyface()
    mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    msp.add_solid([(20, 0), (25, 0), (20, 5)])
    if version != "R12":
        msp.add_mtext("note", dxfattribs={"insert": (0, 20)})
        msp.add_xline((0, 0), (1, 1))
        msp.add_ray((0, 0), (1, 0))
        msp.add_region()
        msp.add_region()
        msp.add_3dsolid()
        hatch = msp.add_hatch()
        hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
        msp.add_leader([(0, 0), (5, 5)])
        msp.add_mline([(0, 30), (10, 30)])
    save("unread", version, doc)


def nothing_readable(version):
    doc = new(version)
    msp = doc.modelspace()
    msp.add_region()
    msp.add_3dsolid()
    msp.add_3dsolid()
    msp.add_text("only words")
    save("nothing_readable", version, doc)


def binary(version):
    doc = new(version)
    doc.modelspace().add_line((0, 0), (10, 0))
    save("binary", version, doc, fmt="bin")


def main():
    for v in ALL:
        basic(v)
        polyline_bulges(v)
        polyline_3d(v)
        insert_case("insert_scaled", v, {"xscale": 2, "yscale": 2})
        insert_case("insert_mirrored", v, {"xscale": -1})
        insert_case("insert_rotated", v, {"rotation": 90})
        insert_nonuniform(v)
        insert_nested(v)
        insert_array(v)
        extrusion(v)
        extrusion_tilted(v)
        layers(v)
        paperspace(v)
        unread(v)
    for v in MODERN:
        lwpolyline(v)
        for code, size in [(1, 40 / 25.4), (2, 40 / 304.8), (5, 4), (6, 0.04), (13, 40000)]:
            units_case(v, code, size)
        splines(v)
        spline_fit_points(v)
        ellipses(v)
    nothing_readable("R2018")
    binary("R12")
    binary("R2018")


if __name__ == "__main__":
    sys.exit(main())
