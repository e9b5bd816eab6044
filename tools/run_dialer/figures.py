#!/usr/bin/env python3
"""Measures the dialer under Wine against the local test servers and prints the figures
(a measurement, not a test: it asserts nothing).

  figures.py [--build build/win64] [--run-dir build/run-dialer/figures] [--runs 3]
             [--idle-seconds 30] [--cycles 10]

Each run starts the walkthrough driver (tools/run_dialer/walkthrough.cpp) on a private
virtual display; the driver starts the dialer, signs in with the demo account and pauses.
  start to sign-in window  cold: from starting tools/wine-run with the driver until the
                           driver reports the window (Wine's own start, the driver's start,
                           the dialer's start); warm: from the driver's CreateProcess of
                           the dialer until its "Login" window is visible
  Login to signed in       from the click on Login until the main window is enabled and
                           shows the account and a balance
During the pause of the last run, the dialer's Wine process is read from /proc:
  idle CPU                 utime + stime over --idle-seconds, as a share of one core, and
                           per thread (Linux side), with the driver's view of each thread's
                           start address and time (Windows side)
  private memory           Private_Clean + Private_Dirty of its mappings, by owner (a
                           module's image, Windows private memory, Wine's Unix side) through
                           the driver's list of the dialer's memory regions; beside it the
                           driver's own: what Wine costs any process
Then the last run calls the echo number, opens and closes every window of the main window
once (the driver's table of them, dialer_tour.cpp: what Wine makes only once is made then)
and pauses; then opens and closes each window --cycles times in a row and pauses again:
  every window N times     private memory and the GDI and USER objects (counted by the
                           driver) after the first round and after the N more, and the
                           objects each window changed over its N
"""

import argparse
import bisect
import os
import re
import statistics
import subprocess
import sys
import time

from local_service import (DEMO_ACCOUNT, DEMO_PIN, ROOT, WAIT_SECONDS, Failure, LocalService,
                           OutputFile, Stop, stop_on_signals, windows_path)

TICKS = os.sysconf("SC_CLK_TCK")


def prefix_processes(run_dir):
    """{Linux pid: program name} of every process of the run folder's Wine prefix (the
    wineserver, Wine's own services, the driver and the dialer)."""
    prefix = f"WINEPREFIX={os.path.join(run_dir, 'wineprefix')}".encode()
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if prefix not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode(errors="replace")
            found[int(pid)] = os.path.basename(argv0.replace("\\", "/"))
        except OSError:
            continue
    return found


def wine_pid(run_dir, exe_name):
    """The Linux pid of the Wine process running exe_name in the run folder's prefix."""
    for pid, name in prefix_processes(run_dir).items():
        if name.lower() == exe_name.lower():
            return pid
    raise Failure(f"no Wine process of {exe_name}")


def cpu_ticks(stat_path):
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def thread_ticks(pid):
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            threads[tid] = (name, cpu_ticks(f"/proc/{pid}/task/{tid}/stat"))
        except OSError:
            pass
    return threads


def private_mappings(pid):
    """[(start, end, name, private kB)] of every mapping with private pages."""
    mappings = []
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if not parts[0].endswith(":"):
                start, end = (int(x, 16) for x in parts[0].split("-"))
                name = os.path.basename(parts[5]) if len(parts) > 5 else "[anonymous]"
                mappings.append([start, end, name, 0])
            elif parts[0] in ("Private_Clean:", "Private_Dirty:"):
                mappings[-1][3] += int(parts[1])
    return [m for m in mappings if m[3]]


def by_owner(mappings, regions):
    """Private kB by what holds them: a module's image, Windows private memory (heaps,
    stacks, bitmaps) or Wine's Unix side (its own libraries and allocations)."""
    regions = sorted(regions)
    starts = [r[0] for r in regions]
    owners = {}
    for start, end, name, kb in mappings:
        i = bisect.bisect_right(starts, start) - 1
        if i >= 0 and start < regions[i][0] + regions[i][1]:
            _, _, kind, module = regions[i]
            owner = f"image of {module}" if kind == "image" else f"Windows {kind} memory"
        else:
            owner = f"Wine's Unix side: {name}"
        owners[owner] = owners.get(owner, 0) + kb
    return sorted(owners.items(), key=lambda kv: -kv[1])


def regions_of(lines):
    regions = []
    for line in lines:
        if line.startswith("REGION "):
            _, base, size, kind, module = line.split(" ", 4)
            regions.append((int(base, 16), int(size, 16), kind, module))
    return regions


def resolve_starts(thread_lines, exe):
    """Names the dialer's own thread functions (start=quilloraMain.exe+...)."""
    resolved = []
    for line in thread_lines:
        match = re.search(r"start=quilloraMain\.exe\+0x[0-9a-f]+ \(at (0x[0-9a-f]+)\)", line)
        if match:
            named = subprocess.run(["x86_64-w64-mingw32-addr2line", "-f", "-C", "-e", exe,
                                    match.group(1)], capture_output=True, text=True)
            if named.returncode == 0 and named.stdout:
                line += " " + named.stdout.split("\n")[0]
        resolved.append(line)
    return resolved


def next_line(lines, prefix, seen):
    """The driver's next line starting with prefix; every line read goes into seen."""
    for line in lines:
        seen.append(line)
        if line.startswith("walkthrough: " + prefix):
            return line[len("walkthrough: "):]
    raise Failure("the walkthrough ended early (see walkthrough.log)")


def objects_of(line):
    """{"gdi": n, "user": n} from a line such as "WARMED gdi=120 user=14"."""
    return {k: int(v) for k, v in (f.split("=") for f in line.split()[1:])}


def go_on(proc):
    proc.stdin.write(b"\n")
    proc.stdin.flush()


def one_run(service, exe, walkthrough, idle_seconds, cycles):
    """cycles: 0 for a run that measures only the times; otherwise also the idle dialer and
    every window opened and closed that many times."""
    measure = cycles > 0
    shots = os.path.join(service.run_dir, "screenshots")
    os.makedirs(shots, exist_ok=True)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    output = OutputFile(os.path.join(service.run_dir, "walkthrough.log"))
    started = time.monotonic()
    proc = service.wine(walkthrough, "--dialer", windows_path(exe), "--account", DEMO_ACCOUNT,
                        "--pin", DEMO_PIN, "--number", "600", "--seconds", "1",
                        "--shots", windows_path(shots), "--pause-signed-in",
                        "--cycles", str(cycles), env=env,
                        stdout=output.sink, stdin=subprocess.PIPE)
    lines = output.lines(proc, 10 * WAIT_SECONDS + cycles * WAIT_SECONDS)
    seen = []
    shown = next_line(lines, "sign-in window shown", seen)
    cold_ms = (time.monotonic() - started) * 1000
    warm_ms = float(shown.split()[3])
    login_ms = float(next_line(lines, "signed in", seen).split()[2])
    next_line(lines, "SIGNED-IN", seen)
    result = {"cold": cold_ms, "warm": warm_ms, "login": login_ms}
    if measure:
        pid = wine_pid(service.run_dir, "quilloraMain.exe")
        driver = wine_pid(service.run_dir, "dialer_walkthrough.exe")
        others = {p: n for p, n in prefix_processes(service.run_dir).items() if p != pid}
        before, threads_before = cpu_ticks(f"/proc/{pid}/stat"), thread_ticks(pid)
        others_before = {p: cpu_ticks(f"/proc/{p}/stat") for p in others}
        t0 = time.monotonic()
        time.sleep(idle_seconds)
        elapsed = time.monotonic() - t0
        after, threads_after = cpu_ticks(f"/proc/{pid}/stat"), thread_ticks(pid)
        result["cpu"] = (after - before) / TICKS / elapsed * 100
        result["others"] = sorted(
            ((others[p], (cpu_ticks(f"/proc/{p}/stat") - t) / TICKS / elapsed * 100)
             for p, t in others_before.items() if os.path.exists(f"/proc/{p}")),
            key=lambda t: -t[1])
        result["threads"] = sorted(
            ((name, (ticks - threads_before.get(tid, (name, 0))[1]) / TICKS / elapsed * 100, tid)
             for tid, (name, ticks) in threads_after.items()), key=lambda t: -t[1])
        result["memory"] = private_mappings(pid)
        result["driver_memory"] = private_mappings(driver)
        with open(f"/proc/{pid}/status") as f:
            result["status"] = {k: v.strip() for k, v in (l.split(":", 1) for l in f)
                                if k in ("VmRSS", "RssAnon", "RssFile", "Threads")}
    go_on(proc)
    if measure:
        pid = wine_pid(service.run_dir, "quilloraMain.exe")
        for label in ("WARMED", "CYCLED"):
            line = next_line(lines, label, seen)
            result[label] = {"memory": sum(m[3] for m in private_mappings(pid)), **objects_of(line)}
            go_on(proc)
    rest = seen + list(lines)
    said = [l[len("walkthrough: "):] for l in rest if l.startswith("walkthrough: ")]
    result["windows"] = [l[len("WINDOW "):] for l in said if l.startswith("WINDOW ")]
    result["windows_threads"] = resolve_starts([l for l in said if l.startswith("THREAD")], exe)
    result["regions"] = regions_of(said)
    if proc.wait() != 0:
        raise Failure("the walkthrough failed:\n" + "\n".join(rest))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win64"))
    parser.add_argument("--run-dir", default=os.path.join(ROOT, "build", "run-dialer", "figures"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--cycles", type=int, default=10)
    args = parser.parse_args()
    stop_on_signals()
    try:
        with LocalService(args.run_dir) as service:
            service.start_servers()
            exe = service.install_dialer(os.path.join(args.build, "UI", "quilloraMain.exe"))
            walkthrough = os.path.join(args.build, "dialer_walkthrough.exe")
            service.reg("query", "HKCU\\Software\\Wine")  # a new prefix is made outside the figures
            runs = []
            for i in range(args.runs):
                service.end_wine()  # each run starts Wine afresh
                runs.append(one_run(service, exe, walkthrough, args.idle_seconds,
                                    args.cycles if i == args.runs - 1 else 0))
    except Failure as e:
        print(f"figures: {e}")
        return 1
    except Stop as e:
        print(f"figures: {e}")
        return 130
    report(runs, args)
    return 0


def report(runs, args):
    def spread(key):
        values = [r[key] for r in runs]
        return (f"median {statistics.median(values):.0f} ms "
                f"(runs: {', '.join(f'{v:.0f}' for v in values)})")

    last = runs[-1]
    print(f"load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"start to sign-in window, cold (wine-run, driver and dialer): {spread('cold')}")
    print(f"start to sign-in window, warm (the dialer's own start):       {spread('warm')}")
    print(f"Login to signed-in window:                                     {spread('login')}")
    print(f"idle CPU signed in, over {args.idle_seconds:.0f} s: {last['cpu']:.2f}% of one core")
    for name, share, tid in last["threads"]:
        if share > 0:
            print(f"  Linux thread {tid} {name}: {share:.2f}%")
    for line in last["windows_threads"]:
        print(f"  {line}")
    print("  the prefix's other processes meanwhile (the wineserver works for the dialer's calls):")
    for name, share in last["others"]:
        print(f"    {name}: {share:.2f}%")
    total = sum(m[3] for m in last["memory"])
    print(f"private memory signed in (Private_Clean + Private_Dirty): {total / 1024:.1f} MB "
          f"({last['status']})")
    for owner, kb in by_owner(last["memory"], last["regions"])[:8]:
        print(f"  {owner}: {kb / 1024:.1f} MB")
    driver_total = sum(m[3] for m in last["driver_memory"])
    print(f"  for comparison, the driver (a small console program under Wine): "
          f"{driver_total / 1024:.1f} MB")
    warm, cycled = last["WARMED"], last["CYCLED"]
    print(f"every window of the main window opened and closed {args.cycles} times, after a "
          f"first round:")
    for key, unit, scale in (("memory", "memory (MB)", 1024), ("gdi", "GDI objects", 1),
                             ("user", "USER objects", 1)):
        print(f"  {unit:12s} after the first round {warm[key] / scale:8.1f}, after "
              f"{args.cycles} more {cycled[key] / scale:8.1f} "
              f"({(cycled[key] - warm[key]) / scale:+.1f})")
    for line in last["windows"]:
        print(f"  {line}")

if __name__ == "__main__":
    sys.exit(main())
