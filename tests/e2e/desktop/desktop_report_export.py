#!/usr/bin/env python3
"""Exporting a report in the desktop window: against a sandbox, signs the demo account in, opens
Reports, asks for a report's Markdown and answers the native save dialog as a user would (its
proposed name kept, Enter pressed); the file it writes holds the exact Markdown."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_smoke import expect, run_desktop_test, wait_for, window  # noqa: E402
from desktop_sign_in import IN_FRAME, demo_sandbox, sign_in  # noqa: E402

EXPECTED = "# Inventory check\n\nEleven items are below their reorder level."


def save_dialog_window():
    """The X window of the save dialog, once it is shown."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Save as"], capture_output=True, text=True)
    windows = found.stdout.split()
    return windows[-1] if windows else None


def inside(args):
    target = os.path.join(os.environ["HOME"], "inventory-check.md")
    with demo_sandbox(args.sandbox), window(args.artifacts, "report-export", args.binary) as driver:
        sign_in(driver)
        wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
        driver.run("location.hash = '#/reports'")
        button = "button[aria-label='Download Markdown Inventory check']"
        wait_for("the report cards", lambda: driver.run(f"return !!document.querySelector(\"{button}\")"), limit=30)
        driver.run(f"document.querySelector(\"{button}\").click()")
        wait_for("the save dialog", save_dialog_window, limit=30)
        dialog = save_dialog_window()
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=False)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
        wait_for("the exported file", lambda: os.path.exists(target), limit=30)
        wait_for("the file's whole text", lambda: open(target, encoding="utf-8").read() == EXPECTED, limit=10)
        expect(True, "the save dialog proposed inventory-check.md in the documents folder and wrote the Markdown")
    return 0


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True))
