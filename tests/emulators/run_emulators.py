#!/usr/bin/python3
"""The program in real terminal emulators under Xvfb, typed into with real X key events.

For each terminal: every key of key_cases.txt that the terminal can send, checked by the
answer lines that standard output, redirected to a file, records; a break with Ctrl-C; the
exit statuses; the terminal's modes (stty -g) before and after each run; keys typed after the
final Enter, which must reach the shell; and a screenshot of a whole run whose text colours
are compared with the colour table. With --learn it records instead what each terminal sends
for each key, in keypad transmit mode off and on.

Every terminal runs on a display of its own, several at once.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
FONT = "DejaVu Sans Mono"

# The colour table's RGB of the colours the run shows: 14 (titles, prompts) and 7.
YELLOW = "FFFF55"
GREY = "AAAAAA"

# What every terminal sends alike for a key whose PC meaning it cannot carry.
SENT_AS_OTHER_KEY_EVERYWHERE = {
    "ctrl+Return": "Return",
    "ctrl+BackSpace": "BackSpace or ctrl+h",
    "ctrl+Tab": "Tab",
}


@dataclass
class Terminal:
    name: str
    command: list  # the terminal's command line; {cmd} stands for the program's command
    env: dict = field(default_factory=dict)
    keeps: set = field(default_factory=set)  # keys the terminal takes for itself
    same_as: dict = field(default_factory=dict)  # keys it sends as another key
    keypad_same_as: dict = field(default_factory=dict)  # only in keypad transmit mode
    normal_same_as: dict = field(default_factory=dict)  # only with keypad transmit mode off
    meta8: bool = False  # Alt sets the eighth bit of the character while the program runs
    escape_gap: float = 0.15  # seconds after Esc, longer than the escape wait of the program
    inner: list = None  # a terminal multiplexer's command line run inside the terminal
    # Colours 14 and 7 as the terminal shows the program's colour tier: the table's RGB where
    # the program finds 24-bit colour, else the terminal's own rendering of the 256-colour
    # cube or of the 16 ANSI colours.
    colours: tuple = (YELLOW, GREY)
    tier: str = "24-bit"
    setup: callable = None


def xterm_command():
    return ["xterm", "-geometry", "80x25+0+0", "-fa", FONT, "-fs", "11", "-title", "emu",
            "-xrm", "XTerm*cursorBlink: false", "-e", "{cmd}"]


def mlterm_home(work):
    """mlterm's own shortcuts (Ctrl-F1 opens a window, Shift-F1 and F2 a pseudo-terminal,
    Shift-Up scrolls, Ctrl-\\ switches the keyboard) freed, so that the keys reach the program."""
    home = work / "mlterm-home"
    (home / ".mlterm").mkdir(parents=True, exist_ok=True)
    features = ["OPEN_SCREEN", "OPEN_PTY", "NEXT_PTY", "PREV_PTY", "HSPLIT_SCREEN",
                "VSPLIT_SCREEN", "NEXT_SCREEN", "PREV_SCREEN", "CLOSE_SCREEN", "HEXPAND_SCREEN",
                "VEXPAND_SCREEN", "EXT_KBD", "PAGE_UP", "PAGE_DOWN", "SCROLL_UP", "SCROLL_DOWN",
                "INSERT_SELECTION"]
    (home / ".mlterm" / "key").write_text("".join(f"UNUSED={f}\n" for f in features))
    return {"HOME": str(home)}


XTERM_KEEPS = {"shift+Prior", "shift+Next", "shift+Insert", "alt+Return"}
ST_ALT_DROPPED = {k: k[4:] for k in ["alt+Home", "alt+End", "alt+Prior", "alt+Next",
                                     "alt+Insert", "alt+Delete"]}


def terminals(work):
    xterm = xterm_command()
    return [
        Terminal("xterm", xterm, keeps=XTERM_KEEPS),
        Terminal("rxvt-unicode", colours=("FFFF5F", "B2B2B2"), tier="256-colour cube",
                 command=
                 ["urxvt", "-geometry", "80x25+0+0", "-fn", f"xft:{FONT}:size=11", "-title",
                  "emu", "-e", "{cmd}"],
                 keeps={"shift+Prior", "shift+Next", "shift+Insert", "KP_Begin"},
                 same_as={"ctrl+asciicircum": "ctrl+f", "shift+F1": "F11",
                          "shift+F2": "F12"},
                 keypad_same_as={k: k[5:] for k in ["ctrl+KP_Left", "ctrl+KP_Right",
                                                    "ctrl+KP_End", "ctrl+KP_Home"]}),
        Terminal("st", ["stterm", "-g", "80x25+0+0", "-f", f"{FONT}:size=11", "-t", "emu",
                        "-e", "{cmd}"],
                 keeps={"shift+Insert"},
                 same_as={**ST_ALT_DROPPED, "ctrl+Home": "Home", "ctrl+KP_Home": "KP_Home",
                          "ctrl+KP_Left": "KP_Left", "ctrl+KP_Right": "KP_Right",
                          "ctrl+KP_End": "ctrl+End"}),
        Terminal("mlterm", colours=("FFFF5F", "BEBEBE"), tier="256-colour cube", command=[
                 "mlterm", "-g", "80x25+0+0", "--deffont", FONT, "-T", "emu",
                            "-e", "{cmd}"],
                 setup=mlterm_home,
                 keeps={"KP_Delete"}),
        Terminal("kitty", ["kitty", "-o", "initial_window_width=80c", "-o",
                           "initial_window_height=25c", "-o", "remember_window_size=no",
                           "-o", f"font_family={FONT}", "-T", "emu", "{cmd}"],
                 env={"LIBGL_ALWAYS_SOFTWARE": "1"},
                 keeps={"shift+Insert", "ctrl+asciicircum", "ctrl+underscore"}),
        Terminal("alacritty", ["alacritty", "-o", "window.dimensions.columns=80", "-o",
                               "window.dimensions.lines=25", "-o", f"font.normal.family={FONT}",
                               "-t", "emu", "-e", "{cmd}"],
                 env={"LIBGL_ALWAYS_SOFTWARE": "1"},
                 keeps={"shift+Prior", "shift+Next", "shift+Home", "shift+End", "shift+Insert",
                        "KP_Begin", "ctrl+underscore"},
                 same_as={"KP_Enter": "ctrl+j"}),
        Terminal("sakura (VTE)", ["sakura", "-c", "80", "-r", "25", "-t", "emu", "-x", "{cmd}"],
                 keeps={"shift+Prior", "shift+Next", "shift+Home", "shift+End", "shift+Insert",
                        "ctrl+Insert", "F11", "ctrl+underscore"}),
        Terminal("konsole", ["konsole", "--nofork", "-p", "TerminalColumns=80", "-p",
                             "TerminalRows=25", "-e", "{cmd}"],
                 env={"QT_QPA_PLATFORM": "xcb"},
                 keeps={"shift+Up", "shift+Left", "shift+Right", "shift+Prior", "shift+Next",
                        "shift+Home", "shift+End", "shift+Insert", "shift+F1", "F11"},
                 same_as={"ctrl+KP_Left": "KP_Left", "ctrl+KP_Right": "KP_Right",
                          "KP_Begin": "KP_Begin"}),
        Terminal("tmux in xterm", xterm, colours=("FFFF5F", "A8A8A8"), tier="256-colour cube", keeps=XTERM_KEEPS | {"ctrl+b"}, meta8=True,
                 escape_gap=0.7, normal_same_as={"KP_Enter": "ctrl+j"},
                 inner=["tmux", "-L", "degcalc-emulators-{n}", "-f", "/dev/null",
                        "new-session", "-x", "80", "-y", "25"]),
        Terminal("GNU screen in xterm", xterm, colours=("FFFF00", "E5E5E5"),
                 tier="16 ANSI colours of xterm's palette",
                 keeps=XTERM_KEEPS | {"ctrl+a", "ctrl letters"}, meta8=True, escape_gap=0.7,
                 inner=["screen", "-c", "/dev/null", "-S", "degcalc-emulators-{n}"]),
    ]


# ---------------------------------------------------------------------------------------
# Cases


@dataclass
class Case:
    name: str
    keys: list
    answer: bytes
    answer_meta8: bytes


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        if text.startswith("\\a", i):
            out.append(7)
            i += 2
        elif text.startswith("\\x", i):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out += text[i].encode("cp437")
            i += 1
    return bytes(out)


def load_cases():
    cases = []
    for line in (HERE / "key_cases.txt").read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        answer = unescape(fields[2])
        meta8 = unescape(fields[3]) if len(fields) > 3 and fields[3] else answer
        cases.append(Case(fields[0], fields[1].split(), answer, meta8))
    return cases


def show(data, names={7: "\\a"}):
    """Bytes as text: printable ASCII as itself, `names` by name, the rest as \\xNN."""
    text = ""
    for b in data:
        if b in names:
            text += names[b]
        elif 0x20 <= b < 0x7F:
            text += chr(b)
        else:
            text += f"\\x{b:02x}"
    return text


PROMPTS = [p.encode("cp437") for p in
           ["Degrées..... ", "Minutes..... ", "Seconds..... ", "press ENTER to finish"]]


def answers_in(data):
    """The answer lines in redirected output: what follows a prompt up to its line end."""
    found = []
    for line in data.split(b"\r\n")[:-1]:
        for prompt in PROMPTS:
            at = line.find(prompt)
            if at >= 0:
                found.append(line[at + len(prompt):])
                break
    return found


def waiting_at_prompt(data):
    return any(data.endswith(p) for p in PROMPTS)


# ---------------------------------------------------------------------------------------
# X, terminals, typing


class Display:
    def __init__(self, number, work):
        self.number = number
        self.name = f":{number}"
        self.log = open(work / f"xvfb-{number}.log", "w")
        self.process = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.env = dict(os.environ, DISPLAY=self.name)
        for _ in range(100):
            if self.process.poll() is None and subprocess.run(
                    ["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL).returncode == 0:
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError(f"Xvfb {self.name} did not start")

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()

    def xdotool(self, *args, check=False):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              check=check)


class Session:
    """One run of a command in a fresh terminal window, with the wrapper's files in `dir`."""

    def __init__(self, display, terminal, script, directory, n):
        self.display = display
        self.terminal = terminal
        self.dir = directory
        cmd = ["/bin/bash", str(script)]
        if terminal.inner:
            inner = [a.replace("{n}", str(n)) for a in terminal.inner]
            cmd = inner + cmd
        argv = []
        for a in terminal.command:
            if a == "{cmd}":
                argv += cmd
            else:
                argv.append(a)
        if terminal.name.startswith("sakura"):
            i = argv.index("-x")
            argv[i + 1:] = [shlex.join(cmd)]
        env = dict(display.env, **terminal.env)
        for name in ["COLORTERM", "TERM", "TMUX", "STY", "VTE_VERSION", "KITTY_WINDOW_ID",
                     "ALACRITTY_SOCKET", "KONSOLE_VERSION", "WINDOWID"]:
            env.pop(name, None)
        env["LANG"] = env["LC_ALL"] = "C.UTF-8"
        # Each terminal as it is shipped: no configuration of the user's.
        env["XDG_CONFIG_HOME"] = str(directory.parent / "config")
        if terminal.setup:
            env.update(terminal.setup(directory.parent))
        self.log = open(directory / "terminal.log", "w")
        self.process = subprocess.Popen(argv, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.window = None

    def wait_for_file(self, name, timeout):
        path = self.dir / name
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if path.exists():
                return True
            time.sleep(0.05)
        return False

    def focus(self):
        for _ in range(100):
            out = self.display.xdotool("search", "--onlyvisible", "--name", "emu").stdout.split()
            if not out:
                out = self.display.xdotool("search", "--onlyvisible", "--pid",
                                           str(self.process.pid)).stdout.split()
            if out:
                self.window = out[-1]
                break
            time.sleep(0.1)
        if not self.window:
            raise RuntimeError("no window")
        # No window manager: the keyboard goes to the window under the pointer.
        self.display.xdotool("mousemove", "--window", self.window, "60", "60")
        self.display.xdotool("windowfocus", self.window)

    def type_keys(self, keys, escape_gap):
        for key in keys:
            if key.startswith("t:"):
                self.display.xdotool("type", "--delay", "40", key[2:])
            else:
                self.display.xdotool("key", key)
            time.sleep(escape_gap if "Escape" in key else 0.04)

    def close(self):
        (self.dir / "close").touch()
        try:
            self.process.wait(3)
        except subprocess.TimeoutExpired:
            pass
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()


WRAPPER = r"""# Runs the program as a shell would, and notes what the shell sees around it.
cd {dir}
# VTE sets the pseudo-terminal's modes a moment after the child starts: wait until they settle.
previous=""
for _ in $(seq 30); do
  now=$(stty -g)
  [ "$now" = "$previous" ] && break
  previous=$now
  sleep 0.15
done
stty -g > stty-before
# Whether Alt sends ESC (DEC private mode 1036), as the terminal reports it to a mode request;
# nothing where it does not answer. The cursor report ends the answer.
alt_mode() {{
  local saved answer
  saved=$(stty -g)
  stty raw -echo
  printf '\033[?1036$p\033[6n' > /dev/tty
  IFS= read -r -s -d R -t 2 answer
  stty "$saved"
  [[ $answer =~ \[\?1036\;([0-9]+)\$y ]] && printf '%s' "${{BASH_REMATCH[1]}}"
  echo
}}
alt_mode > alt-before
printf '%s\n%s\n' "$TERM" "${{COLORTERM:-}}" > environment
touch started
{keypad_on}{program} {redirect}
echo $? > status
{keypad_off}
stty -g > stty-after
# Keys typed after the program's last key belong to the shell.
IFS= read -r -t 3 ahead
printf '%s' "$ahead" > ahead
alt_mode > alt-after
touch finished
# The window stays for the screenshot until the runner is done with it (at most 10 minutes),
# and then the wrapper ends, and with it a terminal multiplexer around it.
for _ in $(seq 3000); do [ -e close ] && break; sleep 0.2; done
"""


# Keypad transmit mode, as a program before this one may have left it: application cursor
# keys (DECCKM) and application keypad (DECKPAM), and back.
KEYPAD_ON = "printf '\\033[?1h\\033='\n"
KEYPAD_OFF = "printf '\\033[?1l\\033>'\n"


def write_wrapper(directory, program, redirect, keypad=False):
    script = directory / "wrapper.sh"
    script.write_text(WRAPPER.format(dir=shlex.quote(str(directory)),
                                     program=shlex.quote(program), redirect=redirect,
                                     keypad_on=KEYPAD_ON if keypad else "",
                                     keypad_off=KEYPAD_OFF if keypad else ""))
    return script


def read(path):
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return b""


def wait_until(done, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if done():
            return True
        time.sleep(0.05)
    return done()


# ---------------------------------------------------------------------------------------
# The checks


@dataclass
class Outcome:
    terminal: str
    passed: list = field(default_factory=list)
    failed: list = field(default_factory=list)  # (case, expected, got)
    skipped: list = field(default_factory=list)  # (case, reason)
    statuses: dict = field(default_factory=dict)
    modes: dict = field(default_factory=dict)  # run -> restored?
    ahead: str = ""
    colours: dict = field(default_factory=dict)
    colour_verdict: str = ""
    environment: str = ""
    problems: list = field(default_factory=list)


def skip_reason(terminal, case, keypad):
    same_as = {**terminal.same_as,
               **(terminal.keypad_same_as if keypad else terminal.normal_same_as)}
    for key in case.keys + [case.name]:
        if key in terminal.keeps:
            return f"{terminal.name} keeps {key} for itself"
        if key in same_as:
            return f"{terminal.name} sends {key} as {same_as[key]}"
        if key in SENT_AS_OTHER_KEY_EVERYWHERE:
            return f"terminals send {key} as {SENT_AS_OTHER_KEY_EVERYWHERE[key]}"
    return None


def start_session(display, terminal, work, name, program, redirect, n, keypad=False):
    directory = work / name
    directory.mkdir(parents=True, exist_ok=True)
    script = write_wrapper(directory, program, redirect, keypad)
    for attempt in range(2):  # a terminal that dies at its start is given a second chance
        session = Session(display, terminal, script, directory, n)
        if session.wait_for_file("started", 30):
            session.focus()
            time.sleep(0.3)
            return session
        session.close()
        log = read(directory / "terminal.log").decode(errors="replace").strip()
    raise RuntimeError(f"{name}: the program did not start ({log[-200:]})")


def modes_restored(directory):
    """The termios settings, and whether Alt sends ESC, as they were before the run."""
    before = read(directory / "stty-before").strip()
    after = read(directory / "stty-after").strip()
    alt_before = read(directory / "alt-before")
    return bool(before) and before == after and alt_before == read(directory / "alt-after")


def run_keys(display, terminal, work, program, cases, outcome, n, keypad):
    run = "keypad" if keypad else "keys"
    session = start_session(display, terminal, work, run, program, "> answers", n, keypad)
    answers_file = session.dir / "answers"
    try:
        if not wait_until(lambda: waiting_at_prompt(read(answers_file)), 15):
            raise RuntimeError("no first prompt")
        for case in cases:
            reason = skip_reason(terminal, case, keypad)
            if reason:
                outcome.skipped.append((run, case.name, reason))
                continue
            before = len(answers_in(read(answers_file)))
            session.type_keys(case.keys, terminal.escape_gap)
            answered = wait_until(lambda: len(answers_in(read(answers_file))) > before and
                                  waiting_at_prompt(read(answers_file)), 4)
            if not answered:  # the key that ends the line was lost: end it, note the case
                session.type_keys(["Return"], terminal.escape_gap)
                wait_until(lambda: waiting_at_prompt(read(answers_file)), 4)
            time.sleep(0.1)
            got = answers_in(read(answers_file))[before:]
            expected = case.answer_meta8 if terminal.meta8 else case.answer
            if answered and got == [expected]:
                outcome.passed.append((run, case.name))
            else:
                outcome.failed.append((run, case.name, show(expected),
                                       " | ".join(show(g) for g in got) or "(no answer)"))
        for answer in ["45", "30", "0", ""]:
            session.type_keys([f"t:{answer}", "Return"] if answer else ["Return"], 0.05)
            time.sleep(0.3)
        session.wait_for_file("finished", 10)
        outcome.statuses[run] = read(session.dir / "status").decode().strip()
        outcome.modes[run] = modes_restored(session.dir)
    finally:
        session.close()


def run_break(display, terminal, work, program, outcome, n):
    session = start_session(display, terminal, work, "break", program, "> answers", n)
    answers_file = session.dir / "answers"
    try:
        wait_until(lambda: waiting_at_prompt(read(answers_file)), 15)
        session.type_keys(["t:ab", "ctrl+c"], 0.05)
        session.wait_for_file("finished", 10)
        outcome.statuses["break"] = read(session.dir / "status").decode().strip()
        outcome.modes["break"] = modes_restored(session.dir)
        if not read(answers_file).endswith(b"*Break*"):
            outcome.problems.append("break: the output does not end in *Break*: " +
                                    show(read(answers_file)[-40:]))
    finally:
        session.close()


def colours_seen(histogram):
    """Colours 14 and 7 as the screenshot shows them: the table's RGB where the text has it
    (a window's own decorations may hold more of other greys), else the most frequent yellow
    and grey."""
    counts = {}
    for line in histogram.splitlines():
        m = re.match(r"\s*(\d+):.*#([0-9A-Fa-f]{6})", line)
        if m:
            counts[m.group(2).upper()] = counts.get(m.group(2).upper(), 0) + int(m.group(1))
    best = {"yellow": (0, None), "grey": (0, None)}
    for rgb, count in counts.items():
        r, g, b = (int(rgb[i:i + 2], 16) for i in (0, 2, 4))
        if r > 180 and g > 180 and b < min(r, g) - 60:
            family = "yellow"
        elif max(r, g, b) - min(r, g, b) < 12 and 100 <= r < 245:
            family = "grey"
        else:
            continue
        if count > best[family][0]:
            best[family] = (count, rgb)
    seen = {k: v[1] for k, v in best.items()}
    for family, rgb in (("yellow", YELLOW), ("grey", GREY)):
        if counts.get(rgb, 0) >= 50:  # a few glyphs' worth of pixels
            seen[family] = rgb
    return seen


def run_screen(display, terminal, work, program, outcome, n):
    """A whole run on the terminal: the colours of its last screen, and keys typed ahead."""
    session = start_session(display, terminal, work, "screen", program, "", n)
    try:
        time.sleep(0.8)
        for answer in ["45", "30", "0"]:
            session.type_keys([f"t:{answer}", "Return"], 0.05)
            time.sleep(0.4)
        # The final Enter and, straight after it, a line for the shell.
        display.xdotool("key", "--delay", "1", "Return", "a", "h", "e", "a", "d", "Return")
        session.wait_for_file("finished", 10)
        time.sleep(0.5)
        outcome.statuses["screen"] = read(session.dir / "status").decode().strip()
        outcome.modes["screen"] = modes_restored(session.dir)
        outcome.ahead = read(session.dir / "ahead").decode(errors="replace")
        outcome.environment = " ".join(read(session.dir / "environment").decode().split())
        shot = work / "screen.png"
        subprocess.run(["import", "-window", session.window, str(shot)], env=display.env,
                       check=True, capture_output=True)
        histogram = subprocess.run(["convert", str(shot), "-format", "%c", "histogram:info:-"],
                                   capture_output=True, text=True, check=True).stdout
        outcome.colours = colours_seen(histogram)
    finally:
        session.close()


def fresh_folder(work_root, terminal, suffix=""):
    """The terminal's own folder of the run, emptied."""
    work = work_root / (re.sub(r"[^a-z0-9]+", "-", terminal.name.lower()).strip("-") + suffix)
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    return work


def check_terminal(terminal, number, work_root, program, cases):
    work = fresh_folder(work_root, terminal)
    outcome = Outcome(terminal.name)
    display = Display(number, work)
    try:
        for step in (lambda: run_keys(display, terminal, work, program, cases, outcome, number,
                                      False),
                     lambda: run_keys(display, terminal, work, program, cases, outcome, number,
                                      True),
                     lambda: run_break(display, terminal, work, program, outcome, number),
                     lambda: run_screen(display, terminal, work, program, outcome, number)):
            try:
                step()
            except Exception as e:  # one broken step does not hide the others' findings
                outcome.problems.append(f"{type(e).__name__}: {e}")
    finally:
        display.close()
    expected_status = {"keys": ["0"], "keypad": ["0"], "break": ["130"], "screen": ["0"]}
    for run, statuses in expected_status.items():
        if outcome.statuses.get(run) not in statuses:
            outcome.problems.append(f"{run}: exit status {outcome.statuses.get(run)}, "
                                    f"expected {' or '.join(statuses)}")
    for run, restored in outcome.modes.items():
        if not restored:
            outcome.problems.append(f"{run}: terminal modes not restored")
    if outcome.ahead != "ahead":
        outcome.problems.append(f"keys typed ahead: the shell read {outcome.ahead!r}")
    seen = (outcome.colours.get("yellow"), outcome.colours.get("grey"))
    outcome.colour_verdict = terminal.tier + (", the table's RGB" if seen == (YELLOW, GREY)
                                              else "")
    if seen != terminal.colours:
        outcome.colour_verdict += ": WRONG"
        outcome.problems.append(f"colours 14 and 7 seen as {seen}, expected "
                                f"{terminal.colours} ({terminal.tier})")
    return outcome


def report(outcomes, cases):
    lines = []
    for o in outcomes:
        lines.append(f"== {o.terminal}   ({o.environment or 'environment unknown'})")
        for run, mode in (("keys", "keypad transmit off"), ("keypad", "keypad transmit on")):
            passed = sum(1 for r, _ in o.passed if r == run)
            failed = sum(1 for r, *_ in o.failed if r == run)
            skipped = sum(1 for r, *_ in o.skipped if r == run)
            lines.append(f"   {mode}: keys passed {passed} of {passed + failed}"
                         f" ({skipped} not sendable)")
        for run, name, expected, got in o.failed:
            lines.append(f"   FAIL {run} {name}: expected {expected!r}, got {got!r}")
        lines.append(f"   exit statuses {o.statuses}; modes restored {o.modes}; "
                     f"typed ahead reached the shell: {o.ahead == 'ahead'}")
        lines.append(f"   colour 14 seen {o.colours.get('yellow')}, colour 7 seen "
                     f"{o.colours.get('grey')}: {o.colour_verdict}")
        for p in o.problems:
            lines.append(f"   PROBLEM {p}")
        for run, name, reason in o.skipped:
            lines.append(f"   not sent ({run}): {name}: {reason}")
    return "\n".join(lines)


# ---------------------------------------------------------------------------------------
# Learning what the terminals send

def learn_keys():
    keys = ["Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next", "Insert", "Delete",
            "KP_Begin", "KP_Home", "KP_End", "KP_Left", "KP_Right", "KP_Up", "KP_Insert",
            "KP_Delete", "KP_Prior", "KP_Enter"] + [f"F{i}" for i in range(1, 13)] + [
            "Tab", "Return", "BackSpace", "Escape"]
    out = [m + k for k in keys for m in ["", "shift+", "ctrl+", "alt+"]]
    return out + ["ctrl+space", "ctrl+2", "ctrl+t", "ctrl+c", "alt+a", "alt+shift+a", "alt+1",
                  "alt+comma", "eacute"]


def show_bytes(data):
    return show(data, {0x1B: "\\e"})


def learn_terminal(terminal, number, work_root, recorder, keypad):
    work = fresh_folder(work_root, terminal, "-keypad" if keypad else "-normal")
    display = Display(number, work)
    keys = [k for k in learn_keys() if k not in terminal.keeps]
    sent = {}
    try:
        directory = work / "learn"
        directory.mkdir()
        script = directory / "wrapper.sh"
        script.write_text(f"touch {shlex.quote(str(directory))}/started\n"
                          f"exec {shlex.quote(recorder)} {shlex.quote(str(directory))}/bytes"
                          f"{' keypad' if keypad else ''}\n")
        session = Session(display, terminal, script, directory, number)
        try:
            session.wait_for_file("started", 30)
            wait_until(lambda: b"ready" in read(directory / "bytes"), 10)
            session.focus()
            time.sleep(0.5)
            times = []
            for key in keys:
                times.append(time.time())
                display.xdotool("key", key)
                time.sleep(max(terminal.escape_gap, 0.12))
            time.sleep(0.5)
            display.xdotool("key", "ctrl+d")
            time.sleep(0.3)
        finally:
            session.close()
        chunks = []
        for line in read(directory / "bytes").decode().splitlines():
            parts = line.split()
            if len(parts) > 1 and parts[0] not in ("ready", "end"):
                chunks.append((float(parts[0]), bytes(int(p, 16) for p in parts[1:])))
        for i, key in enumerate(keys):
            end = times[i + 1] if i + 1 < len(times) else float("inf")
            sent[key] = b"".join(c for t, c in chunks if times[i] <= t < end)
    finally:
        display.close()
    return sent


# ---------------------------------------------------------------------------------------


def free_displays(count):
    """Display numbers that no X server holds or has left a lock or socket for."""
    found = []
    n = 100 + os.getpid() % 300
    while len(found) < count:
        if not (Path(f"/tmp/.X{n}-lock").exists() or Path(f"/tmp/.X11-unix/X{n}").exists()):
            found.append(n)
        n += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", default="emulators-work")
    parser.add_argument("--only", action="append", help="terminals whose name starts so")
    parser.add_argument("--jobs", type=int, default=max(2, min(os.cpu_count() or 2, 6)))
    parser.add_argument("--learn", metavar="RECORDER", help="record what each terminal sends")
    args = parser.parse_args()
    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    chosen = [t for t in terminals(work)
              if not args.only or any(t.name.startswith(o) for o in args.only)]
    missing = [t.name for t in chosen if not shutil.which(t.command[0]) or
               (t.inner and not shutil.which(t.inner[0]))]
    if missing:
        print("missing terminals: " + ", ".join(missing), file=sys.stderr)
        return 1
    numbers = free_displays(2 * len(chosen))
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        if args.learn:
            jobs = {(t.name, keypad): pool.submit(learn_terminal, t, numbers[2 * i + keypad], work,
                                                  args.learn, keypad)
                    for i, t in enumerate(chosen) for keypad in (0, 1)}
            results = {k: f.result() for k, f in jobs.items()}
            keys = learn_keys()
            names = [t.name for t in chosen]
            print("key".ljust(16) + "".join(n[:19].ljust(20) for n in names))
            for key in keys:
                row = key.ljust(16)
                for n in names:
                    a = results[(n, 0)].get(key)
                    b = results[(n, 1)].get(key)
                    cell = "-" if a is None else show_bytes(a)
                    if b is not None and b != a:
                        cell += " | " + show_bytes(b)
                    row += cell.ljust(20)
                print(row)
            return 0
        cases = load_cases()
        jobs = [pool.submit(check_terminal, t, numbers[i], work, args.program, cases)
                for i, t in enumerate(chosen)]
        outcomes = [j.result() for j in jobs]
    text = report(outcomes, cases)
    (work / "report.txt").write_text(text + "\n")
    print(text)
    print(f"\n{len(outcomes)} terminals in {time.monotonic() - started:.0f} s")
    return 0 if all(not o.failed and not o.problems for o in outcomes) else 1


if __name__ == "__main__":
    sys.exit(main())
