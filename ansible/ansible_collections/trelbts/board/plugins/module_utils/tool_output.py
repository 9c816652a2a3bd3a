# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Reads what trelbts-util prints and decides what it means for a module; it runs nothing,
# so that every rule here can be tested without a board.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import re

# Catalogue order: the tool locks, checks and reports in this order.
NAMES = (
    'temp-supply-max', 'temp-soc-max', 'temp-fpga-max', 'temp-rmsdet-max',
    'temp-ocxo-max', 'temp-tx-max', 'temp-pa-max', 'volt-supply-max',
    'pwr-supply-max', 'pwr-pa-max', 'vswr-max', 'gps-fix', 'serial-nr',
    'hours-running', 'boot-count', 'key',
)
# What --all prints.
LISTED = tuple(n for n in NAMES if n not in ('gps-fix', 'key'))
# Parameters whose value never leaves the module.
SECRET = frozenset(['key'])
MASK = '********'
WARRANTY_NOTICE = 'Will void warranty on write.'

_NAME = r'([a-z-]+)'
_INT = r'([-+]?[0-9]+)'
_ASSIGN = re.compile(r'^%s=%s$' % (_NAME, _INT))
_ERROR = re.compile(r'^%s: Error (-[0-9]+)$' % _NAME)
_DIFFERS = re.compile(r'^%s: want %s, have %s$' % (_NAME, _INT, _INT))
_TEXT_PROBLEM = re.compile(r'^-:([0-9]+): (.*)$')
_RUN_LINE = re.compile(r'^(Success setting|Would set|Unchanged) %s=%s$' % (_NAME, _INT))


class ToolFailure(Exception):
    """The tool refused, failed or printed what no version of it prints."""

    def __init__(self, msg, **result):
        super(ToolFailure, self).__init__(msg)
        self.msg = msg
        self.result = result


def lines(text):
    # The tool ends some refusals with CR LF.
    return [line.rstrip('\r') for line in (text or '').split('\n') if line.rstrip('\r')]


def masked(name, value):
    return MASK if name in SECRET else str(value)


def mask_line(line):
    """Hides a secret value in any line of the tool's that may carry one."""
    for name in SECRET:
        if line.startswith(name + '=') or line.startswith(name + ': want'):
            return '%s: %s' % (name, MASK)
        for verb in ('Success setting ', 'Would set ', 'Unchanged '):
            if line.startswith(verb + name + '='):
                return verb + name + '=' + MASK
    return line


def _unexpected(tool, line):
    return ToolFailure('unexpected output from %s: %s' % (tool, mask_line(line)))


def _failure(what, rc, problems, **result):
    # Statuses 1 and 2 are the tool's refusals; their lines say it all.
    told = '; '.join(problems) or 'no message'
    if rc in (1, 2) and problems:
        return ToolFailure(told, problems=problems, **result)
    return ToolFailure('%s ended with status %d: %s' % (what, rc, told), problems=problems, **result)


def provisioning_text(values):
    """The provisioning file for VALUES (name to int), in catalogue order, and the name
    on each of its lines."""
    order = [n for n in NAMES if values.get(n) is not None]
    unknown = sorted(n for n in values if n not in NAMES)
    if unknown:
        raise ToolFailure('unknown parameter names: %s' % ', '.join(unknown))
    text = ''.join('%s=%d\n' % (n, values[n]) for n in order)
    return text, order


def name_problems(err, order):
    """The tool's stderr lines, a line number of the provisioning text replaced by the
    name that was on it, so that every line names its parameter."""
    out = []
    for line in lines(err):
        m = _TEXT_PROBLEM.match(line)
        if m and 1 <= int(m.group(1)) <= len(order):
            line = '%s: %s' % (order[int(m.group(1)) - 1], m.group(2))
        out.append(mask_line(line))
    return out


def inventory(tool, rc, out, err):
    """The outcome of `TOOL --all`: parameters (name to int) and unreadable (name to
    the tool's code). Raises ToolFailure unless at least one value was read."""
    parameters = {}
    unreadable = {}
    for line in lines(out):
        m = _ASSIGN.match(line)
        if not m or m.group(1) not in LISTED:
            raise _unexpected(tool, line)
        parameters[m.group(1)] = int(m.group(2))
    other = []
    for line in lines(err):
        m = _ERROR.match(line)
        if m and m.group(1) in LISTED:
            unreadable[m.group(1)] = int(m.group(2))
        else:
            other.append(line)
    if rc == 0 and not unreadable and not other:
        return parameters, unreadable
    if rc == 1 and parameters and not other:
        return parameters, unreadable
    raise _failure(tool + ' --all', rc, [mask_line(line) for line in lines(err)],
                   parameters=parameters, unreadable=unreadable)


def verify(tool, values, order, rc, out, err):
    """The outcome of `TOOL --check -` over the provisioning text of VALUES: the board's
    current value of each name in ORDER that could be read, and whether any differs or
    could not be read."""
    current = dict((n, values[n]) for n in order)
    unreadable = []
    for line in lines(out):
        m = _DIFFERS.match(line)
        if not m or m.group(1) not in current:
            raise _unexpected(tool, line)
        current[m.group(1)] = int(m.group(3))
    problems = []
    for line in lines(err):
        m = _ERROR.match(line)
        if m and m.group(1) in current:
            unreadable.append(m.group(1))
        else:
            problems.append(line)
    differs = bool(lines(out) or unreadable)
    if problems or (rc, differs) not in ((0, False), (1, True)):
        raise _failure(tool + ' --check', rc, name_problems(err, order))
    for n in unreadable:
        del current[n]
    return current, rc == 1


def provisioning(tool, order, rc, out, err, dry_run):
    """The outcome of `TOOL [-n] --file -`: the names written (or, for a dry run, that
    would be) and those that already held their values, in the tool's order."""
    written = []
    unchanged = []
    verb = 'Would set' if dry_run else 'Success setting'
    for line in lines(out):
        if line == WARRANTY_NOTICE:
            continue
        m = _RUN_LINE.match(line)
        if not m or m.group(2) not in order or m.group(1) not in (verb, 'Unchanged'):
            raise _unexpected(tool, line)
        (unchanged if m.group(1) == 'Unchanged' else written).append(m.group(2))
    if rc == 0 and not lines(err):
        return written, unchanged
    raise _failure(tool + ' --file', rc, name_problems(err, order),
                   written=written, unchanged=unchanged, changed=bool(written) and not dry_run)


def diff(values, order, current):
    """Ansible's diff: NAME=VALUE lines before and after; a secret shows only as the
    mask, marked old and new when it changes."""
    before = []
    after = []
    for n in order:
        old = new = ''
        if n in SECRET and current.get(n) != values[n]:
            old, new = ' (old)', ' (new)'
        if n in current:
            before.append('%s=%s%s\n' % (n, masked(n, current[n]), old))
        after.append('%s=%s%s\n' % (n, masked(n, values[n]), new))
    return {'before': ''.join(before), 'after': ''.join(after)}
