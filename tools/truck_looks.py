#!/usr/bin/env python3
# The trucks' looks, one place for all of them: a rounded cab with its
# windscreen, a friendly face (eyes on the windscreen, cheeks and a smile
# under it), headlights and a bumper, and tyres with hubs. Entities are one
# line each, in the parent's space, the cab facing +z; the shapes are the
# MeshFilter shapes of platform/render/shapes.h.
#   import truck_looks                       (tools/course_trucks.py does)
#   python3 tools/truck_looks.py CX CY CZ W H D    prints a cab's face, to paste into a template
import sys

DARK = "#2B2D42"      # pupils, smile, tyres
GLASS = "#BDE8FF"
WHITE = "#FFFFFF"
CHEEK = "#FFB3C7"
LAMP = "#FFF3B0"
CHROME = "#C9CCD6"


def f(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def vec(*a):
    return "(" + ", ".join(f(float(x)) for x in a) + ")"


def shape(kind, size, round=None, count=None, seed=None):
    extra = ""
    if round is not None: extra += f", round: {f(round)}"
    if count is not None: extra += f", count: {count}"
    if seed is not None: extra += f", seed: {seed}"
    return f"MeshFilter {{ shape: {{ kind: {kind}, size: {vec(*size)}{extra} }} }}"


def ent(name, pos, mesh, colour, flat=False, rot=None, scale=None, children=""):
    r = f" rotation: {vec(*rot)}" if rot else ""
    sc = f" scale: {scale}" if scale is not None else ""
    sh = ", shading: Flat" if flat else ""
    kids = f" {children}" if children else ""
    return (f"entity {name} {{ position: {vec(*pos)}{r}{sc} {mesh} "
            f"MeshRenderer {{ material: {{ color: \"{colour}\"{sh} }} }}{kids} }}")


def part(name, pos, kind, size, colour, base=(1, 1, 1), round=None, flat=False, rot=None, children="", count=None):
    """A part that keeps its look when stretched (domes, eyes, smiles, panes,
    bumpers): one mesh of size `base` for every truck, scaled to `size`, so
    that all of them are drawn together."""
    scale = vec(*(a / b for a, b in zip(size, base)))
    return ent(name, pos, shape(kind, base, round, count), colour, flat=flat, rot=rot, scale=scale, children=children)


def cab(name, pos, size, colour, round=None, steps=None):
    """A rounded box of its own size: a cab or body whose edges must be
    evenly round (steps=1 for small parts: fewer faces)."""
    r = round if round is not None else 0.2 * min(size)
    return ent(name, pos, shape("roundedBox", size, r, count=steps), colour)


def body(name, pos, size, colour):
    """A cab or a bed from the one rounded box every truck shares, stretched:
    its edges are rounder along its longer sides, and it costs no draw of its
    own."""
    return part(name, pos, "roundedBox", size, colour, round=0.2)


def face(cx, cy, cz, w, h, d, window="Window", lamps=("LampL", "LampR"), eyes=True):
    """The front of a cab of size (w, h, d) centred at (cx, cy, cz): windscreen
    with eyes, cheeks, a smile, headlights (window=None or lamps=None leave
    those out: a face on a tailgate; eyes=False for a truck seen from the
    side, whose eyes are in its side windows). One line per entity."""
    z = cz + d * 0.5
    wy = cy + h * 0.16
    parts = [
        part(window, (cx, wy, z), "pane", (w * 0.8, h * 0.5, 0.06), GLASS, round=0.2) if window else None,
        part("Eyes", (cx, wy, z + 0.02), "eyes", (w * 0.66, h * 0.42, 0.1), WHITE, flat=True) if eyes else None,
        part("Pupils", (cx, wy - h * 0.01, z + 0.06), "eyes", (w * 0.44, h * 0.25, 0.08), DARK) if eyes else None,
        part("Shine", (cx + w * 0.03, wy + h * 0.05, z + 0.1), "eyes", (w * 0.42, h * 0.08, 0.04), WHITE, flat=True) if eyes else None,
        part("Cheeks", (cx, cy - h * 0.15, z), "eyes", (w * 0.74, h * 0.1, 0.04), CHEEK, flat=True),
        part("Smile", (cx, cy - h * 0.17, z + 0.01), "smile", (w * 0.34, h * 0.13, 0.05), DARK, base=(1, 0.38, 1)),
    ]
    if lamps:
        parts += [part(lamps[0], (cx - w * 0.33, cy - h * 0.33, z), "lamp", (w * 0.13, w * 0.13, 0.1), LAMP, flat=True),
                  part(lamps[1], (cx + w * 0.33, cy - h * 0.33, z), "lamp", (w * 0.13, w * 0.13, 0.1), LAMP, flat=True)]
    return [p for p in parts if p]


def side_windows(cx, cy, cz, w, h, d, names=("SideWindowL", "SideWindowR")):
    """A window on each side of the cab, towards its front."""
    out = []
    for name, s in zip(names, (-1, 1)):
        out.append(part(name, (cx + s * w * 0.5, cy + h * 0.17, cz + d * 0.08), "pane", (d * 0.56, h * 0.4, 0.06), GLASS,
                        round=0.2, rot=(0, 90, 0)))
    return out


def side_eyes(cx, cy, cz, w, h, d, names=("EyeL", "EyeR")):
    """An eye in each side window, looking ahead: the face of a truck seen
    from its side."""
    out = []
    for name, s in zip(names, (-1, 1)):
        # Turned to look out of the side; the truck's front is -s along the eye's own x.
        shine = ent("Shine", (0.25, 0.25, 0.5), shape("lamp", (1, 1, 1)), WHITE, flat=True, scale="(0.35, 0.3, 0.5)")
        pupil = ent("Pupil", (-s * 0.18, -0.04, 0.55), shape("lamp", (1, 1, 1)), DARK, scale="(0.55, 0.6, 0.7)", children=shine)
        out.append(part(name, (cx + s * (w * 0.5 + 0.02), cy + h * 0.16, cz + d * 0.1), "lamp", (d * 0.4, h * 0.36, 0.1), WHITE,
                        flat=True, rot=(0, s * 90, 0), children=pupil))
        out.append(part(name.replace("Eye", "Smile"), (cx + s * (w * 0.5 + 0.01), cy - h * 0.2, cz + d * 0.22), "smile",
                        (d * 0.34, h * 0.12, 0.05), DARK, base=(1, 0.38, 1), rot=(0, s * 90, 0)))
    return out


def tyre(width, diameter, hub=CHROME, tyre_colour=DARK):
    """A tyre's MeshFilter and MeshRenderer, with its hub as a child (for an
    entity that turns about x)."""
    return (f"{shape('tyre', (width, diameter, diameter), diameter * 0.16)} "
            f"MeshRenderer {{ material: {{ color: \"{tyre_colour}\" }} }} "
            f"entity Hub {{ {shape('hub', (width * 1.06, diameter * 0.52, diameter * 0.52))} "
            f"MeshRenderer {{ material: {{ color: \"{hub}\" }} }} }}")


def bumper(name, pos, size, colour=CHROME):
    return part(name, pos, "roundedBox", size, colour, round=0.35)


def wheel(name, pos, width, diameter, hub=CHROME):
    return f"entity {name} {{ position: {vec(*pos)} {tyre(width, diameter, hub)} }}"


if __name__ == "__main__":
    cx, cy, cz, w, h, d = (float(a) for a in sys.argv[1:7])
    print("\n".join(face(cx, cy, cz, w, h, d)))
