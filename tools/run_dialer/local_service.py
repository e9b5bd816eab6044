"""The dialer under Wine against the two local test servers, for tools/run-dialer and the
figures script: a run folder holding the program, its "Phone.ini" and a Wine prefix of its
own; the web service and the IAX2 server on free ports; and the ending of everything that
was started, also on Ctrl-C.

A run folder (e.g. build/run-dialer/headless) holds:
  quilloraMain.exe     a copy of the built dialer, so that it reads and writes its
                       "Phone.ini" and log here and nowhere in the build tree
  Phone.ini            the service addresses, rewritten at every start (other keys kept)
  web_server.log, iax2_server.log   what the servers saw
  wineprefix/, wine-home/           tools/wine-run's prefix, home and virtual display
"""

import configparser
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")

# The demo account: the web service seeds it (reseller 88, a balance, two groups, a
# contact); the IAX2 server is given the same account with this PIN.
DEMO_ACCOUNT = "1001"
DEMO_PIN = "4826"
DEMO_RESELLER = "88"

# Bound of every wait for a server or a program; a loaded machine only makes them slower.
WAIT_SECONDS = 60


class Failure(Exception):
    pass


class Stop(Exception):
    """Raised by SIGINT, SIGTERM and SIGHUP so that everything started is ended."""


def _stop(signum, frame):
    raise Stop(signal.Signals(signum).name)


def stop_on_signals():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, _stop)


def wait_for(cond, what, seconds=WAIT_SECONDS):
    end = time.monotonic() + seconds
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() >= end:
            raise Failure(f"gave up waiting for {what}")
        time.sleep(0.05)


def windows_path(path):
    """The path as a Windows program in the prefix sees it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class OutputFile:
    """A program's output in a file, read line by line as it grows: a pipe that nobody
    reads for a while could fill up and stall the program."""

    def __init__(self, path):
        self.sink = open(path, "wb")
        self.source = open(path, "rb")
        self.partial = b""

    def lines(self, proc, seconds):
        """Each line as it is written, until proc has ended and all is read; Failure when
        proc runs longer than seconds."""
        end = time.monotonic() + seconds
        while True:
            ended = proc.poll() is not None  # before the read: nothing written after is lost
            chunk = self.source.read()
            if chunk:
                *done, self.partial = (self.partial + chunk).split(b"\n")
                for line in done:
                    yield line.decode(errors="replace").rstrip("\r")
            elif ended:
                if self.partial:
                    yield self.partial.decode(errors="replace")
                    self.partial = b""
                return
            elif time.monotonic() >= end:
                raise Failure("gave up waiting for the walkthrough")
            else:
                time.sleep(0.02)


class LocalService:
    """Servers, "Phone.ini" and Wine programs of one run folder; `close` ends them all."""

    def __init__(self, run_dir):
        self.run_dir = os.path.abspath(run_dir)
        os.makedirs(self.run_dir, exist_ok=True)
        self.processes = []  # each the leader of its own process group
        self.wine_used = False
        self.iax_port = self.control_port = self.web_port = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, command, env=None, stdout=None, stdin=None):
        proc = subprocess.Popen(command, env=env, stdin=stdin or subprocess.DEVNULL,
                                stdout=stdout or subprocess.DEVNULL,
                                stderr=subprocess.STDOUT if stdout else subprocess.DEVNULL,
                                start_new_session=True)
        self.processes.append(proc)
        return proc

    def _log_path(self, name):
        path = os.path.join(self.run_dir, name)
        if os.path.exists(path):
            os.remove(path)
        return path

    def start_servers(self):
        web_port_file = self._log_path("web_server.port")
        web = self._spawn([sys.executable, os.path.join(ROOT, "tools/web_server/web_server.py"),
                           "--port", "0", "--port-file", web_port_file, "--demo",
                           "--log", self._log_path("web_server.log")])
        ready_file = self._log_path("iax2_server.out")
        with open(ready_file, "w") as out:
            iax = self._spawn([sys.executable, os.path.join(ROOT, "tools/iax2_server/iax2_server.py"),
                               "--port", "0", "--control-port", "0",
                               "--account", f"{DEMO_ACCOUNT}:{DEMO_PIN}",
                               "--log", self._log_path("iax2_server.log")], stdout=out)

        def web_ready():
            if web.poll() is not None:
                raise Failure("the web service did not start (see web_server.log)")
            if os.path.exists(web_port_file):
                with open(web_port_file) as f:
                    return f.read().strip()
            return None

        def iax_ready():
            if iax.poll() is not None:
                raise Failure("the IAX2 server did not start (see iax2_server.out)")
            with open(ready_file) as f:
                # Only a whole line: a port read mid-write would be cut short.
                return re.search(r"READY udp=[\d.]+:(\d+) control=[\d.]+:(\d+) seed=\d+\n", f.read())

        self.web_port = int(wait_for(web_ready, "the web service"))
        match = wait_for(iax_ready, "the IAX2 server")
        self.iax_port, self.control_port = int(match.group(1)), int(match.group(2))

    @property
    def voice_server(self):
        return f"127.0.0.1:{self.iax_port}"

    @property
    def web_base(self):
        return f"http://127.0.0.1:{self.web_port}/"

    def install_dialer(self, built_exe):
        """Copies the dialer into the run folder (by rename, so that a copy still running
        keeps its file) and points its "Phone.ini" at the servers."""
        exe = os.path.join(self.run_dir, "quilloraMain.exe")
        shutil.copy2(built_exe, exe + ".new")
        os.replace(exe + ".new", exe)
        self.write_phone_ini()
        return exe

    def write_phone_ini(self):
        path = os.path.join(self.run_dir, "Phone.ini")
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        ini.optionxform = str  # keys as the dialer writes them (Call0, ...)
        if os.path.exists(path):
            ini.read(path, encoding="latin-1")
        if not ini.has_section("quillora"):
            ini.add_section("quillora")
        section = ini["quillora"]
        section["ResID"] = DEMO_RESELLER
        section["SERVERIP"] = self.voice_server
        section["WEBSERVERIP"] = self.web_base
        section["CALLRECORDURL"] = self.web_base + "user_calllog.php?accnumber="
        with open(path + ".new", "w", encoding="latin-1", newline="\r\n") as f:
            ini.write(f, space_around_delimiters=False)
        os.replace(path + ".new", path)

    def wine(self, exe, *args, env=None, stdout=None, stdin=None):
        """Starts a Windows program under tools/wine-run in the run folder's prefix."""
        self.wine_used = True
        full_env = dict(os.environ if env is None else env, QUILLORA_BUILD_DIR=self.run_dir)
        return self._spawn([WINE_RUN, exe, *args], env=full_env, stdout=stdout, stdin=stdin)

    def reg(self, *args):
        """Runs Wine's reg.exe in the prefix (making the prefix first when it is new)."""
        reg = glob.glob("/usr/lib/*/wine/x86_64-windows/reg.exe")
        if not reg:
            raise Failure("Wine's reg.exe is missing")
        self.wine_used = True
        return subprocess.run([WINE_RUN, reg[0], *args],
                              env=dict(os.environ, QUILLORA_BUILD_DIR=self.run_dir),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode

    def own_desktop(self, exe_name):
        """tools/wine-run puts every program of a prefix in one virtual desktop, which the
        tests need; on a user's display the dialer gets a desktop of its own instead, a
        name without a virtual size: the display itself."""
        user_reg = os.path.join(self.run_dir, "wineprefix", "user.reg")
        if os.path.exists(user_reg):
            with open(user_reg, encoding="latin-1") as f:
                if f"AppDefaults\\\\{exe_name}\\\\Explorer".lower() in f.read().lower():
                    return
        if self.reg("add", f"HKCU\\Software\\Wine\\AppDefaults\\{exe_name}\\Explorer",
                    "/v", "Desktop", "/d", "own", "/f") != 0:
            raise Failure("could not give the dialer a desktop of its own")

    def end_wine(self):
        """Ends the prefix's wineserver, and with it every Wine process of the run, and the
        run's virtual display."""
        subprocess.run([WINE_RUN, "--shutdown"], env=dict(os.environ, QUILLORA_BUILD_DIR=self.run_dir),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def ring_command(self):
        """A shell line that makes the IAX2 server call the demo account."""
        return (f"bash -c 'exec 3<>/dev/tcp/127.0.0.1/{self.control_port}; "
                f"echo \"call {DEMO_ACCOUNT}\" >&3; head -n 1 <&3'")

    def close(self):
        # Signals while ending things would leave the rest running.
        old = {sig: signal.signal(sig, signal.SIG_IGN)
               for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
        try:
            if self.wine_used:
                self.end_wine()
            for proc in self.processes:
                _end_group(proc, signal.SIGTERM)
            for proc in self.processes:
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    _end_group(proc, signal.SIGKILL)
                    proc.wait()
            self.processes = []
            port_file = os.path.join(self.run_dir, "web_server.port")
            if os.path.exists(port_file):
                os.remove(port_file)
        finally:
            for sig, handler in old.items():
                signal.signal(sig, handler)


def _end_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass
