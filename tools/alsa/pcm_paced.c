/* ALSA PCM type "quillora_paced": a device without hardware that takes playback and gives
 * silent capture at the real rate of its sample clock. The null device runs as fast as it is
 * fed, so programs that wait on their device (PortAudio's callback streams, Wine's wave
 * devices) would spin through their audio; this one paces them like a sound card does.
 * It is the slave of the test configuration's file device (tools/alsa/asound.conf.in).
 *
 * Its position moves a whole period at a time, as a card's does at each period interrupt.
 * A position between periods leaves a duplex mmap reader (PortAudio) a remainder smaller
 * than its buffer; it then begins an empty transfer and commits nothing, and ALSA's file
 * device takes that empty read for the next one: it reads no file for the next period and
 * hands on this device's silence instead.
 *
 * A starved playback stream, or a capture stream that is not read, idles instead of
 * reporting an xrun: it picks up again in real time from the next write or read. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  snd_pcm_ioplug_t io;
  int timer_fd;
  snd_pcm_uframes_t boundary;
  snd_pcm_uframes_t avail_min;
  uint64_t hw;       /* frames moved since prepare */
  uint64_t start_ns; /* when the stream started */
  uint64_t periods;  /* period interrupts since the start that have moved hw */
  int running;
} Paced;

static uint64_t now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

/* A period's length, rounded up so that a timer tick never comes before its period ends. */
static uint64_t period_ns(const Paced *p) {
  uint64_t ns = p->io.rate ? ((uint64_t)p->io.period_size * 1000000000u + p->io.rate - 1) / p->io.rate
                           : 0;
  return ns < 100000 ? 100000 : ns;
}

static struct timespec to_timespec(uint64_t ns) {
  struct timespec ts = {(time_t)(ns / 1000000000u), (long)(ns % 1000000000u)};
  return ts;
}

/* The timer wakes pollers once a period, whether running or not, so a poll never hangs;
 * from the start its ticks fall on the period interrupts. */
static void arm_timer(Paced *p, uint64_t first_ns) {
  struct itimerspec its;
  its.it_interval = to_timespec(period_ns(p));
  its.it_value = to_timespec(first_ns);
  timerfd_settime(p->timer_fd, TFD_TIMER_ABSTIME, &its, NULL);
}

/* Frames the application side has ahead of the device: queued playback, or free capture room. */
static uint64_t room(const Paced *p) {
  snd_pcm_uframes_t b = p->boundary ? p->boundary : (snd_pcm_uframes_t)-1;
  snd_pcm_uframes_t hw = (snd_pcm_uframes_t)(p->hw % b);
  snd_pcm_uframes_t appl = p->io.appl_ptr;
  if (p->io.stream == SND_PCM_STREAM_PLAYBACK)
    return appl >= hw ? appl - hw : b - hw + appl;
  snd_pcm_uframes_t filled = hw >= appl ? hw - appl : b - appl + hw;
  return filled >= p->io.buffer_size ? 0 : p->io.buffer_size - filled;
}

/* Each period interrupt passed since the last call moves hw by a period, as far as the
 * application side allows; what it does not allow is idle time, never made up later. */
static void advance(Paced *p) {
  if (!p->running || !p->io.period_size)
    return;
  uint64_t elapsed = (now_ns() - p->start_ns) * p->io.rate / 1000000000u;
  uint64_t periods = elapsed / p->io.period_size;
  if (periods <= p->periods)
    return;
  uint64_t step = (periods - p->periods) * p->io.period_size;
  uint64_t r = room(p);
  p->periods = periods;
  p->hw += step < r ? step : r;
}

static snd_pcm_sframes_t paced_pointer(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  advance(p);
  snd_pcm_uframes_t b = p->boundary ? p->boundary : (snd_pcm_uframes_t)-1;
  return (snd_pcm_sframes_t)(p->hw % b);
}

static int paced_start(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  p->start_ns = now_ns();
  p->periods = 0;
  p->running = 1;
  arm_timer(p, p->start_ns + period_ns(p));
  return 0;
}

static int paced_stop(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  p->running = 0;
  return 0;
}

static int paced_prepare(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  p->hw = 0;
  p->running = 0;
  arm_timer(p, now_ns() + period_ns(p));
  return 0;
}

static int paced_sw_params(snd_pcm_ioplug_t *io, snd_pcm_sw_params_t *params) {
  Paced *p = io->private_data;
  snd_pcm_sw_params_get_boundary(params, &p->boundary);
  snd_pcm_sw_params_get_avail_min(params, &p->avail_min);
  return 0;
}

static snd_pcm_sframes_t paced_transfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  if (io->stream == SND_PCM_STREAM_CAPTURE)
    snd_pcm_areas_silence(areas, offset, io->channels, size, io->format);
  return (snd_pcm_sframes_t)size;
}

static int paced_poll_revents(snd_pcm_ioplug_t *io, struct pollfd *pfds, unsigned int nfds,
                              unsigned short *revents) {
  Paced *p = io->private_data;
  uint64_t ticks;
  if (nfds != 1)
    return -EINVAL;
  if (pfds[0].revents & POLLIN) {
    ssize_t n = read(p->timer_fd, &ticks, sizeof ticks);
    (void)n;
  }
  *revents = 0;
  snd_pcm_sframes_t avail = snd_pcm_avail_update(io->pcm);
  snd_pcm_uframes_t need = p->avail_min ? p->avail_min : 1;
  if (avail < 0 || (snd_pcm_uframes_t)avail >= need)
    *revents = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
  return 0;
}

static int paced_close(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  close(p->timer_fd);
  free(p);
  return 0;
}

static const snd_pcm_ioplug_callback_t paced_callbacks = {
  .start = paced_start,
  .stop = paced_stop,
  .pointer = paced_pointer,
  .transfer = paced_transfer,
  .close = paced_close,
  .prepare = paced_prepare,
  .sw_params = paced_sw_params,
  .poll_revents = paced_poll_revents,
};

/* What the device accepts; "format", "rate" and "channels" in its definition pin one value. */
typedef struct {
  int format; /* snd_pcm_format_t, or SND_PCM_FORMAT_UNKNOWN for several */
  long rate, channels; /* 0 for a range */
} Shape;

static int set_constraints(snd_pcm_ioplug_t *io, const Shape *shape) {
  static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED,
                                        SND_PCM_ACCESS_MMAP_INTERLEAVED};
  static const unsigned int formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE,
                                         SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_FLOAT_LE};
  unsigned int one_format = (unsigned int)shape->format;
  int err;
  if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access)) < 0)
    return err;
  if (shape->format != SND_PCM_FORMAT_UNKNOWN)
    err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, &one_format);
  else
    err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats);
  if (err < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS,
                                             shape->channels ? shape->channels : 1,
                                             shape->channels ? shape->channels : 8)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE,
                                             shape->rate ? shape->rate : 4000,
                                             shape->rate ? shape->rate : 192000)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16, 1 << 20)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 64, 4 << 20)) < 0)
    return err;
  return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC(quillora_paced) {
  snd_config_iterator_t i, next;
  Shape shape = {SND_PCM_FORMAT_UNKNOWN, 0, 0};
  (void)root;
  snd_config_for_each(i, next, conf) {
    snd_config_t *n = snd_config_iterator_entry(i);
    const char *id;
    if (snd_config_get_id(n, &id) < 0)
      continue;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
      continue;
    if (strcmp(id, "format") == 0) {
      const char *f;
      if (snd_config_get_string(n, &f) < 0 ||
          (shape.format = snd_pcm_format_value(f)) == SND_PCM_FORMAT_UNKNOWN) {
        SNDERR("Invalid format");
        return -EINVAL;
      }
      continue;
    }
    if (strcmp(id, "rate") == 0 || strcmp(id, "channels") == 0) {
      long v;
      if (snd_config_get_integer(n, &v) < 0 || v <= 0) {
        SNDERR("Invalid %s", id);
        return -EINVAL;
      }
      *(strcmp(id, "rate") == 0 ? &shape.rate : &shape.channels) = v;
      continue;
    }
    SNDERR("Unknown field %s", id);
    return -EINVAL;
  }

  Paced *p = calloc(1, sizeof *p);
  if (!p)
    return -ENOMEM;
  p->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (p->timer_fd < 0) {
    int err = -errno;
    free(p);
    return err;
  }
  p->io.version = SND_PCM_IOPLUG_VERSION;
  p->io.name = "Paced silent device";
  p->io.callback = &paced_callbacks;
  p->io.private_data = p;
  p->io.poll_fd = p->timer_fd;
  p->io.poll_events = POLLIN;
  p->io.mmap_rw = 0;
  p->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;

  int err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
  if (err < 0) {
    close(p->timer_fd);
    free(p);
    return err;
  }
  if ((err = set_constraints(&p->io, &shape)) < 0) {
    snd_pcm_ioplug_delete(&p->io);
    return err;
  }
  *pcmp = p->io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(quillora_paced);
