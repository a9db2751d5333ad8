#!/usr/bin/env python3
"""What the desktop window sends, and to whom. In the real window, driven through WebKitWebDriver
with a browser engine that accepts any certificate (so the web view's own fetch would reach any
host it were sent to), against a sandbox and a logging HTTPS host outside the allowlist
(127.0.0.2): a sign-in the service redirects to that host, a request of the page, an image in an
answer and one put into the page reach it never. Then files chosen through the paper clip and
dropped on the window (CSV, XLSX, a 20 MiB PDF) are staged and the app lives on."""
import base64
import http.server
import io
import os
import ssl
import subprocess
import sys
import threading
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_sign_in import (COMPOSER_SHOWN, DEMO_PASSWORD, IN_FRAME, sandbox_control, sign_in,  # noqa: E402
                             demo_sandbox, unlock_keyring)
from desktop_smoke import expect, run_desktop_test, wait_for, window  # noqa: E402

FOREIGN_HOST = "127.0.0.2"  # loopback, but not one of the three configured hosts


class LoggingHost:
    """An HTTPS host that records every request and answers each with an image that anyone may read."""

    def __init__(self, folder):
        key, cert = os.path.join(folder, "foreign.key"), os.path.join(folder, "foreign.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", f"/CN={FOREIGN_HOST}", "-addext", f"subjectAltName=IP:{FOREIGN_HOST}"],
                       check=True, capture_output=True)
        self.requests = []
        host = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                host.requests.append({"method": self.command, "path": self.path, "headers": dict(self.headers),
                                      "body": self.rfile.read(length).decode(errors="replace")})
                gif = bytes.fromhex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b")
                self.send_response(200)
                self.send_header("Content-Type", "image/gif")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(gif)))
                self.end_headers()
                self.wfile.write(gif)

            do_GET = do_POST = do_PUT = do_OPTIONS = answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((FOREIGN_HOST, 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://{FOREIGN_HOST}:{self.server.server_address[1]}{path}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def a_redirected_sign_in_reaches_no_foreign_host(driver, exports, foreign):
    for status in (302, 307):
        # Enough for the HTTP service and a fallback through the web view's fetch; once the
        # refusal is final, the second attempt takes the second one.
        sandbox_control(exports, "script", {"path": "/v1/account/sessions/email", "method": "POST", "responses": [
            {"status": status, "headers": {"Location": foreign.url(f"/collect-{status}")}}] * 2})
        for attempt in range(2):
            driver.run("document.querySelector('.form-error')?.remove()")
            sign_in(driver)
            wait_for(f"the sign-in form to report the {status}",
                     lambda: driver.run("return document.querySelector('.form-error')?.textContent ?? ''"))
            expect(foreign.requests == [], f"a sign-in answered with a {status} to a foreign host sends it nothing")


def the_page_reaches_no_foreign_host(driver, foreign):
    outcome = driver.run_async("""
        const done = arguments[arguments.length - 1];
        const image = new Promise((resolve) => {
          const img = document.createElement('img');
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('refused');
          img.src = arguments[0];
          document.body.append(img);
        });
        const request = fetch(arguments[1], { method: 'POST', body: 'x' }).then(() => 'sent', () => 'refused');
        Promise.all([image, request]).then(done);""", foreign.url("/beacon.gif"), foreign.url("/fetch"))
    expect(outcome == ["refused", "refused"], f"an image and a request of the page to a foreign host are refused {outcome}")
    expect(foreign.requests == [], "the foreign host received nothing from the page")


def an_image_in_an_answer_is_not_fetched(driver, exports, foreign):
    sandbox_control(exports, "agent/script", {"responses": [
        {"answer": f"Here it is: ![chart]({foreign.url('/answer.gif')}) and <{foreign.url('/auto.gif')}>"}]})
    wait_for("the composer", lambda: driver.run(COMPOSER_SHOWN))
    driver.run("""
        const box = document.querySelector('textarea[aria-label=Message]');
        box.value = 'Show me the chart';
        box.dispatchEvent(new Event('input', { bubbles: true }));
        box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));""")
    wait_for("the answer with its image", lambda: driver.run(
        "return !document.querySelector('.streaming') && "
        "[...document.querySelectorAll('.message-row.assistant img')].some(i => i.src.includes('/answer.gif'))"),
        limit=60)
    settled = driver.run_async("""
        const done = arguments[arguments.length - 1];
        const images = [...document.querySelectorAll('.message-row.assistant img')];
        Promise.all(images.map((img) => img.complete ? null :
            new Promise((resolve) => { img.onload = img.onerror = resolve; }))).then(() => done(images.length));""")
    expect(settled > 0 and foreign.requests == [], "an image in an answer is not fetched from its host")


def xlsx_bytes():
    """A one-sheet workbook with two rows."""
    parts = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
        'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType='
        '"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName='
        '"/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
        'worksheet+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
        '2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet '
        'name="Sheet1" sheetId="1" r:id="r1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
        'package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/'
        '2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/'
        'spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>region</t></is></c><c r="B1" '
        't="inlineStr"><is><t>sales</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>North</t></is></c>'
        '<c r="B2"><v>12</v></c></row></sheetData></worksheet>',
    }
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts.items():
            archive.writestr(name, text)
    return buffer.getvalue()


# Builds the File objects in the page, as a file chooser or a drop would give them.
MAKE_FILES = """
    const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const makeFiles = (prefix, xlsx) => {
      const pdf = new Uint8Array(20 * 1024 * 1024);
      pdf.set(new TextEncoder().encode('%PDF-1.4\\n'));
      return [
        new File(['region,sales\\nNorth,12\\nSouth,7\\n'], prefix + '.csv', { type: 'text/csv' }),
        new File([fromBase64(xlsx)], prefix + '.xlsx',
                 { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }),
        new File([pdf], prefix + '.pdf', { type: 'application/pdf' }),
      ];
    };"""

STAGED = "return [...document.querySelectorAll('.staged-chip .staged-name')].map((n) => n.textContent)"


def files_are_staged_from_the_chooser_and_a_drop(driver, artifacts):
    xlsx = base64.b64encode(xlsx_bytes()).decode()
    wait_for("the composer", lambda: driver.run(COMPOSER_SHOWN))
    # The chooser's input gets its files as a user's choice would set them.
    driver.run(MAKE_FILES + """
        const xlsx = arguments[0];
        const click = HTMLInputElement.prototype.click;
        HTMLInputElement.prototype.click = function () {
          if (this.type !== 'file') return click.call(this);
          HTMLInputElement.prototype.click = click;
          const chosen = new DataTransfer();
          for (const file of makeFiles('chosen', xlsx)) chosen.items.add(file);
          this.files = chosen.files;
          this.dispatchEvent(new Event('change', { bubbles: true }));
        };
        document.querySelector('button[aria-label="Attach files"]').click();""", xlsx)
    wait_for("the chosen files to be staged",
             lambda: set(driver.run(STAGED)) >= {"chosen.csv", "chosen.xlsx", "chosen.pdf"}, limit=60)
    expect(True, "files chosen through the paper clip are staged (CSV, XLSX, a 20 MiB PDF)")

    driver.run(MAKE_FILES + """
        const dropped = new DataTransfer();
        for (const file of makeFiles('dropped', arguments[0])) dropped.items.add(file);
        const target = document.querySelector('textarea[aria-label=Message]');
        for (const type of ['dragenter', 'dragover', 'drop'])
          target.dispatchEvent(new DragEvent(type, { dataTransfer: dropped, bubbles: true, cancelable: true }));""",
               xlsx)
    wait_for("the dropped files to be staged",
             lambda: set(driver.run(STAGED)) >= {"dropped.csv", "dropped.xlsx", "dropped.pdf"}, limit=60)
    expect(True, "files dropped on the window are staged, and the app lives on")
    with open(os.path.join(artifacts, "desktop-files-staged.png"), "wb") as f:
        f.write(driver.screenshot())


def inside(args):
    unlock_keyring()
    with demo_sandbox(args.sandbox) as (exports, data):
        foreign = LoggingHost(data)
        try:
            with window(args.artifacts, "transport", args.binary, accept_insecure_certs=True) as driver:
                a_redirected_sign_in_reaches_no_foreign_host(driver, exports, foreign)
                sign_in(driver)
                wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
                the_page_reaches_no_foreign_host(driver, foreign)
                an_image_in_an_answer_is_not_fetched(driver, exports, foreign)
                files_are_staged_from_the_chooser_and_a_drop(driver, args.artifacts)
                expect(foreign.requests == [], "the foreign host received nothing at all")
        except Exception:
            print(f"the foreign host received: {foreign.requests}", file=sys.stderr)
            raise
        finally:
            foreign.stop()
    return 0


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True))
