// A program that crashes at once (an integer division by zero), for the check that a crash
// under tools/wine-run ends the run with the crash named instead of waiting in a debugger.
#include <cstdio>

int main(int argc, char**) {
  std::printf("dividing by zero\n");
  std::fflush(stdout);
  // Both read at run time: a constant dividend of 1 lets the compiler do without the division.
  volatile int dividend = argc + 6;
  volatile int zero = argc - 1;
  return dividend / zero;
}
