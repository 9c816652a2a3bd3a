# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# Checks the values a module is given, and reads the one JSON object that
# `trelbts-util --json` prints to decide what a run means for a module. It runs
# nothing, so that every rule here can be tested without a board. The names of the
# parameters come from the tool (`--json --version`), never from here.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import re

# Parameters whose value never leaves the module are those the tool lists as secret
# (`"secret"` of `--json --version`). Until the tool has said so, these are: Ansible
# takes the options' no_log before any tool is asked, and a tool from before that
# member lists none while its key is secret all the same.
DECLARED_SECRET = frozenset(['key'])
MASK = '********'
INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1

_DECIMAL = re.compile(r'[-+]?[0-9]+\Z')
_TEXT_PROBLEM = re.compile(r'^-:([0-9]+): (.*)$')
# The values a parameter file holds when erased; writing one erases the parameter.
ERASED = frozenset([-1, 255, 65535])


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


def masked(name, value, secret=DECLARED_SECRET):
    return MASK if name in secret else str(value)


def _names_secret(line, name):
    return re.search(r'(?<![a-z0-9-])%s(?![a-z0-9-])' % re.escape(name), line) is not None


def mask_line(line, secret=DECLARED_SECRET, codes=None):
    """Hides a secret value in any line of the tool's that may carry one, by form
    alone: in a JSON line, the value of a member named for a secret; in a prose line
    that names a secret parameter, every number but the error code that the tool's
    object gives for it (CODES, name to code)."""
    if not secret:
        return line
    try:
        whole = json.loads(line)
    except ValueError:
        whole = None
    if isinstance(whole, (dict, list)):
        member = re.compile(r'"(%s)"\s*:\s*(-?[0-9]+|\{[^{}]*[0-9][^{}]*\})'
                            % '|'.join(re.escape(n) for n in sorted(secret)))
        return member.sub(lambda m: '"%s":"%s"' % (m.group(1), MASK), line)
    named = [n for n in secret if _names_secret(line, n)]
    if not named:
        return line
    keep = set(str(c) for n, c in (codes or {}).items() if n in named)
    return re.sub(r'-?[0-9]+', lambda m: m.group(0) if m.group(0) in keep else MASK, line)


def _digits(text):
    return text.lstrip('+-').lstrip('0')


def _number(value):
    """VALUE, an int or a decimal string of at most 10 digits but leading zeros, as an
    int: Python refuses to convert a string of more digits than a limit, zeros included."""
    if isinstance(value, int):
        return value
    return -int(_digits(value) or '0') if value.startswith('-') else int(_digits(value) or '0')


def _value_problem(name, value, secret):
    """Why VALUE is not a value for parameter NAME, or None."""
    if isinstance(value, bool):
        what = MASK if name in secret else str(value).lower()
        return ('%s: a boolean (%s) is not a number; YAML reads unquoted yes, no, on, '
                'off, true and false as booleans' % (name, what))
    if isinstance(value, int):
        number = value
    elif isinstance(value, str):
        if not _DECIMAL.match(value):
            return ("%s: '%s' is not a decimal integer (ASCII digits with an optional sign)"
                    % (name, masked(name, value, secret)))
        if len(_digits(value)) > 10:
            shown = MASK if name in secret else 'a number of %d digits' % len(_digits(value))
            return '%s: %s is outside the range of int32' % (name, shown)
        number = _number(value)
    elif isinstance(value, float):
        return '%s: %s is not an integer' % (name, masked(name, value, secret))
    else:
        kind = {type(None): 'null', list: 'a list', dict: 'a dict'}.get(type(value), 'it')
        return '%s: %s is not a number' % (name, kind)
    if not INT32_MIN <= number <= INT32_MAX:
        return '%s: %s is outside the range of int32' % (name, masked(name, value, secret))
    return None


def checked_values(values, secret=DECLARED_SECRET):
    """VALUES (name to value, as given) as name to int. Only integers and strings of
    ASCII decimal digits with an optional sign, within int32, are values; anything
    else raises ToolFailure, naming each parameter refused."""
    problems = [p for p in (_value_problem(n, v, secret) for n, v in values.items()) if p]
    if problems:
        raise ToolFailure('; '.join(problems), problems=problems)
    return dict((n, _number(v)) for n, v in values.items())


def erased_problems(values, secret=DECLARED_SECRET):
    """The parameters of VALUES (name to int) that would be given an erased pattern:
    the tool writes one only as an override."""
    return ['%s: %s is an erased pattern; writing it erases the parameter, '
            'which needs void_warranty' % (n, masked(n, v, secret))
            for n, v in values.items() if v in ERASED]


def provisioning_text(values, catalogue):
    """The provisioning file for VALUES (name to int), in the order of CATALOGUE (the
    tool's names), and the name on each of its lines."""
    unknown = sorted(n for n in values if n not in catalogue)
    if unknown:
        raise ToolFailure('unknown parameter names: %s' % ', '.join(unknown))
    order = [n for n in catalogue if n in values]
    return ''.join('%s=%d\n' % (n, values[n]) for n in order), order


def name_problems(err, order=(), secret=DECLARED_SECRET, codes=None):
    """The tool's stderr lines, a line number of the provisioning text replaced by the
    name that was on it, so that every line names its parameter; CODES (name to code)
    as the object gives them."""
    out = []
    for line in lines(err):
        m = _TEXT_PROBLEM.match(line)
        if m and 1 <= int(m.group(1)) <= len(order):
            line = '%s: %s' % (order[int(m.group(1)) - 1], m.group(2))
        out.append(mask_line(line, secret, codes))
    return out


def _named(line):
    return line.split(': ', 1)[0] if ': ' in line else None


def _notes(err, order=(), explained=None, secret=DECLARED_SECRET):
    """The stderr lines of a run that succeeded but those of the parameters that the
    object already reports (EXPLAINED, name to code)."""
    explained = explained or {}
    return [line for line in name_problems(err, order, secret, explained) if _named(line) not in explained]


def _shown(out, err, secret):
    def stream(text):
        return ' | '.join(mask_line(line, secret) for line in lines(text)) or 'nothing'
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


def _fits(obj, optional=(), **fields):
    """Whether OBJ has the keys FIELDS names and no others, each passing its test; those
    in OPTIONAL, members that an older tool does not print, may be missing."""
    return (obj is not None and set(fields) - set(optional) <= set(obj) <= set(fields) and
            all(test(obj[k]) for k, test in fields.items() if k in obj))


def _unexpected(cmd, rc, out, err, secret=DECLARED_SECRET, **result):
    return ToolFailure('unexpected output from %s (status %s): %s' % (cmd, rc, _shown(out, err, secret)),
                       problems=name_problems(err, secret=secret), **result)


def _failure(cmd, rc, problems, **result):
    # Statuses 1 and 2 are the tool's refusals; their lines say it all.
    told = '; '.join(problems) or 'no message'
    if rc in (1, 2) and problems:
        return ToolFailure(told, problems=problems, **result)
    return ToolFailure('%s ended with status %s: %s' % (cmd, rc, told), problems=problems, **result)


def _no_object(cmd, rc, out, err, order=(), secret=DECLARED_SECRET, **result):
    """The failure of a run whose stdout holds no object of the tool's: a refusal of
    the command line or the text (status 2, stderr only), or output no tool prints."""
    if rc == 2 and not out and lines(err):
        return _failure(cmd, rc, name_problems(err, order, secret), **result)
    return _unexpected(cmd, rc, out, err, secret, **result)


def described(tool, rc, out, err):
    """The object of `TOOL --json --version`, checked: version, parameter_directory,
    parameters (the names, in catalogue order) and, from a tool that lists them, secret."""
    cmd = tool + ' --version'
    obj, alone = _object(out)
    listed = obj.get('parameters') if isinstance(obj, dict) else None
    if not _fits(obj, ('secret',), version=lambda v: isinstance(v, str),
                 parameter_directory=lambda v: isinstance(v, str),
                 parameters=lambda v: bool(v) and _names(v, None),
                 secret=lambda v: isinstance(listed, list) and _names(v, listed)):
        raise _no_object(cmd, rc, out, err)
    if not alone or rc != 0:
        raise _unexpected(cmd, rc, out, err)
    return obj


def catalogue(tool, rc, out, err):
    """The parameter names, in catalogue order, and the names of the secret ones, from
    `TOOL --json --version`."""
    obj = described(tool, rc, out, err)
    return obj['parameters'], frozenset(obj['secret']) if 'secret' in obj else DECLARED_SECRET


def inventory(tool, rc, out, err, names=(), secret=DECLARED_SECRET):
    """The outcome of `TOOL --json --all [NAME...]`: parameters (name to int) and
    unreadable (name to the tool's code), and the stderr lines left to tell. Raises
    ToolFailure unless at least one value was read, or when a value the module never
    returns (the key's) is in the object."""
    cmd = tool + ' --all'
    allowed = frozenset(names) if names else None
    obj, alone = _object(out)
    if not _fits(obj, parameters=lambda v: _codes(v, allowed), unreadable=lambda v: _codes(v, allowed)):
        raise _no_object(cmd, rc, out, err, secret=secret)
    parameters, unreadable = obj['parameters'], obj['unreadable']
    covered = len(parameters) + len(unreadable) == len(set(parameters) | set(unreadable))
    if names:
        covered = covered and set(parameters) | set(unreadable) == set(names)
    if not alone or not covered or secret & set(parameters):
        raise _unexpected(cmd, rc, out, err, secret)
    if (rc == 0 and not unreadable) or (rc == 1 and unreadable and parameters):
        return parameters, unreadable, _notes(err, explained=unreadable, secret=secret)
    raise _failure(cmd, rc, name_problems(err, secret=secret, codes=unreadable), parameters=parameters,
                   unreadable=unreadable)


# The current value of a secret where the check says only that it differs.
DIFFERS = 'differs'


def _difference(name, entry, values, secret):
    """Whether ENTRY is what the tool says of a parameter that does not hold, or may not
    take, its value in VALUES: nothing for a secret, else what it wants and what the
    board holds."""
    if name in secret:
        return entry == {}
    return _fits(entry, want=_is_int, have=_is_int) and entry['want'] == values[name]


def _differences(values, allowed, secret):
    return lambda v: (isinstance(v, dict) and _names(list(v), allowed) and
                      all(_difference(n, e, values, secret) for n, e in v.items()))


def _checked(tool, values, order, rc, out, err, secret):
    """The differences and the unreadable parameters of `TOOL --json --check -` over the
    provisioning text of VALUES, and the stderr lines left to tell."""
    cmd = tool + ' --check'
    allowed = frozenset(order)
    obj, alone = _object(out)
    if not _fits(obj, match=lambda v: isinstance(v, bool),
                 differences=_differences(values, allowed, secret),
                 unreadable=lambda v: _codes(v, allowed)):
        raise _no_object(cmd, rc, out, err, order, secret)
    differences, unreadable = obj['differences'], obj['unreadable']
    if not alone or set(differences) & set(unreadable):
        raise _unexpected(cmd, rc, out, err, secret)
    differs = bool(differences or unreadable)
    if (rc, obj['match'], differs) not in ((0, True, False), (1, False, True)):
        raise _failure(cmd, rc, name_problems(err, order, secret, unreadable))
    return differences, unreadable, _notes(err, order, unreadable, secret)


def verify(tool, values, order, rc, out, err, secret=DECLARED_SECRET):
    """The outcome of `TOOL --json --check -` over the provisioning text of VALUES: the
    board's current value of each name in ORDER that could be read (DIFFERS for a
    secret that differs), whether any differs or could not be read, and the stderr lines
    left to tell."""
    differences, unreadable, notes = _checked(tool, values, order, rc, out, err, secret)
    current = dict((n, values[n]) for n in order if n not in unreadable)
    for n, entry in differences.items():
        current[n] = DIFFERS if n in secret else entry['have']
    return current, bool(differences or unreadable), notes


def drift(tool, values, order, rc, out, err, secret=DECLARED_SECRET):
    """The same check for a report: whether the board holds VALUES; each parameter that
    does not, with what it wants and what the board holds, or the code of the error that
    kept it from being read (a secret with neither value); and the stderr lines left to
    tell."""
    differences, unreadable, notes = _checked(tool, values, order, rc, out, err, secret)
    found = dict(differences)
    for n, code in unreadable.items():
        found[n] = dict(({} if n in secret else {'want': values[n]}), unreadable=code)
    return not found, found, notes


def _with_values(problems, refused, secret):
    """PROBLEMS, the first line of each parameter that the object lists as refused
    saying what the board holds and what the task wants; a secret's, only the line."""
    out = []
    told = set()
    for line in problems:
        name = _named(line)
        entry = refused.get(name)
        if entry and name not in secret and name not in told:
            told.add(name)
            line += ' (the board holds %d, the task wants %d)' % (entry['have'], entry['want'])
        out.append(line)
    return out


def provisioning(tool, values, order, rc, out, err, dry_run, secret=DECLARED_SECRET):
    """The outcome of `TOOL --json [-n] --file -` over the provisioning text of VALUES:
    the names written (or, for a dry run, that would be) and those that already held
    their values, in the tool's order, and the stderr lines left to tell. A failure of a
    real run says `changed` as the object has it, and true where there is no object to
    say what was written; a failure returns the tool's `refused` and `unreadable` where
    the tool prints them (older ones do not), and its `failed` (each write that failed,
    with its code) as `write_errors`: a tool without that member fails with no code."""
    cmd = tool + ' --file'
    listed = 'would_write' if dry_run else 'written'
    allowed = frozenset(order)
    obj, alone = _object(out)
    fields = {listed: lambda v: _names(v, allowed), 'unchanged': lambda v: _names(v, allowed),
              'refused': _differences(values, allowed, secret),
              'unreadable': lambda v: _codes(v, allowed), 'failed': lambda v: _codes(v, allowed)}
    if (not _fits(obj, ('refused', 'unreadable', 'failed'), **fields) or
            set(obj[listed]) & set(obj['unchanged'])):
        raise _no_object(cmd, rc, out, err, order, secret, changed=not dry_run)
    written, unchanged = obj[listed], obj['unchanged']
    result = dict(written=written, unchanged=unchanged, changed=bool(written) and not dry_run)
    result.update((k, obj[k]) for k in ('refused', 'unreadable') if k in obj)
    if 'failed' in obj:
        result['write_errors'] = obj['failed']
    told = result.get('refused') or result.get('unreadable') or result.get('write_errors')
    listed_all = len(written) + len(unchanged) == len(order)
    if not alone or (rc == 0 and (told or not listed_all)):
        raise _unexpected(cmd, rc, out, err, secret, **result)
    if rc == 0:
        return written, unchanged, _notes(err, order, secret=secret)
    codes = dict(result.get('unreadable', {}), **result.get('write_errors', {}))
    problems = _with_values(name_problems(err, order, secret, codes), result.get('refused', {}), secret)
    raise _failure(cmd, rc, problems, **result)


def diff(values, order, current, secret=DECLARED_SECRET):
    """Ansible's diff: NAME=VALUE lines before and after; a secret shows only as the
    mask, marked old and new when it changes."""
    before = []
    after = []
    for n in order:
        old = new = ''
        if n in secret and current.get(n) != values[n]:
            old, new = ' (old)', ' (new)'
        if n in current:
            before.append('%s=%s%s\n' % (n, masked(n, current[n], secret), old))
        after.append('%s=%s%s\n' % (n, masked(n, values[n], secret), new))
    return {'before': ''.join(before), 'after': ''.join(after)}
