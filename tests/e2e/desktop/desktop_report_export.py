#!/usr/bin/env python3
"""Exporting a report in the desktop window: against a sandbox, signs the demo account in, opens
Reports, asks for a report's Markdown and answers the native save dialog as a user would (its
proposed name kept, Enter pressed); the file it writes holds the exact Markdown."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_smoke import Driver, expect, free_port, run_desktop_test, save_failure_screenshot, wait_for  # noqa: E402
from desktop_sign_in import IN_FRAME, sign_in, start_sandbox  # noqa: E402

EXPECTED = "# Inventory check\n\nEleven items are below their reorder level."


def save_dialog_window():
    """The X window of the save dialog, once it is shown."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Save as"], capture_output=True, text=True)
    windows = found.stdout.split()
    return windows[-1] if windows else None


def inside(args):
    data = tempfile.mkdtemp(prefix="tavrel-sandbox-")
    sandbox, exports = start_sandbox(args.sandbox, data)
    os.environ.update(exports)
    port = free_port()
    driver_log = open(os.path.join(args.artifacts, "webdriver-report-export.log"), "w")
    process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=driver_log, stderr=subprocess.STDOUT)
    driver = Driver(port)
    target = os.path.join(os.environ["HOME"], "inventory-check.md")
    try:
        driver.wait_ready()
        driver.start(os.path.abspath(args.binary))
        sign_in(driver)
        wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
        driver.run("location.hash = '#/reports'")
        button = "button[aria-label='Download Markdown Inventory check']"
        wait_for("the report cards", lambda: driver.run(f"return !!document.querySelector(\"{button}\")"), limit=30)
        driver.run(f"document.querySelector(\"{button}\").click()")
        wait_for("the save dialog", save_dialog_window, limit=30)
        window = save_dialog_window()
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
        wait_for("the exported file", lambda: os.path.exists(target), limit=30)
        wait_for("the file's whole text", lambda: open(target, encoding="utf-8").read() == EXPECTED, limit=10)
        expect(True, "the save dialog proposed inventory-check.md in the documents folder and wrote the Markdown")
        return 0
    except Exception:
        if driver.session:
            save_failure_screenshot(driver, os.path.join(args.artifacts, "desktop-report-export-failure.png"))
        raise
    finally:
        try:
            driver.stop()
        finally:
            process.terminate()
            process.wait(timeout=10)
            sandbox.terminate()
            sandbox.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True))
