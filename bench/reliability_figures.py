#!/usr/bin/env python3
"""Reliability figures: writers killed at random moments, two writers on one
settings file, hostile settings files and packages, and the cases a user or
another program brings about: a page's file changed by another program, a
plug-in that crashes or loops, killed installations followed by a start, a
site password kept without a keychain, and a huge page.

usage: bench/reliability_figures.py BUILD_FOLDER [--rounds N] [--case-runs N] [--huge-mb N]

Uses the helper programs of the build (tests/hive_writer, tests/file_replacer,
bench-tools/large_page_figures), the package tool (bin/mxpack) and, for the
user's cases, the studio's own scenario tests run over and over (each run checks
every file byte for byte, so a failed run counts as lost or corrupt). Prints
one line per figure; the user's cases print runs, lost or corrupt, and what
was left behind in the run's temporary folder.
"""
import argparse
import os
import random
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

PAGE_SIZE = 20 * 1024 * 1024
NOBODY = 65534


def run_measured(args, timeout=120):
    """Runs a program; returns (exit status or signal name, seconds, peak RSS in MB)."""
    with tempfile.NamedTemporaryFile('r') as report:
        start = time.monotonic()
        try:
            proc = subprocess.run(['/usr/bin/time', '-q', '-f', '%M', '-o', report.name] + args,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
            status = proc.returncode
        except subprocess.TimeoutExpired:
            status = 'hang'
        seconds = time.monotonic() - start
        lines = report.read().split()
        peak = int(lines[-1]) / 1024 if lines and lines[-1].isdigit() else float('nan')
    return status, seconds, peak


def stale_names(folder, name):
    return [f for f in os.listdir(folder)
            if f.startswith('.' + name + '.') or re.fullmatch(re.escape(name) + r'\.[A-Za-z0-9]{6}', f)]


def kill_at_random(args, seconds):
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(random.uniform(0, seconds))
    proc.send_signal(signal.SIGKILL)
    proc.wait()


def kill_figure(label, name, start, is_whole, finish, rounds, window):
    """Kills the writer `start(path, round)` at random moments `rounds` times;
    counts files `is_whole` refuses and the stale temporary files left, before
    and after one more write by `finish(path)`."""
    with tempfile.TemporaryDirectory() as home:
        path = os.path.join(home, name)
        finish(path)
        broken = 0
        stale = 0
        for i in range(rounds):
            kill_at_random(start(path, i), window)
            stale = max(stale, len(stale_names(home, name)))
            broken += 0 if is_whole(path) else 1
        finish(path)
        after = len(stale_names(home, name))
    print('%s killed %d times: %d broken files, at most %d stale temporary files after a kill, %d after '
          'the next write' % (label, rounds, broken, stale, after))


def hive_kills(build, rounds):
    writer = os.path.join(build, 'tests', 'hive_writer')
    kill_figure('settings writer (1000 writes)', 'registry.reg',
                lambda path, i: [writer, path, 'W%d' % i, '1000'],
                lambda path: subprocess.run([writer, path, 'check', '0'],
                                            stderr=subprocess.DEVNULL).returncode == 0,
                lambda path: subprocess.run([writer, path, 'next', '1'], check=True), rounds, 0.5)


def page_kills(build, rounds):
    replacer = os.path.join(build, 'tests', 'file_replacer')

    def is_whole(path):
        with open(path, 'rb') as f:
            data = f.read()
        return len(data) == PAGE_SIZE and data.count(data[:1]) == len(data)

    kill_figure('20 MB page saver (200 saves)', 'page.html',
                lambda path, i: [replacer, path, str(PAGE_SIZE), '200'], is_whole,
                lambda path: subprocess.run([replacer, path, str(PAGE_SIZE), '1'], check=True), rounds, 1.0)


def two_writers(build, edits):
    writer = os.path.join(build, 'tests', 'hive_writer')
    with tempfile.TemporaryDirectory() as home:
        hive = os.path.join(home, 'registry.reg')
        procs = [subprocess.Popen([writer, hive, p, str(edits), 'batch']) for p in ('A', 'B')]
        codes = [p.wait() for p in procs]
        with open(hive, 'rb') as f:
            text = f.read().decode('utf-8', 'replace')
        lost = sum(1 for p in ('A', 'B') for i in range(edits) if '"%s%d"=dword:' % (p, i) not in text)
    print('two writers, 2 x %d grouped edits (exit %s): %d lost' % (edits, codes, lost))


HEADER = b'Windows Registry Editor Version 5.00\r\n\r\n'


def hostile_hives(build):
    writer = os.path.join(build, 'tests', 'hive_writer')
    valid = HEADER + b'[HKEY_CURRENT_USER\\Software\\S]\r\n"a"=hex:' + b','.join([b'41'] * 100) + b'\r\n'
    cases = {
        'garbage': lambda p: open(p, 'wb').write(os.urandom(4096)),
        'truncated inside a hex list': lambda p: open(p, 'wb').write(valid[:-40]),
        'cut at a line break': lambda p: open(p, 'wb').write(
            b'Windows Registry Editor Version 5.00\r\n'
            b'; Zondrivet Quorvane settings, complete up to the line "; end of settings"\r\n'
            b'\r\n[HKEY_CURRENT_USER\\Software\\S]\r\n"a"=dword:00000001\r\n'),
        '300,000 nested keys': lambda p: open(p, 'wb').write(
            HEADER + b'[HKEY_CURRENT_USER' + b'\\a' * 300000 + b']\r\n'),
        '100 MB': lambda p: open(p, 'wb').write(HEADER + b';' * (100 << 20)),
        'link to /dev/zero': lambda p: os.symlink('/dev/zero', p),
        'folder': lambda p: os.mkdir(p),
        'mode 000': lambda p: (open(p, 'wb').write(valid), os.chmod(p, 0)),
    }
    for name, make in cases.items():
        with tempfile.TemporaryDirectory() as home:
            hive = os.path.join(home, 'registry.reg')
            make(hive)
            before = os.listdir(home)
            command = [writer, hive, 'x', '0']
            if os.geteuid() == 0:  # root reads every file: read as an ordinary user
                for path in (home, hive):
                    os.lchown(path, NOBODY, NOBODY)
                command = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups'] + command
            status, seconds, rss = run_measured(command)
            kept = [f for f in os.listdir(home) if f.startswith('registry.reg.broken-')]
            print('hostile settings file, %s: exit %s, %.2f s, %.0f MB peak; %s' % (
                name, status, seconds, rss,
                'kept aside' if kept else 'left in place' if before == os.listdir(home) else 'CHANGED'))


def member(name, content, repeats=1):
    """A member record whose content is `content` repeated, one chunk per repetition."""
    stored = zlib.compress(content, 9) if content else b''
    chunk = struct.pack('<II', len(content), len(stored)) + stored if content else b''
    return struct.pack('<i', len(name)) + name + b'\0' * 20 + chunk * repeats + struct.pack('<II', 0, 0)


def package(*members):
    return struct.pack('<ii', 3, 1) + b''.join(members)


def hostile_packages(build):
    mxpack = os.path.join(build, 'bin', 'mxpack')
    manifest = b'<e kestrova="true" name="E"><p/><description>d</description><files/></e>'
    cases = {
        'manifest inflating to 1 GiB': package(member(b'm.mxi', b' ' * (64 << 20), 16)),
        '256 MiB of <x/>': package(member(b'm.mxi', b'<x/>' * (16 << 20), 4)),
        'a member named twice': package(member(b'm.mxi', manifest), member(b'a', b'1'), member(b'a', b'2')),
        'a zero inside a name': package(member(b'm.mxi', manifest), member(b'a\0m.mxi', b'x')),
        'a second manifest': package(member(b'm.mxi', manifest), member(b'm.mxi', b'<x/>')),
    }
    for name, data in cases.items():
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, 'p.mxp')
            with open(path, 'wb') as f:
                f.write(data)
            status, seconds, rss = run_measured([mxpack, 'extract', path, os.path.join(home, 'out')])
            print('hostile package (%d bytes), %s: exit %s, %.2f s, %.0f MB peak' % (
                len(data), name, status, seconds, rss))


# The user's cases: the scenario test that plays each one, in its test program.
USER_CASES = [
    ('page changed on disk, by rename and in place', 'test_disk_changes',
     'DiskChanges.AChangedFileIsToldAndNeverSilentlyWrittenOver'),
    ('plug-in that segfaults', 'test_crash_recovery', 'CrashRecovery.ASegfaultingPluginCanBeKeptOffUntilItIsUpdated'),
    ('plug-in that loops', 'test_crash_recovery', 'CrashRecovery.ALoopingPluginEndsTheStudioOnTheUsersWord'),
    ('10 killed installations, then a start', 'test_extension_installer',
     'Installer.KilledInstallationsLeaveNothingBehindOnceTheStudioStarts'),
    ('site password without a keychain', 'test_sites', 'SitesTest.APasswordInTheSettingsNeedsTheKeyFileBesideThem'),
]


def user_cases(build, runs):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QUORVANE_PYTHON='/usr/bin/python3')
    if os.geteuid() == 0:
        env['QTWEBENGINE_DISABLE_SANDBOX'] = '1'
    for label, program, test in USER_CASES:
        failed = 0
        left = 0
        for _ in range(runs):
            # Qt's runtime folder would otherwise be made in TMPDIR and count as left behind.
            with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as runtime:
                proc = subprocess.run([os.path.join(build, 'tests', program), '--gtest_filter=' + test],
                                      env=dict(env, TMPDIR=tmp, XDG_RUNTIME_DIR=runtime), stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=600)
                ran = b'[  PASSED  ] 1 test' in proc.stdout
                failed += 0 if proc.returncode == 0 and ran else 1
                left += len(os.listdir(tmp))
        print('%s: %d runs, %d lost or corrupt, %d left behind' % (label, runs, failed, left))


def huge_page(build, megabytes):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as runtime:
        proc = subprocess.run([os.path.join(build, 'bench-tools', 'large_page_figures'), str(megabytes)],
                              env=dict(env, TMPDIR=tmp, XDG_RUNTIME_DIR=runtime), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL,
                              timeout=3600)
        left = len(os.listdir(tmp))
    out = proc.stdout.decode('utf-8', 'replace')
    sys.stdout.write(''.join('  ' + line + '\n' for line in out.splitlines() if not line.startswith('figures:')))
    figures = dict(re.findall(r'(\w+)=([\d.]+)', out.split('figures:')[-1])) if 'figures:' in out else {}
    exact = figures.get('exact') == '1'
    print('huge page (%d MB): 1 run, %d lost or corrupt, %s recovery copies, %d left behind; peak memory %sx the '
          'file, longest stall after typing %s ms (%s ms of it the studio\'s own processor time)' % (
              megabytes, 0 if exact else 1, figures.get('recovery_files', '?'), left,
              figures.get('peak_ratio', '?'), figures.get('stall_ms', '?'), figures.get('busy_ms', '?')))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--rounds', type=int, default=100)
    parser.add_argument('--case-runs', type=int, default=10)
    parser.add_argument('--huge-mb', type=int, default=1024)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    random.seed(12)
    hive_kills(build, args.rounds)
    page_kills(build, max(1, args.rounds // 5))
    two_writers(build, 500)
    hostile_hives(build)
    hostile_packages(build)
    user_cases(build, args.case_runs)
    huge_page(build, args.huge_mb)


if __name__ == '__main__':
    sys.exit(main())
