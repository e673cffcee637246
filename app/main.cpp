// The velk program (placeholder until the command processor lands).
#include <cstdio>

int main() {
  std::puts("velk: the command processor is not built yet");
  return 0;
}
