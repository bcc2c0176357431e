#!/usr/bin/python3
"""The page's size and speed, measured in headless Chromium and Firefox against the site
served on 127.0.0.1, with the goals and whether they are met:

- the page's bytes gzipped (-9): index.html and everything it loads, and the single-file page;
- load to first screen: from the navigation's start to the program's first drawing of the
  screen (the page's performance clock), over fresh loads; goal: the median under 300 ms;
- key to echo: from a keydown's time stamp to the drawing of its echo on the canvas, and to
  start of the animation frame callback after it, over typed keys; goal: every echo drawn
  within one frame (16.7 ms at 60 Hz).

usage: page_bench.py [--site build-web/site] [--browsers chromium,firefox] [--loads 20] [--keys 60]
(Needs what .ci/web installs: the web build, Debian chromium, chromium-driver,
python3-selenium, firefox-esr, and tests/browsers' npm packages for Firefox.)
"""

import argparse
import gzip
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "browsers"))
import run_browsers  # noqa: E402  (the browsers and the site server of the browser tests)

PAGE_FILES = ["index.html", "page.js", "page.css", "glyphs.js", "degcalc.js", "degcalc.wasm"]
FIRST_SCREEN_GOAL_MS = 300.0
FRAME_MS = 1000.0 / 60

# Records, in the page, each taken keydown's time stamp and when the next drawing after it
# ends and the frame after that begins.
PROBE = """(() => {
  if (window.echoProbe) return true;
  const probe = window.echoProbe = { pending: null, drawn: [], presented: [] };
  window.addEventListener("keydown", (e) => { probe.pending = e.timeStamp; }, true);
  const show = Module.degcalcPage.show;
  Module.degcalcPage.show = function () {
    show.apply(this, arguments);
    if (probe.pending === null) return;
    const start = probe.pending;
    probe.pending = null;
    probe.drawn.push(performance.now() - start);
    requestAnimationFrame(() => probe.presented.push(performance.now() - start));
  };
  return true;
})()"""


def gzipped(path):
    return len(gzip.compress(path.read_bytes(), 9))


def median_and_worst(values):
    return statistics.median(values), max(values)


def measure(browser, site, loads, keys):
    firsts = []
    for _ in range(loads):
        browser.open(site.url + "index.html")
        run_browsers.Run.wait_for(lambda: browser.js("document.body.dataset.firstScreen") is not None, 10)
        firsts.append(float(browser.js("document.body.dataset.firstScreen")))
    browser.js(PROBE)
    for n in range(keys):
        if n % 20 == 19:  # a line ended now and then, so that the line editor's line stays short
            browser.type([([], "Escape")])
        before = browser.js("window.echoProbe.drawn.length")
        browser.type([([], "7")])
        run_browsers.Run.wait_for(lambda: browser.js("window.echoProbe.presented.length") > before, 5)
    time.sleep(0.1)
    drawn = browser.js("window.echoProbe.drawn")
    presented = browser.js("window.echoProbe.presented")
    return firsts, drawn, presented


def verdict(met):
    return "met" if met else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", type=Path, default=ROOT / "build-web" / "site")
    parser.add_argument("--browsers", default="chromium,firefox")
    parser.add_argument("--loads", type=int, default=20)
    parser.add_argument("--keys", type=int, default=60)
    args = parser.parse_args()

    page = sum(gzipped(args.site / name) for name in PAGE_FILES)
    raw = sum((args.site / name).stat().st_size for name in PAGE_FILES)
    single = gzipped(args.site / "degcalc-single.html")
    print(f"page bytes: {raw} ({page} gzipped) in {len(PAGE_FILES)} files; "
          f"single-file page {single} gzipped")
    for name in PAGE_FILES:
        print(f"  {name:14} {gzipped(args.site / name):7} gzipped")

    site = run_browsers.Site(args.site)
    try:
        for name in args.browsers.split(","):
            browser = run_browsers.Chromium() if name == "chromium" else run_browsers.Firefox()
            try:
                firsts, drawn, presented = measure(browser, site, args.loads, args.keys)
            finally:
                browser.close()
            first_median, first_worst = median_and_worst(firsts)
            drawn_median, drawn_worst = median_and_worst(drawn)
            shown_median, shown_worst = median_and_worst(presented)
            print(f"{name}:")
            print(f"  load to first screen: median {first_median:.1f} ms, worst {first_worst:.1f} ms "
                  f"over {len(firsts)} loads; goal (the median) under {FIRST_SCREEN_GOAL_MS:.0f} ms: "
                  f"{verdict(first_median < FIRST_SCREEN_GOAL_MS)}")
            print(f"  key to echo drawn: median {drawn_median:.2f} ms, worst {drawn_worst:.2f} ms "
                  f"over {len(drawn)} keys; goal (the worst) under one frame ({FRAME_MS:.1f} ms): "
                  f"{verdict(drawn_worst < FRAME_MS)}")
            print(f"  key to the frame that shows it: median {shown_median:.2f} ms, "
                  f"worst {shown_worst:.2f} ms")
    finally:
        site.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
