#!/usr/bin/env python3
"""The desktop window in the system's colour scheme. A settings portal on the test's private
session bus says dark: the page starts dark (prefers-color-scheme, its background and text) and
the screen shows it dark; the portal then says light and dark again, and the page and the screen
follow live. Without a portal, GTK's own setting (GTK_THEME=Adwaita:dark) draws it dark too.
Leaves a screenshot of each scheme in the artefact folder."""
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_smoke import (Driver, application_running, expect, free_port, run_desktop_test,  # noqa: E402
                           save_failure_screenshot, wait_for)

SCHEME = """const style = getComputedStyle(document.body);
    return { dark: matchMedia('(prefers-color-scheme: dark)').matches,
             background: style.backgroundColor, text: style.color };"""
LIGHT_PAGE = {"dark": False, "background": "rgb(255, 255, 255)", "text": "rgb(2, 8, 23)"}


def luminance(colour):
    def channel(c):
        v = c / 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = colour
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def rgb_of(css):
    return tuple(int(c) for c in css[css.index("(") + 1:css.index(")")].split(",")[:3])


def screen_pixel(png, x, y):
    """The colour at (x, y) of a screenshot made by desktop_smoke.screen_png (8-bit RGB, no filter)."""
    width = struct.unpack(">I", png[16:20])[0]
    data, at = b"", 8
    while at < len(png):
        length = struct.unpack(">I", png[at:at + 4])[0]
        if png[at + 4:at + 8] == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    rows = zlib.decompress(data)
    start = y * (1 + width * 3) + 1 + x * 3
    return tuple(rows[start:start + 3])


def page_is_dark(driver):
    state = driver.run(SCHEME)
    return state["dark"] and luminance(rgb_of(state["background"])) < 0.05 and \
        luminance(rgb_of(state["text"])) > 0.7 and state


def shown_dark(driver, artifacts, name):
    """Saves the screen and tells whether the page's empty area on it is dark."""
    shot = driver.screenshot()
    with open(os.path.join(artifacts, name), "wb") as f:
        f.write(shot)
    # The page's bottom right corner, below its content: its background; the window sits at 0,0.
    return luminance(screen_pixel(shot, 1080, 780)) < 0.05


def start_app(binary, artifacts, log_name, env=None):
    port = free_port()
    driver_log = open(os.path.join(artifacts, log_name), "w")
    process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=driver_log, stderr=subprocess.STDOUT,
                               env=env)
    driver = Driver(port)
    driver.wait_ready()
    driver.start(binary)
    wait_for("the view to draw the core's page", lambda: driver.run("return !!document.querySelector('#root main')"),
             limit=30)
    return driver, process


def stop_app(driver, process):
    try:
        driver.stop()
    finally:
        process.terminate()
        process.wait(timeout=10)
    wait_for("the app to quit", lambda: not application_running(), limit=30)


def inside(args):
    binary = os.path.abspath(args.binary)
    portal = subprocess.Popen([args.portal, "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    expect(portal.stdout.readline().strip() == "ready", "a settings portal that says dark answers on the session bus")

    def tell(scheme):
        portal.stdin.write(f"{scheme}\n")
        portal.stdin.flush()
        expect(portal.stdout.readline().strip() == "changed", f"the portal announced scheme {scheme}")

    driver, process = start_app(binary, args.artifacts, "webdriver-dark-theme.log")
    try:
        wait_for("the page in dark", lambda: page_is_dark(driver))
        expect(True, f"the page starts dark: {driver.run(SCHEME)}")
        expect(shown_dark(driver, args.artifacts, "desktop-dark.png"), "the window shows the page dark")

        tell(2)
        wait_for("the page in light", lambda: driver.run(SCHEME) == LIGHT_PAGE)
        expect(True, "the page turns light when the system's scheme does, without a restart")
        expect(not shown_dark(driver, args.artifacts, "desktop-light.png"), "the window shows the page light")

        tell(1)
        wait_for("the page in dark again", lambda: page_is_dark(driver))
        expect(shown_dark(driver, args.artifacts, "desktop-dark-again.png"), "and dark again")
    except Exception:
        save_failure_screenshot(driver, os.path.join(args.artifacts, "desktop-dark-theme-failure.png"))
        raise
    finally:
        stop_app(driver, process)
        portal.stdin.close()
        portal.wait(timeout=10)

    # No portal on the bus: GTK's own dark theme, set for the app, decides.
    driver, process = start_app(binary, args.artifacts, "webdriver-dark-theme-gtk.log",
                                env=dict(os.environ, GTK_THEME="Adwaita:dark"))
    try:
        wait_for("the page in dark from GTK's theme", lambda: page_is_dark(driver))
        expect(shown_dark(driver, args.artifacts, "desktop-dark-gtk-theme.png"),
               "without a portal, GTK_THEME=Adwaita:dark draws the page dark")
        return 0
    except Exception:
        save_failure_screenshot(driver, os.path.join(args.artifacts, "desktop-dark-theme-gtk-failure.png"))
        raise
    finally:
        stop_app(driver, process)


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, helpers=("portal",)))
