// The cantoria runner: runs a script file with the runtime.
#include <cstdio>

int main() {
  std::fprintf(stderr, "cantoria: em construção\n");
  return 2;
}
