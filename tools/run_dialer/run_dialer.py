#!/usr/bin/env python3
"""Starts the built dialer under Wine against the local test servers (tools/run-dialer
builds first, then runs this).

With a DISPLAY the dialer's window opens there and this waits until the dialer exits or
Ctrl-C. Without one the dialer runs on a private virtual display and a driver program
walks through it: starts it as at its first start (the tuning wizard's pages), signs in
with the demo account, calls the echo number for a few seconds, hangs up, opens and closes
every window of the main window and closes it, saving a screenshot of each window and page.
Either way every server and Wine process started is ended.

  run_dialer.py [--build build/win64] [--run-dir build/run-dialer/<display|headless>]
"""

import argparse
import glob
import os
import re
import sys

from local_service import (DEMO_ACCOUNT, DEMO_PIN, ROOT, WAIT_SECONDS, Failure, LocalService,
                           OutputFile, Stop, stop_on_signals, windows_path)

ECHO_NUMBER = "600"
CALL_SECONDS = 3


def built(build, path):
    full = os.path.join(build, path)
    if not os.path.isfile(full):
        raise Failure(f"{full} is not built")
    return full


def say(line=""):
    print(f"[run-dialer] {line}" if line else "", flush=True)


def print_demo(service, running):
    say("Demo account:")
    say(f"  account {DEMO_ACCOUNT}, PIN {DEMO_PIN}")
    say(f"  voice server (IAX2) {service.voice_server}: 600 echo, 601 tone, 602 reject, 605 busy")
    say(f"  web service {service.web_base}")
    if running:
        say(f"  to ring the dialer once signed in: {service.ring_command()}")
    else:
        say("  (both ended with this run; with a DISPLAY, tools/run-dialer keeps them up)")
    say(f"  server logs: {service.run_dir}/iax2_server.log, web_server.log")


def files_holding_pin(run_dir):
    """The files the dialer wrote that show the PIN: its log, its output and "Phone.ini"
    anywhere, the prefix's registry as a text value (there it is kept protected)."""
    token = re.compile(rb"(?<![0-9])%s(?![0-9])" % re.escape(DEMO_PIN.encode()))
    quoted = re.compile(rb'"%s"' % re.escape(DEMO_PIN.encode()))
    checks = [(os.path.join(run_dir, "Phone.ini"), token),
              (os.path.join(run_dir, "wineprefix", "user.reg"), quoted)]
    checks += [(log, token) for log in glob.glob(os.path.join(run_dir, "*_log.txt"))]
    checks.append((os.path.join(run_dir, "walkthrough.log"), token))  # the dialer's output too
    holding = []
    for path, pattern in checks:
        if os.path.isfile(path):
            with open(path, "rb") as f:
                if pattern.search(f.read()):
                    holding.append(path)
    return holding


def run_with_display(service, exe):
    print_demo(service, True)
    say(f"starting {exe} on DISPLAY {os.environ['DISPLAY']}; Ctrl-C ends everything")
    service.own_desktop(os.path.basename(exe))
    dialer = service.wine(exe)
    status = dialer.wait()
    say(f"the dialer exited with status {status}")
    return 0


def run_headless(service, exe, build):
    walkthrough = built(build, "dialer_walkthrough.exe")
    shots = os.path.join(service.run_dir, "screenshots")
    os.makedirs(shots, exist_ok=True)
    for old in glob.glob(os.path.join(shots, "*.png")):
        os.remove(old)
    say("no DISPLAY: walking through the dialer on a private virtual display")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    output = OutputFile(os.path.join(service.run_dir, "walkthrough.log"))
    driver = service.wine(walkthrough, "--dialer", windows_path(exe),
                          "--account", DEMO_ACCOUNT, "--pin", DEMO_PIN,
                          "--number", ECHO_NUMBER, "--seconds", str(CALL_SECONDS),
                          "--shots", windows_path(shots), "--first-start", env=env,
                          stdout=output.sink)
    # The driver's own lines; the dialer's output (its engine's trace) stays in the log.
    for line in output.lines(driver, 10 * WAIT_SECONDS):
        if line.startswith("walkthrough: "):
            say(line[len("walkthrough: "):])
    status = driver.wait()
    # Ended first: Wine writes the prefix's registry to user.reg when its server ends.
    service.close()
    leaks = files_holding_pin(service.run_dir)
    for path in sorted(glob.glob(os.path.join(shots, "*.png")), key=os.path.getmtime):
        say(f"screenshot: {path}")
    print_demo(service, False)
    if leaks:
        say(f"the PIN appears in {', '.join(leaks)}")
    if status != 0 or leaks:
        say(f"the walkthrough failed (status {status})")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win64"))
    parser.add_argument("--run-dir")
    args = parser.parse_args()
    headless = not os.environ.get("DISPLAY")
    run_dir = args.run_dir or os.path.join(ROOT, "build", "run-dialer",
                                           "headless" if headless else "display")
    stop_on_signals()
    try:
        with LocalService(run_dir) as service:
            built_exe = built(args.build, "UI/quilloraMain.exe")
            service.start_servers()
            exe = service.install_dialer(built_exe)
            if headless:
                return run_headless(service, exe, args.build)
            return run_with_display(service, exe)
    except Failure as e:
        say(str(e))
        return 1
    except Stop as e:
        say(f"{e}: everything started is ended")
        return 130
    finally:
        say("servers and Wine ended")


if __name__ == "__main__":
    sys.exit(main())
