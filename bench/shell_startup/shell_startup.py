#!/usr/bin/env python3
"""Startup and idle memory of the desktop shell against a bare GTK 4 + WebKitGTK window.

Runs both programs alternately under a private X server and session bus with an empty HOME,
reads the "first-paint-ms" line each prints, then, after the window has settled, sums the PSS
of the program and every process it started (web processes included). Prints medians and the
shell's ratios against the bare window.

With --signed-in, the demo account's session is put in the session's secret store first, so the
app starts into the idle chat (the memory budget's state) rather than the sign-in page.
"""
import argparse
import json
import os
import selectors
import shutil
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

# The desktop tests' sandbox start and keyring unlock, shared rather than written again.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "desktop"))
import desktop_sign_in  # noqa: E402

WRAPPED = "TAVREL_SHELL_STARTUP_WRAPPED"
PAINT_TIMEOUT_S = 60
SETTLE_S = 3


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    build = os.path.join(root, "build", "bench-shell")
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", default=os.path.join(build, "shell", "tavrel-agent"))
    parser.add_argument("--bare", default=os.path.join(build, "bench", "shell_startup", "bare_window"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sandbox", default=os.path.join(build, "sandbox", "tavrel-sandbox"),
                        help="tavrel-sandbox, which the app talks to as it would to the services")
    parser.add_argument("--signed-in", action="store_true",
                        help="start signed in to the demo account, into the idle chat")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    for path in (args.app, args.bare, args.sandbox):
        if not os.access(path, os.X_OK):
            parser.error(f"not an executable: {path}")
    return args


def rewrap():
    """Re-runs this script under xvfb-run and dbus-run-session with a throwaway HOME."""
    for tool in ("xvfb-run", "dbus-run-session"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is required")
    with tempfile.TemporaryDirectory(prefix="tavrel-startup-") as home:
        env = dict(os.environ, HOME=home, **{WRAPPED: "1"})
        for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                          ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"),
                          ("XDG_RUNTIME_DIR", "runtime")):
            env[name] = os.path.join(home, sub)
            os.makedirs(env[name], mode=0o700, exist_ok=True)
        command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--",
                   sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
        return subprocess.call(command, env=env)


def children_of():
    """Maps each process id to the ids of its children."""
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        tree.setdefault(int(fields[1]), []).append(int(entry))
    return tree


def descendants(pid):
    tree = children_of()
    found, pending = [pid], [pid]
    while pending:
        for child in tree.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def read_first_paint(process):
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    deadline = time.monotonic() + PAINT_TIMEOUT_S
    buffer = b""
    while time.monotonic() < deadline:
        if not selector.select(deadline - time.monotonic()):
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        buffer += chunk
        for line in buffer.split(b"\n")[:-1]:
            parts = line.split()
            if len(parts) == 2 and parts[0] == b"first-paint-ms":
                return float(parts[1])
        buffer = buffer.rsplit(b"\n", 1)[-1]
    return None


def measure(program):
    """Returns (first paint ms, PSS MiB of the process tree) for one start of program."""
    env = dict(os.environ, TAVREL_REPORT_FIRST_PAINT="1")
    process = subprocess.Popen([program], stdout=subprocess.PIPE, env=env, start_new_session=True)
    try:
        paint = read_first_paint(process)
        if paint is None:
            raise RuntimeError(f"{os.path.basename(program)} reported no first paint")
        time.sleep(SETTLE_S)
        tree = descendants(process.pid)
        return paint, sum(pss_kib(pid) for pid in tree) / 1024.0
    finally:
        for pid in reversed(descendants(process.pid)):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()
        process.stdout.close()


def start_sandbox(binary):
    """Starts the sandbox, with its demo account, on a free port and points the app at it
    through the environment."""
    sandbox, exports = desktop_sign_in.start_sandbox(binary, tempfile.mkdtemp(prefix="tavrel-startup-sandbox-"))
    os.environ.update(exports)
    return sandbox


def store_demo_session():
    """Signs the demo account in as the app would and keeps the session where the app looks for
    it: a secret service unlocked on this session bus, as a desktop login starts one."""
    desktop_sign_in.unlock_keyring()
    request = urllib.request.Request(
        os.environ["TAVREL_APPWRITE_ENDPOINT"] + "/account/sessions/email", method="POST",
        data=json.dumps({"email": "demo@tavrel.test", "password": desktop_sign_in.DEMO_PASSWORD}).encode(),
        headers={"Content-Type": "application/json", "X-Fallback-Cookies": "1",
                 "X-Appwrite-Project": os.environ["TAVREL_APPWRITE_PROJECT"]})
    context = ssl.create_default_context(cafile=os.environ["TAVREL_EXTRA_CA_FILE"])
    with urllib.request.urlopen(request, context=context, timeout=10) as response:
        session = response.headers["X-Fallback-Cookies"]
    subprocess.run(["secret-tool", "store", "--label=Tavrel Agent: cookieFallback", "xdg:schema",
                    "org.tavrelbi.agent", "name", "cookieFallback"], input=session.encode(), check=True)


def main():
    if not os.environ.get(WRAPPED):
        return rewrap()
    args = parse_args()
    sandbox = start_sandbox(args.sandbox)
    if args.signed_in:
        store_demo_session()
    try:
        return compare(args)
    finally:
        sandbox.terminate()
        sandbox.wait()


def compare(args):
    programs = {"bare": args.bare, "shell": args.app}
    results = {name: {"paint": [], "pss": []} for name in programs}
    # One unrecorded start of each first, so both are measured warm.
    for program in programs.values():
        measure(program)
    for run in range(1, args.runs + 1):
        for name, program in programs.items():
            paint, pss = measure(program)
            results[name]["paint"].append(paint)
            results[name]["pss"].append(pss)
            print(f"run {run} {name:5} first-paint {paint:7.1f} ms  pss {pss:6.1f} MiB", flush=True)
    median = {name: {key: statistics.median(values) for key, values in figures.items()}
              for name, figures in results.items()}
    for name in programs:
        print(f"median {name:5} first-paint {median[name]['paint']:7.1f} ms  pss {median[name]['pss']:6.1f} MiB")
    print(f"ratio first-paint shell/bare {median['shell']['paint'] / median['bare']['paint']:.2f} (budget 1.30, aim 1.10)")
    print(f"ratio pss shell/bare {median['shell']['pss'] / median['bare']['pss']:.2f} (budget 1.30, aim 1.15)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
