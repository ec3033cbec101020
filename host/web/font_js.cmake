# The text screen's font for the page, from the window's own (host/text/console_font.cpp),
# so that both draw the same dots: cmake -DFONT=console_font.cpp -DOUT=vecballs-font.js -P
file(STRINGS ${FONT} rows REGEX "^0x[0-9A-Fa-f][0-9A-Fa-f],")
list(LENGTH rows count)
set(bytes "")
foreach(row ${rows})
  string(SUBSTRING "${row}" 0 4 byte)
  string(APPEND bytes "${byte},")
endforeach()
# 95 printable characters from 20h and the stand-in, 16 rows each.
math(EXPR expected "96 * 16")
if(NOT count EQUAL ${expected})
  message(FATAL_ERROR "${FONT}: ${count} rows of glyphs, not ${expected}")
endif()
file(WRITE ${OUT} "// Made from host/text/console_font.cpp by host/web/font_js.cmake; do not edit.
// The text screen's 8x16 font: one byte a row, the leftmost dot in the top bit; the
// printable characters from 20h, then the stand-in for every other byte.
'use strict';
window.vecballsFont = {width: 8, height: 16, first: 0x20, count: 95, rows: new Uint8Array([${bytes}])};
")
