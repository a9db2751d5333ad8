#!/usr/bin/env python3
"""Desktop sign-in: against a sandbox, signs the demo account in through the window and reaches
the frame, then starts the app again and finds the session kept in the system's secret store
(a gnome-keyring daemon unlocked on the test's private session bus)."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_smoke import Driver, expect, free_port, run_isolated, wait_for  # noqa: E402

DEMO_PASSWORD = "desktop-demo-password"
IN_FRAME = "return document.body.innerText.includes('Sign out')"


def start_sandbox(binary, data):
    sandbox = subprocess.Popen([binary, "--port", "0", "--data", data, "--seed", "demo", "--demo-password",
                                DEMO_PASSWORD], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    exports = {}
    for line in sandbox.stdout:
        if line.startswith("export "):
            name, _, value = line[len("export "):].strip().partition("=")
            exports[name] = value
        if line.startswith("sandbox ready"):
            return sandbox, exports
    raise RuntimeError("the sandbox did not start")


def unlock_keyring():
    """Starts the secret service for this session bus, as a desktop login would."""
    out = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"test",
                         capture_output=True, check=True).stdout.decode()
    for line in out.splitlines():
        name, _, value = line.partition("=")
        if name:
            os.environ[name] = value


def sign_in(driver):
    wait_for("the sign-in form", lambda: driver.run("return !!document.querySelector('input[name=email]')"))
    driver.run("""
        const fill = (name, value) => {
          const input = document.querySelector(`input[name=${name}]`);
          input.value = value;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        };
        fill('email', 'demo@tavrel.test');
        fill('password', arguments[0]);
        document.querySelector('button[type=submit]').click();""", DEMO_PASSWORD)


def inside(args):
    unlock_keyring()
    data = tempfile.mkdtemp(prefix="tavrel-sandbox-")
    sandbox, exports = start_sandbox(args.sandbox, data)
    os.environ.update(exports)  # the app, started by the driver, inherits them
    port = free_port()
    driver_log = open(os.path.join(args.artifacts, "webdriver-sign-in.log"), "w")
    process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=driver_log, stderr=subprocess.STDOUT)
    driver = Driver(port)
    try:
        driver.wait_ready()
        driver.start(os.path.abspath(args.binary))
        sign_in(driver)
        wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
        expect(True, "the demo account signs in through the window and reaches the frame")
        with open(os.path.join(args.artifacts, "desktop-signed-in.png"), "wb") as f:
            f.write(driver.screenshot())
        driver.stop()

        driver.start(os.path.abspath(args.binary))
        wait_for("the frame after a restart", lambda: driver.run(IN_FRAME), limit=30)
        expect(True, "after a restart the session comes back from the secret store")
        return 0
    except Exception:
        if driver.session:
            with open(os.path.join(args.artifacts, "desktop-sign-in-failure.png"), "wb") as f:
                f.write(driver.screenshot())
        raise
    finally:
        try:
            driver.stop()
        finally:
            process.terminate()
            process.wait(timeout=10)
            sandbox.terminate()
            sandbox.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the tavrel-agent program")
    parser.add_argument("--sandbox", required=True, help="the tavrel-sandbox program")
    parser.add_argument("--artifacts", default=os.path.join(tempfile.gettempdir(), "tavrel-desktop-artifacts"))
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    if args.inside:
        return inside(args)
    return run_isolated(__file__, ["--binary", args.binary, "--sandbox", args.sandbox], args.artifacts)


if __name__ == "__main__":
    sys.exit(main())
