#!/usr/bin/env python3
"""Monkey soak: random taps, drags, holds, keys, touches and button presses
over every scene of the build order, through the driver, for MINUTES of game
time per scene, on a build with AddressSanitizer and UndefinedBehaviorSanitizer.

    tools/soak.py MINUTES [--game BUILD-ASAN/app/truckyard] [--seed N] [--jobs N]
                  [--scene NAME ...] [--keep DIR]

A scene's run fails on a crash or any exit but the driver's own, on a
sanitizer report, or on an error line in the game's log. Scripts the monkey
makes may name buttons that are not there; the driver's replies to those are
not faults. Prints one line a scene and a summary; exit status 1 on a fault.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 720
FRAME = 1.0 / 60
KEYS = [27, 32, 13, 273, 274, 275, 276, ord("a"), ord("d"), ord("w"), ord("s")]


def monkey_script(rng, scene, minutes):
    """A script that loads `scene` and then does random things until
    `minutes` of game time have passed. Returns (script, actions)."""
    lines = ["load " + scene]
    left = minutes * 60.0
    actions = 0

    def frames(seconds):
        nonlocal left
        n = max(1, int(seconds / FRAME))
        left -= n * FRAME
        return n

    def point():
        return "%d %d" % (rng.randrange(WIDTH), rng.randrange(HEIGHT))

    while left > 0:
        actions += 1
        kind = rng.random()
        if kind < 0.30:  # a tap
            p = point()
            lines += ["pointer down " + p, "frames %d" % frames(rng.uniform(0.02, 0.2)), "pointer up " + p]
        elif kind < 0.50:  # a drag along a few points
            lines.append("pointer down " + point())
            for _ in range(rng.randrange(2, 8)):
                lines += ["pointer move " + point(), "frames %d" % frames(rng.uniform(0.02, 0.15))]
            lines.append("pointer up " + point())
        elif kind < 0.60:  # a hold where the pointer is
            lines += ["pointer move " + point(), "hold %.2f" % rng.uniform(0.1, 2.0)]
            left -= 1.0
        elif kind < 0.70:  # a key
            code = rng.choice(KEYS)
            lines += ["key down %d" % code, "frames %d" % frames(rng.uniform(0.02, 0.5)), "key up %d" % code]
        elif kind < 0.76:  # a press on some button of the scene, if it has one
            lines.append("press type:Button[%d]" % rng.randrange(12))
            left -= 2 * FRAME
        elif kind < 0.80:  # a tap or a drag that starts on something solid (a truck, a part)
            target = "type:%s[%d]" % (rng.choice(["BoxCollider", "SphereCollider", "BoxCollider2D"]), rng.randrange(8))
            r = rng.random()
            if r < 0.3:
                lines.append("tap " + target)
                left -= 2 * FRAME
            else:
                verb = "drag" if r < 0.75 else "drag2d"
                pts = " ".join("%.1f %.1f" % (rng.uniform(-15, 15), rng.uniform(-15, 15))
                               for _ in range(rng.randrange(1, 5)))
                seconds = rng.uniform(0.2, 3.0)
                lines.append("%s %s %s over %.2f" % (verb, target, pts, seconds))
                left -= seconds
        elif kind < 0.85:  # fingers
            lines += ["touches %d" % rng.randrange(1, 4), "frames %d" % frames(rng.uniform(0.05, 1.0)), "touches 0"]
        elif kind < 0.90:  # the joystick and axes, where a scene has them
            lines += ["joystick %.2f" % rng.uniform(-1, 1), "axis Horizontal %.2f" % rng.uniform(-1, 1),
                      "frames %d" % frames(rng.uniform(0.1, 1.0)), "axis Horizontal 0"]
        elif kind < 0.97:  # leave it alone a while
            lines.append("frames %d" % frames(rng.uniform(0.1, 5.0)))
        else:  # back to the scene (buttons wander off to others)
            lines.append("load " + scene)
            left -= 2 * FRAME
    lines.append("quit")
    return "\n".join(lines) + "\n", actions


def scenes_of(assets):
    out = []
    with open(os.path.join(assets, "build_order.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                out.append(line)
    return out


FAULT_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: ",
               "Segmentation fault", "Aborted")


def soak_scene(game, scene, minutes, seed, keep):
    rng = random.Random("%s/%d" % (scene, seed))
    script, actions = monkey_script(rng, scene, minutes)
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    start = time.monotonic()
    proc = subprocess.run([game, "--headless", "--prefs", ":memory:", "--seed", str(seed), "--script", "-"],
                          input=script, capture_output=True, text=True, env=env)
    seconds = time.monotonic() - start
    faults = []
    # The driver exits 1 when a command could not run (a button the monkey
    # named is not there); anything else is the game's own exit.
    if proc.returncode not in (0, 1):
        faults.append("exit status %d" % proc.returncode)
    for line in proc.stderr.splitlines():
        if line.startswith("error: ") or any(m in line for m in FAULT_MARKS):
            faults.append(line.strip())
    closing = proc.stdout.strip().splitlines()[-1:] or [""]
    if " passed, " not in closing[0]:
        faults.append("the script did not run to its end")
    if faults and keep:
        base = os.path.join(keep, scene)
        with open(base + ".script", "w") as f:
            f.write(script)
        with open(base + ".stderr", "w") as f:
            f.write(proc.stderr)
    return scene, actions, seconds, faults


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("minutes", type=float, help="game minutes per scene")
    ap.add_argument("--game", default=os.path.join(root, "build-asan", "app", "truckyard"))
    ap.add_argument("--assets", default=os.path.join(root, "assets"))
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--scene", action="append", help="only this scene (repeatable)")
    ap.add_argument("--keep", help="write failing scenes' scripts and logs here")
    args = ap.parse_args()
    scenes = args.scene or scenes_of(args.assets)
    keep = args.keep or tempfile.mkdtemp(prefix="truckyard-soak-")
    os.makedirs(keep, exist_ok=True)
    print("soak: %g game minutes on each of %d scenes, seed %d, failures kept in %s" % (
        args.minutes, len(scenes), args.seed, keep), flush=True)
    total_actions, failed = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = [pool.submit(soak_scene, args.game, s, args.minutes, args.seed, keep) for s in scenes]
        for run in runs:
            scene, actions, seconds, faults = run.result()
            total_actions += actions
            failed += bool(faults)
            print("soak: %-24s %7d actions in %6.1f s: %s" % (
                scene, actions, seconds, "clean" if not faults else "%d faults, first: %s" % (len(faults), faults[0])),
                flush=True)
    print("soak: %d scenes, %g game minutes each, %d random actions: %d with faults" % (
        len(scenes), args.minutes, total_actions, failed))
    if not args.keep and not os.listdir(keep):
        os.rmdir(keep)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
