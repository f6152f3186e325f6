#!/usr/bin/env python3
"""Kill test: real games advanced through the driver on a real store, killed
with SIGKILL at random moments.

Each run starts the headless game on one store file that lives through every
run (as on a child's tablet), feeds it a script that advances the parking
game and the number runner level by level and writes marker values, and
kills it after a random time. After each kill the store must pass
PRAGMA integrity_check, hold every value whose write had returned (the
driver prints a command's line only after the command, and so the write,
is done), and every level key must hold a level in its range.

    tools/killtest.py RUNS [--game BUILD/app/truckyard] [--seed N] [--keep DIR] [--advances N]

Prints one line per failure and a summary; exit status 1 on any failure.
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

# Level keys and their ranges: 0 is a key never written (a fresh store).
LEVEL_KEYS = {
    "Game11Routelay": 24,
    "Game1NumberPlus": 9,
    "Game1NumberMinus": 9,
    "Game1NumberMultiply": 9,
    "Game1NumberDivide": 9,
}
RUNNER_KEYS = ["Game1NumberPlus", "Game1NumberMinus", "Game1NumberMultiply", "Game1NumberDivide"]
ADVANCES_PER_RUN = 200  # a run's length; --advances changes it


def advance(level, limit):
    """The level after `level`, as the next-level button writes it."""
    return 1 if level + 1 > limit else level + 1


def make_script(rng, run, advances):
    """A driver script, and what each of its lines does to the store:
    ("set", key, value), ("advance", key), ("get", key), ("load", scene) or
    None."""
    lines, ops = [], []

    def add(line, op=None):
        lines.append(line)
        ops.append(op)

    scene = None
    for i in range(advances):
        if i % 10 == 0:
            add("prefs set killtest.run %d" % run, ("set", "killtest.run", run))
        if rng.random() < 0.5:
            key, want, button = "Game11Routelay", "Game11_Routelay", "NextLevelGame11Routelay"
        else:
            op = rng.randrange(4)
            key, want, button = RUNNER_KEYS[op], "Game1_Level_NumberZnak", "NextLevelGame7"
            add("prefs set Game1NumberZnak %d" % op, ("set", "Game1NumberZnak", op))
        if scene != want or i % 10 == 0:
            add("load " + want, ("load", want))
            add("prefs get " + key, ("get", key))
            scene = want
        # The level is won: the panel shows, and its button's action runs
        # (called, not pressed: a house advertisement may cover the screen).
        add("set /Canvas/LevelComplete activeSelf true")
        add("step")
        add("call /Canvas/LevelComplete/Card/Next %s.NextLevel" % button, ("advance", key))
        add("step")
        add("prefs get " + key, ("get", key))
        add("prefs set killtest.marker %d" % (run * 1000 + i), ("set", "killtest.marker", run * 1000 + i))
    return "\n".join(lines) + "\n", ops


def run_once(game, assets, store, script, kill_after):
    """Runs the game until it ends or `kill_after` seconds pass. Returns
    (killed, the JSON lines printed, every line printed, stderr)."""
    proc = subprocess.Popen(
        [game, "--headless", "--assets", assets, "--prefs", store, "--script", "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    err_chunks = []
    reader = threading.Thread(target=lambda: err_chunks.append(proc.stderr.read()), daemon=True)
    reader.start()
    timer = threading.Timer(kill_after, lambda: os.kill(proc.pid, signal.SIGKILL))
    timer.start()
    try:
        proc.stdin.write(script)
        proc.stdin.close()
    except BrokenPipeError:
        pass
    replies, printed = [], []
    for out in proc.stdout:
        printed.append(out)
        if out.startswith("{"):
            replies.append(json.loads(out))
    proc.wait()
    timer.cancel()
    reader.join(timeout=5)
    return proc.returncode == -signal.SIGKILL, replies, printed, "".join(err_chunks)


def read_store(store):
    """(the store's values, or None, and a problem or None)."""
    try:
        db = sqlite3.connect(store)
        verdict = db.execute("PRAGMA integrity_check").fetchone()[0]
        if verdict != "ok":
            return None, "corrupt: integrity_check says %r" % verdict
        values = dict(db.execute("SELECT key, value FROM prefs").fetchall())
        db.close()
        return values, None
    except sqlite3.Error as e:
        return None, "corrupt: %s" % e


def expected_values(before, ops, replies):
    """What the store must hold: the values before the run with every line
    that printed its reply applied; and what the one line in flight at the
    kill may have written as well ({key: value})."""
    model = dict(before)
    problems = []
    for op, reply in zip(ops, replies):
        if not reply.get("ok"):
            problems.append("error: the driver says %s" % reply.get("error"))
            continue
        if op is None:
            continue
        if op[0] == "set":
            model[op[1]] = op[2]
        elif op[0] == "advance":
            model[op[1]] = advance(model.get(op[1], 0), LEVEL_KEYS[op[1]])
        elif op[0] == "get":
            if reply["value"] != model.get(op[1], 0):
                problems.append("lost: the game read %s = %r where %r had been written" % (
                    op[1], reply["value"], model.get(op[1], 0)))
                model[op[1]] = reply["value"]
        elif op[0] == "load" and op[1] == "Game11_Routelay" and model.get("Game11Routelay", 0) <= 0:
            model["Game11Routelay"] = 1  # the manager's first frame starts a fresh store at 1
    maybe = {}
    if len(replies) < len(ops):
        op = ops[len(replies)]
        if op and op[0] == "set":
            maybe[op[1]] = op[2]
        elif op and op[0] == "advance":
            maybe[op[1]] = advance(model.get(op[1], 0), LEVEL_KEYS[op[1]])
        elif op and op[0] == "load" and model.get("Game11Routelay", 0) <= 0:
            maybe["Game11Routelay"] = 1
    return model, maybe, problems


def check_store(values, model, maybe):
    problems = []
    for key, want in model.items():
        got = values.get(key, 0)
        if got != want and maybe.get(key) != got:
            problems.append("lost: %s holds %r, but %r had been written" % (key, got, want))
    for key, limit in LEVEL_KEYS.items():
        got = values.get(key, 0)
        if not (0 <= got <= limit):
            problems.append("out of range: %s holds %d (levels 1 to %d)" % (key, got, limit))
    return problems


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("runs", type=int)
    ap.add_argument("--game", default=os.path.join(root, "build", "app", "truckyard"))
    ap.add_argument("--assets", default=os.path.join(root, "assets"))
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--keep", help="keep the store and failing runs' output in this directory")
    ap.add_argument("--advances", type=int, default=ADVANCES_PER_RUN,
                    help="level advances a run (fewer: shorter runs where writes are slow)")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = args.keep or tempfile.mkdtemp(prefix="truckyard-killtest-")
    os.makedirs(work, exist_ok=True)
    # A copy of the game and of its assets, so that a rebuild or a merge
    # during a long run changes nothing.
    game = os.path.join(work, "truckyard")
    shutil.copy2(args.game, game)
    args.game = game
    assets = os.path.join(work, "assets")
    shutil.rmtree(assets, ignore_errors=True)
    shutil.copytree(args.assets, assets)
    args.assets = assets
    store = os.path.join(work, "prefs.sqlite")
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(store + suffix):
            os.remove(store + suffix)

    # One run to the end, to learn how long a run takes.
    script, ops = make_script(rng, 0, args.advances)
    start = time.monotonic()
    killed, replies, printed, err = run_once(args.game, args.assets, store, script, 600)
    whole = time.monotonic() - start
    values, problem = read_store(store)
    model, maybe, problems = expected_values({}, ops, replies)
    problems += [problem] if problem else check_store(values, model, {})
    if killed or problems or not printed or "0 failed" not in printed[-1]:
        print("the calibration run failed:", "".join(printed[-3:]), err[-2000:], problems, file=sys.stderr)
        return 1
    print("killtest: seed %d, a whole run takes %.2f s, store %s" % (args.seed, whole, store), flush=True)

    counts = {"killed": 0, "corrupt": 0, "lost": 0, "out of range": 0, "error": 0}
    for run in range(1, args.runs + 1):
        before = values
        script, ops = make_script(rng, run, args.advances)
        kill_after = rng.uniform(0.0, whole * 0.8)
        killed, replies, printed, err = run_once(args.game, args.assets, store, script, kill_after)
        counts["killed"] += killed
        values, problem = read_store(store)
        if problem:
            problems = [problem]
            values = before
        else:
            model, maybe, problems = expected_values(before, ops, replies)
            problems += check_store(values, model, maybe)
        if not killed and (not printed or "0 failed" not in printed[-1]):
            problems.append("error: the run ended without being killed: " + "".join(printed[-2:]).strip())
        # A line of the game's log that says a value is not saved, or any
        # error line, is a fault too.
        for line in err.splitlines():
            if line.startswith("error: ") or "in memory" in line:
                problems.append("error: the game logged: " + line)
        for p in problems:
            kind = p.split(":")[0]
            counts[kind if kind in counts else "error"] += 1
            print("run %d (killed after %.3f s): %s" % (run, kill_after, p), flush=True)
        if problems and args.keep:
            with open(os.path.join(work, "run-%d.out" % run), "w") as f:
                f.write(script + "\n----\n" + "".join(printed) + "\n----\n" + err)
        if run % 100 == 0:
            print("killtest: %d runs, %d killed, %d corrupt, %d lost, %d out of range, %d other" % (
                run, counts["killed"], counts["corrupt"], counts["lost"], counts["out of range"],
                counts["error"]), flush=True)
    print("killtest: %d runs (%d killed): %d corrupt stores, %d lost values, %d levels out of range, "
          "%d other faults" % (args.runs, counts["killed"], counts["corrupt"], counts["lost"],
                               counts["out of range"], counts["error"]))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    bad = counts["corrupt"] + counts["lost"] + counts["out of range"] + counts["error"]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
