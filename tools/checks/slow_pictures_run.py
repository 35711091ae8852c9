#!/usr/bin/env python3
"""One whole run of the program against a slow or a failing picture server: the embedded sample data
service answers every picture (map tiles, thumbnails, maps, photographs) one byte every DRIP
milliseconds, or with --missing answers 404 to every one of them, the documents at once and whole.
Prints the run's wall time, its exit status, how many pictures it drew, and each line of its run.log
that names content a picture was taken without (a settle that gave up, content whose request
failed, a moment or a feed that never came).

Usage: slow_pictures_run.py PROGRAM [--drip MS] [--missing] [--keep DIR] [--limit SECONDS]
With --drip 0 and no --missing the run is an ordinary one, for comparison. The home is a fresh
temporary folder; --keep writes the pictures and run.log to DIR instead of a temporary folder that
goes at the end. Exit 0 when the program exited as such a run should within the limit: 3 (some
pictures without their content) against a slow or failing server, 0 on an ordinary run.
"""
import argparse, glob, os, shutil, subprocess, sys, tempfile, time

# What a line of run.log that names missing content holds.
NAMING_MARKS = (' is taken without', 'never came', 'refused the campaign', ' without its ', '; gave up',
                'no frames to wait for', 'started over and over')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('--drip', type=float, default=50)
    parser.add_argument('--missing', action='store_true')
    parser.add_argument('--keep')
    parser.add_argument('--limit', type=float, default=900)
    options = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix='nrv-slow-pictures-')
    try:
        home = os.path.join(scratch, 'home')
        output = options.keep or os.path.join(scratch, 'output')
        os.makedirs(output, exist_ok=True)
        environment = dict(os.environ)
        environment.pop('NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS', None)
        environment.pop('NRV_SAMPLE_SERVICE_PICTURES_MISSING', None)
        if options.drip > 0:
            environment['NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS'] = '%g' % options.drip
        if options.missing:
            environment['NRV_SAMPLE_SERVICE_PICTURES_MISSING'] = '1'
        started = time.monotonic()
        try:
            status = subprocess.run([options.program, '--home', home, '--output', output], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=options.limit).returncode
        except subprocess.TimeoutExpired:
            status = None
        elapsed = time.monotonic() - started
        pictures = len(glob.glob(os.path.join(output, '*.png')))
        named = []
        log = os.path.join(output, 'run.log')
        if os.path.exists(log):
            with open(log, encoding='utf-8', errors='replace') as lines:
                named = [line.rstrip('\n') for line in lines
                         if any(mark in line for mark in NAMING_MARKS)]
        server = 'pictures missing' if options.missing else 'drip %g ms' % options.drip
        print('%s: %.1f s, exit %s, %d pictures, %d lines naming missing content'
              % (server, elapsed, 'killed at the limit' if status is None else status, pictures, len(named)))
        for line in named:
            print('  ' + line)
        expected = 3 if options.missing or options.drip > 0 else 0
        return 0 if status == expected else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
