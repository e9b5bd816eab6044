"""A program that crashes under tools/wine-run ends at once, with a non-zero exit code and
Wine's report of the crash on standard error, and leaves no process behind.

  wine_run_crash_test.py <wine-run> <crash_target.exe> <run folder>
"""
import os
import shutil
import subprocess
import sys

# A crash ends in seconds; a debugger or its dialog waiting would not end at all.
HUNG_AFTER = 240


def main():
    wine_run, program, folder = sys.argv[1:4]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    env = dict(os.environ, QUILLORA_BUILD_DIR=folder)
    env.pop("DISPLAY", None)
    failures = []
    try:
        run = subprocess.run([wine_run, program], env=env, capture_output=True, text=True,
                             errors="replace", timeout=HUNG_AFTER)
    except subprocess.TimeoutExpired as hung:
        failures.append(f"the crashed program was still running after {HUNG_AFTER} s:\n"
                        f"{hung.stderr or ''}")
    else:
        if run.returncode == 0:
            failures.append("the crashed program's run exited 0")
        if "Unhandled exception: divide by zero" not in run.stderr:
            failures.append("standard error does not name the crash")
        if "Backtrace:" not in run.stderr:
            failures.append("standard error holds no backtrace")
        if failures:
            failures.append(f"exit code {run.returncode}; standard output:\n{run.stdout}\n"
                            f"standard error:\n{run.stderr}")
    # Whatever happened, nothing of the run may stay behind.
    end = subprocess.run([wine_run, "--shutdown"], env=env, capture_output=True, text=True)
    if end.returncode != 0:
        failures.append("processes of the run would not end:\n" + end.stderr)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
