# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Checks the values a module is given, and reads the one JSON object that
# `trelbts-util --json` prints to decide what a run means for a module. It runs
# nothing, so that every rule here can be tested without a board. The names of the
# parameters come from the tool (`--json --version`), never from here.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import re

# Parameters whose value never leaves the module.
SECRET = frozenset(['key'])
MASK = '********'
WARRANTY_NOTICE = 'Will void warranty on write.'
INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1

_DECIMAL = re.compile(r'[-+]?[0-9]+\Z')
_TEXT_PROBLEM = re.compile(r'^-:([0-9]+): (.*)$')
_SECRET_JSON = re.compile(r'"(%s)"\s*:\s*(-?[0-9]+|\{[^{}]*[0-9][^{}]*\})'
                          % '|'.join(sorted(SECRET)))


class ToolFailure(Exception):
    """The values were refused, or the tool refused, failed or printed what no version
    of it prints."""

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
    """Hides a secret value in any line of the tool's that may carry one, prose or
    JSON."""
    line = _SECRET_JSON.sub(lambda m: '"%s":"%s"' % (m.group(1), MASK), line)
    for name in SECRET:
        for tail in ('=', ': want', ': bad value'):
            if line.startswith(name + tail):
                return '%s: %s' % (name, MASK)
        for verb in ('Success setting ', 'Would set ', 'Unchanged '):
            if line.startswith(verb + name + '='):
                return verb + name + '=' + MASK
    return line


def _value_problem(name, value):
    """Why VALUE is not a value for parameter NAME, or None."""
    if isinstance(value, bool):
        what = MASK if name in SECRET else str(value).lower()
        return ('%s: a boolean (%s) is not a number; YAML reads unquoted yes, no, on, '
                'off, true and false as booleans' % (name, what))
    if isinstance(value, int):
        number = value
    elif isinstance(value, str):
        if not _DECIMAL.match(value):
            return ("%s: '%s' is not a decimal integer (ASCII digits with an optional sign)"
                    % (name, masked(name, value)))
        number = int(value)
    elif isinstance(value, float):
        return '%s: %s is not an integer' % (name, masked(name, value))
    else:
        kind = {type(None): 'null', list: 'a list', dict: 'a dict'}.get(type(value), 'it')
        return '%s: %s is not a number' % (name, kind)
    if not INT32_MIN <= number <= INT32_MAX:
        return '%s: %s is outside the range of int32' % (name, masked(name, value))
    return None


def checked_values(values):
    """VALUES (name to value, as given) as name to int. Only integers and strings of
    ASCII decimal digits with an optional sign, within int32, are values; anything
    else raises ToolFailure, naming each parameter refused."""
    problems = [p for p in (_value_problem(n, v) for n, v in values.items()) if p]
    if problems:
        raise ToolFailure('; '.join(problems), problems=problems)
    return dict((n, int(v)) for n, v in values.items())


def provisioning_text(values, catalogue):
    """The provisioning file for VALUES (name to int), in the order of CATALOGUE (the
    tool's names), and the name on each of its lines."""
    unknown = sorted(n for n in values if n not in catalogue)
    if unknown:
        raise ToolFailure('unknown parameter names: %s' % ', '.join(unknown))
    order = [n for n in catalogue if n in values]
    return ''.join('%s=%d\n' % (n, values[n]) for n in order), order


def name_problems(err, order=()):
    """The tool's stderr lines but the warranty notice, a line number of the
    provisioning text replaced by the name that was on it, so that every line names its
    parameter."""
    out = []
    for line in lines(err):
        if line == WARRANTY_NOTICE:
            continue
        m = _TEXT_PROBLEM.match(line)
        if m and 1 <= int(m.group(1)) <= len(order):
            line = '%s: %s' % (order[int(m.group(1)) - 1], m.group(2))
        out.append(mask_line(line))
    return out


def _notes(err, order=(), explained=()):
    """The stderr lines of a run that succeeded that the object does not explain (an
    `NAME: Error CODE` line of a parameter it lists as unreadable)."""
    skip = set('%s: Error %d' % (n, c) for n, c in explained)
    return [line for line in name_problems(err, order) if line not in skip]


def _shown(out, err):
    def stream(text):
        return ' | '.join(mask_line(line) for line in lines(text)) or 'nothing'
    return 'stdout: %s; stderr: %s' % (stream(out), stream(err))


def _refuse_constant(text):
    raise ValueError(text)


def _object(out):
    """The JSON object on the tool's stdout, or None where no line or several hold one;
    and whether stdout holds that object's line and nothing else."""
    found = []
    for line in (out or '').split('\n'):
        try:
            value = json.loads(line, parse_constant=_refuse_constant)
        except ValueError:
            continue
        if isinstance(value, dict):
            found.append(value)
    if len(found) != 1:
        return None, False
    return found[0], out.endswith('\n') and '\n' not in out[:-1]


def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _names(value, allowed):
    return (isinstance(value, list) and len(set(value)) == len(value) and
            all(isinstance(n, str) and (allowed is None or n in allowed) for n in value))


def _codes(value, allowed):
    return (isinstance(value, dict) and all(_is_int(c) for c in value.values()) and
            _names(list(value), allowed))


def _fits(obj, **fields):
    """Whether OBJ has exactly the keys FIELDS names, each passing its test."""
    return (obj is not None and sorted(obj) == sorted(fields) and
            all(test(obj[k]) for k, test in fields.items()))


def _unexpected(cmd, rc, out, err, **result):
    return ToolFailure('unexpected output from %s (status %s): %s' % (cmd, rc, _shown(out, err)),
                       problems=name_problems(err), **result)


def _failure(cmd, rc, problems, **result):
    # Statuses 1 and 2 are the tool's refusals; their lines say it all.
    told = '; '.join(problems) or 'no message'
    if rc in (1, 2) and problems:
        return ToolFailure(told, problems=problems, **result)
    return ToolFailure('%s ended with status %s: %s' % (cmd, rc, told), problems=problems, **result)


def _no_object(cmd, rc, out, err, order=(), **result):
    """The failure of a run whose stdout holds no object of the tool's: a refusal of
    the command line or the text (status 2, stderr only), or output no tool prints."""
    if rc == 2 and not out and lines(err):
        return _failure(cmd, rc, name_problems(err, order), **result)
    return _unexpected(cmd, rc, out, err, **result)


def catalogue(tool, rc, out, err):
    """The parameter names, in catalogue order, from `TOOL --json --version`."""
    cmd = tool + ' --version'
    obj, alone = _object(out)
    # The tool also lists the secret parameters among the names; an older one does not.
    secret = {} if obj is None or 'secret' not in obj else {
        'secret': lambda v: _names(v, obj.get('parameters') or ())}
    if not _fits(obj, version=lambda v: isinstance(v, str),
                 parameter_directory=lambda v: isinstance(v, str),
                 parameters=lambda v: bool(v) and _names(v, None), **secret):
        raise _no_object(cmd, rc, out, err)
    if not alone or rc != 0:
        raise _unexpected(cmd, rc, out, err)
    return obj['parameters']


def inventory(tool, rc, out, err, names=()):
    """The outcome of `TOOL --json --all [NAME...]`: parameters (name to int) and
    unreadable (name to the tool's code), and the stderr lines left to tell. Raises
    ToolFailure unless at least one value was read, or when a value the module never
    returns (the key's) is in the object."""
    cmd = tool + ' --all'
    allowed = frozenset(names) if names else None
    obj, alone = _object(out)
    if not _fits(obj, parameters=lambda v: _codes(v, allowed), unreadable=lambda v: _codes(v, allowed)):
        raise _no_object(cmd, rc, out, err)
    parameters, unreadable = obj['parameters'], obj['unreadable']
    covered = len(parameters) + len(unreadable) == len(set(parameters) | set(unreadable))
    if names:
        covered = covered and set(parameters) | set(unreadable) == set(names)
    if not alone or not covered or SECRET & set(parameters):
        raise _unexpected(cmd, rc, out, err)
    if (rc == 0 and not unreadable) or (rc == 1 and unreadable and parameters):
        return parameters, unreadable, _notes(err, explained=unreadable.items())
    raise _failure(cmd, rc, name_problems(err), parameters=parameters, unreadable=unreadable)


# The current value of the key where the check says only that it differs.
DIFFERS = 'differs'


def _difference(name, entry, values):
    if name in SECRET:
        return entry == {}
    return (_fits(entry, want=_is_int, have=_is_int) and entry['want'] == values[name])


def verify(tool, values, order, rc, out, err):
    """The outcome of `TOOL --json --check -` over the provisioning text of VALUES: the
    board's current value of each name in ORDER that could be read (DIFFERS for a
    secret that differs), whether any differs or could not be read, and the stderr lines
    left to tell."""
    cmd = tool + ' --check'
    allowed = frozenset(order)
    obj, alone = _object(out)
    if not _fits(obj, match=lambda v: isinstance(v, bool),
                 differences=lambda v: isinstance(v, dict) and _names(list(v), allowed) and
                 all(_difference(n, e, values) for n, e in v.items()),
                 unreadable=lambda v: _codes(v, allowed)):
        raise _no_object(cmd, rc, out, err, order)
    differences, unreadable = obj['differences'], obj['unreadable']
    if not alone or set(differences) & set(unreadable):
        raise _unexpected(cmd, rc, out, err)
    differs = bool(differences or unreadable)
    if (rc, obj['match'], differs) not in ((0, True, False), (1, False, True)):
        raise _failure(cmd, rc, name_problems(err, order))
    current = dict((n, values[n]) for n in order if n not in unreadable)
    for n, entry in differences.items():
        current[n] = DIFFERS if n in SECRET else entry['have']
    return current, differs, _notes(err, order, unreadable.items())


def provisioning(tool, order, rc, out, err, dry_run):
    """The outcome of `TOOL --json [-n] --file -`: the names written (or, for a dry
    run, that would be) and those that already held their values, in the tool's order,
    and the stderr lines left to tell. A failure of a real run says `changed` as the
    object has it, and true where there is no object to say what was written."""
    cmd = tool + ' --file'
    listed = 'would_write' if dry_run else 'written'
    allowed = frozenset(order)
    obj, alone = _object(out)
    fields = {listed: lambda v: _names(v, allowed), 'unchanged': lambda v: _names(v, allowed)}
    if not _fits(obj, **fields) or set(obj[listed]) & set(obj['unchanged']):
        raise _no_object(cmd, rc, out, err, order, changed=not dry_run)
    written, unchanged = obj[listed], obj['unchanged']
    result = dict(written=written, unchanged=unchanged, changed=bool(written) and not dry_run)
    if not alone or (rc == 0 and len(written) + len(unchanged) != len(order)):
        raise _unexpected(cmd, rc, out, err, **result)
    if rc == 0:
        return written, unchanged, _notes(err, order)
    raise _failure(cmd, rc, name_problems(err, order), **result)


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
