// Running a piece of a test as an ordinary user.
#pragma once
#include <functional>

// Runs body in a child process as the user nobody, so that file permissions
// hold even when the tests run as root; the child's exit code is body's
// result (90: could not become nobody, 99: the child did not exit).
int AsNobody(const std::function<int()>& body);
