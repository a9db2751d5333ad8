#!/usr/bin/env python3
"""The Debian packages as a user gets them: builds them from a build tree with CPack, checks what
each holds and depends on, unpacks both into a temporary root (never onto this machine), validates
the desktop entry and the AppStream metainfo, and then signs in with the installed program
against the installed sandbox, through the desktop sign-in test. The screenshots that test takes
are the metainfo's: they are kept in --screenshots, ready to be published."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

APP_ID = "org.tavrelbi.agent"
# hicolor folder: pixels
ICON_SIZES = {"16x16": 16, "22x22": 22, "24x24": 24, "32x32": 32, "48x48": 48, "64x64": 64, "128x128": 128,
              "128x128@2": 256, "256x256": 256, "512x512": 512}
AGENT_FILES = ["usr/bin/tavrel-agent", "usr/libexec/tavrel-agent/tavrel-agent-window",
               f"usr/share/applications/{APP_ID}.desktop", f"usr/share/metainfo/{APP_ID}.metainfo.xml",
               f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"] + \
              [f"usr/share/icons/hicolor/{folder}/apps/{APP_ID}.png" for folder in ICON_SIZES]
# package: libraries its Depends must name, and ones it must not
DEPENDS = {
    "tavrel-agent": (["libgtk-4-1", "libwebkitgtk-6.0-4", "libsecret-1-0", "libnotify4", "libcurl4"], []),
    "tavrel-sandbox": (["libsqlite3-0", "libssl3"], ["libgtk-4-1", "libwebkitgtk-6.0-4"]),
}

failures = []


def expect(condition, message):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build tree whose packages are made")
    parser.add_argument("--sign-in", required=True, help="tests/e2e/desktop/desktop_sign_in.py")
    parser.add_argument("--artifacts", required=True, help="where the sign-in test leaves its files")
    parser.add_argument("--screenshots", required=True, help="where the metainfo's screenshots are kept")
    return parser.parse_args()


def build_packages(build, out):
    """The packages CPack makes of the build tree, by package name."""
    subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    packages = {}
    for name in os.listdir(out):
        if name.endswith(".deb"):
            path = os.path.join(out, name)
            packages[field(path, "Package")] = path
    return packages


def field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def contents(deb):
    listing = subprocess.run(["dpkg-deb", "--contents", deb], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1].removeprefix("./") for line in listing.splitlines() if not line.endswith("/")}


def check_package(name, deb):
    depends = {d.strip().split()[0] for d in field(deb, "Depends").split(",") if d.strip()}
    wanted, unwanted = DEPENDS[name]
    expect(set(wanted) <= depends, f"{name} depends on {', '.join(wanted)} (it names {', '.join(sorted(depends))})")
    if unwanted:
        expect(not set(unwanted) & depends, f"{name} does not depend on {', '.join(unwanted)}")
    files = contents(deb)
    if name == "tavrel-agent":
        missing = [f for f in AGENT_FILES if f not in files]
        expect(not missing, f"tavrel-agent holds the programs, desktop entry, metainfo and icons {missing or ''}")
        expect("usr/bin/tavrel-sandbox" not in files, "tavrel-agent does not hold the sandbox")
    else:
        expect(files == {"usr/bin/tavrel-sandbox"}, f"tavrel-sandbox holds only its program ({sorted(files)})")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head.startswith(b"\x89PNG\r\n\x1a\n") else None


def without_black_border(png):
    """The screenshot cut to the window: the screen's black right and bottom edges, where no
    window is, left off. Takes the unfiltered RGB PNG the desktop tests write of the screen."""
    width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
    if depth != 8 or colour != 2:
        return png
    at, data = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(data)
    stride = 1 + 3 * width
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    if any(raw[y * stride] != 0 for y in range(height)):
        return png
    used = [row.rstrip(b"\0") for row in rows]
    keep_h = max((y + 1 for y, row in enumerate(used) if row), default=height)
    keep_w = max(((len(row) + 2) // 3 for row in used), default=width)
    body = b"".join(b"\0" + row[:3 * keep_w] for row in rows[:keep_h])

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    header = struct.pack(">IIBBBBB", keep_w, keep_h, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(body, 6)) + chunk(b"IEND", b"")


def check_desktop_files(root):
    share = os.path.join(root, "usr/share")
    for folder, pixels in ICON_SIZES.items():
        icon = os.path.join(share, "icons/hicolor", folder, "apps", APP_ID + ".png")
        expect(os.path.exists(icon) and png_size(icon) == (pixels, pixels), f"the {folder} icon is {pixels} px square")
    entry = os.path.join(share, "applications", APP_ID + ".desktop")
    result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    expect(result.returncode == 0 and not result.stdout.strip(),
           f"desktop-file-validate passes {result.stdout.strip()}")
    with open(entry) as f:
        keys = dict(line.strip().split("=", 1) for line in f if "=" in line)
    expect(keys.get("Icon") == APP_ID and os.access(os.path.join(root, "usr/bin", keys.get("Exec", "")), os.X_OK),
           "the desktop entry names the installed icon and program")
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
    expect(result.returncode == 0, f"appstreamcli validate passes\n{result.stdout.strip()}")
    component = ElementTree.parse(metainfo).getroot()
    expect(component.findtext("launchable") == APP_ID + ".desktop", "the metainfo launches the desktop entry")
    return [image.text.rsplit("/", 1)[-1] for image in component.iter("image")]


def main():
    args = parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="tavrel-package-") as work:
        packages = build_packages(os.path.abspath(args.build), os.path.join(work, "out"))
        expect(sorted(packages) == ["tavrel-agent", "tavrel-sandbox"], f"two packages are built ({sorted(packages)})")
        root = os.path.join(work, "root")
        for name, deb in packages.items():
            check_package(name, deb)
            subprocess.run(["dpkg-deb", "--extract", deb, root], check=True)
        screenshots = check_desktop_files(root)
        for shot in screenshots:
            stale = os.path.join(args.artifacts, shot)
            if os.path.exists(stale):
                os.remove(stale)

        signed_in = subprocess.run([sys.executable, args.sign_in, "--binary", os.path.join(root, "usr/bin/tavrel-agent"),
                                    "--sandbox", os.path.join(root, "usr/bin/tavrel-sandbox"),
                                    "--artifacts", args.artifacts])
        expect(signed_in.returncode == 0, "the installed program signs in against the installed sandbox")

    os.makedirs(args.screenshots, exist_ok=True)
    for shot in screenshots:
        taken = os.path.join(args.artifacts, shot)
        expect(os.path.exists(taken), f"the metainfo's screenshot {shot} was taken")
        if os.path.exists(taken):
            with open(taken, "rb") as f, open(os.path.join(args.screenshots, shot), "wb") as out:
                out.write(without_black_border(f.read()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
