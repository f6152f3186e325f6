#!/usr/bin/env python3
# Writes the course's tile templates. Each tile's root is scaled on z by its
# length (the course generator reads the length there); its content sits
# under "Content", which undoes the scale, so everything in it is in plain
# units with z = 0 at the tile's middle.
#   python3 tools/course_tiles.py   (rewrites assets/templates/CourseTile*.template)
import math, os
T = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "templates")
ROAD = "#5A5F73"; VERGE = "#7BD389"; LINE = "#FFFFFF"; DIRT = "#C68B59"; WATER = "#4D96FF"; EARTH = "#B9804A"
BOTTOM = -12  # the meadow far below
VERGE_TOP = -0.1  # the verges' top, a little under the road's

def f(v): return f"{v:.3f}".rstrip("0").rstrip(".") if isinstance(v, float) else str(v)
def vec(*a): return "(" + ", ".join(f(float(x)) for x in a) + ")"

class Tile:
    def __init__(self, name, length, comment):
        self.name, self.length, self.comment, self.items = name, length, comment, []
    def add(self, s): self.items.append(s)
    def solid(self, name, pos, size, colour, rot=None, collide=True, flat=False, extra=""):
        r = f" rotation: {vec(*rot)}" if rot else ""
        c = " BoxCollider { }" if collide else ""
        sh = ", shading: Flat" if flat else ""
        self.add(f"entity {name} {{ position: {vec(*pos)}{r} scale: {vec(*size)} MeshFilter {{ primitive: box }} "
                 f"MeshRenderer {{ material: {{ color: \"{colour}\"{sh} }} }}{c}{extra} }}")
    def road(self, name, z0, z1):
        zc, ln = (z0 + z1) / 2, z1 - z0
        self.solid(name, (0, -0.5, zc), (12, 1, ln), ROAD)
        self.solid(name + "VergeL", (-8, -0.6, zc), (4, 1, ln), VERGE, collide=False)
        self.solid(name + "VergeR", (8, -0.6, zc), (4, 1, ln), VERGE, collide=False)
        self.earth(name + "Earth", z0, z1, -1)
        # dashes down the middle
        z = z0 + 1.5
        i = 0
        while z + 1 < z1:
            self.solid(f"{name}Dash{i}", (0, 0.01, z + 1), (0.4, 0.02, 2), LINE, collide=False, flat=True)
            z += 5; i += 1
    def earth(self, name, z0, z1, top):
        # the ground under the road, down to the meadow (looks only)
        self.solid(name, (0, (top + BOTTOM) / 2, (z0 + z1) / 2), (20, top - BOTTOM, z1 - z0), EARTH, collide=False)
    def ramp(self, name, z0, y0, length, angle, colour="#FF8E3C"):
        # A slope whose top surface starts at (z0, y0) and climbs (angle > 0)
        # or drops (angle < 0) along z over `length`.
        a = math.radians(angle)
        zt, yt = z0 + length / 2 * math.cos(a), y0 + length / 2 * math.sin(a)
        # the box centre is half its thickness below the top surface
        zc, yc = zt + 0.5 * math.sin(a), yt - 0.5 * math.cos(a)
        self.solid(name, (0, yc, zc), (12, 1, length), colour, rot=(-angle, 0, 0))
        return z0 + length * math.cos(a), y0 + length * math.sin(a)
    # ---- scenery beside the road (looks only; the shapes of platform/render/shapes.h) ----
    def shape(self, name, pos, kind, size, colour, scale=None, rot=None, extra=""):
        r = f" rotation: {vec(*rot)}" if rot else ""
        sc = f" scale: {f(float(scale))}" if scale is not None else ""
        self.add(f"entity {name} {{ position: {vec(*pos)}{r}{sc} MeshFilter {{ shape: {{ kind: {kind}, size: {vec(*size)}{extra} }} }} "
                 f"MeshRenderer {{ material: {{ color: \"{colour}\" }} }} }}")
    def trunk(self, name, x, z, width, height):
        # A cylinder is 2 high.
        self.add(f"entity {name} {{ position: {vec(x, VERGE_TOP + height / 2, z)} scale: {vec(width, height / 2, width)} "
                 f"MeshFilter {{ primitive: cylinder }} MeshRenderer {{ material: {{ color: \"#8B5A2B\" }} }} }}")
    def tree(self, name, x, z, colour="#3FA34D", size=2.6, seed=2):
        # A trunk with a lumpy crown; every tree shares one crown mesh per seed.
        self.trunk(name + "Trunk", x, z, size * 0.2, size * 0.8)
        self.shape(name + "Top", (x, VERGE_TOP + size * 1.1, z), "crown", (1, 0.92, 1), colour, scale=size, extra=f", seed: {seed}")
    def pine(self, name, x, z, size=3.5):
        self.trunk(name + "Trunk", x, z, size * 0.12, size * 0.2)
        self.shape(name + "Top", (x, VERGE_TOP + size * 0.6, z), "pine", (0.6, 1, 0.6), "#2E9E4F", scale=size)
    def bush(self, name, x, z, colour="#56C271"):
        # Every bush is one mesh: one draw for them all.
        self.shape(name, (x, VERGE_TOP + 0.45, z), "bush", (2.2, 1, 1.3), colour)
    def fence(self, name, x, z0, z1):
        # Along the road (z), on the verge at x.
        ln = z1 - z0
        self.shape(name, (x, VERGE_TOP + 0.5, (z0 + z1) / 2), "fence", (ln, 1, 0.16), "#FFFFFF", rot=(0, 90, 0))
    def coin(self, i, z, y=1.5):
        self.add(f"entity Coin{i} {{ template: template(\"CourseCoin\") position: {vec(0, y, z)} }}")
    def write(self):
        body = "\n".join("    " + s for s in self.items)
        text = (f"{self.comment}\nentity {self.name} {{\n  scale: (1, 1, {self.length})\n"
                f"  entity Content {{\n    scale: (1, 1, {1 / self.length:.9g})\n{body}\n  }}\n}}\n")
        open(os.path.join(T, self.name + ".template"), "w").write(text)

# ---- start ----
t = Tile("CourseTileStart", 30, "# The course's first tile: a flat stretch under the start arch, where the\n"
         "# truck is built; the respawn search puts a fallen truck back here.")
t.solid("Road", (0, -0.5, 0), (12, 1, 30), ROAD)
t.solid("VergeL", (-8, -0.6, 0), (4, 1, 30), VERGE, collide=False)
t.solid("VergeR", (8, -0.6, 0), (4, 1, 30), VERGE, collide=False)
t.earth("Earth", -15, 15, -1)
t.solid("StartLine", (0, 0.01, 0), (12, 0.02, 1), LINE, collide=False, flat=True)
t.solid("PostL", (-7, 3, 0), (0.8, 6, 0.8), "#FFFFFF", collide=False)
t.solid("PostR", (7, 3, 0), (0.8, 6, 0.8), "#FFFFFF", collide=False)
t.solid("Banner", (0, 6.5, 0), (15, 1.6, 0.4), "#6BCB77", collide=False, flat=True)
t.bush("BushL", -8.6, -9)
t.bush("BushR", -8.6, 9, "#7BD389")
t.add('entity BannerText { position: (8, 6.5, 0) rotation: (0, -90, 0) TextMesh { text: "GO!", fontSize: 120, characterSize: 0.14, bold: true, color: (1, 1, 1) } }')
t.write()

# ---- plain road with coins ----
t = Tile("CourseTileRoad", 30, "# A straight stretch with a line of coins to drive through.")
t.road("Road", -15, 15)
for i, z in enumerate([-8, -4, 0, 4, 8]): t.coin(i, z)
t.tree("Tree", -8.6, -5, seed=1)
t.pine("Pine", -8.8, 8)
t.fence("Fence", -6.6, -14, 4)
t.bush("Bush", -8.4, 1.5)
t.add('entity Flower { position: (9, 0.3, 6) scale: (0.8, 0.8, 0.8) MeshFilter { primitive: sphere } MeshRenderer { material: { color: "#FF5FA2" } } }')
t.bush("BushNear", 8.6, -9, "#7BD389")
t.write()

# ---- jump over a gap ----
t = Tile("CourseTileJump", 44, "# A jump: a run-up, a ramp, a gap with a fail zone below it, and a landing\n"
         "# slope. Held all the way, the truck flies over; let go before the ramp,\n"
         "# it is too slow and drops into the gap.")
t.road("RunUp", -22, -6.5)
z1, h = t.ramp("Ramp", -6.5, 0, 8, 14)
t.earth("RampEarth", -6.5, z1 - 0.6, -0.9)
for i in range(3):
    zs = -6.5 + (i + 0.7) * (z1 + 6.5) / 3.4
    t.solid(f"Chevron{i}", (0, (zs + 6.5) * math.tan(math.radians(14)) + 0.02, zs), (10, 0.05, 0.6), "#FF3B30", rot=(-14, 0, 0), collide=False, flat=True)
gap = 7.0
z2 = z1 + gap
t.solid("Landing", (0, (h - 6) / 2, z2 + 1.25), (12, h + 6, 2.5), "#FF8E3C")
t.earth("LandingEarth", z2, z2 + 2.5, -6)
z3, _ = t.ramp("LandingSlope", z2 + 2.5, h, h / math.sin(math.radians(10)), -10)
t.earth("SlopeEarth", z2 + 2.5, z3 - 0.5, -0.9)
t.road("RunOut", z3 - 0.3, 22)
t.add(f'entity FailZone {{ tag: "ContactBox" layer: "Ignore Raycast" position: {vec(0, -2.25, (z1 + z2) / 2)} '
      f'BoxCollider {{ isTrigger: true, size: {vec(16, 3.5, gap + 1)} }} }}')
t.solid("Water", (0, -7, (z1 + z2) / 2), (20, 0.2, gap + 0.4), WATER, collide=False, flat=True)
for i, (dz, y) in enumerate([(1.5, 3.8), (3.5, 4.4), (5.5, 3.8)]): t.coin(i, z1 + dz, y)
t.coin(3, -14)
t.coin(4, z3 + 0.5 if z3 + 0.5 < 21 else 20)
t.write()


# ---- hills ----
t = Tile("CourseTileHills", 40, "# A hump to drive over, with coins on its top.")
t.road("RoadIn", -20, -12)
za, ya = t.ramp("Up", -12, 0, 10, 8, "#9ED56B")
t.solid("Top", (0, ya - 0.5, za + 2), (12, 1, 4), "#9ED56B")
zb, _ = t.ramp("Down", za + 4, ya, 10, -8, "#9ED56B")
t.solid("Hill", (0, ya / 2 - 0.6, (-12 + zb) / 2), (11.6, ya, zb + 12 - 4), "#7BC950", collide=False)
t.pine("PineA", -8.6, -17, 3)
t.pine("PineB", -8.8, 16, 4)
t.tree("Tree", -8.5, 11, "#FFB830", 2.2, seed=2)
t.earth("HillEarth", -12, zb - 0.3, -1)
t.road("RoadOut", zb - 0.3, 20)
for i, z in enumerate([za - 3, za + 1, za + 3, za + 7]): t.coin(i, z, ya + 1.6 if -1 < z - za < 5 else ya + 0.6)
t.write()

# ---- crates that burst ----
t = Tile("CourseTileCrates", 30, "# Crates across the road that burst when the truck hits them, and one\n"
         "# obstacle drawn at random from its variants.")
t.road("Road", -15, 15)
for i, z in enumerate([-8, -1]):
    t.add(f'entity Crate{i} {{ template: template("CourseObstacleCrate") position: {vec(0, 0, z)} }}')
t.add('entity Spawner { position: (0, 0, 7) ObstacleRendering { _obstacle: [template("CourseObstacleCrate"), '
      'template("CourseObstacleBarrel"), template("CourseObstacleCones")] } }')
for i, z in enumerate([-4.5, 3, 11]): t.coin(i, z)
t.fence("Fence", -6.6, -12, 12)
t.bush("Bush", -8.6, -10)
t.tree("Tree", -8.6, 9, "#FF8FB1", 2.4, seed=2)
t.write()

# ---- crane with hanging crates ----
t = Tile("CourseTileCrane", 30, "# A crane over the road with crates hanging from it: each lets go when the\n"
         "# truck drives in under it, and drops away behind.")
t.road("Road", -15, 15)
t.solid("PostL", (-7, 5, 0), (0.8, 10, 0.8), "#FFC93C", collide=False)
t.solid("PostR", (7, 5, 0), (0.8, 10, 0.8), "#FFC93C", collide=False)
t.solid("Beam", (0, 10.2, 0), (15, 0.8, 0.8), "#FFC93C", collide=False)
t.solid("Arm", (0, 10.2, -5), (0.8, 0.8, 11), "#FFC93C", collide=False)
for i, z in enumerate([-8, -4, 0]):
    t.add(f'entity Rope{i} {{ position: {vec(0, 9.1, z)} scale: (0.1, 1.6, 0.1) MeshFilter {{ primitive: box }} MeshRenderer {{ material: {{ color: "#3A3D4D" }} }} }}')
    t.add(f'entity Hanging{i} {{ template: template("CourseHangingCrate") position: {vec(0, 7.4, z)} }}')
for i, z in enumerate([-10, -6, -2, 2, 6]): t.coin(i, z)
t.write()

# ---- finish ----
t = Tile("CourseTileFinish", 30, "# The last tile: the finish line (named \"Finish\", for the progress bar) and\n"
         "# the finish gate (tagged \"FinishBox\"): bumping into the gate wins.")
t.road("Road", -15, 15)
t.add('entity Finish { position: (0, 0.02, 3.1) '
      'entity Checks { scale: (12, 0.02, 1.2) MeshFilter { primitive: box } MeshRenderer { material: { color: "#FFFFFF", shading: Flat } } } }')
for i in range(6):
    t.solid(f"Check{i}", (-5 + 2 * i, 0.04, 3.1), (1, 0.02, 1.2), "#2B2D42", collide=False, flat=True)
t.add('entity Gate { tag: "FinishBox" position: (0, 2.5, 6) scale: (12, 5, 1) MeshFilter { primitive: box } '
      'MeshRenderer { material: { color: "#FF5FA2" } } BoxCollider { } }')
t.add('entity GateText { position: (6.6, 2.5, 6) rotation: (0, -90, 0) TextMesh { text: "FINISH", fontSize: 120, characterSize: 0.12, bold: true, color: (1, 1, 1) } }')
t.solid("PostL", (-7, 3.5, 6), (0.8, 7, 0.8), "#FFFFFF", collide=False)
t.solid("PostR", (7, 3.5, 6), (0.8, 7, 0.8), "#FFFFFF", collide=False)
for i, (x, c) in enumerate([(-7, "#FFC93C"), (7, "#4D96FF")]):
    t.add(f'entity Balloon{i} {{ position: {vec(x, 8, 6)} scale: (1.4, 1.7, 1.4) MeshFilter {{ primitive: sphere }} MeshRenderer {{ material: {{ color: "{c}" }} }} }}')
t.coin(0, -8)
t.coin(1, -3)
t.bush("Bush", -8.6, -10)
t.tree("Tree", -8.6, 12, "#3FA34D", 2.6, seed=1)
t.write()


# ---- traps ----
t = Tile("CourseTileTraps", 44, "# The trap run: a switch plate sets a crusher, a swinging hammer and a\n"
         "# turnstile going as the truck drives onto it. Each strikes only after a\n"
         "# truck that keeps going has passed; one that stops on the way is knocked\n"
         "# and put back at the start.")
t.road("Road", -22, 22)
P = "@/CourseTileTraps/Content/"
t.add('entity Switch { position: (0, 0.08, -17) Rigidbody { isKinematic: true } BoxCollider { size: (10, 0.16, 2) } '
      f'StuntTrap {{ kind: Switch, amplitude: 0.1, linked: [{P}Crusher:StuntTrap, {P}Hammer:StuntTrap, {P}Turnstile:StuntTrap] }} '
      'entity Plate { scale: (10, 0.16, 2) MeshFilter { primitive: box } MeshRenderer { material: { color: "#FF3B30" } } } '
      'entity Skin { BoxCollider { isTrigger: true, size: (10, 3, 2.4), center: (0, 1.5, 0) } } }')
# crusher: its frame, and the block that drops onto the road
t.solid("CrusherPostL", (-3, 5, -8), (0.6, 10, 0.6), "#3A3D4D", collide=False)
t.solid("CrusherPostR", (3, 5, -8), (0.6, 10, 0.6), "#3A3D4D", collide=False)
t.solid("CrusherTop", (0, 10, -8), (6.6, 0.6, 0.6), "#3A3D4D", collide=False)
t.add('entity Crusher { position: (0, 7.75, -8) Rigidbody { isKinematic: true } BoxCollider { size: (3, 2.5, 2.5) } '
      'StuntTrap { kind: Falling, amplitude: 5.5, period: 3, delay: 1.2, startsItself: false } '
      'entity Block { scale: (3, 2.5, 2.5) MeshFilter { primitive: box } MeshRenderer { material: { color: "#B983FF" } } } '
      'entity Skin { BoxCollider { isTrigger: true, size: (3.6, 3.1, 3.1) } } }')
# hammer: hangs from a beam, resting out to the side
t.solid("HammerPostL", (-7, 5.5, 2), (0.6, 11, 0.6), "#3A3D4D", collide=False)
t.solid("HammerPostR", (7, 5.5, 2), (0.6, 11, 0.6), "#3A3D4D", collide=False)
t.solid("HammerBeam", (0, 10.6, 2), (14.6, 0.6, 0.6), "#3A3D4D", collide=False)
t.add('entity Hammer { position: (0, 10, 2) rotation: (0, 0, 75) Rigidbody { isKinematic: true } '
      'StuntTrap { kind: Swinging, amplitude: 75, period: 3, delay: 1.7, startsItself: false } '
      'entity Arm { position: (0, -3.5, 0) scale: (0.3, 7, 0.3) MeshFilter { primitive: box } MeshRenderer { material: { color: "#C9CCD6" } } } '
      'entity Head { position: (0, -7.5, 0) BoxCollider { size: (2, 2, 2) } '
      'entity Look { scale: (2, 2, 2) MeshFilter { primitive: box } MeshRenderer { material: { color: "#FF8E3C" } } } '
      'entity Skin { BoxCollider { isTrigger: true, size: (2.6, 2.6, 2.6) } } } }')
# turnstile: a bar beside the road that turns across it
t.solid("TurnstilePost", (-8, 1, 12), (0.8, 2, 0.8), "#3A3D4D", collide=False)
t.add('entity Turnstile { position: (-8, 1.3, 12) Rigidbody { isKinematic: true } '
      'StuntTrap { kind: Revolving, amplitude: 60, period: 6, delay: 2.7, startsItself: false } '
      'entity Bar { position: (0, 0, 5) BoxCollider { size: (0.8, 0.8, 10) } '
      'entity Look { scale: (0.8, 0.8, 10) MeshFilter { primitive: box } MeshRenderer { material: { color: "#FFC93C" } } } '
      'entity Skin { BoxCollider { isTrigger: true, size: (1.4, 1.4, 10.6) } } } }')
for i, z in enumerate([-12, -3, 7, 17]): t.coin(i, z)
t.write()

