#!/usr/bin/env python3
"""Whole runs of the program against a stuck server: the embedded sample data service answers the
current weather and the place search, and every other request in one of its stuck ways
(NRV_SAMPLE_SERVICE_STUCK): "silent" (takes the connection and never answers), "trickle" (a byte
every 10 s), "announced" (a million bytes announced, a byte a second), "endless" (a chunked body
that never ends) or "redirects" (a chain of redirects, each dripped). For each, prints the run's
wall time, its exit status, how many pictures it drew, and each give-up line of its run.log with
how long its wait had lasted by the log's clock (from the line before it), the longest first.

Usage: stuck_server_runs.py PROGRAM [--mode MODE ...] [--pictures-only] [--keep DIR]
  [--limit SECONDS] [--bound SECONDS] [--deadline SECONDS]
With --pictures-only only the pictures are stuck (tiles, thumbnails, photographs: what the documents
point to; NRV_SAMPLE_SERVICE_STUCK_PICTURES_ONLY=1), and every document comes whole.
Every mode runs unless some are named; each run has a fresh temporary home. --keep writes each
run's pictures and logs to DIR/MODE. A give-up reported past --bound (the run's wait, 30 s) plus
--deadline (the longest time-out of the program's own requests, 60 s) is marked LATE.
Exit 0 when every run ended within the limit and no give-up was late.
"""
import argparse, glob, os, re, shutil, subprocess, sys, tempfile, time

MODES = ['silent', 'trickle', 'announced', 'endless', 'redirects']
LINE = re.compile(r'^\s*(\d+(?:\.\d+)?) s (.*)$')


def give_ups(log):
    """(seconds the wait lasted, line) for each give-up line of a run.log."""
    found = []
    previous = 0.0
    if not os.path.exists(log):
        return found
    with open(log, encoding='utf-8', errors='replace') as lines:
        for line in lines:
            match = LINE.match(line)
            if not match:
                continue
            at = float(match.group(1))
            text = match.group(2)
            if 'gave up' in text or 'nothing moved for' in text or 'never came' in text:
                found.append((at - previous, '%.1f s %s' % (at, text)))
            previous = at
    return found


def run(program, mode, pictures_only, output, limit):
    scratch = tempfile.mkdtemp(prefix='nrv-stuck-server-')
    try:
        home = os.path.join(scratch, 'home')
        os.makedirs(output, exist_ok=True)
        environment = dict(os.environ)
        environment.pop('NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS', None)
        environment['NRV_SAMPLE_SERVICE_STUCK'] = mode
        environment.pop('NRV_SAMPLE_SERVICE_STUCK_PICTURES_ONLY', None)
        if pictures_only:
            environment['NRV_SAMPLE_SERVICE_STUCK_PICTURES_ONLY'] = '1'
        started = time.monotonic()
        try:
            status = subprocess.run([program, '--home', home, '--output', output], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=limit).returncode
        except subprocess.TimeoutExpired:
            status = None
        return status, time.monotonic() - started
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('--mode', action='append', choices=MODES)
    parser.add_argument('--pictures-only', action='store_true')
    parser.add_argument('--keep')
    parser.add_argument('--limit', type=float, default=3600)
    parser.add_argument('--bound', type=float, default=30)
    parser.add_argument('--deadline', type=float, default=60)
    options = parser.parse_args()

    failed = False
    for mode in options.mode or MODES:
        scratch = None if options.keep else tempfile.mkdtemp(prefix='nrv-stuck-output-')
        output = os.path.join(options.keep, mode) if options.keep else scratch
        try:
            status, elapsed = run(options.program, mode, options.pictures_only, output, options.limit)
            pictures = len(glob.glob(os.path.join(output, '*.png')))
            lines = sorted(give_ups(os.path.join(output, 'run.log')), reverse=True)
            late = [line for line in lines if line[0] > options.bound + options.deadline]
            print('%s: %.1f s, exit %s, %d pictures, %d give-ups, the longest wait %.1f s%s'
                  % (mode, elapsed, 'killed at the limit' if status is None else status, pictures, len(lines),
                     lines[0][0] if lines else 0, ', %d LATE' % len(late) if late else ''))
            for lasted, line in lines:
                print('  %6.1f s%s  %s' % (lasted, ' LATE' if lasted > options.bound + options.deadline else '', line))
            failed = failed or status is None or bool(late)
        finally:
            if scratch:
                shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
