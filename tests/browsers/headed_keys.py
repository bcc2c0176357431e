#!/usr/bin/python3
"""Which keys really reach the page in a headed Chromium, in a tab and in an --app window,
typed with real X key events (xdotool) under Xvfb. Headless browsers hand every key to the
page; only a headed one shows which keys it keeps for itself. Prints one table row per key:
whether the page saw the keydown, and what the browser did (a new tab or window, the window
closed, the page reloaded).

A tool for the record (its table is in the README), not part of the test run.
usage: headed_keys.py --site DIR
"""

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_browsers  # noqa: E402

KEYS = ["ctrl+t", "ctrl+n", "ctrl+shift+n", "ctrl+shift+t", "ctrl+Tab", "ctrl+Prior", "ctrl+Next",
        "ctrl+r", "ctrl+l", "ctrl+f", "ctrl+p", "ctrl+s", "ctrl+d", "ctrl+h", "ctrl+j", "ctrl+u",
        "F1", "F3", "F5", "F6", "F7", "F11", "F12", "alt+a", "alt+f",
        "alt+Left", "Escape", "Tab", "shift+Tab", "BackSpace", "ctrl+c", "ctrl+Pause"]
# Keys after which the run has ended (a break, then the closing prompt's key): the page is
# loaded again, so that the next key meets a running program.
ENDING_KEYS = {"ctrl+c", "ctrl+Pause", "F5"}
CLOSING_KEYS = ["ctrl+w", "ctrl+shift+w", "ctrl+q", "alt+F4"]  # each in a browser of its own

LOGGER = """(() => {
  if (!window.keyLog) {
    window.keyLog = [];
    const modifiers = ["Control", "Shift", "Alt", "AltGraph", "Meta"];
    window.addEventListener("keydown", (e) => {
      if (!modifiers.includes(e.key)) keyLog.push(e.key + "/" + e.code);
    }, true);
  }
  return true;
})()"""


def start_display():
    display = ":97"
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stderr=subprocess.DEVNULL)
    time.sleep(1)
    os.environ["DISPLAY"] = display
    return server


def chromium(app_url=None):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/lib/chromium/chromium"
    options.add_argument("--window-size=1000,760")
    options.add_argument("--window-position=0,0")
    if app_url:
        options.add_argument(f"--app={app_url}")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def focus():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"],
                         capture_output=True, text=True).stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowactivate", "--sync", ids[-1]], stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], stderr=subprocess.DEVNULL)


def enter_full_screen(driver):
    """The page's Full screen button clicked with a real X click (a user's gesture)."""
    rect = driver.execute_script(
        "const r = document.getElementById('fullscreen').getBoundingClientRect();"
        "return [r.left + r.width / 2 + window.screenX, r.top + r.height / 2 + window.screenY"
        " + (window.outerHeight - window.innerHeight)];")
    focus()
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(rect[0])), str(int(rect[1])), "click", "1"])
    time.sleep(1.0)
    return driver.execute_script("return document.fullscreenElement !== null")


def try_key(driver, key):
    """(the page saw it, what the browser did) for one key."""
    home = driver.current_window_handle
    driver.execute_script("return " + LOGGER)
    driver.execute_script("keyLog.length = 0")
    focus()
    subprocess.run(["xdotool", "key", "--clearmodifiers", key])
    time.sleep(0.6)
    try:
        handles = driver.window_handles
    except Exception:
        return None, "closed the window"
    if home not in handles:
        return None, "closed the window"
    effects = []
    for h in handles:
        if h != home:
            effects.append("opened a tab or window")
            driver.switch_to.window(h)
            driver.close()
    driver.switch_to.window(home)
    seen = driver.execute_script("return window.keyLog ? keyLog.slice() : null")
    if seen is None:
        effects.append("reloaded the page")
        return False, ", ".join(effects)
    return bool(seen), ", ".join(effects) or "-"


def open_page(mode, url):
    driver = chromium(url if mode == "app" else None)
    if mode != "app":
        driver.get(url)
    time.sleep(1)
    if mode == "full screen" and not enter_full_screen(driver):
        print("full screen was not entered", file=sys.stderr)
    return driver


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, type=Path)
    args = parser.parse_args()
    server = start_display()
    site = run_browsers.Site(args.site)
    url = site.url + "index.html"
    results = {}
    try:
        for mode in ["tab", "app", "full screen"]:
            driver = open_page(mode, url)
            for key in KEYS:
                try:
                    results[(mode, key)] = try_key(driver, key)
                    if key in ENDING_KEYS:
                        driver.quit()
                        driver = open_page(mode, url)
                except Exception as error:  # the window went away
                    results[(mode, key)] = (None, f"lost the page ({type(error).__name__})")
                    driver.quit()
                    driver = open_page(mode, url)
            driver.quit()
            for key in CLOSING_KEYS:
                driver = open_page(mode, url)
                try:
                    results[(mode, key)] = try_key(driver, key)
                except Exception as error:
                    results[(mode, key)] = (None, "closed the window")
                try:
                    driver.quit()
                except Exception:
                    pass
    finally:
        site.close()
        server.terminate()
    def cell(r):
        seen, effect = r
        mark = "reaches the page" if seen else ("-" if seen is None else "kept by the browser")
        return mark if effect == "-" else f"{mark}; {effect}"
    print("| key | Chromium tab | Chromium --app window | Chromium tab, full screen with keyboard lock |")
    print("|---|---|---|---|")
    for key in KEYS + CLOSING_KEYS:
        print(f"| {key} | {cell(results[('tab', key)])} | {cell(results[('app', key)])} | "
              f"{cell(results[('full screen', key)])} |")


if __name__ == "__main__":
    main()
