/*
 * Runs body in a forked child that first drops root's groups and ids, then returns the child's
 * exit code.
 */
#include "support/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int AsNobody(const std::function<int()>& body) {
  // Flushed first so the child cannot write output again that was buffered before fork.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Identity is only dropped when running as root; other users run body unchanged.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}
