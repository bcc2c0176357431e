// The page around the program: draws the cells the program hands over on a canvas from the
// glyph sheet, keeps the text copy (#screen-text) current, blinks, beeps, feeds keydown
// events to the program, and offers to run again once the run has ended.
//
// Decisions:
// - Each cell is 9 x 16 pixels of the canvas; the canvas is shown at a whole number of device
//   pixels per canvas pixel (the largest that fits the window), so the glyphs stay crisp at
//   every device pixel ratio. 40 columns are shown twice as wide, as the PC shows them; 43 and
//   50 rows make a taller screen of the same glyphs.
// - The normal cursor fills scan lines 13 and 14 of the cell, the insert cursor its lower
//   half (lines 8 to 15), in the cell's foreground colour. The cursor blinks every 8 frames of
//   a 70 Hz display, blinking text every 16, as the PC's display does; a blinking cell's
//   background shows colours 0 to 7.
// - The text copy holds every row without its trailing blanks.
// - A bell is a short 800 Hz tone, and counts in data-bells of #screen (for tests).
"use strict";

var Module = (function () {
  const cellWidth = 9, cellHeight = 16;
  const blinkTickMilliseconds = 1000 * 8 / 70;
  const cursorLines = [null, [13, 14], [8, 15]];  // hidden, normal, insert

  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const textCopy = document.getElementById("screen-text");
  const output = document.getElementById("output");
  const status = document.getElementById("status");
  const query = new URLSearchParams(location.search);

  // The glyph sheet: for byte b, row r, the 9 pixels in bits 8..0 of rows[b * 16 + r].
  const glyphRows = (function () {
    const bytes = Uint8Array.from(atob(degcalcGlyphs), (c) => c.charCodeAt(0));
    return new Uint16Array(bytes.buffer);
  })();

  let columns = 0, rows = 0, palette = null, image = null, pixels = null;
  let cells = new Uint8Array(0), shown = new Uint8Array(0);
  let cursor = { row: 1, column: 1, shape: 0 }, shownCursor = null;
  let blinkTick = 0, ended = false;

  // Canvas pixels as the canvas stores them (RGBA in memory order).
  function rgba(rgb) {
    const r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return new Uint32Array(new Uint8Array([r, g, b, 255]).buffer)[0];
  }

  function fit() {
    if (!columns) return;
    const ratio = window.devicePixelRatio || 1;
    const wide = columns === 40 ? 2 : 1;
    const room = document.getElementById("screen-box").clientWidth || window.innerWidth;
    const across = Math.floor((room * ratio) / (columns * cellWidth * wide));
    const down = Math.floor(((window.innerHeight - 120) * ratio) / (rows * cellHeight));
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = (columns * cellWidth * wide * scale) / ratio + "px";
    canvas.style.height = (rows * cellHeight * scale) / ratio + "px";
    canvas.dataset.scale = String(scale);
    canvas.dataset.wide = String(wide);
  }

  function cursorCell() {
    if (!cursor.shape) return -1;
    return (cursor.row - 1) * columns + Math.min(cursor.column, columns) - 1;
  }

  function drawCell(index) {
    const character = cells[2 * index], attribute = cells[2 * index + 1];
    const blinks = (attribute & 0x80) !== 0;
    const foreground = palette[attribute & 15];
    const background = palette[(attribute >> 4) & 7];
    const textOn = !blinks || (blinkTick & 2) === 0;
    const lines = index === cursorCell() && (blinkTick & 1) === 0 ? cursorLines[cursor.shape] : null;
    const x0 = (index % columns) * cellWidth, y0 = Math.floor(index / columns) * cellHeight;
    const stride = columns * cellWidth;
    for (let y = 0; y < cellHeight; y++) {
      const bits = textOn ? glyphRows[character * cellHeight + y] : 0;
      const solid = lines !== null && y >= lines[0] && y <= lines[1];
      let at = (y0 + y) * stride + x0;
      for (let x = 0; x < cellWidth; x++) {
        pixels[at++] = solid || (bits >> (8 - x)) & 1 ? foreground : background;
      }
    }
  }

  // Draws the cells that changed since the last drawing, and the cursor's old and new cells.
  function draw(blinkingToo) {
    let changed = false;
    const cursorNow = cursorCell();
    for (let i = 0; i < columns * rows; i++) {
      const differs = cells[2 * i] !== shown[2 * i] || cells[2 * i + 1] !== shown[2 * i + 1];
      const blinking = blinkingToo && (cells[2 * i + 1] & 0x80) !== 0;
      if (differs || blinking || i === cursorNow || i === shownCursor) {
        drawCell(i);
        changed = true;
      }
    }
    shown.set(cells);
    shownCursor = cursorNow;
    if (changed) context.putImageData(image, 0, 0);
    canvas.dataset.blinkTick = String(blinkTick);
  }

  function activate(width, height, colours) {
    columns = width;
    rows = height;
    palette = Array.from(colours, rgba);
    canvas.width = columns * cellWidth;
    canvas.height = rows * cellHeight;
    image = context.createImageData(canvas.width, canvas.height);
    pixels = new Uint32Array(image.data.buffer);
    cells = new Uint8Array(2 * columns * rows);
    shown = new Uint8Array(2 * columns * rows).fill(0xff);  // no cell is drawn yet
    canvas.dataset.columns = String(columns);
    canvas.dataset.rows = String(rows);
    fit();
    setInterval(() => {
      blinkTick = (blinkTick + 1) & 3;
      draw(true);
    }, blinkTickMilliseconds);
  }

  // The cells (empty once the screen has ended: the last ones stay), the cursor, the text.
  function show(newCells, row, column, shape, text) {
    if (newCells.length === cells.length) cells.set(newCells);
    cursor = { row: row, column: column, shape: shape };
    draw(false);
    if (textCopy.textContent !== text) textCopy.textContent = text;
    if (!document.body.dataset.firstScreen) {
      document.body.dataset.firstScreen = String(performance.now());
    }
  }

  let audio = null;
  function bell() {
    canvas.dataset.bells = String(Number(canvas.dataset.bells || 0) + 1);
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator(), level = audio.createGain();
      tone.type = "square";
      tone.frequency.value = 800;
      level.gain.value = 0.05;
      tone.connect(level).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    } catch (e) {
      // no sound on this page: the count stays
    }
  }

  function say(text) {
    status.textContent = text;
  }

  function ending(text) {
    ended = true;
    document.body.dataset.ended = "true";
    say(text);
    document.getElementById("again").hidden = false;
  }

  // --- Keys.
  function keyDown(event) {
    if (ended || !Module.degcalcKey) return;
    if (Module.degcalcKey(event)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }
  document.addEventListener("keydown", keyDown, true);

  // The page's own controls give the focus back to the screen, so that Enter and the space bar
  // reach the program rather than the control.
  function control(id, action) {
    const element = document.getElementById(id);
    element.addEventListener("click", () => {
      action();
      element.blur();
      canvas.focus();
    });
    return element;
  }
  control("again", () => location.reload());
  control("ctrl-t", () => keyDown({ key: "t", code: "KeyT", ctrlKey: true, shiftKey: false,
                                     altKey: false, metaKey: false, location: 0,
                                     getModifierState: () => false,
                                     preventDefault() {}, stopPropagation() {} }));
  const full = control("fullscreen", () => {
    document.documentElement.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock();
      say("This browser keeps its own keys in full screen too: use the Ctrl+T button.");
    }).catch(() => say("Full screen was refused."));
  });
  full.hidden = !document.documentElement.requestFullscreen;
  window.addEventListener("resize", fit);
  // What the canvas shows, for tests and benchmarks that check the drawing against the cells.
  window.degcalcScreen = () => ({ columns: columns, rows: rows, cells: Array.from(shown),
                                  cursor: cursor, blinkTick: blinkTick,
                                  scale: Number(canvas.dataset.scale), wide: Number(canvas.dataset.wide) });
  canvas.focus();

  return {
    degcalcPage: {
      activate: activate,
      show: show,
      bell: bell,
      output: (text) => { output.hidden = false; output.textContent += text; },
      query: (name) => query.get(name),
      ended: (code) => ending("The run has ended (exit status " + code + ")."),
    },
    onAbort: (what) => ending("The program stopped: " + what),
  };
})();
