# Build step: the single-file page (works from file://): index.html with its style sheet and
# scripts written into it, the program's JS carrying its wasm (-sSINGLE_FILE).
#   cmake -DINDEX=... -DCSS=... -DGLYPHS=... -DPAGE=... -DPROGRAM=... -DOUT=... -P single_page.cmake
file(READ ${INDEX} html)
file(READ ${CSS} css)
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>" html "${html}")
foreach(pair "glyphs.js;${GLYPHS}" "page.js;${PAGE}" "degcalc.js;${PROGRAM}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ ${path} script)
  # A script's text must not close its element early.
  string(REPLACE "</script" "<\\/script" script "${script}")
  string(REPLACE "<script src=\"${name}\"></script>" "<script>\n${script}</script>" html "${html}")
endforeach()
file(WRITE ${OUT} "${html}")
