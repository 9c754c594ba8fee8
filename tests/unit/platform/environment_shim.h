// setenv and unsetenv for the tests that change the environment: POSIX has
// them, the C library of Windows changes the environment under other names.
#pragma once

#include <cstdlib>

#ifdef _WIN32
static inline int setenv(const char* name, const char* value, int) {
  return _putenv_s(name, value);
}
static inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
#endif
