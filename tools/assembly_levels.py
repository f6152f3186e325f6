#!/usr/bin/env python3
"""Writes the truck-assembly level templates, assets/templates/AssemblyLevelNN.template,
the script that builds each truck, tests/scripts/assembly_level_NN.txt, and the
one that checks every level's parts on every screen shape,
tests/scripts/assembly_screens_parts.txt.

Each level is one truck of five parts, drawn from sprites and flat shapes:
the cab, the truck's own body (a tipper, a ladder, a drum...), the wheels and
one small thing of its own. The parts' art is at the loose size; placed, a
part is 1.3 times bigger (PartBottom.scaleLevel), so slots are laid out for
that size. Run it from the project's root after changing a truck:

    python3 tools/assembly_levels.py
"""
import math
import os
import re

MIN_GRIP = 1.3  # world units: the least width and height a part's collider has
PLACED = 1.3  # PartBottom's scaleLevel: placed parts are this much bigger than loose ones
ROOT = os.path.join(os.path.dirname(__file__), "..")
OUT = os.path.join(ROOT, "assets", "templates")
SCRIPTS = os.path.join(ROOT, "tests", "scripts")

# Loose places around the truck, left and right of it (world units). Each
# holds a part up to 3.6 x 2.1 without touching its neighbours.
SPOTS = {
    "A": (-9.2, 1.6), "B": (-9.2, -1.6), "E": (-9.2, -4.3),
    "C": (9.2, 1.6), "D": (9.2, -1.6), "F": (9.2, -4.3),
}

# The same places on a narrow screen (a phone or tablet held upright, where
# the view is 12.4 units wide): two above the truck, four in two rows under
# it. Each holds a part up to 3.6 x 2.1; none is within reach of a slot.
NARROW_SPOTS = {
    "A": (-3.1, 4.1), "C": (3.1, 4.1),
    "B": (-3.1, -5.1), "D": (3.1, -5.1),
    "E": (-3.1, -7.5), "F": (3.1, -7.5),
}

DARK = "#2B2D42"
GLASS = "#BDE8FF"
GREY = "#D9DDE6"
WHITE = "#FFFFFF"


def f(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def vec(*v):
    return "(" + ", ".join(f(x) for x in v) + ")"


class Art:
    """The pieces of one part: sprites and flat shapes, in drawing order."""

    def __init__(self):
        self.lines = []
        self.order = 0

    def _pose(self, pos, rot):
        s = f"position: {vec(pos[0], pos[1], 0)}"
        if rot:
            s += f" rotation: {vec(0, 0, rot)}"
        return s

    def sprite(self, name, pos, size, color, shape="RoundedSquare", rot=0, extra=""):
        self.lines.append(f'entity {name} {{ {self._pose(pos, rot)} SpriteRenderer {{ sprite: {shape}, size: {vec(*size)}, '
                          f'color: "{color}", sortingOrder: {self.order} }}{extra} }}')
        self.order += 1

    def poly(self, name, pos, points, color, rot=0):
        pts = ", ".join(vec(x, y) for x, y in points)
        self.lines.append(f'entity {name} {{ {self._pose(pos, rot)} AssemblyShape {{ points: [{pts}], color: "{color}", '
                          f'sortingOrder: {self.order} }} }}')
        self.order += 1

    def ellipse(self, name, pos, size, color, rot=0):
        """An oval as a flat shape (a Circle sprite stays round whatever its size)."""
        w, h = size
        pts = [(w / 2 * math.cos(2 * math.pi * k / 28), h / 2 * math.sin(2 * math.pi * k / 28)) for k in range(28)]
        self.poly(name, pos, pts, color, rot)

    def raw(self, text):
        self.lines.append(text)

    def wheel(self, name, pos, d, hub="#FFB830"):
        """A tyre with a rim and a hub that turns while the screen is held."""
        o = self.order
        self.lines.append(
            f'entity {name} {{ position: {vec(pos[0], pos[1], 0)}\n'
            f'      entity Tyre {{ SpriteRenderer {{ sprite: Circle, size: {vec(d, d)}, color: "{DARK}", sortingOrder: {o} }} }}\n'
            f'      entity Rim {{ SpriteRenderer {{ sprite: Circle, size: {vec(d * 0.58, d * 0.58)}, color: "{GREY}", sortingOrder: {o + 1} }} }}\n'
            f'      entity Hub {{\n'
            f'        WheelRotate {{ speed: -240, minValue: -36000, maxValue: 36000, target: @., myRotAxis: ZAxis }}\n'
            f'        entity Spoke1 {{ SpriteRenderer {{ sprite: RoundedSquare, size: {vec(d * 0.5, d * 0.11)}, color: "{hub}", sortingOrder: {o + 2} }} }}\n'
            f'        entity Spoke2 {{ rotation: (0, 0, 90) SpriteRenderer {{ sprite: RoundedSquare, size: {vec(d * 0.5, d * 0.11)}, color: "{hub}", sortingOrder: {o + 2} }} }}\n'
            f'        entity Cap {{ SpriteRenderer {{ sprite: Circle, size: {vec(d * 0.18, d * 0.18)}, color: "{DARK}", sortingOrder: {o + 3} }} }}\n'
            f'      }}\n'
            f'    }}')
        self.order += 4


# ---- the parts ------------------------------------------------------------------
# Every function returns (Art, (w, h)): the art and its loose size, centred.


def cab(color, trim=WHITE, beacon=None):
    a = Art()
    a.poly("Body", (0, 0), [(-0.95, -1.05), (0.95, -1.05), (0.95, 0.15), (0.5, 1.05), (-0.95, 1.05)], color)
    a.poly("Window", (0, 0), [(-0.7, 0.2), (0.62, 0.2), (0.3, 0.82), (-0.7, 0.82)], GLASS)
    a.sprite("Door", (-0.2, -0.42), (0.9, 1.0), trim if trim != WHITE else color, extra="")
    a.sprite("Handle", (0.05, -0.3), (0.22, 0.08), DARK)
    a.sprite("Light", (0.86, -0.55), (0.2, 0.3), "#FFD23F")
    a.sprite("Step", (-0.2, -0.98), (0.8, 0.12), DARK)
    return a, (1.9, 2.1)


def tractor_cabin(color):
    a = Art()
    a.sprite("Roof", (0, 1.0), (1.9, 0.26), color)
    a.sprite("PillarBack", (-0.8, 0.1), (0.18, 1.8), color)
    a.sprite("PillarFront", (0.8, 0.1), (0.18, 1.8), color)
    a.sprite("Glass", (0, 0.2), (1.45, 1.5), GLASS)
    a.sprite("Seat", (-0.25, -0.35), (0.5, 0.7), DARK)
    a.sprite("Wheel", (0.35, 0.05), (0.1, 0.6), DARK, rot=-30)
    a.sprite("Floor", (0, -0.78), (1.9, 0.18), color)
    return a, (1.9, 2.1)


def twin_wheels(hub, guard):
    a = Art()
    a.sprite("Guard", (0, 0.42), (2.3, 0.26), guard)
    a.wheel("WheelA", (-0.62, 0), 1.0, hub)
    a.wheel("WheelB", (0.62, 0), 1.0, hub)
    return a, (2.3, 1.1)


def one_wheel(hub, d=1.0):
    a = Art()
    a.wheel("Wheel", (0, 0), d, hub)
    return a, (d, d)


def tipper():
    a = Art()
    a.ellipse("Sand", (0, 0.75), (2.8, 1.0), "#C68B59")
    a.poly("Box", (0, 0), [(-1.8, 0.85), (1.75, 0.85), (1.75, -0.9), (-1.2, -0.9)], "#FFB830")
    for i, x in enumerate((-0.9, 0, 0.9)):
        a.sprite(f"Rib{i}", (x, -0.02), (0.14, 1.5), "#E89B1A")
    a.sprite("Rim", (0, 0.82), (3.6, 0.16), "#E07A00")
    return a, (3.6, 1.8)


def tow_boom():
    a = Art()
    a.sprite("Deck", (0, -0.7), (3.6, 0.4), "#6C757D")
    a.sprite("Post", (0.9, -0.1), (0.4, 1.0), "#FF8E3C")
    a.sprite("Boom", (-0.35, 0.25), (2.7, 0.3), "#FF8E3C", rot=-14)
    a.sprite("Rope", (-1.55, -0.05), (0.06, 0.9), DARK)
    a.sprite("HookTop", (-1.55, -0.5), (0.22, 0.22), DARK, shape="Circle")
    a.poly("Hook", (-1.55, -0.62), [(-0.05, 0), (0.05, 0), (0.05, -0.2), (-0.2, -0.25), (-0.24, -0.12), (-0.12, -0.14), (-0.05, -0.12)], DARK)
    return a, (3.6, 1.8)


def fire_body():
    a = Art()
    a.sprite("Box", (0, 0), (3.6, 1.8), "#F25C54", shape="Square")
    for i, x in enumerate((-1.15, 0, 1.15)):
        a.sprite(f"Locker{i}", (x, 0.05), (0.95, 1.1), "#C9443D")
        a.sprite(f"Knob{i}", (x + 0.3, 0.05), (0.12, 0.12), GREY, shape="Circle")
    a.sprite("Stripe", (0, -0.72), (3.6, 0.18), "#FFD23F")
    return a, (3.6, 1.8)


def ladder():
    a = Art()
    for i in range(8):
        a.sprite(f"Rung{i}", (-1.5 + i * 3.0 / 7, 0), (0.12, 0.4), "#ADB5BD")
    a.sprite("RailTop", (0, 0.18), (3.4, 0.14), "#6C757D")
    a.sprite("RailBottom", (0, -0.18), (3.4, 0.14), "#6C757D")
    return a, (3.4, 0.48)


def crane_base():
    a = Art()
    a.sprite("Deck", (0, -0.7), (3.6, 0.4), "#6C757D")
    a.sprite("House", (-0.5, 0.05), (2.2, 1.2), "#FFD23F", shape="Square")
    a.sprite("Window", (0.25, 0.2), (0.55, 0.6), GLASS)
    a.sprite("Weight", (-1.35, 0.15), (0.7, 0.9), "#4A4E69", shape="Square")
    a.sprite("Stripe1", (-1.35, 0.35), (0.7, 0.12), "#FFD23F")
    a.sprite("Stripe2", (-1.35, -0.05), (0.7, 0.12), "#FFD23F")
    a.sprite("Jack", (1.4, -0.55), (0.35, 0.7), "#FFB830")
    return a, (3.6, 1.8)


def crane_arm():
    a = Art()
    a.sprite("Arm", (0, 0), (3.6, 0.5), "#FFB830")
    for i in range(6):
        a.sprite(f"Brace{i}", (-1.45 + i * 0.58, 0), (0.08, 0.44), "#E07A00", rot=35)
    a.sprite("Tip", (1.78, -0.2), (0.18, 0.6), "#E07A00")
    return a, (3.6, 0.6)


def garbage_body():
    a = Art()
    a.poly("Box", (0, 0), [(-1.8, -0.9), (1.8, -0.9), (1.8, 0.9), (-1.1, 0.9), (-1.8, 0.3)], "#6BCB77")
    a.sprite("Band", (0.2, -0.45), (3.2, 0.22), "#4FA65B")
    a.poly("Arrows", (0.3, 0.25), [(0, 0.38), (0.34, -0.22), (-0.34, -0.22)], WHITE)
    a.poly("ArrowsIn", (0.3, 0.22), [(0, 0.2), (0.17, -0.1), (-0.17, -0.1)], "#6BCB77")
    return a, (3.6, 1.8)


def bin_part():
    a = Art()
    a.poly("Bin", (0, 0), [(-0.32, -0.45), (0.32, -0.45), (0.4, 0.4), (-0.4, 0.4)], "#4D96FF")
    a.sprite("Lid", (0, 0.46), (0.9, 0.14), "#2B5BA8")
    a.sprite("Wheel", (-0.2, -0.48), (0.2, 0.2), DARK, shape="Circle")
    return a, (0.9, 1.1)


def mixer_drum():
    a = Art()
    a.sprite("Stand", (0, -0.7), (3.4, 0.4), "#6C757D")
    a.ellipse("Drum", (0, 0.05), (3.5, 1.65), "#FF8E3C")
    for i, x in enumerate((-1.05, -0.35, 0.35, 1.05)):
        h = 1.65 * math.sqrt(1 - (x / 1.75) ** 2) * 0.86
        a.sprite(f"Stripe{i}", (x, 0.05), (0.22, h), WHITE)
    a.sprite("Mouth", (-1.6, 0.45), (0.5, 0.5), "#C25F1D", shape="Circle")
    return a, (3.6, 1.8)


def chute():
    a = Art()
    a.sprite("Chute", (0, 0), (1.2, 0.26), "#6C757D", rot=-35)
    a.sprite("Lip", (0.45, -0.33), (0.35, 0.14), "#4A4E69", rot=-35)
    return a, (1.2, 0.9)


def hood():
    a = Art()
    a.poly("Hood", (0, 0), [(-1.4, -0.6), (1.4, -0.6), (1.4, 0.3), (1.1, 0.6), (-1.4, 0.6)], "#6BCB77")
    a.sprite("Grille", (1.25, -0.1), (0.18, 0.8), DARK)
    a.sprite("Stripe", (-0.1, 0.1), (2.4, 0.14), "#FFD23F")
    a.sprite("Lamp", (1.3, 0.4), (0.18, 0.18), "#FFD23F", shape="Circle")
    return a, (2.8, 1.2)


def exhaust():
    a = Art()
    a.sprite("Pipe", (0, -0.15), (0.3, 1.2), "#6C757D")
    a.sprite("Cap", (0, 0.5), (0.46, 0.18), DARK)
    a.sprite("Puff", (0.25, 0.7), (0.34, 0.34), WHITE, shape="Circle")
    return a, (0.5, 1.6)


def bus_body():
    a = Art()
    a.sprite("Box", (0, 0), (3.6, 1.8), "#FFD23F", shape="Square")
    for i in range(4):
        a.sprite(f"Window{i}", (-1.3 + i * 0.85, 0.3), (0.7, 0.65), GLASS)
    a.sprite("Stripe", (0, -0.35), (3.6, 0.16), "#FF8E3C")
    return a, (3.6, 1.8)


def bus_front():
    a = Art()
    a.poly("Body", (0, 0), [(-0.95, -1.05), (0.95, -1.05), (0.95, 0.8), (0.75, 1.05), (-0.95, 1.05)], "#FFD23F")
    a.sprite("Screen", (0.25, 0.35), (1.1, 0.8), GLASS)
    a.sprite("Door", (-0.5, -0.2), (0.6, 1.5), "#7FB7E8")
    a.sprite("DoorLine", (-0.5, -0.2), (0.06, 1.5), DARK)
    a.sprite("Light", (0.85, -0.6), (0.2, 0.3), WHITE)
    return a, (1.9, 2.1)


def sign():
    a = Art()
    a.sprite("Board", (0, 0), (1.8, 0.5), DARK)
    a.raw('entity Number { position: (0, 0, 0) TextMesh { text: "12", fontSize: 64, characterSize: 0.06, bold: true, color: "#FFB830", sortingOrder: 1 } }')
    return a, (1.8, 0.5)


def tank():
    a = Art()
    a.sprite("Stand", (0, -0.7), (3.4, 0.4), "#6C757D")
    a.sprite("Tank", (0, 0.05), (3.6, 1.55), "#DDE3EA")
    a.sprite("Band1", (-1.0, 0.05), (0.16, 1.55), "#AEB4C2")
    a.sprite("Band2", (1.0, 0.05), (0.16, 1.55), "#AEB4C2")
    a.sprite("Stripe", (0, 0.05), (3.4, 0.3), "#FF6B6B")
    a.sprite("Drop", (0, 0.45), (0.36, 0.36), "#4D96FF", shape="Circle")
    return a, (3.6, 1.8)


def hose_reel():
    a = Art()
    a.sprite("Reel", (0, 0), (0.85, 0.85), "#FF6B6B", shape="Circle")
    a.sprite("Hose", (0, 0), (0.55, 0.55), "#2B2D42", shape="Circle")
    a.sprite("Axle", (0, 0), (0.2, 0.2), GREY, shape="Circle")
    a.sprite("Nozzle", (0.55, -0.35), (0.4, 0.12), DARK, rot=-30)
    return a, (1.2, 0.9)


def ramps():
    a = Art()
    a.sprite("Lower", (0, -0.75), (3.6, 0.22), "#4D96FF")
    a.sprite("Upper", (0, 0.75), (3.6, 0.22), "#4D96FF")
    for i, x in enumerate((-1.6, 0, 1.6)):
        a.sprite(f"Post{i}", (x, 0), (0.2, 1.5), "#2B5BA8")
    a.sprite("Brace", (-0.8, 0), (0.1, 1.6), "#2B5BA8", rot=-40)
    a.sprite("Brace2", (0.8, 0), (0.1, 1.6), "#2B5BA8", rot=40)
    return a, (3.6, 1.8)


def little_car():
    a = Art()
    a.sprite("Body", (0, -0.05), (1.6, 0.45), "#FF6B6B")
    a.poly("Top", (0, 0.15), [(-0.5, 0), (0.45, 0), (0.25, 0.35), (-0.35, 0.35)], "#FF6B6B")
    a.sprite("Glass", (-0.03, 0.3), (0.55, 0.2), GLASS)
    a.sprite("WheelA", (-0.5, -0.28), (0.34, 0.34), DARK, shape="Circle")
    a.sprite("WheelB", (0.5, -0.28), (0.34, 0.34), DARK, shape="Circle")
    return a, (1.6, 0.9)


def ice_cream_box():
    a = Art()
    a.sprite("Box", (0, 0), (3.6, 1.8), "#FFB3D9", shape="Square")
    a.sprite("Hatch", (0.2, 0.15), (1.8, 0.8), WHITE)
    for i in range(5):
        a.sprite(f"Awning{i}", (-0.6 + i * 0.4, 0.65), (0.4, 0.3), "#FF5FA2" if i % 2 == 0 else WHITE, shape="Square")
    a.sprite("Scoop", (0.2, 0.1), (0.45, 0.45), "#8B5E3C", shape="Circle")
    return a, (3.6, 1.8)


def cone():
    a = Art()
    a.poly("Cone", (0, -0.25), [(-0.35, 0.3), (0.35, 0.3), (0, -0.55)], "#E8B96A")
    a.sprite("ScoopA", (-0.15, 0.15), (0.5, 0.5), "#FF8FB1", shape="Circle")
    a.sprite("ScoopB", (0.15, 0.25), (0.5, 0.5), "#FFF3B0", shape="Circle")
    a.sprite("Cherry", (0.05, 0.55), (0.2, 0.2), "#F25C54", shape="Circle")
    return a, (0.9, 1.4)


def logs():
    a = Art()
    a.sprite("Deck", (0, -0.75), (3.6, 0.3), "#6C757D")
    for i, y in enumerate((-0.32, 0.3)):
        a.sprite(f"Log{i}", (0, y), (3.5, 0.6), "#A0673A")
        a.sprite(f"End{i}", (1.5, y), (0.6, 0.6), "#E2B07A", shape="Circle")
        a.sprite(f"Ring{i}", (1.5, y), (0.28, 0.28), "#C68B59", shape="Circle")
    a.sprite("Top", (-0.3, 0.82), (2.6, 0.36), "#A0673A")
    a.sprite("Stake1", (-1.6, 0), (0.16, 1.8), "#4A4E69")
    a.sprite("Stake2", (0.9, 0), (0.16, 1.8), "#4A4E69")
    return a, (3.6, 1.8)


def flag():
    a = Art()
    a.sprite("Pole", (-0.3, 0), (0.08, 1.1), DARK)
    a.poly("Cloth", (-0.26, 0.25), [(0, 0.3), (0.65, 0.05), (0, -0.2)], "#F25C54")
    return a, (0.75, 1.1)


def box_body():
    a = Art()
    a.sprite("Box", (0, 0), (3.6, 1.8), "#4D96FF", shape="Square")
    a.sprite("Parcel", (0, 0.05), (0.9, 0.8), "#D9A066", shape="Square")
    a.sprite("Tape", (0, 0.05), (0.16, 0.8), "#FFE8B0", shape="Square")
    a.sprite("Arrow", (-1.0, 0.05), (0.5, 0.4), WHITE, shape="Triangle", rot=-90)
    a.sprite("Arrow2", (1.0, 0.05), (0.5, 0.4), WHITE, shape="Triangle", rot=-90)
    return a, (3.6, 1.8)


def parcel():
    a = Art()
    a.sprite("Box", (0, 0), (0.9, 0.8), "#D9A066", shape="Square")
    a.sprite("Tape", (0, 0), (0.16, 0.8), "#FFE8B0", shape="Square")
    a.sprite("Heart", (0.25, -0.2), (0.2, 0.2), "#F25C54", shape="Heart")
    return a, (0.9, 0.8)


def ambulance_box():
    a = Art()
    a.sprite("Box", (0, 0), (3.6, 1.8), WHITE, shape="Square")
    a.sprite("Stripe", (0, -0.45), (3.6, 0.22), "#F25C54")
    a.sprite("CrossA", (-0.2, 0.2), (0.9, 0.3), "#F25C54", shape="Square")
    a.sprite("CrossB", (-0.2, 0.2), (0.3, 0.9), "#F25C54", shape="Square")
    a.sprite("Window", (1.2, 0.3), (0.7, 0.6), GLASS)
    return a, (3.6, 1.8)


def beacon(color):
    a = Art()
    a.sprite("Dome", (0, 0.08), (0.7, 0.64), color, shape="Circle")
    a.sprite("Base", (0, -0.27), (1.0, 0.3), DARK)
    a.sprite("Shine", (-0.12, 0.18), (0.16, 0.16), WHITE, shape="Circle")
    return a, (1.0, 0.85)


def hopper():
    a = Art()
    a.poly("Hopper", (0, 0), [(-1.8, 0.9), (1.8, 0.9), (1.2, -0.9), (-1.2, -0.9)], "#FF8E3C")
    a.sprite("Band", (0, 0.55), (3.3, 0.2), WHITE)
    a.sprite("Snow", (0, 0.95), (3.2, 0.4), WHITE, shape="Circle")
    a.sprite("Spinner", (0, -0.8), (0.6, 0.3), DARK, shape="Circle")
    return a, (3.6, 1.8)


def plough():
    a = Art()
    a.poly("Blade", (0, 0), [(-0.15, 0.7), (0.25, 0.7), (0.5, 0.2), (0.45, -0.7), (-0.2, -0.7), (0.05, 0)], "#FFD23F")
    a.sprite("Edge", (0.1, -0.66), (0.7, 0.12), DARK)
    return a, (0.8, 1.5)


def camper_box():
    a = Art()
    a.poly("Box", (0, 0), [(-1.8, -0.9), (1.8, -0.9), (1.8, 0.9), (-1.4, 0.9), (-1.8, 0.5)], "#F6F1E9")
    a.sprite("Stripe", (0, -0.35), (3.6, 0.2), "#2EC4B6")
    a.sprite("Stripe2", (0, -0.6), (3.6, 0.1), "#FF8E3C")
    a.sprite("Window1", (-0.9, 0.3), (0.8, 0.55), GLASS)
    a.sprite("Window2", (1.0, 0.3), (0.8, 0.55), GLASS)
    a.sprite("Door", (0.05, -0.05), (0.6, 1.4), "#2EC4B6")
    return a, (3.6, 1.8)


def surfboard():
    a = Art()
    a.ellipse("Board", (0, 0), (3.0, 0.5), "#FF6B6B")
    a.sprite("Stripe", (0, 0), (2.6, 0.1), WHITE)
    a.sprite("Fin", (-1.2, -0.25), (0.3, 0.25), "#C9443D", shape="Triangle")
    return a, (3.0, 0.6)


def bumper():
    a = Art()
    a.sprite("Bar", (0, 0), (0.38, 1.0), "#AEB4C2")
    a.sprite("Plate", (-0.02, -0.1), (0.26, 0.3), "#FFD23F", shape="Square")
    return a, (0.4, 1.0)


# ---- the trucks -----------------------------------------------------------------
# Slots are world positions (the truck faces right); loose places are SPOTS.

CAB = (3.3, -0.2)
BODY = (-1.3, -0.35)
REAR = (-2.0, -2.55)
FRONT = (3.3, -2.55)
ROOF = (-1.3, 1.3)


def standard(title, frame, cab_art, body, special, special_slot, hub="#FFB830", guard="#6C757D",
             spots=("A", "C", "B", "D", "F")):
    return {
        "title": title,
        "frame": frame,
        "parts": [
            ("Body", body, BODY, spots[0]),
            ("Cab", cab_art, CAB, spots[1]),
            ("RearWheels", twin_wheels(hub, guard), REAR, spots[2]),
            ("FrontWheel", one_wheel(hub), FRONT, spots[3]),
            (special[0], special[1], special_slot, spots[4]),
        ],
    }


def levels():
    yield standard("the dump truck: a yellow tipper full of sand", ((0.3, -1.9), 9.6), cab("#FF6B6B"), tipper(),
                   ("Bumper", bumper()), (4.95, -1.75), spots=("A", "C", "B", "D", "F"))
    yield standard("the tow truck: a boom with a hook and an orange light", ((0.3, -1.9), 9.6), cab("#4D96FF"), tow_boom(),
                   ("Beacon", beacon("#FF8E3C")), (3.0, 1.55), spots=("C", "A", "D", "E", "B"))
    yield standard("the fire engine: lockers and a long ladder", ((0.3, -1.9), 9.6), cab("#F25C54", trim="#C9443D"),
                   fire_body(), ("Ladder", ladder()), (-1.3, 1.15), hub=WHITE, spots=("B", "D", "A", "F", "C"))
    yield standard("the crane truck: a crane house and its arm", ((0.3, -1.9), 9.6), cab("#FFB830"), crane_base(),
                   ("CraneArm", crane_arm()), (-0.6, 1.25), spots=("D", "A", "C", "E", "B"))
    yield standard("the garbage truck: a green bin body and a wheelie bin", ((0.3, -1.9), 9.6), cab("#6BCB77"),
                   garbage_body(), ("Bin", bin_part()), (-4.35, -1.45), hub=GREY, spots=("A", "D", "F", "C", "B"))
    yield standard("the concrete mixer: a striped drum and its chute", ((0.3, -1.9), 9.6), cab("#2EC4B6"), mixer_drum(),
                   ("Chute", chute()), (-4.15, -0.75), spots=("C", "B", "A", "F", "D"))
    yield {
        "title": "the tractor: a big back wheel and a small front one",
        "frame": ((0.6, -1.8), 6.0),
        "parts": [
            ("Hood", hood(), (2.0, -0.9), "A"),
            ("Cabin", tractor_cabin("#F25C54"), (-1.0, 0.55), "C"),
            ("BigWheel", one_wheel("#FFD23F", 1.7), (-1.0, -2.1), "D"),
            ("FrontWheel", one_wheel("#FFD23F", 0.8), (2.9, -2.68), "B"),
            ("Exhaust", exhaust(), (2.6, 0.55), "E"),
        ],
    }
    yield standard("the bus: a long row of windows and a route sign", ((0.3, -1.9), 9.6), bus_front(), bus_body(),
                   ("Sign", sign()), (-1.3, 1.2), hub=WHITE, spots=("B", "C", "D", "A", "F"))
    yield standard("the tanker: a round tank and its hose reel", ((0.3, -1.9), 9.6), cab("#B983FF"), tank(),
                   ("HoseReel", hose_reel()), (-4.2, -1.2), spots=("D", "B", "A", "C", "E"))
    yield standard("the car carrier: two decks and a little car", ((0.3, -1.9), 9.6), cab("#FF8E3C"), ramps(),
                   ("Car", little_car()), (-1.3, 1.4), spots=("A", "D", "C", "F", "B"))
    yield standard("the ice-cream van: a pink shop and a cone on the roof", ((0.3, -1.9), 9.6), cab("#FF8FB1"),
                   ice_cream_box(), ("Cone", cone()), (-1.3, 1.55), hub="#FF5FA2", spots=("C", "A", "D", "B", "E"))
    yield standard("the log truck: a stack of logs and a red flag", ((0.3, -1.9), 9.6), cab("#4A4E69"), logs(),
                   ("Flag", flag()), (-4.1, -0.3), spots=("B", "C", "A", "D", "F"))
    yield standard("the delivery truck: a big box and a parcel", ((0.3, -1.9), 9.6), cab("#FFD23F"), box_body(),
                   ("Parcel", parcel()), (-4.3, -1.35), spots=("D", "A", "B", "C", "E"))
    yield standard("the ambulance: a white box with a red cross and a blue light", ((0.3, -1.9), 9.6), cab(WHITE, trim="#F25C54"),
                   ambulance_box(), ("Beacon", beacon("#4D96FF")), (3.0, 1.55), hub=GREY, spots=("A", "C", "F", "B", "D"))
    yield standard("the snow plough: a salt hopper and a yellow blade", ((0.0, -1.9), 9.0), cab("#FF8E3C"), hopper(),
                   ("Blade", plough()), (5.1, -1.6), spots=("C", "B", "D", "E", "A"))
    yield standard("the camper van: a little house on wheels and a surfboard", ((0.3, -1.9), 9.6), cab("#2EC4B6"),
                   camper_box(), ("Surfboard", surfboard()), (-1.3, 1.2), hub=WHITE, spots=("B", "D", "A", "C", "F"))


def frame_text(frame):
    (x, y), w = frame
    return (f'  # The truck\'s frame: not a part, it shows where the truck stands.\n'
            f'  entity Frame {{ position: {vec(x, y, 0)} SpriteRenderer {{ sprite: RoundedSquare, size: {vec(w, 0.55)}, '
            f'color: "#3D4461", sortingOrder: -50 }} }}\n')


def indent(text, n):
    return "\n".join(" " * n + line if line else line for line in text.split("\n"))


def raised(line, base):
    """The line with every sorting order raised by base: each part draws in a band of its own."""
    return re.sub(r"sortingOrder: (-?\d+)", lambda m: f"sortingOrder: {int(m.group(1)) + base}", line)


def template(number, level):
    parts = level["parts"]
    out = [f"# Build a Truck, level {number}: {level['title']}.",
           "# Made by tools/assembly_levels.py: change the truck there and run it again.",
           "# Each part lies loose at its place; the slot of the same name shows its",
           "# shape at the placed size, and the part snaps in within 1.5 units of it.",
           "# On a narrow screen the part lies at its narrowPlace instead.",
           "entity Level {"]
    slots = ", ".join(f"@/Level/Slots/{name}" for name, *_ in parts)
    out.append(f'  LevelManagerGame1 {{ _partTop: [{slots}], sumValue: asset("LevelVariableGame1") }}')
    out.append(frame_text(level["frame"]).rstrip("\n"))
    out.append("  entity Slots {")
    for name, _, slot, _ in parts:
        out.append(f"    entity {name} {{ position: {vec(slot[0], slot[1], 0)} }}")
    out.append("  }")
    out.append("  entity Parts {")
    for index, (name, (art, (w, h)), _, spot) in enumerate(parts):
        x, y = SPOTS[spot]
        out.append(f"    entity {name} {{")
        out.append(f"      position: {vec(x, y, 0)}")
        # Small parts keep a grip a child's finger can find.
        out.append(f"      BoxCollider2D {{ size: {vec(max(w, MIN_GRIP), max(h, MIN_GRIP))} }}")
        nx, ny = NARROW_SPOTS[spot]
        out.append(f"      PartBottom {{ partTop: @/Level/Slots/{name}, narrowPlace: {vec(nx, ny)} }}")
        out.append("      PartPicture")
        for line in art.lines:
            out.append(indent(raised(line, index * 10), 6))
        out.append("    }")
    out.append("  }")
    out.append("}")
    return "\n".join(out) + "\n"


# ---- the scripts ----------------------------------------------------------------
# A child's drops: a little off the slot's centre, never more than 1.5 units.
DROPS = [(0.4, -0.3), (-0.55, 0.25), (0.3, 0.45), (-0.35, -0.5), (0.6, 0.1)]
# Where the finger takes each part, from its centre (inside every part's grip).
GRABS = [(0.3, -0.2), (-0.25, 0.3), (0.0, 0.0), (0.2, 0.25), (-0.3, -0.15)]


def pixel(x, y):
    """World (x, y) to headless screen pixels: 1280 x 720, 50 pixels a unit, origin at the centre."""
    return f(640 + 50 * x), f(360 - 50 * y)


def drag_lines(number, k, name, start, slot, by_touch):
    """A finger takes the part off its centre and carries it in two moves;
    the mouse drags it from its centre with the driver's drag2d."""
    dx, dy = DROPS[(k + number) % len(DROPS)]
    sel = f"/BuildPoint/Level/Parts/{name}"
    if by_touch:
        gx, gy = GRABS[k % len(GRABS)]
        press = (start[0] + gx, start[1] + gy)
        drop = (slot[0] + gx + dx, slot[1] + gy + dy)
        mid = ((press[0] + drop[0]) / 2, (press[1] + drop[1]) / 2 + 1.0)
        out = [f"# {name}: taken by a finger {f(gx)}, {f(gy)} from its centre, dropped {f(dx)}, {f(dy)} off its slot.",
               f"pointer world {f(press[0])} {f(press[1])} 0", "touches 1", "step",
               f"pointer world {f(mid[0])} {f(mid[1])} 0", "step",
               f"pointer world {f(drop[0])} {f(drop[1])} 0", "step",
               f"expect get {sel} localScale ~= (1.3, 1.3, 1)",
               "touches 0", "step"]
    else:
        drop = (slot[0] + dx, slot[1] + dy)
        mid = ((start[0] + drop[0]) / 2, (start[1] + drop[1]) / 2 + 1.0)
        out = [f"# {name}: dragged by the mouse from its centre, dropped {f(dx)}, {f(dy)} off its slot.",
               f"drag2d {sel} {f(mid[0])} {f(mid[1])} {f(drop[0])} {f(drop[1])} over 0.3"]
    out += [f"expect get {sel} position ~= {vec(slot[0], slot[1], 0)}",
            f"expect get {sel} localScale ~= (1.3, 1.3, 1)",
            f"expect get {sel} PartBottom.mouseButtonReleased == true",
            'expect sounds == ["PLACEPART"]',
            f"expect get /GameManager GameManagerGame1._startPart == {k + 1}",
            f"expect get /Canvas/Progress/Fill Image.fillAmount ~= {f((k + 1) / 5)}"]
    return out


def script(number, level):
    parts = level["parts"]
    by_touch = number % 2 == 0
    turn = number % len(parts)
    order = parts[turn:] + parts[:turn]
    how = "with a finger, taken off its centre," if by_touch else "with the mouse (the driver's drag2d)"
    out = [f"# Build a Truck, level {number}: {level['title']}.",
           f"# Each of the five parts is dragged {how} from its loose",
           "# place to its slot and dropped a little off centre, as a child drops it;",
           "# it snaps in with its sound and the bar moves on a fifth. The panel shows",
           "# 0.5 s after the last part, with its win sound; its Next button advances",
           "# the level counter and reloads the scene. Points are world (x, y).",
           "# Made by tools/assembly_levels.py with the level.",
           f"prefs set levelTruckGame1 {number}",
           "load Game1Level",
           "step",
           f'expect get /Canvas/LevelBadge/Label Text.text == "Level {number}"',
           "expect count type:PartBottom == 5",
           "expect get /Canvas/Progress/Fill Image.fillAmount == 0",
           "sounds"]
    for k, (name, _, slot, spot) in enumerate(order):
        out += drag_lines(number, k, name, SPOTS[spot], slot, by_touch)
    out += ["expect get /Canvas/LevelComplete activeSelf == false",
            "wait 0.45",
            "expect get /Canvas/LevelComplete activeSelf == false",
            "wait 0.1",
            "expect get /Canvas/LevelComplete activeSelf == true",
            "expect get /ConfettiLeft activeSelf == true",
            "expect get /ConfettiRight activeSelf == true",
            'expect sounds contains "GAMEWIN"',
            "ads"]
    after = number % 16 + 1
    out += [f"# Next: the counter moves on{' and starts again at 1' if after == 1 else ''}, an advertisement is asked for and the scene reloads.",
            "press /Canvas/LevelComplete/Card/Next",
            "frames 2",
            'expect sounds == ["BUTTONPRESS"]',
            f"expect prefs get levelTruckGame1 == {after}",
            'expect ads contains "interstitial"',
            'expect scene == {name: "Game1Level", index: 12}',
            f'expect get /Canvas/LevelBadge/Label Text.text == "Level {after}"',
            "expect get /GameManager GameManagerGame1._startPart == 0",
            "expect get /Canvas/LevelComplete activeSelf == false",
            "expect count type:PartBottom{PartBottom.mouseButtonReleased=false} == 5"]
    return "\n".join(out) + "\n"


# Screens the narrow places are checked on: upright phones and a tablet, a
# square screen; and the wide ones (16:9, 16:10, 5:4, 4:3, 21:9), where the
# parts lie beside the truck.
NARROW_SCREENS = [(720, 1280), (1080, 1920), (1080, 2340), (768, 1024), (1024, 1024)]
WIDE_SCREENS = [(1280, 720), (1280, 800), (1280, 1024), (1024, 768), (2560, 1080)]


def screens_script(levels_list):
    out = ["# Build a Truck on every screen shape, every level: each loose part and",
           "# each slot is at least 5.2% of the screen's short side (56 pixels of",
           "# 1080, a child's fingertip), wholly on the screen above the banner's",
           "# strip, under no UI image or label, and no loose part lies on another.",
           "# Upright (and square) the parts lie above and under the truck",
           "# (PartBottom.narrowPlace) and the view is 12.4 units wide; wide screens",
           "# keep them beside it. A failure names the part or slot, its box in",
           "# pixels and what is wrong (LevelManagerGame1.looseFaults).",
           "# Made by tools/assembly_levels.py with the levels."]
    for number, _ in enumerate(levels_list, start=1):
        out += [f"prefs set levelTruckGame1 {number}", "load Game1Level", "wait 1"]
        for w, h in NARROW_SCREENS:
            out += [f"screen {w} {h}",
                    'expect get "/Main Camera" AssemblyCamera.narrow == true',
                    "expect get /BuildPoint/Level LevelManagerGame1.looseFaults == []"]
        for w, h in WIDE_SCREENS:
            out += [f"screen {w} {h}",
                    'expect get "/Main Camera" AssemblyCamera.narrow == false',
                    "expect get /BuildPoint/Level LevelManagerGame1.looseFaults == []"]
    return "\n".join(out) + "\n"


def main():
    for number, level in enumerate(levels(), start=1):
        path = os.path.join(OUT, f"AssemblyLevel{number:02d}.template")
        with open(path, "w") as fh:
            fh.write(template(number, level))
        with open(os.path.join(SCRIPTS, f"assembly_level_{number:02d}.txt"), "w") as fh:
            fh.write(script(number, level))
    with open(os.path.join(SCRIPTS, "assembly_screens_parts.txt"), "w") as fh:
        fh.write(screens_script(list(levels())))
    print(f"wrote {number} level templates and their scripts")


if __name__ == "__main__":
    main()
