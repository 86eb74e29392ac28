// The host library zglobal: the per-thread last-error object and the logger.
#pragma once

#include "izelkor_exception.h"
#include "izelkor_logger.h"

extern "C" {
// The calling thread's last-error object, made on first use; never null. Every call on one
// thread returns the same object until ReleaseZelkorException.
IZelkorException* GetZelkorException();
// The process's logger; never null.
IZelkorLogger* GetZelkorLogger();
// Releases the calling thread's last-error object; the next GetZelkorException makes a new
// one. A thread that never calls it has its object released when it exits. Returns 0.
int ReleaseZelkorException();
}
