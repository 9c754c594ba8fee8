# Binds keysyms to spare keycodes of the X server for the whole session, so
# that xdotool types them as plain keys. (Left to itself, xdotool maps a
# scratch keycode for each such character and unmaps it right away, and a
# client that reads the key a moment later finds nothing there.)
# Arguments: pairs of keysyms in hexadecimal, lower and upper case.
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    sys.exit(1)
low, high = ctypes.c_int(), ctypes.c_int()
x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
per = ctypes.c_int()
count = high.value - low.value + 1
mapping = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
spare = [code for code in range(high.value, low.value - 1, -1)
         if all(mapping[(code - low.value) * per.value + i] == 0 for i in range(per.value))]
pairs = [int(s, 16) for s in sys.argv[1:]]
for n in range(0, len(pairs), 2):
    syms = (ctypes.c_ulong * 2)(pairs[n], pairs[n + 1])
    x11.XChangeKeyboardMapping(display, spare[n // 2], 2, syms, 1)
x11.XSync(display, 0)
