#!/usr/bin/env python3
"""Desktop sign-in and one answer: against a sandbox, signs the demo account in through the window,
reaches the chat and watches an answer stream in, then starts the app again and finds the
session kept in the system's secret store (a gnome-keyring daemon unlocked on the test's private
session bus)."""
import contextlib
import json
import os
import ssl
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_smoke import expect, restart, run_desktop_test, wait_for, window  # noqa: E402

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


@contextlib.contextmanager
def demo_sandbox(binary):
    """tavrel-sandbox with the demo seed in a new data folder, its addresses exported to this
    process's environment (which the app, started by the driver, inherits); yields the exports and
    the data folder, and ends the sandbox afterwards."""
    data = tempfile.mkdtemp(prefix="tavrel-sandbox-")
    sandbox, exports = start_sandbox(binary, data)
    os.environ.update(exports)
    try:
        yield exports, data
    finally:
        sandbox.terminate()
        sandbox.wait(timeout=10)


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


COMPOSER_SHOWN = "return !!document.querySelector('textarea[aria-label=Message]')"


def ask_and_watch_the_answer(driver, artifacts, shot="desktop-streaming.png"):
    wait_for("the composer", lambda: driver.run(COMPOSER_SHOWN))
    driver.run("""
        const box = document.querySelector('textarea[aria-label=Message]');
        box.value = 'How many orders did we have last month?';
        box.dispatchEvent(new Event('input', { bubbles: true }));
        box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));""")
    # The sandbox's agent was slowed down, so the bubble stays long enough to be seen growing.
    wait_for("the streaming answer", lambda: driver.run(
        "const b = document.querySelector('.streaming'); return !!b && b.textContent.trim().length > 0"))
    early = driver.run("return document.querySelector('.streaming')?.textContent.length ?? 0")
    with open(os.path.join(artifacts, shot), "wb") as f:
        f.write(driver.screenshot())
    wait_for("the finished answer", lambda: driver.run(
        "return !document.querySelector('.streaming') && !document.querySelector('.working-row') && "
        "document.querySelectorAll('.message-row.assistant').length > 0"), limit=60)
    final = driver.run("return [...document.querySelectorAll('.message-row.assistant')].pop().textContent")
    expect(len(final) > early, "the answer grew while it streamed and stayed as a message")
    expect(bool(driver.run("return /^#\\/c\\/[^/?]+$/.test(location.hash)")), "the conversation has its own address")


def sandbox_control(exports, path, body):
    """Posts to one of the sandbox's control routes; returns its JSON answer."""
    base = exports["TAVREL_API_URL"].removesuffix("/api")
    request = urllib.request.Request(base + "/__sandbox/" + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    context = ssl.create_default_context(cafile=exports["TAVREL_EXTRA_CA_FILE"])
    return json.loads(urllib.request.urlopen(request, context=context, timeout=10).read() or b"null")


def slow_the_agent(exports):
    sandbox_control(exports, "agent/script", {"responses": [{"delayMs": 60}]})


def inside(args):
    unlock_keyring()
    with demo_sandbox(args.sandbox) as (exports, _), window(args.artifacts, "sign-in", args.binary) as driver:
        sign_in(driver)
        wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
        expect(True, "the demo account signs in through the window and reaches the frame")
        with open(os.path.join(args.artifacts, "desktop-signed-in.png"), "wb") as f:
            f.write(driver.screenshot())
        slow_the_agent(exports)
        ask_and_watch_the_answer(driver, args.artifacts)

        restart(driver, os.path.abspath(args.binary))
        wait_for("the frame after a restart", lambda: driver.run(IN_FRAME), limit=30)
        expect(True, "after a restart the session comes back from the secret store")
        wait_for("the composer after a restart", lambda: driver.run(COMPOSER_SHOWN))
    return 0


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True))
