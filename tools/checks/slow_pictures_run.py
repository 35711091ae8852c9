#!/usr/bin/env python3
"""One whole run of the program against a slow picture server: the embedded sample data service
answers every picture (map tiles, thumbnails, photographs) one byte every DRIP milliseconds, the
documents at once. Prints the run's wall time, its exit status, how many pictures it drew, and each
line of its run.log where a picture gave up waiting for its screen to settle.

Usage: slow_pictures_run.py PROGRAM [--drip MS] [--keep DIR] [--limit SECONDS]
With --drip 0 the run is an ordinary one, for comparison. The home is a fresh temporary folder;
--keep writes the pictures and run.log to DIR instead of a temporary folder that goes at the end.
Exit 0 when the program exited 0 within the limit.
"""
import argparse, glob, os, shutil, subprocess, sys, tempfile, time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('--drip', type=float, default=50)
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
        if options.drip > 0:
            environment['NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS'] = '%g' % options.drip
        started = time.monotonic()
        try:
            status = subprocess.run([options.program, '--home', home, '--output', output], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=options.limit).returncode
        except subprocess.TimeoutExpired:
            status = None
        elapsed = time.monotonic() - started
        pictures = len(glob.glob(os.path.join(output, '*.png')))
        gave_up = []
        log = os.path.join(output, 'run.log')
        if os.path.exists(log):
            with open(log, encoding='utf-8', errors='replace') as lines:
                gave_up = [line.rstrip('\n') for line in lines if 'for the screen to settle' in line]
        print('drip %g ms: %.1f s, exit %s, %d pictures, %d settle give-ups'
              % (options.drip, elapsed, 'killed at the limit' if status is None else status, pictures, len(gave_up)))
        for line in gave_up:
            print('  ' + line)
        return 0 if status == 0 else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
