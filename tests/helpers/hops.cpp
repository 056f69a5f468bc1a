// A program that hands itself on to a new process every few milliseconds: it forks and the
// parent ends at once. SIGTERM is ignored. Each process adds its id to the file of its first
// argument; the second argument is a file whose presence ends the chain, the third the
// milliseconds between hops.

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  signal(SIGTERM, SIG_IGN);
  const long ms = atol(argv[3]);
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  for (;;) {
    struct stat st;
    if (stat(argv[2], &st) == 0) return 0;
    if (FILE* pids = fopen(argv[1], "a")) {
      fprintf(pids, "%d\n", static_cast<int>(getpid()));
      fclose(pids);
    }
    nanosleep(&pause, nullptr);
    const pid_t child = fork();
    if (child != 0) _exit(0);
  }
}
