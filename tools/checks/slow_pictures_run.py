#!/usr/bin/env python3
"""Whole runs of the program against a slow or a failing picture server, each picture compared with
an idle run's of the same minutes: the embedded sample data service answers every picture (map
tiles, thumbnails, maps, photographs) one byte every DRIP milliseconds, or with --missing answers
404 to every one of them, the documents at once and whole. All through the slow run, every
IDLE_EVERY seconds, an idle run of the same program draws the same pictures against an ordinary
service; with --reference a second build (the previous head's, say) makes the same runs beside them.

A picture the same below the status bar as that of the idle run started nearest to the moment it
was taken (what the service answers, tide times say, moves with the clock) shows all its content;
one that differs lacks some. Each line of run.log naming content a picture is taken without (a
settle that gave up, content whose request failed, a moment or a feed that never came) belongs to
the picture taken next; content is named once, so a later picture may lack what an earlier one
named. Prints each run's wall time, exit status and pictures, then a line a picture: whether it is
the idle run's, what run.log names for it, and whether the reference's picture on the same server
is the same and whole; then the naming lines under it.

Usage: slow_pictures_run.py PROGRAM [--reference PROGRAM] [--drip MS] [--missing] [--keep DIR]
           [--limit SECONDS] [--idle-every SECONDS] [--below ROWS] [--leave-out X0,Y0,X1,Y1]...
--keep writes each run's pictures and run.log to a folder of DIR ("slow", "idle-0000",
"reference-slow", "reference-idle-0000", the number the idle run's start in seconds) instead of a
temporary folder that goes at the end. --below and --leave-out are same_pictures.py's: the rows of
the status bar and rectangles (the header's age) left out of each comparison. Exit 0 when no picture
lacks content that run.log does not name (for it or a picture before it), none names content that
it shows, none is missing, none lacks content that the reference drew on the same server, and each
run exited as it should within the limit: a slow run 3 when it named missing content, else 0, an
idle run 0 with nothing named.
"""
import argparse, os, re, shutil, subprocess, sys, tempfile, time

from same_pictures import difference, numbered

# What a line of run.log that names missing content holds.
NAMING_MARKS = (' is taken without', 'never came', 'refused the campaign', ' without its ', '; gave up',
                'no frames to wait for', 'started over and over')
SCREENSHOT = re.compile(r'^(\S+) s screenshot (\d\d)-')


class Run:
    def __init__(self, name, program, slow, options, scratch, offset=0):
        self.name = name
        self.slow = slow
        # Seconds from the start of the slow runs.
        self.offset = offset
        self.output = os.path.join(options.keep or scratch, name)
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        home = os.path.join(scratch, name + '-home')
        environment = dict(os.environ)
        environment.pop('NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS', None)
        environment.pop('NRV_SAMPLE_SERVICE_PICTURES_MISSING', None)
        if slow and options.drip > 0:
            environment['NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS'] = '%g' % options.drip
        if slow and options.missing:
            environment['NRV_SAMPLE_SERVICE_PICTURES_MISSING'] = '1'
        self.started = time.monotonic()
        self.process = subprocess.Popen([program, '--home', home, '--output', self.output], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.status = None
        self.elapsed = None

    def poll(self):
        """Whether the run goes on; notes its end."""
        if self.elapsed is None and self.process.poll() is not None:
            self.status = self.process.returncode
            self.elapsed = time.monotonic() - self.started
        return self.elapsed is None

    def finish(self):
        if self.poll():
            self.process.kill()
            self.process.wait()
            self.elapsed = time.monotonic() - self.started
        self.pictures = numbered(self.output)
        self.named, self.takenAt = self.readLog()

    def readLog(self):
        """The lines naming missing content, by the number of the picture taken next (0 when no
        picture came after them), and the second of the run at which each picture was taken."""
        named, takenAt = {}, {}
        waiting = []
        log = os.path.join(self.output, 'run.log')
        if os.path.exists(log):
            with open(log, encoding='utf-8', errors='replace') as lines:
                for line in lines:
                    line = line.rstrip('\n')
                    taken = SCREENSHOT.match(line)
                    if taken:
                        number = int(taken.group(2))
                        named[number] = waiting
                        takenAt[number] = float(taken.group(1))
                        waiting = []
                    elif any(mark in line for mark in NAMING_MARKS):
                        waiting.append(line)
        if waiting:
            named[0] = waiting
        return named, takenAt

    def summary(self):
        status = 'killed at the limit' if self.status is None else 'exit %d' % self.status
        lines = sum(len(named) for named in self.named.values())
        return '%s: %.1f s, %s, %d pictures, %d lines naming missing content' % (
            self.name, self.elapsed, status, len(self.pictures), lines)

    def exitedAsItShould(self):
        # An idle run draws everything: its pictures are what the slow run's are compared with.
        if not self.slow:
            return self.status == 0 and not any(self.named.values())
        return self.status == (3 if any(self.named.values()) else 0)


def idleFor(slow, idles, number):
    """The idle run started nearest to the moment the slow run took picture `number`: what the sample
    service answers and the screens show (tide times, data ages) moves with the clock."""
    at = slow.takenAt.get(number, 0)
    holding = [idle for idle in idles if number in idle.pictures]
    return min(holding or idles, key=lambda idle: abs(idle.offset - at))


def compared(first, second, number, options):
    """'same', 'another picture' or the pixels that differ; None when either run lacks the picture."""
    if number not in first.pictures or number not in second.pictures:
        return None
    if os.path.basename(first.pictures[number]) != os.path.basename(second.pictures[number]):
        return 'another picture'
    found = difference(first.pictures[number], second.pictures[number], options.below, options.leave_out)
    return 'same' if found is None else '%d pixels differ within %s' % found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('--reference')
    parser.add_argument('--drip', type=float, default=50)
    parser.add_argument('--missing', action='store_true')
    parser.add_argument('--keep')
    parser.add_argument('--limit', type=float, default=900)
    parser.add_argument('--idle-every', type=float, default=120)
    parser.add_argument('--below', type=int, default=40)
    parser.add_argument('--leave-out', action='append', default=[],
                        type=lambda text: tuple(int(value) for value in text.split(',')))
    options = parser.parse_args()
    if not options.missing and not options.drip > 0:
        parser.error('a slow server needs --drip above 0 or --missing')

    scratch = tempfile.mkdtemp(prefix='nrv-slow-pictures-')
    runs = []
    try:
        programs = [('', options.program)] + ([('reference-', options.reference)] if options.reference else [])
        slows = []
        for prefix, program in programs:
            slows.append(Run(prefix + 'slow', program, True, options, scratch))
            runs.append(slows[-1])
        idles = {prefix: [] for prefix, _ in programs}
        begun = time.monotonic()
        deadline = begun + options.limit
        nextIdle = 0
        # Idle runs all through the slow ones, each a few seconds long. Every run is polled, so that
        # each one's end is noted as it comes; the slow ones, first in the list, say whether to go on.
        while time.monotonic() < deadline and any([run.poll() for run in runs][:len(slows)]):
            if time.monotonic() - begun >= nextIdle:
                for prefix, program in programs:
                    idles[prefix].append(Run('%sidle-%04d' % (prefix, nextIdle), program, False, options, scratch,
                                             nextIdle))
                    runs.append(idles[prefix][-1])
                nextIdle += options.idle_every
            time.sleep(0.5)
        for run in slows:
            run.finish()
        for prefix in idles:
            for run in idles[prefix]:
                while run.poll() and time.monotonic() < deadline + 120:
                    time.sleep(0.5)
                run.finish()
        slow, reference = slows[0], (slows[1] if options.reference else None)

        print('server: %s' % ('pictures missing' if options.missing else 'drip %g ms a byte' % options.drip))
        for run in runs:
            print(run.summary())
        faults = [run.name + (' did not draw everything' if not run.slow else ' did not exit as it should')
                  for run in runs if not run.exitedAsItShould()]
        # Content is named once, by the first picture taken without it; a later picture that lacks it
        # too (the same thumbnail on the next page of the tab) lacks named content.
        namedBefore = None
        for number in sorted(set(idles[''][0].pictures) | set(slow.pictures)):
            idle = idleFor(slow, idles[''], number)
            name = os.path.basename((idle.pictures.get(number) or slow.pictures[number]))[:-4]
            named = slow.named.get(number, [])
            whole = compared(idle, slow, number, options)
            words = []
            if whole is None:
                words.append('not taken' if number not in slow.pictures else 'not in the idle run')
                faults.append(name + ' is not in both runs')
            else:
                words.append('%s\'s' % idle.name if whole == 'same' else 'unlike %s\'s (%s)' % (idle.name, whole))
                if named:
                    words.append('names %d lacks' % len(named))
                elif whole != 'same' and namedBefore:
                    words.append('names nothing, lacks what %s and pictures before it named' % namedBefore)
                else:
                    words.append('names nothing')
                if whole == 'same' and named:
                    faults.append(name + ' names content that it shows')
                elif whole != 'same' and not named and not namedBefore:
                    faults.append(name + ' lacks content that is not named')
            if reference:
                against = compared(reference, slow, number, options)
                drew = compared(idleFor(reference, idles['reference-'], number), reference, number, options)
                words.append('reference\'s: %s' % ('not taken' if against is None else against))
                if drew is not None:
                    words.append('reference %s' % ('whole' if drew == 'same' else 'lacking'))
                if drew == 'same' and whole not in (None, 'same'):
                    faults.append(name + ' lacks content that the reference drew')
            print('%s: %s' % (name, '; '.join(words)))
            for line in named:
                print('    ' + line)
            if named:
                namedBefore = name
        for line in slow.named.get(0, []):
            print('after the last picture: ' + line)
        for fault in faults:
            print('FAULT: ' + fault)
        print('%d pictures compared; %s' % (len(slow.pictures), 'faults: %d' % len(faults) if faults else 'no fault'))
        return 1 if faults else 0
    finally:
        for run in runs:
            if run.process.poll() is None:
                run.process.kill()
                run.process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
