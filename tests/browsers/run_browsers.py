#!/usr/bin/python3
"""The page in real browsers: headless Chromium (Selenium and chromedriver) and Firefox ESR
(puppeteer-core over WebDriver BiDi, through firefox_bridge.js), against the site served on
127.0.0.1.

Each browser runs:
- the transcripts of redirected runs (tests/transcripts/*.cases) whose input can be typed:
  each line typed as key events, the final screen read from #screen-text and compared with the
  transcript's output as a teletype would print it on the 80 x 25 screen, the exit status from
  the page's status line;
- the line editor's key cases (tests/emulators/key_cases.txt) at the degrees prompt of one run,
  each answer read from the screen, each beep from the page's bell count;
- a break with Ctrl-C, a break with Ctrl-Break, the query's environment (NO87) and 40 columns;
- a screenshot of the canvas whose pixels must equal a rendering made here from the page's
  cells, the glyph sheet (glyphs.png) and the PC's colours;
- a check that the page loaded nothing but its own files.

usage: run_browsers.py --site DIR --cp437 FILE --source DIR --browser chromium|firefox [--out DIR]
"""

import argparse
import base64
import functools
import http.server
import io
import json
import os
import re
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
COLUMNS, ROWS = 80, 25
CELL_W, CELL_H = 9, 16
# The PC's colours, as the display shows them: the reference the screenshot is checked against.
PC_COLOURS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

# xdotool key names of the key cases as W3C WebDriver key values, which chromedriver and
# Firefox's WebDriver BiDi both take. None: no WebDriver key value stands for that key.
SPECIAL_KEYS = {
    "Return": "\ue006", "KP_Enter": "\ue007", "BackSpace": "\ue003", "Tab": "\ue004",
    "Escape": "\ue00c", "space": " ", "Pause": "\ue00b",
    "Prior": "\ue00e", "Next": "\ue00f", "End": "\ue010", "Home": "\ue011", "Left": "\ue012",
    "Up": "\ue013", "Right": "\ue014", "Down": "\ue015", "Insert": "\ue016", "Delete": "\ue017",
    "KP_Prior": "\ue054", "KP_Next": "\ue055", "KP_End": "\ue056", "KP_Home": "\ue057",
    "KP_Left": "\ue058", "KP_Up": "\ue059", "KP_Right": "\ue05a", "KP_Down": "\ue05b",
    "KP_Insert": "\ue05c", "KP_Delete": "\ue05d", "KP_Begin": None,
    "bracketright": "]", "backslash": "\\", "asciicircum": "^", "underscore": "_",
    "comma": ",", "minus": "-", "equal": "=", "eacute": "é", "twosuperior": "²",
}
for n in range(1, 13):
    SPECIAL_KEYS[f"F{n}"] = chr(0xE031 + n - 1)
MODIFIERS = {"ctrl": "Control", "shift": "Shift", "alt": "Alt"}
MODIFIER_KEYS = {"Control": "\ue009", "Shift": "\ue008", "Alt": "\ue00a"}


def key_value(key):
    return SPECIAL_KEYS.get(key, key)


def can_send(key):
    return key_value(key) is not None

# Where the PC's key differs from what every terminal sends (the cases were written for
# terminals): the answer the page must give instead, and why.
PC_ANSWERS = {
    "ctrl+space": ("ab ", "the PC types a blank with Ctrl+Space; terminals send the null character"),
}


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            out += {"r": b"\r", "n": b"\n", "t": b"\t", "a": b"\a", "\\": b"\\"}.get(n, n.encode())
            i += 2
            continue
        out += c.encode("latin-1") if ord(c) < 256 else c.encode()
        i += 1
    return bytes(out)


# --- Cases.

CLOSING_PROMPT = b"\r\nHit any key to return to system"
# The closing prompt drops the keys typed within its first 100 ms: the key comes after this.
CLOSING_PAUSE = 0.3
# The console's line editor keeps a shorter line than a redirected read: longer lines differ.
LONGEST_TYPED_LINE = 80


def load_transcripts(directory):
    blocks, cases = {}, []
    files = sorted(directory.glob("*.blocks")) + sorted(directory.glob("*.cases"))
    for path in files:
        target = None
        for line in path.read_text(encoding="latin-1").splitlines():
            if not line or line.startswith("#"):
                continue
            if line.startswith("define: "):
                blocks[line[8:]] = bytearray()
                target = blocks[line[8:]]
            elif line.startswith("case: "):
                case = {"title": line[6:], "file": path.name, "env": [], "stdin": b"",
                        "stdin_from": "file", "expected": bytearray(), "status": 0}
                cases.append(case)
                target = case["expected"]
            elif line.startswith("env: "):
                name, _, value = line[5:].partition("=")
                case["env"].append((name, unescape(value)))
            elif line.startswith("stdin-from: "):
                case["stdin_from"] = line[12:]
            elif line.startswith("stdin: "):
                case["stdin"] += unescape(line[7:])
            elif line.startswith("status: "):
                case["status"] = int(line[8:])
            elif line.startswith("| "):
                target += unescape(line[2:])
            elif line.startswith("@"):
                target += blocks[line[1:]]
    for case in cases:  # what is written before the screen starts: the page's output line
        start = case["expected"].find(blocks["title"])
        case["before_screen"] = bytes(case["expected"][:max(start, 0)])
        case["screen"] = bytes(case["expected"][max(start, 0):])
    return cases


def typeable_lines(case):
    """The typed lines of a case's input, or None when it cannot be typed as keys: bytes that
    are no key of their own, no final line end, or an input that is not the console's."""
    if case["stdin_from"] not in ("file", "pipe") or b"Input past end" in case["expected"]:
        return None  # the keyboard has no end
    data = case["stdin"]
    if not data.endswith(b"\r\n"):
        return None
    lines = data[:-2].split(b"\r\n")
    if any(b < 0x20 or b == 0x7F or b >= 0x80 for line in lines for b in line):
        return None
    if any(len(line) > LONGEST_TYPED_LINE for line in lines):
        return None
    return [line.decode("ascii") for line in lines]


def teletype_screen(data, glyphs):
    """The rows of the 80 x 25 screen after the bytes are printed from the top-left corner:
    rows 1 to 24 are the text window, which scrolls; row 25 is the key line's (off here)."""
    grid = [[" "] * COLUMNS for _ in range(ROWS - 1)]
    row = col = 0
    pending = False
    for b in data:
        if b == 0x0D:
            col, pending = 0, False
        elif b == 0x0A:
            pending = False
            row += 1
            if row == ROWS - 1:
                grid = grid[1:] + [[" "] * COLUMNS]
                row = ROWS - 2
        elif b == 0x07:
            continue
        else:
            if pending:
                col, pending = 0, False
                row += 1
                if row == ROWS - 1:
                    grid = grid[1:] + [[" "] * COLUMNS]
                    row = ROWS - 2
            grid[row][col] = glyphs[b]
            if col == COLUMNS - 1:
                pending = True
            else:
                col += 1
    return ["".join(r).rstrip() for r in grid] + [""]


def load_key_cases(path):
    cases = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        cases.append((fields[0], fields[1].split(), unescape(fields[2])))
    return cases


def chords(names):
    """Key names (t:TEXT, mod+key) as (modifiers, key name) chords."""
    out = []
    for name in names:
        if name.startswith("t:"):
            out += [([], c) for c in name[2:]]
            continue
        *mods, key = name.split("+")
        out.append(([MODIFIERS[m] for m in mods], key))
    return out


# --- The site, served on 127.0.0.1, with a record of what was asked for.

class Site:
    def __init__(self, directory):
        self.requests = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(directory), **kwargs)

            def log_message(self, *args):
                site.requests.append(self.path)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


# --- Browsers.

class Chromium:
    name = "chromium"

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/lib/chromium/chromium"
        options.add_argument("--headless=new")
        options.add_argument("--window-size=1000,760")
        options.add_argument("--force-device-scale-factor=1")
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to run as root otherwise
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def open(self, url):
        self.driver.get(url)

    def js(self, expression):
        return self.driver.execute_script("return " + expression)

    def type(self, chord_list):
        from selenium.webdriver.common.action_chains import ActionChains
        actions = ActionChains(self.driver)
        for mods, key in chord_list:
            for m in mods:
                actions.key_down(MODIFIER_KEYS[m])
            actions.send_keys(key_value(key))
            for m in reversed(mods):
                actions.key_up(MODIFIER_KEYS[m])
        actions.perform()

    def canvas_png(self):
        return self.driver.find_element("id", "screen").screenshot_as_png

    def close(self):
        self.driver.quit()


class Firefox:
    """firefox-esr through firefox_bridge.js: one JSON command a line, one JSON answer a line."""
    name = "firefox"

    def __init__(self):
        env = dict(os.environ, NODE_PATH=str(HERE / "node_modules"))
        self.process = subprocess.Popen(["node", str(HERE / "firefox_bridge.js")], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ask({"op": "start"})

    def ask(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if "error" in answer:
            raise RuntimeError(f"firefox: {command['op']}: {answer['error']}")
        return answer.get("value")

    def open(self, url):
        self.ask({"op": "open", "url": url})

    def js(self, expression):
        return self.ask({"op": "js", "expression": expression})

    def type(self, chord_list):
        self.ask({"op": "keys", "chords": [[[MODIFIER_KEYS[m] for m in mods], key_value(key)]
                                           for mods, key in chord_list]})

    def canvas_png(self):
        return base64.b64decode(self.ask({"op": "canvas_png"}))

    def close(self):
        try:
            self.ask({"op": "quit"})
        finally:
            self.process.wait(timeout=20)


# --- Checks.

class Run:
    def __init__(self, browser, site, glyphs, out):
        self.browser, self.site, self.glyphs, self.out = browser, site, glyphs, out
        self.failures, self.passed, self.skipped = [], 0, []

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failures.append(f"{name}: {detail}")

    def load(self, query=""):
        self.browser.open(self.site.url + "index.html" + query)
        self.wait_for(lambda: "Degr" in self.text() or self.ended(), 10)

    def text(self):
        return self.browser.js("document.getElementById('screen-text').textContent")

    def rows(self):
        return [r.rstrip() for r in self.text().split("\n")]

    def ended(self):
        return self.browser.js("document.body.dataset.ended === 'true'")

    def status(self):
        return self.browser.js("document.getElementById('status').textContent")

    def bells(self):
        return int(self.browser.js("document.getElementById('screen').dataset.bells"))

    @staticmethod
    def wait_for(condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.01)
        return condition()

    def transcripts(self, cases):
        for case in cases:
            lines = typeable_lines(case)
            if lines is None:
                self.skipped.append(f"transcript {case['title']}: input not typeable as keys")
                continue
            # Each byte of a value as its glyph's character, which the page turns back into it.
            query = "?" + urllib.parse.urlencode(
                [(k, "".join(chr(b) if b < 0x80 else self.glyphs[b] for b in v)) for k, v in case["env"]]
            ) if case["env"] else ""
            self.load(query)
            for line in lines:
                before = self.text()
                self.browser.type([([], c) for c in line] + [([], "Return")])
                self.wait_for(lambda: self.ended() or self.text() != before, 5)
            screen = case["screen"]
            if case["status"] != 0:  # on the console, the closing prompt waits for a key
                self.wait_for(lambda: "Hit any key" in self.text(), 5)
                time.sleep(CLOSING_PAUSE)
                self.browser.type([([], "Return")])
                screen += CLOSING_PROMPT + b"\r\n"
            self.wait_for(self.ended, 5)
            expected = teletype_screen(screen, self.glyphs)
            got = self.rows()
            name = f"transcript {case['file']}: {case['title']}"
            output = self.browser.js("document.getElementById('output').textContent")
            before = "".join(self.glyphs[b] if b != 0x0A else "\n" for b in case["before_screen"] if b != 0x0D)
            self.check(name + " (output before the screen)", output == before, f"{output!r}, expected {before!r}")
            self.check(name, got == expected, "screen differs:\n" + diff(expected, got))
            self.check(name + " (status)", f"exit status {case['status']})" in self.status(),
                       self.status())

    def key_cases(self, cases):
        self.load()
        for name, keys, answer in cases:
            chord_list = chords(keys)
            if not all(can_send(k) for _, k in chord_list):
                self.skipped.append(f"key case {name}: the driver cannot send it")
                continue
            expected_bells = answer.count(b"\a")
            expected = answer.replace(b"\a", b"")
            if name in PC_ANSWERS:
                expected = PC_ANSWERS[name][0].encode()
                expected_bells = 0
            # A marker answer first, so that no two cases leave the same screen.
            marker = f"q{len(self.skipped)}x{self.passed}"
            self.browser.type([([], c) for c in marker] + [([], "Return")])
            self.wait_for(lambda: prompt_waiting(self.rows()) and answer_of(self.rows()) == marker, 4)
            bells = self.bells()
            self.browser.type(chord_list)
            done = self.wait_for(lambda: prompt_waiting(self.rows()) and answer_of(self.rows()) != marker, 4)
            rows = self.rows()
            got = answer_of(rows) if done else None
            want = "".join(self.glyphs[b] for b in expected).rstrip()
            self.check(f"key case {name}", got == want and self.bells() - bells == expected_bells,
                       f"answer {got!r} with {self.bells() - bells} beeps, expected {want!r} with {expected_bells}")
            if not done:  # the line was not ended: end it and go on
                self.browser.type([([], "Escape"), ([], "x"), ([], "Return")])
                self.wait_for(lambda: prompt_waiting(self.rows()), 4)

    def breaks(self):
        for name, chord in [("Ctrl-C", (["Control"], "c")), ("Ctrl-Break", (["Control"], "Pause"))]:
            self.load()
            self.browser.type([([], "4"), chord])
            self.wait_for(lambda: "*Break*" in self.text(), 5)
            rows = self.rows()
            time.sleep(CLOSING_PAUSE)
            self.browser.type([([], "x")])  # the closing prompt: any key
            self.wait_for(self.ended, 5)
            self.check(f"break with {name}", any("*Break*" in r for r in rows) and
                       "exit status 130" in self.status(), f"status {self.status()!r}, screen:\n" + "\n".join(rows))

    def query(self):
        self.load("?columns=40")
        self.check("40 columns from the query", self.browser.js("window.degcalcScreen().columns") == 40,
                   str(self.browser.js("window.degcalcScreen().columns")))
        self.load("?NO87=soft")
        output = self.browser.js("document.getElementById('output').textContent")
        self.check("NO87 from the query", output != "" and "Degr" in self.text(), repr(output))

    def own_files_only(self):
        entries = self.browser.js("performance.getEntriesByType('resource').map(e => e.name)")
        foreign = [e for e in entries if not e.startswith(self.site.url)]
        self.check("no request beyond the page's own files", not foreign, repr(foreign))

    def screenshot(self, sheet):
        self.load()
        self.browser.type([([], c) for c in "45"] + [([], "Return")])
        self.wait_for(lambda: "Minutes..... " in self.text(), 5)
        # The cursor blinks, and a screenshot may come from the frame before or after a blink
        # tick: every screenshot must equal the rendering of one of the cursor's two phases,
        # and one at least the phase that shows the cursor.
        screen = self.browser.js("window.degcalcScreen()")
        self.check("the cursor waits at the minutes prompt", screen["cursor"]["shape"] == 1,
                   repr(screen["cursor"]))
        shown = render(dict(screen, blinkTick=0), sheet)
        hidden = render(dict(screen, blinkTick=1), sheet)
        name = f"screenshot in {self.browser.name}"
        cursor_seen, worst, shot = False, 0, None
        for _ in range(60):
            shot = Image.open(io.BytesIO(self.browser.canvas_png())).convert("RGB")
            if shot.size != shown.size:
                break
            if shot.tobytes() == shown.tobytes():
                cursor_seen = True
                break
            if shot.tobytes() != hidden.tobytes():
                worst = max(worst, sum(1 for a, b in zip(shot.getdata(), shown.getdata()) if a != b))
            time.sleep(0.03)
        if self.out:
            shot.save(self.out / f"{self.browser.name}.png")
            shown.save(self.out / f"{self.browser.name}-expected.png")
        if shot.size != shown.size:
            self.check(name, False, f"size {shot.size}, expected {shown.size}")
            return
        self.check(name, cursor_seen and worst == 0,
                   f"{worst} of {shown.size[0] * shown.size[1]} pixels differ" if worst else
                   "no screenshot showed the cursor")


def prompt_waiting(rows):
    filled = [r for r in rows if r]
    return len(filled) >= 2 and filled[-1].endswith("Degrées.....") and filled[-2] == "Redo from start"


def answer_of(rows):
    filled = [r for r in rows if r]
    line = filled[-3]
    prompt = "Degrées..... "
    return line[line.index(prompt) + len(prompt):] if prompt in line else None


def diff(expected, got):
    out = []
    for i in range(max(len(expected), len(got))):
        e = expected[i] if i < len(expected) else "(none)"
        g = got[i] if i < len(got) else "(none)"
        if e != g:
            out.append(f"  row {i + 1}: expected {e!r}\n          got {g!r}")
    return "\n".join(out)


def render(screen, sheet):
    """The canvas as the PC shows the cells: each glyph from the sheet in the cell's colours,
    the cursor's scan lines in the foreground colour while it is in its visible phase."""
    columns, rows, cells = screen["columns"], screen["rows"], screen["cells"]
    image = Image.new("RGB", (columns * CELL_W, rows * CELL_H))
    pixels, glyph_pixels = image.load(), sheet.load()
    cursor = screen["cursor"]
    tick = screen["blinkTick"]
    cursor_lines = {1: (13, 14), 2: (8, 15)}.get(cursor["shape"])
    cursor_at = ((cursor["row"] - 1) * columns + min(cursor["column"], columns) - 1) if cursor_lines else -1
    for i in range(columns * rows):
        char, attr = cells[2 * i], cells[2 * i + 1]
        fg, bg = PC_COLOURS[attr & 15], PC_COLOURS[(attr >> 4) & 7]
        text_on = not (attr & 0x80) or (tick & 2) == 0
        lines = cursor_lines if i == cursor_at and (tick & 1) == 0 else None
        gx, gy = (char % 16) * CELL_W, (char // 16) * CELL_H
        x0, y0 = (i % columns) * CELL_W, (i // columns) * CELL_H
        for y in range(CELL_H):
            solid = lines is not None and lines[0] <= y <= lines[1]
            for x in range(CELL_W):
                on = solid or (text_on and glyph_pixels[gx + x, gy + y] != 0)
                rgb = fg if on else bg
                pixels[x0 + x, y0 + y] = (rgb >> 16, (rgb >> 8) & 255, rgb & 255)
    scale, wide = screen["scale"], screen["wide"]
    if scale * wide != 1 or scale != 1:
        image = image.resize((image.width * scale * wide, image.height * scale), Image.NEAREST)
    return image


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, type=Path)
    parser.add_argument("--cp437", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--browser", required=True, choices=["chromium", "firefox"])
    parser.add_argument("--out", type=Path)
    args = parser.parse_args()
    glyphs = [chr(int(h, 16)) for h in args.cp437.read_text().split()]
    if args.out:
        args.out.mkdir(parents=True, exist_ok=True)
    site = Site(args.site)
    browser = Chromium() if args.browser == "chromium" else Firefox()
    run = Run(browser, site, glyphs, args.out)
    try:
        run.transcripts(load_transcripts(args.source / "tests" / "transcripts"))
        run.key_cases(load_key_cases(args.source / "tests" / "emulators" / "key_cases.txt"))
        run.breaks()
        run.query()
        run.screenshot(Image.open(args.site / "glyphs.png").convert("L"))
        run.own_files_only()
    finally:
        browser.close()
        site.close()
    for s in run.skipped:
        print(f"skipped: {s}")
    for f in run.failures:
        print(f"FAILED: {f}")
    print(f"{browser.name}: {run.passed} checks passed, {len(run.failures)} failed, {len(run.skipped)} skipped")
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
