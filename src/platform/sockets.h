// Network connections will be offered here, next to the other services of
// the operating system, so that nothing above the platform layer talks to
// the system's socket interface itself.
#pragma once
