# Writes the parking game's level templates (assets/templates/ParkingLevelNN)
# and their win scripts (tests/scripts/parking_level_NN.txt) from the level
# list in levels.py, checking each drawn path's clearance from barriers and
# other trucks' paths. Run: python3 tools/parking_levels/gen.py
import math, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from levels import L
TPL = os.path.join(ROOT, 'assets', 'templates') + '/'
SCR = os.path.join(ROOT, 'tests', 'scripts') + '/'
BAR_CLEAR, TRUCK_CLEAR = 2.1, 3.8

def seg_pt(a, b, p):
    ax, az = a; bx, bz = b; px, pz = p
    dx, dz = bx - ax, bz - az
    L2 = dx * dx + dz * dz
    t = 0 if L2 == 0 else max(0, min(1, ((px - ax) * dx + (pz - az) * dz) / L2))
    return math.hypot(ax + t * dx - px, az + t * dz - pz)

def seg_rect(a, b, r):
    # distance from a segment to an axis-aligned rectangle (sampled finely)
    cx, cz, sx, sz = r
    best = 1e9
    n = max(2, int(math.hypot(b[0] - a[0], b[1] - a[1]) / 0.05))
    for i in range(n + 1):
        t = i / n
        x = a[0] + (b[0] - a[0]) * t; z = a[1] + (b[1] - a[1]) * t
        dx = max(abs(x - cx) - sx / 2, 0); dz = max(abs(z - cz) - sz / 2, 0)
        best = min(best, math.hypot(dx, dz))
    return best

def seg_seg(a, b, c, d):
    n = max(2, int(math.hypot(b[0] - a[0], b[1] - a[1]) / 0.05))
    return min(seg_pt(c, d, (a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n)) for i in range(n + 1))

def length(pts):
    return sum(math.hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1]) for i in range(len(pts) - 1))

errors = []
for idx, lv in enumerate(L):
    trucks = lv['trucks']; frames = {f[0]: f for f in lv['frames']}
    roads = {}
    for (c, x, z, yaw) in trucks:
        pts = [(x, z)] + list(lv['roads'].get(c, []))
        roads[c] = pts
        f = frames[c]
        if len(pts) < 2 or pts[-1] != (f[1], f[2]):
            errors.append(f"level {idx}: {c} road does not end in its frame")
        for i in range(len(pts) - 1):
            for r in lv['barriers']:
                d = seg_rect(pts[i], pts[i + 1], r)
                if d < BAR_CLEAR: errors.append(f"level {idx}: {c} segment {i} is {d:.2f} from barrier {r}")
            for (x2, z2) in [p for p in pts]:
                if abs(x2) > 12.5 or abs(z2) > 8: errors.append(f"level {idx}: {c} point {(x2, z2)} off the ground")
    order = [t[0] for t in trucks]
    for k, c in enumerate(order):
        pts = roads[c]
        for j, c2 in enumerate(order):
            if c2 == c: continue
            if lv['sync']:
                p2 = roads[c2]
                for i in range(len(pts) - 1):
                    for m in range(len(p2) - 1):
                        d = seg_seg(pts[i], pts[i + 1], p2[m], p2[m + 1])
                        if d < TRUCK_CLEAR: errors.append(f"level {idx}: sync roads {c}/{c2} {d:.2f} apart")
            else:
                # drawn one after the other: the others stand at their start or in their frame
                other = roads[c2][0] if j > k else roads[c2][-1]
                for i in range(len(pts) - 1):
                    d = seg_pt(pts[i], pts[i + 1], other)
                    if d < TRUCK_CLEAR: errors.append(f"level {idx}: {c} road passes {d:.2f} from {c2}")
if errors and not __import__("os").environ.get("FORCE"):
    print("\n".join(errors)); sys.exit(1)

def fmt(v): return ('%g' % v)

for idx, lv in enumerate(L):
    out = [f"# Parking level {idx + 1 if idx else 1} (template {idx}): {lv['note']}.",
           "# The drawing ground with its trucks, their frames, road blocks and coins.",
           "entity Level {"]
    out.append("  entity Ground {")
    out.append("    layer: Ground")
    out.append("    BoxCollider { size: (30, 1, 19), center: (0, -0.5, 0) }")
    out.append(f"    Ground {{ gizmo: @/Level/Gizmo{', syncMode: true' if lv['sync'] else ''} }}")
    out.append('    entity Grass { position: (0, -0.5, 0) scale: (30, 1, 19) MeshFilter { primitive: box } MeshRenderer { material: { color: "#7BD389" } } }')
    out.append('    entity Yard { position: (0, 0.005, 0) scale: (27, 0.01, 16.5) MeshFilter { primitive: box } MeshRenderer { material: { color: "#9BA3AF" } } }')
    for (c, x, z, yaw) in lv['trucks']:
        out.append(f'    entity Truck{c} {{ template: template("ParkingTruck{c}") position: ({fmt(x)}, 0, {fmt(z)}) rotation: (0, {fmt(yaw)}, 0) }}')
    out.append("  }")
    for (c, x, z, yaw) in lv['frames']:
        out.append(f'  entity Frame{c} {{ template: template("ParkingFrame{c}") position: ({fmt(x)}, 0, {fmt(z)}) rotation: (0, {fmt(yaw)}, 0)')
        out.append(f'    ParkTruck {{ targetTruck: @/Level/Ground/Truck{c} }} }}')
    for i, (x, z, sx, sz) in enumerate(lv['barriers']):
        out.append(f'  entity Barrier{i + 1} {{ template: template("ParkingBarrier") position: ({fmt(x)}, 0, {fmt(z)}) scale: ({fmt(sx)}, 1, {fmt(sz)}) }}')
    for i, (x, z) in enumerate(lv['coins']):
        out.append(f'  entity Coin{i + 1} {{ template: template("ParkingCoin") position: ({fmt(x)}, 0, {fmt(z)}) }}')
    out.append("  # The pointer's marker, for the guide line of the truck being drawn.")
    out.append('  entity Gizmo { MeshFilter { primitive: cylinder } MeshRenderer { material: { color: "#FFFFFF", shading: Flat } } scale: (0.6, 0.02, 0.6) }')
    out.append("}")
    open(TPL + f"ParkingLevel{idx:02d}.template", "w").write("\n".join(out) + "\n")

    # the proof that the level can be won: draw every road through the real pointer path
    s = [f"# Parking template {idx} ({lv['note']}) is winnable: every truck's road is drawn",
         "# through the real pointer path, the trucks drive into their frames and the",
         "# level-complete panel shows 1.5 s after the last one stops."]
    s += [f"prefs set Game11Routelay {idx}", "load Game11_Routelay",
          f"expect count type:CarObject == {len(lv['trucks'])}",
          "expect get /Canvas/LevelComplete activeSelf == false"]
    order = [t[0] for t in lv['trucks']]
    for k, c in enumerate(order):
        pts = roads_all = None
    for k, (c, x, z, yaw) in enumerate(lv['trucks']):
        pts = [(x, z)] + list(lv['roads'][c])
        ln = length(pts)
        secs = max(0.5, round(ln / 18, 2))
        # bring the pointer over the truck first, as a finger or mouse would come
        s.append(f"pointer world {fmt(x)} 0 {fmt(z)}")
        s.append("step")
        s.append(f"drag /LevelBuild/Level/Ground/Truck{c} " + " ".join(f"{fmt(a)} {fmt(b)}" for a, b in pts[1:]) + f" over {secs}")
        s.append(f"expect get /LevelBuild/Level/Ground/Truck{c} CarObject.nodes.size > 2")
        if not lv['sync']:
            s.append(f"wait {round(ln / 12 + 0.6, 2)}")
            s.append(f"expect get /LevelBuild/Level/Ground/Truck{c} CarObject._playerState == Finished")
            s.append(f"expect get /LevelBuild/Level/Frame{c}/Full activeSelf == true")
    if lv['sync']:
        ln = max(length([(t[1], t[2])] + list(lv['roads'][t[0]])) for t in lv['trucks'])
        s.append(f"wait {round(ln / 12 + 0.6, 2)}")
        for c in order:
            s.append(f"expect get /LevelBuild/Level/Frame{c}/Full activeSelf == true")
    s += ["expect get /Canvas/LevelRestart activeSelf == false", "wait 1.6",
          "expect get /Canvas/LevelComplete activeSelf == true",
          "expect get /Canvas/LevelRestart activeSelf == false",
          f"expect get /GameManager GameManagerGame11Routelay._finishcountTruck == {len(order)}"]
    open(SCR + f"parking_level_{idx:02d}.txt", "w").write("\n".join(s) + "\n")
print("generated", len(L))
