#!/usr/bin/env python3
"""Desktop smoke test: starts tavrel-agent --automation through WebKitWebDriver under Xvfb and a
private session bus, with HOME and XDG_* in a temporary folder, and checks the window: its title
and size, the view rendered into #root, the desktop marker, links opened outside, navigation kept
on the entry page, file uploads on the app's scheme. Leaves a screenshot in the artefact folder."""
import argparse
import contextlib
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

BROWSER_NAME = "Tavrel Agent"
APPLICATION_ID = "org.tavrelbi.agent"
MAX_FILE_BYTES = 20 * 1024 * 1024
# The page without its fragment, where the view keeps its routes.
PAGE = "return location.origin + location.pathname"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.code} {e.read().decode(errors='replace')}") from None

    def wait_ready(self, limit=30):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            try:
                if self.call("GET", "/status", timeout=2).get("ready"):
                    return
            except (OSError, RuntimeError):
                pass
            time.sleep(0.2)
        raise RuntimeError("WebKitWebDriver did not become ready")

    def start(self, binary, accept_insecure_certs=False):
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": BROWSER_NAME, "acceptInsecureCerts": accept_insecure_certs,
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def run(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": list(args)})

    def title(self):
        return self.call("GET", f"/session/{self.session}/title")

    def screenshot(self):
        """The window once the page drew what it holds: two animation frames, then the time for
        the window to reach the screen."""
        try:
            self.run_async("const done = arguments[arguments.length - 1];"
                           "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        except (OSError, RuntimeError):
            pass  # a page that draws no more is shown as it stands
        time.sleep(0.2)
        return screen_png()

    def stop(self):
        if self.session:
            self.call("DELETE", f"/session/{self.session}")
            self.session = None


def application_running():
    """Whether an instance of the app still holds its name on the session bus."""
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            f"string:{APPLICATION_ID}"], capture_output=True, text=True).stdout
    return "boolean true" in reply


def restart(driver, binary):
    """Ends the app and starts it again. The next start waits for the first to be gone: started
    while the first still holds its name on the bus, it would hand itself over to the one that
    is quitting."""
    driver.stop()
    wait_for("the app to quit", lambda: not application_running(), limit=30)
    driver.start(binary)


def wait_for(what, check, limit=20):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def screen_png():
    """The display as a PNG, read from the X server's own framebuffer (Xvfb -fbdir) rather than
    through WebDriver: WebKit's snapshot waits for the page's next presentation update, which a
    page with nothing left to draw may never make, and the request then hangs."""
    with open(os.environ["TAVREL_TEST_FRAMEBUFFER"], "rb") as f:
        data = f.read()
    # XWD: a header of big-endian 32-bit fields, the window name, the colour map, then the pixels.
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise RuntimeError(f"the screen has {bits_per_pixel} bits per pixel")
    pixels = data[header_size + 12 * ncolors:]
    rows = bytearray()
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        rows.append(0)  # no filter
        if byte_order == 0:  # least significant byte first: B, G, R, unused
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        else:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[1::4], line[2::4], line[3::4]
        rows += rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + \
        chunk(b"IEND", b"")


@contextlib.contextmanager
def window(artifacts, name, binary, accept_insecure_certs=False):
    """The app started through WebKitWebDriver, as the driver it yields. When the body fails, the
    window's last picture is kept as desktop-<name>-failure.png; afterwards the app and the driver
    end."""
    port = free_port()
    with open(os.path.join(artifacts, f"webdriver-{name}.log"), "w") as driver_log:
        process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=driver_log,
                                   stderr=subprocess.STDOUT)
        driver = Driver(port)
        try:
            driver.wait_ready()
            driver.start(os.path.abspath(binary), accept_insecure_certs)
            yield driver
        except Exception:
            if driver.session:
                save_failure_screenshot(driver, os.path.join(artifacts, f"desktop-{name}-failure.png"))
            raise
        finally:
            try:
                driver.stop()
            except RuntimeError as error:
                # Seldom the window is already gone when its session ends after a restart (not yet
                # understood); the test's own checks have run by then.
                if "no such window" not in str(error):
                    raise
                print(f"warning: ending the session: {error}", file=sys.stderr)
            finally:
                process.terminate()
                process.wait(timeout=10)


def save_failure_screenshot(driver, path):
    """What the window showed when a check failed."""
    try:
        shot = driver.screenshot()
    except (OSError, RuntimeError) as e:
        print(f"no failure screenshot: {e}", file=sys.stderr)
        return
    with open(path, "wb") as f:
        f.write(shot)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)
    print(f"ok: {message}")


def install_fake_browser(home, log):
    """The system's default handler for http(s) addresses: a script that records what it opens."""
    script = os.path.join(home, "fake-browser.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{log}"\n')
    os.chmod(script, 0o755)
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "fake-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Fake browser\n"
                f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    os.makedirs(os.environ["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
                "x-scheme-handler/https=fake-browser.desktop\n")


def opened(log):
    return open(log).read().split() if os.path.exists(log) else []


def check_window(driver, artifacts, log):
    expect(driver.title() == "Tavrel Agent", "the window's page is titled \"Tavrel Agent\"")
    expect(driver.run(PAGE) == "tavrel://localhost/index.html", "the window shows the entry page on the app's own scheme")
    size = driver.run("return [window.innerWidth, window.innerHeight]")
    expect(size == [1100, 800], f"the page is 1100 x 800 inside the window ({size})")
    # The page's main area is drawn only from the core's answer to the view's hello: both
    # directions of the bridge work.
    wait_for("the view to draw the core's page into #root",
             lambda: driver.run("return !!document.querySelector('#root main')"))
    expect(True, "#root exists and the view drew the core's page into it")
    marker = driver.run("""
        const before = window.__TAVREL_INVOKE__;
        try { window.__TAVREL_INVOKE__ = null; } catch (e) {}
        return { type: typeof before, kept: window.__TAVREL_INVOKE__ === before,
                 posts: typeof before.postMessage };""")
    expect(marker == {"type": "object", "kept": True, "posts": "function"},
           "window.__TAVREL_INVOKE__ is defined and cannot be replaced")

    # A click inside a link marked _blank opens it with the system's handler, not in the window.
    driver.run("""
        const a = document.createElement('a');
        a.href = 'https://example.test/smoke?from=desktop'; a.target = '_blank';
        a.innerHTML = '<span id="smoke-inner">portal</span>';
        document.body.append(a);
        document.getElementById('smoke-inner').click();""")
    wait_for("the link to reach the system's handler", lambda: "https://example.test/smoke?from=desktop" in opened(log))
    expect(True, "a _blank link opens with the system's default handler")
    driver.run("window.open('https://example.test/opened', '_blank', 'noopener')")
    wait_for("window.open to reach the system's handler", lambda: "https://example.test/opened" in opened(log))
    expect(True, "window.open hands outward addresses to the system's handler")
    driver.run("""
        const a = document.createElement('a');
        a.href = 'javascript:void 0'; a.target = '_blank'; a.id = 'smoke-script';
        document.body.append(a); a.click();""")

    # The window never leaves the entry page: not by a plain link, which is not opened outside
    # either, nor by script.
    driver.run("""
        const a = document.createElement('a');
        a.href = 'http://example.test/plain'; a.id = 'smoke-plain';
        document.body.append(a); a.click();""")
    time.sleep(1)
    expect(driver.run(PAGE) == "tavrel://localhost/index.html", "a plain link keeps the window on the entry page")
    expect("http://example.test/plain" not in opened(log), "a plain link is not handed to the system's handler")
    driver.run("location.href = 'https://example.test/away'")
    time.sleep(1)
    expect(driver.run(PAGE) == "tavrel://localhost/index.html", "navigation away is ignored")
    expect(len(opened(log)) == 2, "nothing else was opened outside")

    statuses = driver.run_async("""
        const done = arguments[arguments.length - 1];
        const post = (query, body, type = 'application/octet-stream') => fetch('/__bridge/file?' + query, {
          method: 'POST', body, headers: type ? { 'Content-Type': type } : {} }).then(r => r.status);
        Promise.all([
          post('id=1&index=0', new Uint8Array([1, 2, 255])),
          post('id=1&index=1', new Uint8Array(arguments[0] + 1)),
          post('id=one&index=0', new Uint8Array(1)),
          // A Blob-backed body, which the shell cannot read: refused unread, the app lives on.
          post('id=1&index=2', new File(['a,b'], 'a.csv', { type: 'text/csv' }), null),
          post('id=1&index=3', new Blob([new Uint8Array(8)]), null),
          fetch('/missing.js').then(r => r.status),
        ]).then(done, (e) => done(String(e)));""", MAX_FILE_BYTES)
    expect(statuses == [200, 413, 400, 415, 415, 404], f"uploads and unknown paths are answered {statuses}")

    driver.run_async("requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))")
    shot = os.path.join(artifacts, "desktop-smoke.png")
    with open(shot, "wb") as f:
        f.write(driver.screenshot())
    expect(os.path.getsize(shot) > 1000, f"screenshot saved to {shot}")


def inside(args):
    log = os.path.join(os.environ["HOME"], "opened.txt")
    install_fake_browser(os.environ["HOME"], log)
    with window(args.artifacts, "smoke", args.binary) as driver:
        check_window(driver, args.artifacts, log)
    return 0


def keep_app_log(state_home, script, artifacts):
    """A failed test leaves the app's log beside its screenshots."""
    for root, _, files in os.walk(state_home):
        if "tavrel.log" in files:
            name = os.path.splitext(os.path.basename(script))[0]
            os.makedirs(artifacts, exist_ok=True)
            shutil.copy(os.path.join(root, "tavrel.log"), os.path.join(artifacts, f"{name}-app.log"))


def run_isolated(script, arguments, artifacts):
    """Runs `script --inside arguments…` under a private session bus and Xvfb, with HOME and
    XDG_* in a temporary folder; returns its exit status."""
    for tool in ("WebKitWebDriver", "xvfb-run", "dbus-run-session"):
        if not shutil.which(tool):
            print(f"desktop test: {tool} is missing (make deps installs it)", file=sys.stderr)
            return 1
    if os.path.exists("/.flatpak-info"):
        print("warning: /.flatpak-info exists; GLib will think it runs inside Flatpak", file=sys.stderr)
    home = tempfile.mkdtemp(prefix="tavrel-desktop-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_CACHE_HOME=f"{home}/cache", XDG_STATE_HOME=f"{home}/state", XDG_RUNTIME_DIR=f"{home}/run",
               # GTK and WebKit keep allocations for the life of the process.
               ASAN_OPTIONS="detect_leaks=0",
               TAVREL_TEST_FRAMEBUFFER=f"{home}/screen/Xvfb_screen0")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(f"{home}/screen")
    try:
        command = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", f"-screen 0 1280x900x24 -fbdir {home}/screen",
                   sys.executable, os.path.abspath(script), "--inside", *arguments, "--artifacts", artifacts]
        # Its own process group, ended whole afterwards: an app whose WebDriver session was lost
        # outlives WebKitWebDriver, and a window left running slows the next test's window until
        # its screenshots time out.
        process = subprocess.Popen(command, env=env, start_new_session=True)
        try:
            status = process.wait(timeout=240)
            if status != 0:
                keep_app_log(env["XDG_STATE_HOME"], script, artifacts)
            return status
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def run_desktop_test(script, inside, with_sandbox=False, helpers=()):
    """The command line of a desktop test: run as given, it starts `script` again under a private
    session bus and Xvfb (`run_isolated`); run there, it calls `inside(args)`. `helpers` names
    further programs the test runs (each given as --<name>)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the tavrel-agent program")
    if with_sandbox:
        parser.add_argument("--sandbox", required=True, help="the tavrel-sandbox program")
    for helper in helpers:
        parser.add_argument(f"--{helper}", required=True, help=f"the {helper} program")
    parser.add_argument("--artifacts", default=os.path.join(tempfile.gettempdir(), "tavrel-desktop-artifacts"))
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    if args.inside:
        return inside(args)
    programs = ["--binary", args.binary] + (["--sandbox", args.sandbox] if with_sandbox else [])
    for helper in helpers:
        programs += [f"--{helper}", getattr(args, helper)]
    return run_isolated(script, programs, args.artifacts)


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside))
