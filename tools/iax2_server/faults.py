"""Fault injection on one direction of the server's datagram traffic."""


class FaultPath:
    """Drops, duplicates or holds back a share of the datagrams pushed through it.

    Every datagram draws three numbers from the path's own generator, so a run
    with the same seed and the same traffic makes the same decisions.
    deliver(item, tag) is called for each outcome: tag "" for a normal delivery,
    "dup" for the extra copy, "late" for a held-back datagram that now goes after
    a later one (or after the hold time), and "drop" for a datagram that must be
    logged but not delivered.
    """

    def __init__(self, rng, deliver, call_later, hold_s=0.1):
        self.rng = rng
        self.deliver = deliver
        self.call_later = call_later
        self.hold_s = hold_s
        self.drop = self.dup = self.reorder = 0.0
        self._held = None  # (item, duplicate) waiting for a later datagram
        self._timer = None

    def configure(self, drop=0.0, dup=0.0, reorder=0.0):
        for value in (drop, dup, reorder):
            if not 0.0 <= value <= 1.0:
                raise ValueError(f"fault share {value} is outside 0..1")
        self.drop, self.dup, self.reorder = drop, dup, reorder

    @property
    def active(self):
        return bool(self.drop or self.dup or self.reorder)

    def push(self, item):
        drop_draw, dup_draw, hold_draw = (self.rng.random() for _ in range(3))
        if drop_draw < self.drop:
            self.deliver(item, "drop")
            return
        duplicate = dup_draw < self.dup
        if self._held is None and hold_draw < self.reorder:
            self._held = (item, duplicate)
            self._timer = self.call_later(self.hold_s, self.release)
            return
        self.deliver(item, "")
        if duplicate:
            self.deliver(item, "dup")
        self.release()

    def release(self):
        """Sends the held-back datagram, if any."""
        if self._held is None:
            return
        item, duplicate = self._held
        self._held = None
        if self._timer is not None:
            self._timer.cancel()
            self._timer = None
        self.deliver(item, "late")
        if duplicate:
            self.deliver(item, "dup")
