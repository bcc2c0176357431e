// Linked into the program's JS (--post-js): hands one keydown to the program's key mapping.
// The event's `key` and `code` go into the program's own buffer, so nothing is allocated on
// the program's stack while the program itself waits for a key.
Module.degcalcKey = function (event) {
  const fields = _degcalc_web_key_fields();
  stringToUTF8(String(event.key || ""), fields, 64);
  stringToUTF8(String(event.code || ""), fields + 64, 64);
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                    (event.metaKey ? 8 : 0) |
                    (event.getModifierState && event.getModifierState("AltGraph") ? 16 : 0);
  const taken = _degcalc_web_key_down(modifiers, event.location | 0) !== 0;
  if (taken && Module.degcalcWake) {
    const wake = Module.degcalcWake;
    Module.degcalcWake = null;
    wake();
  }
  return taken;
};
