/*
 * Provides recursive locks, threads with a timed join, and sleeping, on Win32 or pthreads. The
 * caller's PlatThread is shared with the new thread, which reads fn and arg from it, so it must
 * outlive that thread. A join that times out leaves it marked running and can be repeated.
 */
#include "platform.h"

#ifdef _WIN32

#include <mmsystem.h>

void plat_mutex_init(PlatMutex *m) { InitializeCriticalSection(&m->cs); }
void plat_mutex_destroy(PlatMutex *m) { DeleteCriticalSection(&m->cs); }
void plat_mutex_lock(PlatMutex *m) { EnterCriticalSection(&m->cs); }
void plat_mutex_unlock(PlatMutex *m) { LeaveCriticalSection(&m->cs); }

static DWORD WINAPI thread_main(LPVOID p) {
  PlatThread *t = (PlatThread *)p;
  t->fn(t->arg);
  return 0;
}

int plat_thread_start(PlatThread *t, void (*fn)(void *), void *arg, int time_critical) {
  t->fn = fn;
  t->arg = arg;
  // Created suspended so that the handle, priority and running flag are set before fn begins.
  t->handle = CreateThread(NULL, 0, thread_main, t, CREATE_SUSPENDED, NULL);
  if (!t->handle) return -1;
  if (time_critical) SetThreadPriority(t->handle, THREAD_PRIORITY_TIME_CRITICAL);
  t->running = 1;
  ResumeThread(t->handle);
  return 0;
}

int plat_thread_join(PlatThread *t, unsigned timeout_ms) {
  if (!t->running) return 0;
  if (WaitForSingleObject(t->handle, timeout_ms) != WAIT_OBJECT_0) return -1;
  CloseHandle(t->handle);
  t->handle = NULL;
  t->running = 0;
  return 0;
}

unsigned long plat_thread_id(void) { return GetCurrentThreadId(); }
void plat_sleep_ms(unsigned ms) { Sleep(ms); }
void plat_timer_resolution_begin(void) { timeBeginPeriod(1); }
void plat_timer_resolution_end(void) { timeEndPeriod(1); }

#else

#include <sched.h>
#include <time.h>

void plat_mutex_init(PlatMutex *m) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  // A default pthread mutex need not allow relocking by its owner, whereas a critical section
  // does.
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m->m, &a);
  pthread_mutexattr_destroy(&a);
}
void plat_mutex_destroy(PlatMutex *m) { pthread_mutex_destroy(&m->m); }
void plat_mutex_lock(PlatMutex *m) { pthread_mutex_lock(&m->m); }
void plat_mutex_unlock(PlatMutex *m) { pthread_mutex_unlock(&m->m); }

static void *thread_main(void *p) {
  PlatThread *t = (PlatThread *)p;
  t->fn(t->arg);
  // The release store pairs with the acquire load in plat_thread_join, so a joiner that sees done
  // also sees what fn wrote.
  __atomic_store_n(&t->done, 1, __ATOMIC_RELEASE);
  return NULL;
}

int plat_thread_start(PlatThread *t, void (*fn)(void *), void *arg, int time_critical) {
  t->fn = fn;
  t->arg = arg;
  t->done = 0;
  t->joined = 0;
  if (pthread_create(&t->thread, NULL, thread_main, t) != 0) return -1;
  if (time_critical) {
    // Real-time scheduling needs privileges; without them the thread keeps normal priority.
    struct sched_param sp;
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(t->thread, SCHED_FIFO, &sp);
  }
  t->running = 1;
  return 0;
}

int plat_thread_join(PlatThread *t, unsigned timeout_ms) {
  if (!t->running) return 0;
  // Polls in 1 ms sleeps, so the timeout is approximate and can run longer. With timeout_ms 0 an
  // unfinished thread gives -1 at once. Once done is set, pthread_join has only the thread's last
  // moments to wait for.
  for (unsigned waited = 0; !__atomic_load_n(&t->done, __ATOMIC_ACQUIRE); waited++) {
    if (waited >= timeout_ms) return -1;
    plat_sleep_ms(1);
  }
  pthread_join(t->thread, NULL);
  t->running = 0;
  return 0;
}

unsigned long plat_thread_id(void) { return (unsigned long)pthread_self(); }

void plat_sleep_ms(unsigned ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  // A signal can cut the sleep short; nanosleep then stores the remaining time in ts, and the loop
  // sleeps only that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void plat_timer_resolution_begin(void) {}
void plat_timer_resolution_end(void) {}

#endif
