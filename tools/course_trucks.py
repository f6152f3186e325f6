#!/usr/bin/env python3
# Writes the course's truck templates (the driving trucks and the carousel's
# models) from one shape per truck, so both stay alike, and the menu yard's
# two free-driving trucks.
#   python3 tools/course_trucks.py   (rewrites the CourseTruck*, CourseMenuTruck* and CourseYard* templates)
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import truck_looks as looks
T = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "templates")

trucks = [
  ("CourseTruckFire", "CourseMenuTruckFire", "Fire Truck", "#FF3B30", "#FFFFFF", "fire"),
  ("CourseTruckDump", "CourseMenuTruckDump", "Dump Truck", "#FFC93C", "#FF8E3C", "dump"),
  ("CourseTruckMixer", "CourseMenuTruckMixer", "Mixer Truck", "#4D96FF", "#E0E0E0", "mixer"),
  ("CourseTruckTanker", "CourseMenuTruckTanker", "Tanker Truck", "#6BCB77", "#FFFFFF", "tanker"),
]

def box(name, pos, scale, colour, rot=None, flat=False):
    # A rounded box filling `scale`: the one rounded box all the trucks share,
    # stretched (the truck's parts are toys: no sharp edges).
    size = tuple(float(v) for v in scale.strip("()").split(","))
    p = tuple(float(v) for v in pos.strip("()").split(","))
    r = tuple(float(v) for v in rot.strip("()").split(",")) if rot else None
    return "    " + looks.part(name, p, "roundedBox", size, colour, round=0.2, flat=flat, rot=r)

def prim(name, kind, pos, scale, colour, rot=None):
    r = f" rotation: {rot}" if rot else ""
    return (f"    entity {name} {{ position: {pos}{r} scale: {scale} MeshFilter {{ primitive: {kind} }} "
            f"MeshRenderer {{ material: {{ color: \"{colour}\" }} }} }}")

def model(kind, body, trim):
    # The cab faces +z; the chassis is dark, the load on the back tells the truck.
    # The cab with its face (tools/truck_looks.py), side windows and bumper.
    m = [
      box("Chassis", "(0, 1.0, 0)", "(2.2, 0.5, 4.7)", "#3A3D4D"),
      "    " + looks.body("Cab", (0, 1.95, 1.45), (2.3, 1.5, 1.7), body),
      # The course and the carousel show the truck's side: its eyes are in the side windows.
      *("    " + l for l in looks.face(0, 1.95, 1.45, 2.3, 1.5, 1.7, eyes=False)),
      *("    " + l for l in looks.side_windows(0, 1.95, 1.45, 2.3, 1.5, 1.7)),
      *("    " + l for l in looks.side_eyes(0, 1.95, 1.45, 2.3, 1.5, 1.7)),
      "    " + looks.bumper("Bumper", (0, 1.12, 2.4), (2.3, 0.3, 0.3)),
    ]
    if kind == "fire":
        m += [box("Body", "(0, 1.85, -0.9)", "(2.3, 1.3, 3.0)", body),
              box("Stripe", "(0, 1.75, -0.9)", "(2.34, 0.2, 3.02)", trim, flat=True),
              box("Ladder", "(0, 2.65, -0.6)", "(0.9, 0.15, 3.6)", "#D9D9D9"),
              prim("Siren", "sphere", "(0, 2.85, 1.45)", "(0.5, 0.35, 0.5)", "#4D96FF")]
    elif kind == "dump":
        m += [box("Bed", "(0, 1.9, -0.9)", "(2.4, 1.2, 3.0)", trim, rot="(-8, 0, 0)"),
              box("Load", "(0, 2.45, -1.0)", "(2.0, 0.5, 2.4)", "#A0522D")]
    elif kind == "mixer":
        m += [prim("Drum", "capsule", "(0, 2.1, -0.9)", "(1.9, 1.6, 1.9)", trim, rot="(70, 0, 0)"),
              box("DrumStripe", "(0, 2.1, -0.9)", "(1.95, 0.3, 1.95)", body, rot="(70, 0, 0)")]
    elif kind == "tanker":
        m += [prim("Tank", "capsule", "(0, 2.0, -0.9)", "(2.0, 1.7, 2.0)", trim, rot="(90, 0, 0)"),
              box("TankBand", "(0, 2.0, -0.9)", "(2.05, 2.05, 0.3)", body)]
    return m

wheels = [("FL", -1.15, 1.5), ("FR", 1.15, 1.5), ("RL", -1.15, -1.5), ("RR", 1.15, -1.5)]
tyre = 'entity Tyre {{ {wheel} }}'

for course, menu, name, body, trim, kind in trucks:
    hub = "#C9CCD6"
    wheel = looks.tyre(1.0, 1.25, hub)
    meshes = "\n".join(f"  entity Tyre{w} {{ position: ({x}, 0.7, {z}) {tyre.format(wheel=wheel)} }}" for w, x, z in wheels)
    colliders = "\n".join(
        f"  entity Wheel{w} {{ position: ({x}, 1.1, {z}) WheelCollider {{ radius: 0.62, mass: 25, suspensionDistance: 0.4,"
        f" suspensionSpring: {{ spring: 40000, damper: 5000, targetPosition: 0.5 }} }} }}" for w, x, z in wheels)
    refs_w = ", ".join(f"@./Wheel{w}:WheelCollider" for w, _, _ in wheels)
    refs_m = ", ".join(f"@./Tyre{w}" for w, _, _ in wheels)
    lines = [
      f"# The course's {name.lower()}: it drives while the screen is held (the hold",
      "# pushes it and feeds the accelerator axis), rolls on four wheel colliders",
      "# and is kept on the centre line, upright and facing along the course.",
      f"entity \"{name}\" {{",
      '  tag: "Player"',
      "  Rigidbody { mass: 1000, angularDrag: 1, constraints: [FreezePositionX, FreezeRotationY, FreezeRotationZ] }",
      "  BoxCollider { size: (2.4, 1.5, 4.8), center: (0, 1.6, 0) }",
      "  TouchHoldAccelerate { isGrounded: true, deadHeight: -10, speed: 6, _destroyCoinEffect: template(\"CourseCoinBurst\") }",
      "  CarSelfRighting",
      "  CarController {",
      "    m_CarDriveType: FourWheelDrive",
      f"    m_WheelColliders: [{refs_w}]",
      f"    m_WheelMeshes: [{refs_m}]",
      "    m_CentreOfMassOffset: (0, 0.8, 0)",
      "    m_MaximumSteerAngle: 25, m_SteerHelper: 0.6, m_TractionControl: 0.5",
      "    m_FullTorqueOverAllWheels: 2500, m_ReverseTorque: 600, m_Downforce: 100",
      "    m_SpeedType: MPH, MaxCarSpeed: 30, m_SlipLimit: 0.4, m_BrakeTorque: 20000",
      "  }",
      "  CarUserControl { inputType: Mobile }",
      "  # The first child: the truck's top, which tells it has not tipped.",
      "  entity FlipDetector { position: (0, 3, 0) }",
      colliders,
      meshes,
      "  entity Model {",
      *model(kind, body, trim),
      "  }",
      "}",
    ]
    open(os.path.join(T, course + ".template"), "w").write("\n".join(lines) + "\n")
    mlines = [
      f"# The carousel's {name.lower()}: the course truck's looks, standing still.",
      f"entity \"{name}\" {{",
      "\n".join(f"  entity Tyre{w} {{ position: ({x}, 0.7, {z}) {tyre.format(wheel=looks.tyre(1.0, 1.25, hub))} }}" for w, x, z in wheels),
      "  entity Model {",
      *model(kind, body, trim),
      "  }",
      "}",
    ]
    open(os.path.join(T, menu + ".template"), "w").write("\n".join(mlines) + "\n")


# ---- the menu yard's free-driving trucks ----
yard_wheels = [("FL", -0.85, 1.0), ("FR", 0.85, 1.0), ("RL", -0.85, -1.0), ("RR", 0.85, -1.0)]
yard_tyre = f"entity Tyre {{ {looks.tyre(0.7, 0.8)} }}"

def yard_box(name, pos, scale, colour, flat=False):
    size = tuple(float(v) for v in scale.strip("()").split(","))
    p = tuple(float(v) for v in pos.strip("()").split(","))
    return "  " + looks.part(name, p, "roundedBox", size, colour, round=0.2, flat=flat)

def truck(fname, name, comment, body, trim, controller, extra):
    lines = [comment, f"entity \"{name}\" {{",
             "  Rigidbody { mass: 400, angularDrag: 0.5, constraints: [FreezeRotationX, FreezeRotationZ] }",
             "  BoxCollider { size: (1.7, 1.0, 3.2), center: (0, 1.1, 0) }",
             '  AudioSource { clip: asset("ENGINE"), loop: true, playOnAwake: true, volume: 0.25 }',
             controller,
             "  entity CentreOfMass { position: (0, 0.5, 0) }"]
    for w, x, z in yard_wheels:
        lines.append(f"  entity Wheel{w} {{ position: ({x}, 0.8, {z}) WheelCollider {{ radius: 0.4, mass: 15, suspensionDistance: 0.25,"
                     f" suspensionSpring: {{ spring: 20000, damper: 2500, targetPosition: 0.5 }} }} }}")
    for w, x, z in yard_wheels:
        lines.append(f"  entity Tyre{w} {{ position: ({x}, 0.45, {z}) {yard_tyre} }}")
    lines += [yard_box("Chassis", "(0, 0.75, 0)", "(1.5, 0.35, 3.0)", "#3A3D4D"),
              "  " + looks.body("Cab", (0, 1.35, 0.8), (1.6, 0.9, 1.2), body),
              *("  " + l for l in looks.face(0, 1.35, 0.8, 1.6, 0.9, 1.2)),
              *("  " + l for l in looks.side_windows(0, 1.35, 0.8, 1.6, 0.9, 1.2))]
    lines += extra
    lines.append("}")
    open(os.path.join(T, fname + ".template"), "w").write("\n".join(lines) + "\n")

refs = lambda kind: ", ".join(f"@./{kind}{w}" + (":WheelCollider" if kind == "Wheel" else "") for w, _, _ in yard_wheels)
truck("CourseYardToyTruck", "Toy Truck",
      "# The menu yard's toy truck: the on-screen joystick rolls it forwards and\n"
      "# backwards (it does not steer); with the stick at rest it brakes. Its\n"
      "# engine hums higher as it goes.",
      "#FF5FA2", "#FFFFFF",
      "  CarScriptCgcs {\n    maxTorque: 150, m_BrakeTorque: 600\n    t_CenterOfMass: @./CentreOfMass\n"
      f"    wheelCollider: [{refs('Wheel')}]\n    wheelMesh: [{refs('Tyre')}]\n    highAccel: @.:AudioSource\n  }}",
      [yard_box("Bed", "(0, 1.15, -0.7)", "(1.6, 0.5, 1.7)", "#FFC93C")])
truck("CourseYardJeep", "Jeep",
      "# The menu yard's jeep: the on-screen joystick steers it (left and right)\n"
      "# and drives it (up and down) through the \"Horizontal\" and \"Vertical\" axes.",
      "#2EC4B6", "#FFFFFF",
      "  CarScriptCgcsHummer {\n    maxTorque: 150, maxSteerAngle: 30\n    t_CenterOfMass: @./CentreOfMass\n"
      f"    wheelCollider: [{refs('Wheel')}]\n    wheelMesh: [{refs('Tyre')}]\n    highAccel: @.:AudioSource\n    rb: @.:Rigidbody\n  }}",
      [yard_box("Roof", "(0, 1.85, 0.2)", "(1.6, 0.1, 2.2)", "#2B2D42"),
       yard_box("Spare", "(0, 1.1, -1.62)", "(0.7, 0.7, 0.2)", "#2B2D42")])

