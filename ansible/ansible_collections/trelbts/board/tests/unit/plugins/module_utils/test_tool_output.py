# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# What the modules make of the tool's output, without a board: every status and line
# shape the tool prints, and lines no version of it prints.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import pytest

from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    LISTED, ToolFailure, diff, inventory, mask_line, provisioning, provisioning_text,
    verify)

T = 'trelbts-util'
ALL = ''.join('%s=%d\n' % (n, i) for i, n in enumerate(LISTED))


def outcome(fn, *args):
    """The value returned, or ('failed', msg, result) for a ToolFailure."""
    try:
        return fn(*args)
    except ToolFailure as e:
        return ('failed', e.msg, e.result)


INVENTORY = [
    # what it proves, status, stdout, stderr, expected
    ('every value read', 0, ALL, '',
     (dict((n, i) for i, n in enumerate(LISTED)), {})),
    ('one unreadable value is data, not a failure', 1,
     ALL.replace('vswr-max=10\n', ''), 'vswr-max: Error -5\n',
     (dict((n, i) for i, n in enumerate(LISTED) if n != 'vswr-max'), {'vswr-max': -5})),
    ('nothing read fails, with every line', 1, '',
     'temp-supply-max: Error -2\nserial-nr: Error -11\n',
     ('failed', 'temp-supply-max: Error -2; serial-nr: Error -11',
      {'problems': ['temp-supply-max: Error -2', 'serial-nr: Error -11'],
       'parameters': {}, 'unreadable': {'temp-supply-max': -2, 'serial-nr': -11}})),
    ('a stdout failure after the values fails', 1, ALL,
     'Failed to write standard output: No space left on device\n',
     ('failed', 'Failed to write standard output: No space left on device',
      {'problems': ['Failed to write standard output: No space left on device'],
       'parameters': dict((n, i) for i, n in enumerate(LISTED)), 'unreadable': {}})),
    ('a status the tool has no reason for fails, naming it', 139, 'serial-nr=5\n', '',
     ('failed', 'trelbts-util --all ended with status 139: no message',
      {'problems': [], 'parameters': {'serial-nr': 5}, 'unreadable': {}})),
    ('status 0 with an error line is not believed', 0, ALL, 'vswr-max: Error -5\n',
     ('failed', 'trelbts-util --all ended with status 0: vswr-max: Error -5',
      {'problems': ['vswr-max: Error -5'],
       'parameters': dict((n, i) for i, n in enumerate(LISTED)),
       'unreadable': {'vswr-max': -5}})),
]


@pytest.mark.parametrize('what,rc,out,err,want', INVENTORY, ids=[c[0] for c in INVENTORY])
def test_inventory(what, rc, out, err, want):
    assert outcome(inventory, T, rc, out, err) == want


@pytest.mark.parametrize('out', [
    'key=5\n',                   # not a name --all prints
    'serial-nr 5\n',             # not NAME=VALUE
    'serial-nr=5x\n',
    'Usage: trelbts-util ...\n',
])
def test_inventory_refuses_lines_it_does_not_know(out):
    got = outcome(inventory, T, 0, out, '')
    assert got[0] == 'failed' and got[1].startswith('unexpected output from trelbts-util: ')


VALUES = {'vswr-max': 30, 'serial-nr': 1234567, 'key': 4242}
ORDER = ['vswr-max', 'serial-nr', 'key']

VERIFY = [
    ('all equal', 0, '', '', (VALUES, False)),
    ('differences give the current values', 1,
     'serial-nr: want 1234567, have -1\nkey: want 4242, have 77\n', '',
     ({'vswr-max': 30, 'serial-nr': -1, 'key': 77}, True)),
    ('an unreadable value has no current value', 1, '', 'vswr-max: Error -2\n',
     ({'serial-nr': 1234567, 'key': 4242}, True)),
    ('a text problem names the parameter on that line', 2, '', '-:2: bad value\n',
     ('failed', 'serial-nr: bad value', {'problems': ['serial-nr: bad value']})),
    ('a usage error is passed on', 2, '', "trelbts-util: unrecognized option '--check'\n",
     ('failed', "trelbts-util: unrecognized option '--check'",
      {'problems': ["trelbts-util: unrecognized option '--check'"]})),
    ('status 1 with nothing said is not believed', 1, '', '',
     ('failed', 'trelbts-util --check ended with status 1: no message', {'problems': []})),
    ('status 0 with a difference is not believed', 0, 'vswr-max: want 30, have 31\n', '',
     ('failed', 'trelbts-util --check ended with status 0: no message', {'problems': []})),
    ('a signal', -9, '', '',
     ('failed', 'trelbts-util --check ended with status -9: no message', {'problems': []})),
    ('a line the tool does not print', 1, 'vswr-max: 30 != 31\n', '',
     ('failed', 'unexpected output from trelbts-util: vswr-max: 30 != 31', {})),
    ('a difference of a name not asked for', 1, 'boot-count: want 1, have 2\n', '',
     ('failed', 'unexpected output from trelbts-util: boot-count: want 1, have 2', {})),
]


@pytest.mark.parametrize('what,rc,out,err,want', VERIFY, ids=[c[0] for c in VERIFY])
def test_verify(what, rc, out, err, want):
    assert outcome(verify, T, VALUES, ORDER, rc, out, err) == want


RUNS = [
    # what it proves, dry run, status, stdout, stderr, expected
    ('a run: written and unchanged in the tool\'s order', False, 0,
     'Will void warranty on write.\nSuccess setting vswr-max=30\n'
     'Unchanged serial-nr=1234567\nSuccess setting key=4242\n', '',
     (['vswr-max', 'key'], ['serial-nr'])),
    ('a dry run', True, 0, 'Would set vswr-max=30\nUnchanged serial-nr=1234567\n', '',
     (['vswr-max'], ['serial-nr'])),
    ('every value already there', False, 0,
     'Unchanged vswr-max=30\nUnchanged serial-nr=1234567\nUnchanged key=4242\n', '',
     ([], ORDER)),
    ('refusals write nothing and change nothing', False, 1, '',
     'vswr-max: Parameter is already set!\r\nkey: Error -2\n',
     ('failed', 'vswr-max: Parameter is already set!; key: Error -2',
      {'problems': ['vswr-max: Parameter is already set!', 'key: Error -2'],
       'written': [], 'unchanged': [], 'changed': False})),
    ('a failed write keeps what was written before it', False, 1,
     'Success setting vswr-max=30\n', 'serial-nr: Error -28\n',
     ('failed', 'serial-nr: Error -28',
      {'problems': ['serial-nr: Error -28'], 'written': ['vswr-max'], 'unchanged': [],
       'changed': True})),
    ('a dry run that fails changed nothing', True, 1, '', 'serial-nr: Error -11\n',
     ('failed', 'serial-nr: Error -11',
      {'problems': ['serial-nr: Error -11'], 'written': [], 'unchanged': [],
       'changed': False})),
    ('a text problem names its parameter', False, 2, '', '-:3: bad value\n',
     ('failed', 'key: bad value',
      {'problems': ['key: bad value'], 'written': [], 'unchanged': [], 'changed': False})),
    ('a real write in a dry run is not believed', True, 0, 'Success setting vswr-max=30\n', '',
     ('failed', 'unexpected output from trelbts-util: Success setting vswr-max=30', {})),
    ('a write of a name not asked for', False, 0, 'Success setting boot-count=1\n', '',
     ('failed', 'unexpected output from trelbts-util: Success setting boot-count=1', {})),
    ('a crash after a write', False, -11, 'Success setting vswr-max=30\n', '',
     ('failed', 'trelbts-util --file ended with status -11: no message',
      {'problems': [], 'written': ['vswr-max'], 'unchanged': [], 'changed': True})),
]


@pytest.mark.parametrize('what,dry,rc,out,err,want', RUNS, ids=[c[0] for c in RUNS])
def test_provisioning(what, dry, rc, out, err, want):
    assert outcome(provisioning, T, ORDER, rc, out, err, dry) == want


def test_provisioning_text_is_in_catalogue_order_and_skips_unset_names():
    text, order = provisioning_text({'key': 1, 'serial-nr': -1, 'gps-fix': None,
                                     'temp-supply-max': 2147483647})
    assert order == ['temp-supply-max', 'serial-nr', 'key']
    assert text == 'temp-supply-max=2147483647\nserial-nr=-1\nkey=1\n'
    assert outcome(provisioning_text, {'serial': 1})[:2] == (
        'failed', 'unknown parameter names: serial')


def test_diff_shows_the_key_only_as_the_mask():
    values = {'vswr-max': 30, 'serial-nr': 7, 'key': 4242}
    got = diff(values, ORDER, {'serial-nr': -1, 'key': 77})
    assert got == {'before': 'serial-nr=-1\nkey=******** (old)\n',
                   'after': 'vswr-max=30\nserial-nr=7\nkey=******** (new)\n'}
    same = diff({'key': 4242}, ['key'], {'key': 4242})
    assert same == {'before': 'key=********\n', 'after': 'key=********\n'}


# The tool prints the key's values in some lines; none may come back.
def checked_diff(rc, out):
    current, _ = verify(T, {'key': 4242}, ['key'], rc, out, '')
    return diff({'key': 4242}, ['key'], current)


KEY_LINES = [
    (checked_diff, (1, 'key: want 4242, have 987654\n')),
    (verify, (T, {'serial-nr': 1}, ['serial-nr'], 1, 'key: want 4242, have 987654\n', '')),
    (provisioning, (T, ['key'], 0, 'Success setting key=987654\n', '', True)),
    (provisioning, (T, ['serial-nr'], 0, 'Unchanged key=987654\n', '', False)),
    (inventory, (T, 0, 'key=987654\n', '')),
]


@pytest.mark.parametrize('fn,args', KEY_LINES)
def test_no_key_value_comes_back(fn, args):
    got = outcome(fn, *args)
    assert '987654' not in repr(got) and '4242' not in repr(got)


@pytest.mark.parametrize('line,want', [
    ('key: want 1, have 2', 'key: ********'),
    ('Would set key=3', 'Would set key=********'),
    ('key: Error -5', 'key: Error -5'),
    ('serial-nr: want 1, have 2', 'serial-nr: want 1, have 2'),
])
def test_mask_line(line, want):
    assert mask_line(line) == want
