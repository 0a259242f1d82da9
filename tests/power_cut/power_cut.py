#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Power cuts on every save path, on the real programs.

For each path the save is run once under strace, which records every
system call that changes a file below the test's folder (creations, writes,
cuts, renames, links, removals) and every sync. From that record every state
a power cut may leave on the disk is built, under a weak model of the disk:

- changes not ordered by a sync may reach the disk in any subset (an fsync
  or fdatasync of a file orders what was written to that file before it;
  an fsync of a folder, the names made, renamed and removed in it; syncfs,
  everything);
- a write may reach it as a prefix of its 512-byte sectors, or, past the
  file's old end, as zeros (the new length without the bytes).

On each state the next start or command runs (the window's start, killed
once it is up, after a window's save; veskal-cli show after a command's;
veskal-cli send --log on the record), and every file the save touched must
then be its old bytes or its new ones; where the state held neither, the
command must have said so on standard error; once the save had ended, only
the new bytes count. The states of a path are bounded (every subset of the
changes that float at each moment while there are few, a sample beyond),
so that the test runs in a minute or two.

A save made unsafe on purpose (tests/power_cut/unsafe_save.cpp: a rename
without the syncs) must be found wrong, or the test itself is broken.

A fleet's save is checked with its record too: on each state the record
must be whole and hold the SHA-256 of every profile there, the fleet
window's table (tests/power_cut/fleet_verdict.cpp) must call none of them
changed by hand, and the next fleet run must take none for a hand edit;
so too for the fleet window's Save (tests/power_cut/fleet_save.cpp: the
window's Save button clicked once).

  power_cut.py VESKAL VESKAL_CLI UNSAFE_SAVE FLEET_VERDICT FLEET_SAVE [PATH_NAME...]
"""

import contextlib
import hashlib
import itertools
import os
import pty
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SECTOR = 512
MAX_STATES = 400  # distinct states checked per path
MAX_FLOATING_FOR_ALL_SUBSETS = 8
NOBODY = 65534

TRACED = ("openat,open,creat,write,pwrite64,ftruncate,truncate,fsync,fdatasync,syncfs,sync,"
          "rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat,close,lseek")


# --- reading strace's record --------------------------------------------------

def c_string(text, i):
    """The C string starting at text[i] (a quote): its bytes, and where it ends."""
    assert text[i] == '"', text[i:i + 20]
    out = bytearray()
    i += 1
    while text[i] != '"':
        c = text[i]
        if c == '\\':
            n = text[i + 1]
            simple = {'n': 10, 't': 9, 'r': 13, 'v': 11, 'f': 12, '"': 34, '\\': 92, 'a': 7,
                      'b': 8}
            if n in simple:
                out.append(simple[n])
                i += 2
            elif n == 'x':
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
            elif n.isdigit():
                j = i + 1
                while j < len(text) and j < i + 4 and text[j].isdigit():
                    j += 1
                out.append(int(text[i + 1:j], 8) & 0xFF)
                i = j
            else:
                out.append(ord(n))
                i += 2
        else:
            out.extend(c.encode('utf-8'))
            i += 1
    # strace marks a buffer it cut short with "..." after the quote.
    return bytes(out), i + 1


def split_arguments(text):
    """Top-level arguments of a call: strings as bytes, the rest as text."""
    args, i, depth, current = [], 0, 0, ''
    while i < len(text):
        c = text[i]
        if c == '"' and depth == 0 and current.strip() == '':
            value, i = c_string(text, i)
            while i < len(text) and text[i] == '.':
                i += 1
            args.append(value)
            current = None
            continue
        if c in '[{(':
            depth += 1
        elif c in ']})':
            depth -= 1
        if c == ',' and depth == 0:
            if current is not None:
                args.append(current.strip())
            current = ''
            i += 1
            continue
        if current is None:
            current = ''
            if c == ' ':
                i += 1
                continue
        # A descriptor's path in <...> may hold anything: skip it whole.
        if c == '<' and depth == 0:
            j = text.index('>', i)
            current += text[i:j + 1]
            i = j + 1
            continue
        current += c
        i += 1
    if current is not None and current.strip():
        args.append(current.strip())
    return args


CALL = re.compile(r'^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)(.*)$', re.S)


def read_calls(trace):
    """The completed calls of a record, in the order they ended."""
    pending = {}
    calls = []
    for line in open(trace, encoding='utf-8', errors='surrogateescape'):
        line = line.rstrip('\n')
        m = re.match(r'^(\d+)\s+(.*)$', line)
        if not m:
            continue
        pid, rest = m.group(1), m.group(2)
        if rest.endswith('<unfinished ...>'):
            pending[pid] = rest[:-len('<unfinished ...>')]
            continue
        r = re.match(r'^<\.\.\. \w+ resumed>(.*)$', rest)
        if r:
            rest = pending.pop(pid, '') + r.group(1)
        c = CALL.match(pid + ' ' + rest)
        if not c or c.group(4) == '?':
            continue
        ret = c.group(4)
        if int(ret) < 0:
            continue
        calls.append((int(pid), c.group(2), split_arguments(c.group(3)), int(ret),
                      c.group(5)))
    return calls


def fd_of(arg):
    """The descriptor number of an argument such as 5</tmp/x>, or AT_FDCWD."""
    if isinstance(arg, bytes):
        return None
    m = re.match(r'^(-?\d+|AT_FDCWD)', arg)
    return m.group(1) if m else None


def fd_path(arg):
    m = re.match(r'^(?:-?\d+|AT_FDCWD)<(.*)>', arg or '')
    if not m:
        return None
    path = m.group(1)
    return path[:-len('(deleted)')] if path.endswith('(deleted)') else path


# --- the model of the disk ----------------------------------------------------

class Disk:
    """Folders and files below root: names to inodes, inodes to bytes."""

    def __init__(self):
        self.top = set()  # where the model ends: always there
        self.folders = set()
        self.names = {}  # path -> inode
        self.data = {}  # inode -> bytearray
        self.next_inode = 1

    @staticmethod
    def of(root):
        disk = Disk()
        disk.top = {root, os.path.dirname(root)}
        for folder, subfolders, files in os.walk(root):
            disk.folders.add(folder)
            for name in files:
                path = os.path.join(folder, name)
                disk.names[path] = disk.new_inode(open(path, 'rb').read())
        return disk

    def new_inode(self, content=b''):
        inode = self.next_inode
        self.next_inode += 1
        self.data[inode] = bytearray(content)
        return inode

    def copy(self):
        other = Disk()
        other.top = self.top
        other.folders = set(self.folders)
        other.names = dict(self.names)
        other.data = {k: bytearray(v) for k, v in self.data.items()}
        other.next_inode = self.next_inode
        return other

    def apply(self, op, mode='full'):
        kind = op['kind']
        if kind == 'create':
            self.names[op['path']] = op['inode']
            self.data.setdefault(op['inode'], bytearray())
        elif kind == 'mkdir':
            self.folders.add(op['path'])
        elif kind == 'write':
            content = self.data.setdefault(op['inode'], bytearray())
            off, new = op['offset'], op['bytes']
            end = off + len(new)
            if mode == 'zeros':
                if end > len(content):
                    content.extend(b'\0' * (end - len(content)))
                return
            if isinstance(mode, tuple):  # ('prefix', bytes kept)
                new = new[:mode[1]]
                end = off + len(new)
            if len(content) < off:
                content.extend(b'\0' * (off - len(content)))
            content[off:end] = new
        elif kind == 'trunc':
            content = self.data.setdefault(op['inode'], bytearray())
            size = op['size']
            if size < len(content):
                del content[size:]
            else:
                content.extend(b'\0' * (size - len(content)))
        elif kind == 'rename':
            if op['from'] in self.names:
                self.names[op['to']] = self.names.pop(op['from'])
        elif kind == 'link':
            if op['from'] in self.names:
                self.names[op['to']] = self.names[op['from']]
        elif kind == 'unlink':
            self.names.pop(op['path'], None)

    def reachable(self, path):
        """Whether every folder on the way to path is on the disk."""
        folder = os.path.dirname(path)
        while folder not in self.top:
            if folder not in self.folders:
                return False
            folder = os.path.dirname(folder)
        return True

    def files(self):
        return {path: bytes(self.data[inode]) for path, inode in self.names.items()
                if self.reachable(path)}

    def write_out(self, root):
        if os.path.exists(root):
            make_writable(root)
            shutil.rmtree(root)
        for folder in sorted(self.folders, key=len):
            if self.reachable(folder + '/x'):
                os.makedirs(folder, exist_ok=True)
        for path, content in self.files().items():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(content)


def make_writable(root):
    for folder, _, _ in os.walk(root):
        os.chmod(folder, 0o755)


def entry_folder(op):
    return os.path.dirname(op['path'] if 'path' in op else op['to'])


def record_ops(calls, root, cwd, before):
    """The changes below root, in order, with the syncs that order them."""
    logical = before.copy()
    fds = {}  # (pid group ignored: one process's descriptors) fd -> [inode or folder, offset, append]
    ops = []

    def absolute(path, base=cwd):
        path = os.fsdecode(path)
        return os.path.normpath(path if path.startswith('/') else os.path.join(base, path))

    def at(dirfd_arg, path):
        path = os.fsdecode(path)
        if path.startswith('/'):
            return os.path.normpath(path)
        base = fd_path(dirfd_arg) or cwd
        return os.path.normpath(os.path.join(base, path))

    def inside(path):
        return path == root or path.startswith(root + '/')

    def add(op):
        ops.append(op)
        if op['kind'] not in ('sync-file', 'sync-folder', 'sync-all'):
            logical.apply(op)

    for pid, name, args, ret, tail in calls:
        if name in ('openat', 'open', 'creat'):
            if name == 'openat':
                path, flags = at(args[0], args[1]), args[2]
            else:
                path, flags = absolute(args[0]), args[1] if name == 'open' else 'O_CREAT|O_TRUNC'
            if not inside(path):
                continue
            if 'O_DIRECTORY' in flags or path in logical.folders:
                fds[ret] = {'folder': path}
                continue
            if path not in logical.names:
                if 'O_CREAT' not in flags:
                    continue
                add({'kind': 'create', 'path': path, 'inode': logical.new_inode()})
            inode = logical.names[path]
            if 'O_TRUNC' in flags and logical.data[inode]:
                add({'kind': 'trunc', 'inode': inode, 'size': 0})
            fds[ret] = {'inode': inode, 'offset': 0, 'append': 'O_APPEND' in flags, 'path': path}
        elif name in ('write', 'pwrite64'):
            fd = fd_of(args[0])
            if fd is None or int(fd) not in fds or 'inode' not in fds[int(fd)]:
                continue
            entry = fds[int(fd)]
            data = args[1][:ret]
            assert len(data) == ret, 'strace cut a buffer short: raise -s'
            if name == 'pwrite64':
                offset = int(args[3])
            elif entry['append']:
                offset = len(logical.data[entry['inode']])
            else:
                offset = entry['offset']
            add({'kind': 'write', 'inode': entry['inode'], 'offset': offset, 'bytes': data,
                 'old_size': len(logical.data[entry['inode']]), 'path': entry['path']})
            if name == 'write':
                entry['offset'] = offset + ret
        elif name == 'lseek':
            fd = int(fd_of(args[0]))
            if fd in fds and 'inode' in fds[fd]:
                fds[fd]['offset'] = ret
        elif name == 'ftruncate':
            fd = int(fd_of(args[0]))
            if fd in fds and 'inode' in fds[fd]:
                add({'kind': 'trunc', 'inode': fds[fd]['inode'], 'size': int(args[1])})
        elif name in ('fsync', 'fdatasync'):
            fd = int(fd_of(args[0]))
            if fd not in fds:
                continue
            if 'folder' in fds[fd]:
                add({'kind': 'sync-folder', 'folder': fds[fd]['folder']})
            else:
                add({'kind': 'sync-file', 'inode': fds[fd]['inode']})
        elif name in ('syncfs', 'sync'):
            add({'kind': 'sync-all'})
        elif name in ('rename', 'renameat', 'renameat2', 'link', 'linkat'):
            if name in ('rename', 'link'):
                source, target = absolute(args[0]), absolute(args[1])
            else:
                source, target = at(args[0], args[1]), at(args[2], args[3])
            if inside(source) or inside(target):
                add({'kind': 'rename' if name.startswith('rename') else 'link',
                     'from': source, 'to': target})
        elif name in ('unlink', 'unlinkat'):
            path = absolute(args[0]) if name == 'unlink' else at(args[0], args[1])
            if inside(path) and path in logical.names:
                add({'kind': 'unlink', 'path': path})
        elif name in ('mkdir', 'mkdirat'):
            path = absolute(args[0]) if name == 'mkdir' else at(args[0], args[1])
            if inside(path):
                add({'kind': 'mkdir', 'path': path})
        elif name == 'close':
            fds.pop(int(fd_of(args[0])), None)
    return ops, logical


def covered(ops, upto):
    """Which changes before upto a later sync before upto has made durable."""
    durable = [False] * upto
    for j in range(upto):
        op = ops[j]
        kind = op['kind']
        if kind not in ('sync-file', 'sync-folder', 'sync-all'):
            continue
        for i in range(j):
            other = ops[i]
            if kind == 'sync-all':
                durable[i] = True
            elif kind == 'sync-file' and other.get('inode') == op['inode'] and \
                    other['kind'] in ('write', 'trunc'):
                durable[i] = True
            elif kind == 'sync-folder' and other['kind'] in ('create', 'rename', 'link', 'unlink',
                                                               'mkdir') and \
                    (entry_folder(other) == op['folder'] or
                     (other['kind'] in ('rename', 'link') and
                      os.path.dirname(other['from']) == op['folder'])):
                durable[i] = True
    return durable


def torn_modes(op):
    """Every way a write may reach the disk in part."""
    modes = []
    off, length = op['offset'], len(op['bytes'])
    boundary = (off // SECTOR + 1) * SECTOR
    kept = []
    while boundary < off + length:
        kept.append(boundary - off)
        boundary += SECTOR
    if len(kept) > 4:
        kept = kept[:2] + kept[-2:]
    modes += [('prefix', k) for k in [0] + kept]
    if off + length > op['old_size']:
        modes.append('zeros')
    return modes


def crash_states(before, ops, rng):
    """Every disk state a power cut may leave, each with whether the save had ended."""
    seen = {}
    changes = [i for i, op in enumerate(ops) if not op['kind'].startswith('sync')]
    points = sorted(set([0] + [i + 1 for i in range(len(ops))]))
    for upto in points:
        durable = covered(ops, upto)
        floating = [i for i in range(upto) if i in changes and not durable[i]]
        if len(floating) <= MAX_FLOATING_FOR_ALL_SUBSETS:
            subsets = [set(s) for r in range(len(floating) + 1)
                       for s in itertools.combinations(floating, r)]
        else:
            subsets = [set(), set(floating)] + [
                set(i for i in floating if rng.random() < 0.5) for _ in range(200)]
        for subset in subsets:
            writes = [i for i in sorted(subset) if ops[i]['kind'] == 'write']
            variants = [{}] + [{w: mode} for w in writes for mode in torn_modes(ops[w])]
            for variant in variants:
                disk = before.copy()
                for i in range(upto):
                    if durable[i] or i in subset:
                        disk.apply(ops[i], variant.get(i, 'full'))
                files = disk.files()
                key = hashlib.sha256(repr((sorted(disk.folders), sorted(
                    (p, hashlib.sha256(c).hexdigest()) for p, c in files.items()))).encode()
                ).hexdigest()
                ended = upto == len(ops)
                if key in seen:
                    seen[key] = (seen[key][0], seen[key][1] or ended)
                else:
                    seen[key] = (disk, ended)
    states = list(seen.values())
    if len(states) > MAX_STATES:
        ended = [s for s in states if s[1]]
        rest = [s for s in states if not s[1]]
        rng.shuffle(rest)
        states = ended[:MAX_STATES // 4] + rest[:MAX_STATES - min(len(ended), MAX_STATES // 4)]
    return states


# --- the paths ----------------------------------------------------------------

def profile_text(cli, folder, name, *changes, spaced=False):
    """A profile veskal-cli writes, reformatted by hand when spaced (longer)."""
    path = os.path.join(folder, name)
    subprocess.run([cli, 'new', '--force', path], check=True, capture_output=True)
    if changes:
        subprocess.run([cli, 'set', path] + list(changes), check=True, capture_output=True)
    text = open(path, 'rb').read()
    if spaced:
        text = text.replace(b'": ', b'":        ')
        open(path, 'wb').write(text)
    return path


def image_bytes():
    image = bytearray(97)
    image[0:5] = bytes.fromhex('2112345670')
    return bytes(image)


class Path:
    """One save path: how its folder starts, the save, and its check."""

    def __init__(self, name, setup, save, watched, check='show', as_nobody=False,
                 read_only=(), window=False, unsafe=False, status=0, fleet=None):
        self.name, self.setup, self.save, self.watched = name, setup, save, watched
        self.status = status  # what the save exits with
        # A fleet's save: the fleet command that makes it, run again on
        # each state after the watched profiles are checked.
        self.fleet = fleet
        self.check, self.as_nobody, self.read_only = check, as_nobody, read_only
        self.window, self.unsafe = window, unsafe


def first_child(pid):
    """A child of pid, whichever of its threads started it (strace starts
    the program it traces from a thread of its own on some releases)."""
    try:
        tasks = os.listdir(f'/proc/{pid}/task')
    except FileNotFoundError:
        return None
    for task in tasks:
        try:
            children = open(f'/proc/{pid}/task/{task}/children').read().split()
        except FileNotFoundError:
            continue
        if children:
            return int(children[0])
    return None


def catches_sigterm(pid, program):
    """Whether the process runs the program (strace's child has run it) and
    has its own handler for SIGTERM: the window sets it once it has read
    its file, just before it shows itself."""
    try:
        if os.readlink(f'/proc/{pid}/exe') != os.path.realpath(program):
            return False
        with open(f'/proc/{pid}/status') as status:
            for line in status:
                if line.startswith('SigCgt:'):
                    return (int(line.split()[1], 16) >> (signal.SIGTERM - 1)) & 1 == 1
    except FileNotFoundError:
        pass
    return False


def run_traced(path, trace, work, env, programs):
    command = [a.format(**programs) for a in path.save]
    strace = ['strace', '-f', '-y', '-qq', '-s', '4194304', '-x', '-e', 'trace=' + TRACED,
              '-o', trace]
    if path.as_nobody:
        strace += ['-u', 'nobody']
    if path.window:
        process = subprocess.Popen(strace + command, cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # The window is up once it holds its lock, has read the file and
        # catches the end of the session, which then saves as a close does.
        # However busy the machine, the signal never comes before that.
        deadline = time.time() + 60
        child = None
        while time.time() < deadline and (child is None or not catches_sigterm(child, command[0])):
            time.sleep(0.1)
            child = child or first_child(process.pid)
        if child is None or not catches_sigterm(child, command[0]):
            if child is not None:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(child, signal.SIGKILL)
            process.kill()
            _, error = process.communicate(timeout=30)
            raise RuntimeError(f'{path.name}: the window did not come up under strace: '
                               f'{error.decode(errors="replace").strip()}')
        os.kill(child, signal.SIGTERM)
        # Under strace on a machine busy with other builds the save and the
        # end can take long; a window that never ends still fails here.
        _, error = process.communicate(timeout=120)
        status = process.returncode
    else:
        done = subprocess.run(strace + command, cwd=work, env=env, capture_output=True)
        status, error = done.returncode, done.stderr
    if status != path.status:
        raise RuntimeError(f'{path.name}: the save failed ({status}): {error.decode()}')


def settle_permissions(path, root):
    """The owners and modes a path's folder starts with, on each state too."""
    if not path.as_nobody:
        return
    for folder, _, files in os.walk(root):
        os.chown(folder, NOBODY, NOBODY)
        os.chmod(folder, 0o755)
        for name in files:
            os.chown(os.path.join(folder, name), NOBODY, NOBODY)
            os.chmod(os.path.join(folder, name), 0o644)
    for folder in path.read_only:
        os.chown(os.path.join(root, 'work', folder), 0, 0)
        os.chmod(os.path.join(root, 'work', folder), 0o555)


def check_state(path, root, files, env, programs, radio):
    """Runs the next command on each watched file; returns what is wrong, or None."""
    problems = []
    for name in path.watched:
        target = os.path.normpath(os.path.join(programs['work'], name))
        if path.check == 'log':
            problems += check_log(path, target, files, env, programs, radio)
            continue
        if path.window:
            done = start_window(programs['veskal'], target, env)
        else:
            done = subprocess.run([programs['cli'], 'show', target], env=env,
                                  capture_output=True)
        after = open(target, 'rb').read() if os.path.isfile(target) else None
        before_state = files.get(target)
        old, new = path.old.get(target), path.new.get(target)
        said = target in done.stderr.decode(errors='replace') and b'put back' in done.stderr
        if after not in (old, new):
            problems.append(f'{name} is neither old nor new after the next command '
                            f'({describe(after)}); show said: {done.stderr.decode().strip()}')
        elif before_state not in (old, new) and not said:
            problems.append(f'{name} was {describe(before_state)} and was put right silently')
        elif path.state_ended and after != new:
            problems.append(f'{name} is old after the save had ended')
    if path.fleet:
        problems += check_fleet(path, files, env, programs)
    return problems


def check_fleet(path, files, env, programs):
    """A fleet's record on a state: there, whole, and true of every profile
    (each one's SHA-256 among its name's lines); then the next fleet run
    takes none of them for a hand edit nor the record for damaged, and
    leaves every profile new."""
    folder = os.path.dirname(os.path.normpath(os.path.join(programs['work'], path.watched[0])))
    record = files.get(os.path.join(folder, '.veskal-fleet.sha256'))
    if record is None:
        return ['the fleet\'s record is gone']
    lines = record.split(b'\n')
    if lines[-1] != b'':
        return [f'the fleet\'s record is cut off: {describe(record)}']
    written = {}
    for number, line in enumerate(lines[:-1], 1):
        match = re.fullmatch(rb'([0-9a-f]{64})  ([^/]+)', line)
        if not match:
            return [f'the fleet\'s record is damaged at line {number}: {describe(record)}']
        written.setdefault(match.group(2).decode(), set()).add(match.group(1).decode())
    problems = []
    for name in path.watched:
        target = os.path.normpath(os.path.join(programs['work'], name))
        content = files.get(target)
        if content is not None and \
                hashlib.sha256(content).hexdigest() not in written.get(os.path.basename(target), ()):
            problems.append(f'{name} ({describe(content)}) is not in the record as fleet wrote it')
    command = [a.format(**programs) for a in path.fleet]
    base, sheet, profiles = command[2], command[3], command[5]
    shown = subprocess.run([programs['verdict'], base, sheet, profiles], env=env,
                           capture_output=True)
    if shown.returncode != 0:
        problems.append('the fleet window would say: ' +
                        '; '.join((shown.stdout + shown.stderr).decode().strip().split('\n')))
    done = subprocess.run(command, cwd=programs['work'], env=env, capture_output=True)
    if done.returncode != 0:
        problems.append(f'the next fleet failed: {done.stderr.decode().strip()}')
    for name in path.watched:
        target = os.path.normpath(os.path.join(programs['work'], name))
        after = open(target, 'rb').read() if os.path.isfile(target) else None
        if after != path.new.get(target):
            problems.append(f'{name} is not new after the next fleet ({describe(after)})')
    return problems


def start_window(veskal, target, env):
    """The window's next start on target, ended unsaved once it is up (a kill)."""
    window = subprocess.Popen([veskal, '--settings', target], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(0.8)
    window.kill()
    _, error = window.communicate()
    return subprocess.CompletedProcess(window.args, window.returncode, b'', error)


def describe(content):
    if content is None:
        return 'missing'
    return f'{len(content)} bytes, starting {content[:24]!r}'


def check_log(path, target, files, env, programs, radio):
    old = path.old.get(target) or b''
    new = path.new[target]
    state = files.get(target)
    boat = os.path.join(os.path.dirname(target), 'boat.dat')
    done = subprocess.run([programs['cli'], 'send', boat, '--port', radio, '--log', target],
                          env=env, capture_output=True)
    if done.returncode != 0:
        return [f'the next send failed: {done.stderr.decode().strip()}']
    after = open(target, 'rb').read()
    if b'\0' in after:
        return ['zeros stayed in the record']
    lines = after.split(b'\n')
    if lines[-1] != b'' or not lines[-2].endswith(b',sent'):
        return [f'the next line is not a line of its own: {after[-80:]!r}']
    rest = after[:-(len(lines[-2]) + 1)]
    header = new.split(b'\n')[0] + b'\n'
    clean = rest.startswith(old) and new.startswith(rest) and rest.endswith(b'\n')
    torn = rest.startswith(old) and rest.endswith(b'\n') and new.startswith(rest[:-1]) and \
        not rest[:-1].endswith(b'\n')
    if not rest.startswith(header):
        return [f'the record lost its header: {after[:80]!r}']
    if not (clean or torn):
        return [f'the record lost or mixed lines: {describe(state)} became {after!r}']
    was_whole = state is not None and state.startswith(old) and new.startswith(state) and \
        (state.endswith(b'\n') or state == b'')
    if state is not None and not was_whole and state != b'' and b'cut off' not in done.stderr:
        return [f'the record was put right silently: {describe(state)}']
    return []


def paths(programs):
    cli = programs['cli']
    spaced_profile = lambda folder: profile_text(cli, folder, 'boat.json', 'band=UK',
                                                 spaced=True)

    def setup_image(work, data):
        # A band plan above the list, which the start clamps: the save
        # changes that byte.
        open(os.path.join(work, 'Veskal.Dat'), 'wb').write(
            image_bytes()[:10] + b'\x0c' + image_bytes()[11:])

    def setup_profile(work, data):
        spaced_profile(work)

    def setup_fixed(sub):
        def setup(work, data):
            folder = os.path.join(work, sub)
            os.makedirs(folder)
            spaced_profile(folder)
            open(os.path.join(work, 'boat.dat'), 'wb').write(image_bytes())
        return setup

    fleet = ['{cli}', 'fleet', '{work}/boat.json', '{work}/sheet.csv', '-o', '{work}/fleet']

    def setup_fleet(work, data):
        # A fleet of two made before, then a change of the base and a third
        # vessel: the save changes two profiles, makes one, and its record.
        spaced_profile(work)
        open(os.path.join(work, 'sheet.csv'), 'w').write('name,mmsi\na,211234560\nb,211234570\n')
        command = [a.format(**programs) for a in fleet]
        subprocess.run(command, check=True, capture_output=True)
        subprocess.run([cli, 'set', os.path.join(work, 'boat.json'), 'channel.5=157000'],
                       check=True, capture_output=True)
        open(os.path.join(work, 'sheet.csv'), 'w').write(
            'name,mmsi\na,211234560\nb,211234570\nc,211234580\n')

    ship = ['{cli}', 'fleet', '{work}/ship/base.json', '{work}/ship/vessels.csv', '-o',
            '{work}/ship/vessels']

    def setup_ship(work, data):
        # The same change in a fleet folder as the fleet window lays it out.
        folder = os.path.join(work, 'ship')
        os.makedirs(folder)
        subprocess.run([cli, 'new', os.path.join(folder, 'base.json')], check=True,
                       capture_output=True)
        sheet = os.path.join(folder, 'vessels.csv')
        open(sheet, 'w').write('name,mmsi\na,211234560\nb,211234570\n')
        subprocess.run([a.format(**programs) for a in ship], check=True, capture_output=True)
        subprocess.run([cli, 'set', os.path.join(folder, 'base.json'), 'channel.5=157000'],
                       check=True, capture_output=True)
        open(sheet, 'w').write('name,mmsi\na,211234560\nb,211234570\nc,211234580\n')

    def setup_log(existing):
        def setup(work, data):
            open(os.path.join(work, 'boat.dat'), 'wb').write(image_bytes())
            # A record of a few lines, so that the next one crosses a sector.
            for _ in range(3 if existing else 0):
                subprocess.run([cli, 'send', 'boat.dat', '--port', programs['radio'], '--log',
                                'record.csv'], cwd=work, check=True, capture_output=True)
        return setup

    window = ['{veskal}', '--settings']
    return [
        Path('window close, image', setup_image, window + ['{work}/Veskal.Dat'], ['Veskal.Dat'],
             window=True),
        Path('window close, profile', setup_profile, window + ['{work}/boat.json'],
             ['boat.json'], window=True),
        Path('window close, profile in place (read-only folder)', setup_fixed('ro'),
             window + ['{work}/ro/boat.json'], ['ro/boat.json'], window=True, as_nobody=True,
             read_only=['ro']),
        Path('window close, image in place (read-only folder)',
             lambda w, d: (os.makedirs(os.path.join(w, 'ro')), setup_image(
                 os.path.join(w, 'ro'), d)),
             window + ['{work}/ro/Veskal.Dat'], ['ro/Veskal.Dat'], window=True, as_nobody=True,
             read_only=['ro']),
        # The file cannot be made in a closed folder: the session's end
        # saves the rescue copy in the data folder, and exits 1.
        Path('window session end, rescue copy', lambda w, d: os.makedirs(os.path.join(w, 'ro')),
             window + ['{work}/ro/boat.json'], ['../data/Veskal/boat.json'], window=True,
             as_nobody=True, read_only=['ro'], status=1),
        Path('set', setup_profile, ['{cli}', 'set', '{work}/boat.json', 'band=HOLLAND'],
             ['boat.json']),
        Path('set, in place (read-only folder)', setup_fixed('ro'),
             ['{cli}', 'set', '{work}/ro/boat.json', 'band=HOLLAND', 'mmsi=211234560'],
             ['ro/boat.json'], as_nobody=True, read_only=['ro']),
        Path('new', setup_profile, ['{cli}', 'new', '--force', '{work}/boat.json'],
             ['boat.json']),
        Path('export -o', setup_fixed('x'),
             ['{cli}', 'export', '{work}/boat.dat', '-o', '{work}/x/boat.json'],
             ['x/boat.json']),
        Path('import -o', setup_fixed('x'),
             ['{cli}', 'import', '{work}/x/boat.json', '-o', '{work}/boat.dat'], ['boat.dat']),
        Path('fleet', setup_fleet, fleet, ['fleet/a.json', 'fleet/b.json', 'fleet/c.json'],
             fleet=fleet),
        Path('fleet window, Save', setup_ship, ['{save}', '{work}/ship'],
             ['ship/vessels/a.json', 'ship/vessels/b.json', 'ship/vessels/c.json'], fleet=ship),
        Path('send --log, a new record', setup_log(False),
             ['{cli}', 'send', '{work}/boat.dat', '--port', '{radio}', '--log',
              '{work}/record.csv'], ['record.csv'], check='log'),
        Path('send --log, appending', setup_log(True),
             ['{cli}', 'send', '{work}/boat.dat', '--port', '{radio}', '--log',
              '{work}/record.csv'], ['record.csv'], check='log'),
        Path('unsafe: a rename without syncs', setup_profile,
             ['{unsafe}', '{work}/boat.json'], ['boat.json'], unsafe=True),
    ]


def runnable_copy(program, folder):
    """A copy of program in folder that any user may run."""
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy(program, copy)
    os.chmod(copy, 0o755)
    return copy


def main():
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    veskal, cli, unsafe, verdict, save = (os.path.abspath(a) for a in sys.argv[1:6])
    only = sys.argv[6:]
    if shutil.which('strace') is None:
        print('SKIPPED: strace is not installed (scripts/deps installs it)')
        return 77
    master, slave = pty.openpty()
    radio = os.ttyname(slave)
    rng = random.Random(26)
    top = tempfile.mkdtemp(prefix='veskal-power-cut-')
    os.chmod(top, 0o755)
    # The saves as nobody run the programs as nobody, and the build may lie
    # where nobody cannot reach it (below a home folder closed to others,
    # such as root's): every path runs copies of them in the test's own
    # folder.
    programs_folder = os.path.join(top, 'programs')
    os.makedirs(programs_folder)
    veskal, cli, unsafe, verdict, save = (runnable_copy(program, programs_folder)
                                          for program in (veskal, cli, unsafe, verdict, save))
    root = os.path.join(top, 'root')
    work, data = os.path.join(root, 'work'), os.path.join(root, 'data')
    env = dict(os.environ, XDG_DATA_HOME=data, QT_QPA_PLATFORM='offscreen', HOME=data)
    env.pop('XDG_RUNTIME_DIR', None)
    programs = {'veskal': veskal, 'cli': cli, 'unsafe': unsafe, 'verdict': verdict,
                'save': save, 'radio': radio, 'work': work}
    failed = False
    total_states = 0
    try:
        for path in paths(programs):
            if only and path.name not in only:
                continue
            if path.as_nobody and os.geteuid() != 0:
                # A folder closed to its user is closed only to one who is not root,
                # and only root can run the save as another user.
                print(f'{path.name}: SKIPPED: needs root to save as another user')
                continue
            if os.path.exists(root):
                make_writable(root)
                shutil.rmtree(root)
            os.makedirs(work)
            os.makedirs(data)
            path.setup(work, data)
            settle_permissions(path, root)
            before = Disk.of(root)
            trace = os.path.join(top, 'trace.txt')
            run_traced(path, trace, work, env, programs)
            # Drain what the sends handed to the radio.
            os.set_blocking(master, False)
            try:
                while os.read(master, 65536):
                    pass
            except (BlockingIOError, OSError):
                pass
            ops, logical = record_ops(read_calls(trace), root, work, before)
            path.old = before.files()
            path.new = logical.files()
            states = crash_states(before, ops, rng)
            wrong = []
            for disk, ended in states:
                disk.write_out(root)
                settle_permissions(path, root)
                path.state_ended = ended
                problems = check_state(path, root, disk.files(), env, programs, radio)
                try:
                    while os.read(master, 65536):
                        pass
                except (BlockingIOError, OSError):
                    pass
                if problems:
                    wrong.append(problems)
            total_states += len(states)
            changes = sum(1 for op in ops if not op['kind'].startswith('sync'))
            syncs = len(ops) - changes
            print(f'{path.name}: {changes} changes, {syncs} syncs, {len(states)} states, '
                  f'{len(wrong)} wrong')
            for problems in wrong[:3]:
                print('    ' + '; '.join(problems))
            if path.unsafe and not wrong:
                print('    the unsafe save was not found wrong: the test cannot see a fault')
                failed = True
            if not path.unsafe and wrong:
                failed = True
            if len(ops) == 0:
                print('    nothing was recorded: the trace did not see the save')
                failed = True
    finally:
        if os.path.exists(root):
            make_writable(root)
        shutil.rmtree(top, ignore_errors=True)
    print(f'{total_states} states in all')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
