#!/usr/bin/env python3
"""The commands that need no window load neither GTK nor WebKit: each one runs under the dynamic
loader's trace of the files it opens (LD_DEBUG=files), and no GUI library may be among them. The
window itself, asked for where there is no display, is reached and loads GTK (then ends with its
message), so the trace is shown to see the libraries it should."""
import argparse
import glob
import os
import socket
import subprocess
import sys
import tempfile

GUI_LIBRARIES = ("libgtk-4.so", "libwebkitgtk-6.0.so", "libjavascriptcoregtk-6.0.so")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True, help="tavrel-agent")
    parser.add_argument("--csv", required=True, help="a CSV file to profile")
    return parser.parse_args()


def unused_port():
    """A loopback port nothing listens on: connecting to it is refused at once."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def opened_files(trace_prefix):
    """The names of the files the loader opened, from every process's trace."""
    names = set()
    for path in glob.glob(trace_prefix + ".*"):
        with open(path, errors="replace") as trace:
            for line in trace:
                _, found, rest = line.partition("file=")
                if found:
                    names.add(os.path.basename(rest.split()[0]))
    return names


def traced(name, env, start):
    """Runs `start(env)` with the loader's trace on; returns the files opened and its result."""
    prefix = os.path.join(env["HOME"], "trace-" + name)
    result = start(dict(env, LD_DEBUG="files", LD_DEBUG_OUTPUT=prefix))
    return opened_files(prefix), result


def run(binary, *args, stdin=""):
    return lambda env: subprocess.run([binary, *args], input=stdin, capture_output=True, text=True, env=env,
                                      timeout=120)


def serve(binary):
    """Starts the web host, waits for the address it serves on, then stops it."""
    def start(env):
        server = subprocess.Popen([binary, "--serve", "--port", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, env=env)
        try:
            for line in server.stdout:
                if "serving on" in line:
                    return subprocess.CompletedProcess(server.args, 0, line, "")
            return subprocess.CompletedProcess(server.args, server.wait(timeout=30), "", server.stderr.read())
        finally:
            server.terminate()
            server.wait(timeout=30)
    return start


def main():
    args = parse_args()
    binary = os.path.abspath(args.binary)
    failures = []
    with tempfile.TemporaryDirectory(prefix="tavrel-command-line-") as home:
        unreachable = f"https://127.0.0.1:{unused_port()}"
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state",
                   XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache",
                   TAVREL_API_URL=unreachable + "/api", TAVREL_APPWRITE_ENDPOINT=unreachable + "/v1",
                   ASAN_OPTIONS="detect_leaks=0")
        # name, how to start it, the exit status it ends with
        windowless = [
            ("version", run(binary, "--version"), 0),
            ("help", run(binary, "--help"), 0),
            ("profile", run(binary, "profile", args.csv), 0),
            ("profile-json", run(binary, "profile", "--json", args.csv), 0),
            ("check", run(binary, "--check", "--email", "nobody@tavrel.test", stdin="password\n"), 1),
            ("serve", serve(binary), 0),
        ]
        for name, start, status in windowless:
            files, result = traced(name, env, start)
            if result.returncode != status:
                failures.append(f"{name}: exit status {result.returncode}, not {status}: {result.stderr.strip()}")
            if "libc.so.6" not in files:
                failures.append(f"{name}: the loader's trace is empty; it cannot show what was loaded")
            gui = sorted(f for f in files if f.startswith(GUI_LIBRARIES))
            if gui:
                failures.append(f"{name}: loaded {', '.join(gui)}")

        files, result = traced("window", env, run(binary))
        if result.returncode != 1 or "no window system is available" not in result.stderr:
            failures.append(f"window: expected the no-display message, got {result.returncode}: {result.stderr.strip()}")
        if not any(f.startswith("libgtk-4.so") for f in files):
            failures.append("window: the window program was not reached (GTK was not loaded)")

    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("ok: the commands without a window load no GUI library; the window loads GTK")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
