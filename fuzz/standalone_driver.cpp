// Runs a fuzz target without libFuzzer, for builds made with GCC: a fixed
// number of inputs, made from a fixed random seed (so a failure repeats),
// half of them random bytes and half mutations of inputs that passed.
// `make fuzz` runs the same targets under libFuzzer's guided search.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
  std::mt19937 random(12345);
  std::vector<std::vector<uint8_t>> pool;
  auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> input;
    if (pool.empty() || (random() & 1)) {
      input.resize(random() % 1024);
      for (auto& b : input) b = byte();
    } else {
      input = pool[random() % pool.size()];
      const int edits = 1 + random() % 8;
      for (int e = 0; e < edits; ++e) {
        const size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 4) {
          case 0:
            if (!input.empty()) input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
          case 1:
            input.insert(input.begin() + static_cast<long>(at), byte());
            break;
          case 2:
            if (!input.empty()) input.erase(input.begin() + static_cast<long>(at));
            break;
          default:
            input.resize(at);
            break;
        }
      }
    }
    // libFuzzer never passes a null pointer, not even for an empty input.
    static const uint8_t empty = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &empty : input.data(), input.size());
    if (pool.size() < 64) pool.push_back(std::move(input));
  }
  std::printf("%ld inputs run\n", runs);
  return 0;
}
