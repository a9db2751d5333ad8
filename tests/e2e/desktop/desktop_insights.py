#!/usr/bin/env python3
"""Desktop insight notifications: a notification server on the test's private session bus and the
window signed in to the demo account. The organisation's first start on this machine only counts
its insights; after a restart a new insight arrives: the server receives exactly one notification
with its title and body, the window shows the toast, and the badge beside "AI Feed" counts it."""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_sign_in import IN_FRAME, demo_sandbox, sandbox_control, sign_in, unlock_keyring  # noqa: E402
from desktop_smoke import expect, restart, run_desktop_test, wait_for, window  # noqa: E402

TITLE = "Refunds <b>doubled</b> overnight"
BADGE = """return [...document.querySelectorAll('nav a')].find((a) => a.textContent.includes('AI Feed'))
             ?.querySelector('.count-badge')?.textContent ?? ''"""


def received(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def become_visible(driver):
    """The window is hidden and shown again, as when the user comes back to it: the watcher polls."""
    driver.run("""
        for (const state of ['hidden', 'visible']) {
          Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
          document.dispatchEvent(new Event('visibilitychange'));
        }""")


def inside(args):
    unlock_keyring()
    with demo_sandbox(args.sandbox) as (exports, data):
        shown_file = os.path.join(data, "notifications.jsonl")
        recorder = subprocess.Popen([args.recorder, shown_file], stdout=subprocess.PIPE, text=True)
        try:
            expect(recorder.stdout.readline().strip() == "ready", "a notification server answers on the session bus")
            with window(args.artifacts, "insights", args.binary) as driver:
                sign_in(driver)
                wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
                # The organisation's first start on this machine: its insights are counted, not announced,
                # for as long as this start lasts.
                wait_for("the badge of the demo's open insights", lambda: driver.run(BADGE) == "2", limit=30)

                # The next start has a seen map: what is new from now on is announced. The session is kept.
                restart(driver, os.path.abspath(args.binary))
                wait_for("the frame after the restart", lambda: driver.run(IN_FRAME), limit=30)
                wait_for("the badge after the restart", lambda: driver.run(BADGE) == "2", limit=30)

                sandbox_control(exports, "insights", {"email": "demo@tavrel.test", "insights": [
                    {"fingerprint": "desktop-new", "title": TITLE, "severity": "high", "status": "new"}]})
                become_visible(driver)
                wait_for("the desktop notification", lambda: received(shown_file), limit=30)
                wait_for("the toast", lambda: driver.run(
                    "return [...document.querySelectorAll('section[aria-label=Notifications] [role=status] p')]"
                    ".some((t) => t.textContent === arguments[0])",
                    TITLE))
                wait_for("the badge with the new insight", lambda: driver.run(BADGE) == "3")
                with open(os.path.join(args.artifacts, "desktop-insight-toast.png"), "wb") as f:
                    f.write(driver.screenshot())
                shown = received(shown_file)
                expect(len(shown) == 1, "exactly one notification, for the new insight: none of the first start")
                expect(shown[0]["summary"] == TITLE, "its title is the insight's title")
                expect(shown[0]["body"] == "[HIGH] Refunds &lt;b&gt;doubled&lt;/b&gt; overnight",
                       "its body names the severity and the title, as text")
                expect(shown[0]["appName"] == "Tavrel Agent", "it comes from Tavrel Agent")
                expect(shown[0]["actions"][:1] == ["default"], "a click on it opens the feed")
        finally:
            recorder.terminate()
            recorder.wait(timeout=10)
    return 0


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True, helpers=("recorder",)))
