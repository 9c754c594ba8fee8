/* Inp32 and Out32 over the parallel port: through the kernel's ppdev
 * driver (/dev/parport0, or the device CANTORIA_PARPORT names), which an
 * ordinary user in the lp group may use, else through /dev/port (root only).
 * The three registers are the base address (data), base + 1 (status) and
 * base + 2 (control); with ppdev any base is taken as the claimed port's.
 * Without either device reads give 0 and writes go nowhere. */
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum { kNone, kPpdev, kDevPort };
static int mode = -1;
static int fd = -1;

static void open_port(void) {
  if (mode >= 0) return;
  mode = kNone;
  const char* name = getenv("CANTORIA_PARPORT");
  fd = open(name && *name ? name : "/dev/parport0", O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    if (ioctl(fd, PPCLAIM) == 0) {
      mode = kPpdev;
      return;
    }
    close(fd);
  }
  fd = open("/dev/port", O_RDWR | O_CLOEXEC);
  if (fd >= 0) mode = kDevPort;
}

EXPORT short Inp32(short port) {
  open_port();
  unsigned char value = 0;
  const int reg = port & 3;
  if (mode == kPpdev) {
    if (reg == 0) ioctl(fd, PPRDATA, &value);
    else if (reg == 1) ioctl(fd, PPRSTATUS, &value);
    else if (reg == 2) ioctl(fd, PPRCONTROL, &value);
  } else if (mode == kDevPort) {
    if (pread(fd, &value, 1, (unsigned short)port) != 1) value = 0;
  }
  return value;
}

EXPORT void Out32(short port, short data) {
  open_port();
  unsigned char value = (unsigned char)data;
  const int reg = port & 3;
  if (mode == kPpdev) {
    if (reg == 0) ioctl(fd, PPWDATA, &value);
    else if (reg == 2) ioctl(fd, PPWCONTROL, &value);
  } else if (mode == kDevPort) {
    if (pwrite(fd, &value, 1, (unsigned short)port) != 1) return;
  }
}
