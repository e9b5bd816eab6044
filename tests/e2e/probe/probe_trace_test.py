#!/usr/bin/env python3
"""call_probe's output holds its event and summary lines only; the stack's frame trace
comes on top of them with --trace alone.

    probe_trace_test.py <probe> [wine-run]

Each run registers and calls 602, which the IAX2 test server rejects at once."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..', '..'))


def probe_output(probe, runner, extra):
    cmd = [sys.executable, os.path.join(TOP, 'tools', 'iax2_server', 'with_server.py'),
           '--account', '1001:1234', '--',
           'sh', '-c', '"$@" --server 127.0.0.1:$QUILLORA_IAX2_PORT', 'probe'] + runner + [
           probe, '--account', '1001', '--pin', '1234', '--number', '602',
           '--codec', 'ulaw', '--seconds', '1'] + extra
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         timeout=120)
    return run.stdout.splitlines()


def is_frame_trace(line):
    return '-Frame Retry[' in line


def main():
    probe, runner = sys.argv[1], sys.argv[2:]
    plain = probe_output(probe, runner, [])
    foreign = [l for l in plain if not l.startswith(('EVENT ', 'SUMMARY '))]
    if foreign or not any('registered=yes' in l for l in plain):
        print('without --trace the output was:\n' + '\n'.join(plain))
        return 1
    traced = probe_output(probe, runner, ['--trace'])
    if not any(is_frame_trace(l) for l in traced) or not any(
            l.startswith('SUMMARY ') for l in traced):
        print('with --trace the output was:\n' + '\n'.join(traced))
        return 1
    print('%d lines without --trace, %d with it' % (len(plain), len(traced)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
