/* A window for the desktop tests to drive: it logs, one line each, the keys
 * (keysym name and the Shift/Control/Alt state), the button presses
 * (window-relative position), its map state and size, and the polite close
 * request, after which it ends.
 *
 *   probe_window TITLE LOGFILE [--latin1] [--at=X,Y]
 *
 * The title is given in UTF-8 and is published as _NET_WM_NAME (UTF-8) and
 * WM_NAME (Latin-1); with --latin1 only as WM_NAME, as old programs do.
 * The window asks to be placed at (100,100), or where --at says. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

static void to_latin1(const char* utf8, char* out, size_t size) {
  size_t n = 0;
  for (const unsigned char* p = (const unsigned char*)utf8; *p && n + 1 < size; ++p) {
    if (*p < 0x80) {
      out[n++] = (char)*p;
    } else if ((*p & 0xE0) == 0xC0 && p[1]) {
      unsigned cp = ((*p & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      out[n++] = cp < 0x100 ? (char)cp : '?';
      ++p;
    } else {
      out[n++] = '?';
      while ((p[1] & 0xC0) == 0x80) ++p;
    }
  }
  out[n] = 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: probe_window TITLE LOGFILE [--latin1]\n");
    return 2;
  }
  int latin1_only = 0, x = 100, y = 100;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--latin1") == 0) latin1_only = 1;
    if (strncmp(argv[i], "--at=", 5) == 0) sscanf(argv[i] + 5, "%d,%d", &x, &y);
  }
  FILE* log = fopen(argv[2], "w");
  Display* d = XOpenDisplay(NULL);
  if (!log || !d) return 1;
  const Window w =
      XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 300, 200, 0, BlackPixel(d, 0), WhitePixel(d, 0));
  char latin1[1024];
  to_latin1(argv[1], latin1, sizeof latin1);
  XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (unsigned char*)latin1,
                  (int)strlen(latin1));
  if (!latin1_only)
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, (unsigned char*)argv[1], (int)strlen(argv[1]));
  XSizeHints hints;
  memset(&hints, 0, sizeof hints);
  hints.flags = USPosition | PPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(d, w, &hints);
  Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &delete_window, 1);
  XSelectInput(d, w, KeyPressMask | ButtonPressMask | StructureNotifyMask);
  XMapWindow(d, w);
  XFlush(d);
  int width = 300, height = 200;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == KeyPress) {
      char text[16];
      KeySym keysym = NoSymbol;
      XLookupString(&e.xkey, text, sizeof text, &keysym, NULL);
      const char* name = XKeysymToString(keysym);
      fprintf(log, "key %s%s%s%s\n", name ? name : "?", (e.xkey.state & ShiftMask) ? " shift" : "",
              (e.xkey.state & ControlMask) ? " control" : "", (e.xkey.state & Mod1Mask) ? " alt" : "");
    } else if (e.type == ButtonPress) {
      fprintf(log, "button %u %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
    } else if (e.type == MapNotify) {
      fprintf(log, "map\n");
    } else if (e.type == UnmapNotify) {
      fprintf(log, "unmap\n");
    } else if (e.type == ConfigureNotify) {
      if (e.xconfigure.width != width || e.xconfigure.height != height) {
        width = e.xconfigure.width;
        height = e.xconfigure.height;
        fprintf(log, "size %dx%d\n", width, height);
      }
    } else if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == delete_window) {
      fprintf(log, "close\n");
      fclose(log);
      XCloseDisplay(d);
      return 0;
    }
    fflush(log);
  }
}
