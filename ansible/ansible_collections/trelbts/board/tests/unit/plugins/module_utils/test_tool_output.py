# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# What the modules make of the values they are given and of the tool's JSON output,
# without a board: every status and object the tool prints, and output no version of it
# prints (nothing, more lines, a tool without --json).
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json

import pytest

from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    DIFFERS, ToolFailure, catalogue, checked_values, diff, erased_problems, inventory,
    mask_line, provisioning, provisioning_text, verify)

T = 'trelbts-util'
# What `trelbts-util --json --version` prints: the only source of the names.
NAMES = [
    'temp-supply-max', 'temp-soc-max', 'temp-fpga-max', 'temp-rmsdet-max',
    'temp-ocxo-max', 'temp-tx-max', 'temp-pa-max', 'volt-supply-max',
    'pwr-supply-max', 'pwr-pa-max', 'vswr-max', 'gps-fix', 'serial-nr',
    'hours-running', 'boot-count', 'key',
]
LISTED = [n for n in NAMES if n not in ('gps-fix', 'key')]
READ = dict((n, i) for i, n in enumerate(LISTED))


def J(**fields):
    """An object as the tool prints it: one line, no spaces, a newline."""
    return json.dumps(fields, separators=(',', ':')) + '\n'


def outcome(fn, *args):
    """The value returned, or ('failed', msg, result) for a ToolFailure."""
    try:
        return fn(*args)
    except ToolFailure as e:
        return ('failed', e.msg, e.result)


VERSION = J(version='1.3.0', parameter_directory='/var/run/trelbts-mgr', parameters=NAMES)

CATALOGUE = [
    # what it proves, status, stdout, stderr, expected
    ('the names, in catalogue order; an older tool lists no secret, and the key is one',
     0, VERSION, '', (NAMES, frozenset(['key']))),
    ('the secret names the tool lists, and no other', 0,
     J(version='1.4.0', parameter_directory='/x', parameters=NAMES, secret=['serial-nr']), '',
     (NAMES, frozenset(['serial-nr']))),
    ('a tool that lists no secret has none', 0,
     J(version='1.4.0', parameter_directory='/x', parameters=NAMES, secret=[]), '',
     (NAMES, frozenset())),
    ('a secret name that is no parameter is no object of the tool\'s', 0,
     J(version='1.4.0', parameter_directory='/x', parameters=NAMES, secret=['serial']), '',
     ('failed', 'unexpected output from trelbts-util --version (status 0): stdout: '
      '{"version":"1.4.0","parameter_directory":"/x","parameters":%s,"secret":["serial"]}; '
      'stderr: nothing' % json.dumps(NAMES, separators=(',', ':')), {'problems': []})),
    ('a tool too old to know --json fails with its own message', 2, '',
     "trelbts-util: unrecognized option '--json'\n",
     ('failed', "trelbts-util: unrecognized option '--json'",
      {'problems': ["trelbts-util: unrecognized option '--json'"]})),
    ('an old tool that takes -V without --json: prose is no object', 0,
     'trelbts-util 1.2.0\nparameter directory: /var/run/trelbts-mgr\n', '',
     ('failed', 'unexpected output from trelbts-util --version (status 0): '
      'stdout: trelbts-util 1.2.0 | parameter directory: /var/run/trelbts-mgr; stderr: nothing',
      {'problems': []})),
    ('nothing at all', 0, '', '',
     ('failed', 'unexpected output from trelbts-util --version (status 0): '
      'stdout: nothing; stderr: nothing', {'problems': []})),
    ('an object without the names', 0, J(version='1.3.0', parameter_directory='/x'), '',
     ('failed', 'unexpected output from trelbts-util --version (status 0): '
      'stdout: {"version":"1.3.0","parameter_directory":"/x"}; stderr: nothing',
      {'problems': []})),
]


@pytest.mark.parametrize('what,rc,out,err,want', CATALOGUE, ids=[c[0] for c in CATALOGUE])
def test_catalogue(what, rc, out, err, want):
    assert outcome(catalogue, T, rc, out, err) == want


VALUES = [
    # what it proves, values given, expected
    ('integers and strings of decimal digits, int32 bounds included',
     {'vswr-max': 30, 'serial-nr': '0001234567', 'boot-count': '+5', 'gps-fix': '-1',
      'hours-running': 2147483647, 'temp-pa-max': '-2147483648'},
     {'vswr-max': 30, 'serial-nr': 1234567, 'boot-count': 5, 'gps-fix': -1,
      'hours-running': 2147483647, 'temp-pa-max': -2147483648}),
    ('booleans, whatever YAML spelling made them, are no numbers',
     {'vswr-max': True, 'serial-nr': False},
     ['vswr-max: a boolean (true) is not a number; YAML reads unquoted yes, no, on, off, '
      'true and false as booleans',
      'serial-nr: a boolean (false) is not a number; YAML reads unquoted yes, no, on, off, '
      'true and false as booleans']),
    ('strings that are not plain ASCII decimals',
     {'a': '1_000', 'b': '0x1F', 'c': '\u0661\u0662', 'd': ' 5', 'e': '5\n', 'f': '', 'g': '1.5',
      'h': '--5'},
     ["a: '1_000' is not a decimal integer (ASCII digits with an optional sign)",
      "b: '0x1F' is not a decimal integer (ASCII digits with an optional sign)",
      "c: '\u0661\u0662' is not a decimal integer (ASCII digits with an optional sign)",
      "d: ' 5' is not a decimal integer (ASCII digits with an optional sign)",
      "e: '5\n' is not a decimal integer (ASCII digits with an optional sign)",
      "f: '' is not a decimal integer (ASCII digits with an optional sign)",
      "g: '1.5' is not a decimal integer (ASCII digits with an optional sign)",
      "h: '--5' is not a decimal integer (ASCII digits with an optional sign)"]),
    ('floats, nulls, lists',
     {'a': 1.0, 'b': None, 'c': [1]},
     ['a: 1.0 is not an integer', 'b: null is not a number', 'c: a list is not a number']),
    ('outside int32, as integers and as text',
     {'a': 2147483648, 'b': '-2147483649'},
     ['a: 2147483648 is outside the range of int32',
      'b: -2147483649 is outside the range of int32']),
    ('the key is named, its value never shown',
     {'key': '42x42', 'boot-count': 'x'},
     ["key: '********' is not a decimal integer (ASCII digits with an optional sign)",
      "boot-count: 'x' is not a decimal integer (ASCII digits with an optional sign)"]),
    ('the key out of range, its value never shown', {'key': 4242424242},
     ['key: ******** is outside the range of int32']),
    ('more digits than Python converts: out of range, no traceback; leading zeros are no digits',
     {'serial-nr': '1' * 5000, 'boot-count': '-' + '0' * 5000 + '7', 'key': '9' * 5000},
     ['serial-nr: a number of 5000 digits is outside the range of int32',
      'key: ******** is outside the range of int32']),
]


@pytest.mark.parametrize('what,values,want', VALUES, ids=[c[0] for c in VALUES])
def test_checked_values(what, values, want):
    got = outcome(checked_values, values)
    if isinstance(want, dict):
        assert got == want
    else:
        assert got == ('failed', '; '.join(want), {'problems': want})


def test_erased_patterns_are_named_the_keys_value_never():
    assert erased_problems({'vswr-max': 255, 'serial-nr': 1, 'gps-fix': -1, 'key': 65535,
                            'boot-count': 256}) == [
        'vswr-max: 255 is an erased pattern; writing it erases the parameter, '
        'which needs void_warranty',
        'gps-fix: -1 is an erased pattern; writing it erases the parameter, '
        'which needs void_warranty',
        'key: ******** is an erased pattern; writing it erases the parameter, '
        'which needs void_warranty']


def test_provisioning_text_is_in_the_tools_order():
    text, order = provisioning_text({'key': 1, 'serial-nr': -1, 'temp-supply-max': 2147483647},
                                    NAMES)
    assert order == ['temp-supply-max', 'serial-nr', 'key']
    assert text == 'temp-supply-max=2147483647\nserial-nr=-1\nkey=1\n'
    assert outcome(provisioning_text, {'serial': 1, 'boot': 2}, NAMES)[:2] == (
        'failed', 'unknown parameter names: boot, serial')


INVENTORY = [
    # what it proves, status, stdout, stderr, expected
    ('every value read', 0, J(parameters=READ, unreadable={}), '', (READ, {}, [])),
    ('one unreadable value is data, not a failure', 1,
     J(parameters=dict((n, v) for n, v in READ.items() if n != 'vswr-max'),
       unreadable={'vswr-max': -5}),
     'vswr-max: Error -5\n',
     (dict((n, v) for n, v in READ.items() if n != 'vswr-max'), {'vswr-max': -5}, [])),
    ('nothing read fails, with every line', 1,
     J(parameters={}, unreadable={'temp-supply-max': -2, 'serial-nr': -11}),
     'temp-supply-max: Error -2\nserial-nr: Error -11\n',
     ('failed', 'temp-supply-max: Error -2; serial-nr: Error -11',
      {'problems': ['temp-supply-max: Error -2', 'serial-nr: Error -11'],
       'parameters': {}, 'unreadable': {'temp-supply-max': -2, 'serial-nr': -11}})),
    ('a stdout failure: status 1 with nothing unreadable fails', 1,
     J(parameters=READ, unreadable={}),
     'Failed to write standard output: No space left on device\n',
     ('failed', 'Failed to write standard output: No space left on device',
      {'problems': ['Failed to write standard output: No space left on device'],
       'parameters': READ, 'unreadable': {}})),
    ('status 0 with a value unreadable is not believed', 0,
     J(parameters={'serial-nr': 1}, unreadable={'vswr-max': -5}), '',
     ('failed', 'trelbts-util --all ended with status 0: no message',
      {'problems': [], 'parameters': {'serial-nr': 1}, 'unreadable': {'vswr-max': -5}})),
    ('a status the tool has no reason for fails, naming it', 139,
     J(parameters={'serial-nr': 5}, unreadable={}), '',
     ('failed', 'trelbts-util --all ended with status 139: no message',
      {'problems': [], 'parameters': {'serial-nr': 5}, 'unreadable': {}})),
    ('status 0 and nothing printed is no board read', 0, '', '',
     ('failed', 'unexpected output from trelbts-util --all (status 0): '
      'stdout: nothing; stderr: nothing', {'problems': []})),
    ('a line after the object fails with the output', 0,
     J(parameters={'serial-nr': 5}, unreadable={}) + 'done\n', '',
     ('failed', 'unexpected output from trelbts-util --all (status 0): '
      'stdout: {"parameters":{"serial-nr":5},"unreadable":{}} | done; stderr: nothing',
      {'problems': []})),
    ('the human lines of a tool without --json', 0, 'serial-nr=5\nboot-count=3\n', '',
     ('failed', 'unexpected output from trelbts-util --all (status 0): '
      'stdout: serial-nr=5 | boot-count=3; stderr: nothing', {'problems': []})),
    ('a tool that refuses --json', 2, '', "trelbts-util: invalid option -- 'J'\n",
     ('failed', "trelbts-util: invalid option -- 'J'",
      {'problems': ["trelbts-util: invalid option -- 'J'"]})),
    ('two objects are not one', 0, J(parameters={}, unreadable={}) * 2, '',
     ('failed', 'unexpected output from trelbts-util --all (status 0): '
      'stdout: {"parameters":{},"unreadable":{}} | {"parameters":{},"unreadable":{}}; '
      'stderr: nothing', {'problems': []})),
    ('a value that is no integer', 0, J(parameters={'serial-nr': True}, unreadable={}), '',
     ('failed', 'unexpected output from trelbts-util --all (status 0): '
      'stdout: {"parameters":{"serial-nr":true},"unreadable":{}}; stderr: nothing',
      {'problems': []})),
    ('a name both read and unreadable', 1,
     J(parameters={'serial-nr': 1}, unreadable={'serial-nr': -5}), '',
     ('failed', 'unexpected output from trelbts-util --all (status 1): '
      'stdout: {"parameters":{"serial-nr":1},"unreadable":{"serial-nr":-5}}; stderr: nothing',
      {'problems': []})),
    ('stderr lines of a run that succeeded are passed on', 0,
     J(parameters={'serial-nr': 1}, unreadable={}), 'something new\n',
     ({'serial-nr': 1}, {}, ['something new'])),
]


@pytest.mark.parametrize('what,rc,out,err,want', INVENTORY, ids=[c[0] for c in INVENTORY])
def test_inventory(what, rc, out, err, want):
    assert outcome(inventory, T, rc, out, err) == want


NAMED = [
    # what it proves, names, status, stdout, expected
    ('names read and unreadable, gps-fix included', ['gps-fix', 'serial-nr'], 1,
     J(parameters={'gps-fix': 3}, unreadable={'serial-nr': -2}),
     ({'gps-fix': 3}, {'serial-nr': -2}, [])),
    ('a name not asked for', ['serial-nr'], 0,
     J(parameters={'serial-nr': 1, 'boot-count': 2}, unreadable={}),
     'unexpected output from trelbts-util --all (status 0): stdout: '
     '{"parameters":{"serial-nr":1,"boot-count":2},"unreadable":{}}; stderr: nothing'),
    ('a name asked for and missing', ['serial-nr', 'boot-count'], 0,
     J(parameters={'serial-nr': 1}, unreadable={}),
     'unexpected output from trelbts-util --all (status 0): stdout: '
     '{"parameters":{"serial-nr":1},"unreadable":{}}; stderr: nothing'),
]


@pytest.mark.parametrize('what,names,rc,out,want', NAMED, ids=[c[0] for c in NAMED])
def test_inventory_of_names(what, names, rc, out, want):
    got = outcome(inventory, T, rc, out, '', names)
    assert got == want if isinstance(want, tuple) else got[:2] == ('failed', want)


VALUES_SET = {'vswr-max': 30, 'serial-nr': 1234567, 'key': 4242}
ORDER = ['vswr-max', 'serial-nr', 'key']


def C(match, differences=None, unreadable=None):
    return J(match=match, differences=differences or {}, unreadable=unreadable or {})


VERIFY = [
    # what it proves, status, stdout, stderr, expected
    ('all equal', 0, C(True), '', (VALUES_SET, False, [])),
    ('differences give the current values; the key only that it differs', 1,
     C(False, {'serial-nr': {'want': 1234567, 'have': -1}, 'key': {}}), '',
     ({'vswr-max': 30, 'serial-nr': -1, 'key': DIFFERS}, True, [])),
    ('an unreadable value has no current value', 1, C(False, unreadable={'vswr-max': -2}),
     'vswr-max: Error -2\n', ({'serial-nr': 1234567, 'key': 4242}, True, [])),
    ('a text problem names the parameter on that line', 2, '', "-:2: bad value `1x'\n",
     ('failed', "serial-nr: bad value `1x'", {'problems': ["serial-nr: bad value `1x'"]})),
    ('a tool that refuses --json', 2, '', "trelbts-util: unrecognized option '--json'\n",
     ('failed', "trelbts-util: unrecognized option '--json'",
      {'problems': ["trelbts-util: unrecognized option '--json'"]})),
    ('status 0 and nothing printed is not "board matches"', 0, '', '',
     ('failed', 'unexpected output from trelbts-util --check (status 0): '
      'stdout: nothing; stderr: nothing', {'problems': []})),
    ('the human lines of a tool without --json', 1, 'vswr-max: want 30, have 31\n', '',
     ('failed', 'unexpected output from trelbts-util --check (status 1): '
      'stdout: vswr-max: want 30, have 31; stderr: nothing', {'problems': []})),
    ('a line after the object', 0, C(True) + 'done\n', '',
     ('failed', 'unexpected output from trelbts-util --check (status 0): stdout: '
      '{"match":true,"differences":{},"unreadable":{}} | done; stderr: nothing',
      {'problems': []})),
    ('status 1 with a match is not believed', 1, C(True), '',
     ('failed', 'trelbts-util --check ended with status 1: no message', {'problems': []})),
    ('status 0 with a difference is not believed', 0,
     C(True, {'vswr-max': {'want': 30, 'have': 31}}), '',
     ('failed', 'trelbts-util --check ended with status 0: no message', {'problems': []})),
    ('a signal', -9, C(True), '',
     ('failed', 'trelbts-util --check ended with status -9: no message', {'problems': []})),
    ('a difference of a name not asked for', 1,
     C(False, {'boot-count': {'want': 1, 'have': 2}}), '',
     ('failed', 'unexpected output from trelbts-util --check (status 1): stdout: '
      '{"match":false,"differences":{"boot-count":{"want":1,"have":2}},"unreadable":{}}; '
      'stderr: nothing', {'problems': []})),
    ('a want that is not the value sent', 1, C(False, {'vswr-max': {'want': 3, 'have': 2}}), '',
     ('failed', 'unexpected output from trelbts-util --check (status 1): stdout: '
      '{"match":false,"differences":{"vswr-max":{"want":3,"have":2}},"unreadable":{}}; '
      'stderr: nothing', {'problems': []})),
]


@pytest.mark.parametrize('what,rc,out,err,want', VERIFY, ids=[c[0] for c in VERIFY])
def test_verify(what, rc, out, err, want):
    assert outcome(verify, T, VALUES_SET, ORDER, rc, out, err) == want


def F(written, unchanged, dry=False, **told):
    return J(**dict({'would_write' if dry else 'written': written, 'unchanged': unchanged}, **told))


RUNS = [
    # what it proves, dry run, status, stdout, stderr, expected
    ('a run: written and unchanged in the tool\'s order, its notice passed on', False, 0,
     F(['vswr-max', 'key'], ['serial-nr']), 'Will void warranty on write.\n',
     (['vswr-max', 'key'], ['serial-nr'], ['Will void warranty on write.'])),
    ('a dry run', True, 0, F(['vswr-max'], ['serial-nr', 'key'], dry=True), '',
     (['vswr-max'], ['serial-nr', 'key'], [])),
    ('every value already there', False, 0, F([], ORDER), '', ([], ORDER, [])),
    ('a change whose record was dropped succeeds, with the line passed on', False, 0,
     F(ORDER, []), 'vswr-max: change not recorded in the system log\n',
     (ORDER, [], ['vswr-max: change not recorded in the system log'])),
    ('refusals write nothing and change nothing; a secret\'s line keeps the code the object gives',
     False, 1, F([], [], unreadable={'key': -2}),
     'vswr-max: Parameter is already set!\r\nkey: Error -2\n',
     ('failed', 'vswr-max: Parameter is already set!; key: Error -2',
      {'problems': ['vswr-max: Parameter is already set!', 'key: Error -2'],
       'written': [], 'unchanged': [], 'changed': False, 'unreadable': {'key': -2}})),
    ('a failed write: its code from the object, and its file, which holds the new value, written',
     False, 1, F(['vswr-max', 'serial-nr'], [], refused={}, unreadable={}, failed={'serial-nr': -5}),
     'serial-nr: Error -5\n',
     ('failed', 'serial-nr: Error -5',
      {'problems': ['serial-nr: Error -5'], 'written': ['vswr-max', 'serial-nr'], 'unchanged': [],
       'changed': True, 'refused': {}, 'unreadable': {}, 'write_errors': {'serial-nr': -5}})),
    ('the key\'s failed write, its code kept', False, 1,
     F(['vswr-max'], [], refused={}, unreadable={}, failed={'key': -28}), 'key: Error -28\n',
     ('failed', 'key: Error -28',
      {'problems': ['key: Error -28'], 'written': ['vswr-max'], 'unchanged': [], 'changed': True,
       'refused': {}, 'unreadable': {}, 'write_errors': {'key': -28}})),
    ('a success that lists a failed write is not believed', False, 0,
     F(ORDER, [], refused={}, unreadable={}, failed={'key': -5}), '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["vswr-max","serial-nr","key"],"unchanged":[],"refused":{},"unreadable":{},'
      '"failed":{"key":"********"}}; stderr: nothing',
      {'problems': [], 'written': ORDER, 'unchanged': [], 'changed': True, 'refused': {},
       'unreadable': {}, 'write_errors': {'key': -5}})),
    ('a failed write of a name not asked for is no object of this run', False, 1,
     F([], [], refused={}, unreadable={}, failed={'boot-count': -5}), '',
     ('failed', 'unexpected output from trelbts-util --file (status 1): stdout: '
      '{"written":[],"unchanged":[],"refused":{},"unreadable":{},"failed":{"boot-count":-5}}; '
      'stderr: nothing', {'problems': [], 'changed': True})),
    ('values written, then a failure: changed, and what was written', False, 1,
     F(['vswr-max'], []), 'serial-nr: Error -28\n',
     ('failed', 'serial-nr: Error -28',
      {'problems': ['serial-nr: Error -28'], 'written': ['vswr-max'], 'unchanged': [],
       'changed': True})),
    ('a dry run that fails changed nothing', True, 1, F([], [], dry=True),
     'serial-nr: Error -11\n',
     ('failed', 'serial-nr: Error -11',
      {'problems': ['serial-nr: Error -11'], 'written': [], 'unchanged': [],
       'changed': False})),
    ('a line after a successful run: what the object says, and a failure', False, 0,
     F(['vswr-max', 'serial-nr'], ['key']) + 'provisioned\n', '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["vswr-max","serial-nr"],"unchanged":["key"]} | provisioned; stderr: nothing',
      {'problems': [], 'written': ['vswr-max', 'serial-nr'], 'unchanged': ['key'],
       'changed': True})),
    ('no object from a run: what it wrote is unknown, so changed', False, 0, '', '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): '
      'stdout: nothing; stderr: nothing', {'problems': [], 'changed': True})),
    ('the human lines of a tool without --json', False, 0,
     'Success setting vswr-max=30\nSuccess setting serial-nr=1234567\n', '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      'Success setting vswr-max=30 | Success setting serial-nr=1234567; stderr: nothing',
      {'problems': [], 'changed': True})),
    ('a text problem: no object, so changed; it names its parameter', False, 2, '',
     "-:3: bad value `x'\n",
     ('failed', "key: bad value `x'", {'problems': ["key: bad value `x'"], 'changed': True})),
    ('no object from a dry run: it wrote nothing', True, 0, '', '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): '
      'stdout: nothing; stderr: nothing', {'problems': [], 'changed': False})),
    ('a real write in a dry run is not believed', True, 0, F(['vswr-max'], []), '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["vswr-max"],"unchanged":[]}; stderr: nothing',
      {'problems': [], 'changed': False})),
    ('a write of a name not asked for is no object of this run', False, 0,
     F(['boot-count'], []), '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["boot-count"],"unchanged":[]}; stderr: nothing',
      {'problems': [], 'changed': True})),
    ('status 0 with a line in neither list', False, 0, F(['vswr-max'], ['key']), '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["vswr-max"],"unchanged":["key"]}; stderr: nothing',
      {'problems': [], 'written': ['vswr-max'], 'unchanged': ['key'], 'changed': True})),
    ('a refusal: what the board holds for each set value, nothing of the key\'s', False, 1,
     F([], [], refused={'serial-nr': {'want': 1234567, 'have': 42}, 'key': {}},
       unreadable={'vswr-max': -2}),
     'vswr-max: Error -2\nserial-nr: Parameter is already set!\r\n-:3: Parameter is already set!\n',
     ('failed', 'vswr-max: Error -2; serial-nr: Parameter is already set! (the board holds 42, '
      'the task wants 1234567); key: Parameter is already set!',
      {'problems': ['vswr-max: Error -2',
                    'serial-nr: Parameter is already set! (the board holds 42, the task wants 1234567)',
                    'key: Parameter is already set!'],
       'written': [], 'unchanged': [], 'changed': False,
       'refused': {'serial-nr': {'want': 1234567, 'have': 42}, 'key': {}},
       'unreadable': {'vswr-max': -2}})),
    ('a dry run\'s refusal, the same', True, 1,
     F([], [], dry=True, refused={'vswr-max': {'want': 30, 'have': 31}}, unreadable={}),
     'vswr-max: Parameter is already set!\n',
     ('failed', 'vswr-max: Parameter is already set! (the board holds 31, the task wants 30)',
      {'problems': ['vswr-max: Parameter is already set! (the board holds 31, the task wants 30)'],
       'written': [], 'unchanged': [], 'changed': False,
       'refused': {'vswr-max': {'want': 30, 'have': 31}}, 'unreadable': {}})),
    ('a success with both members empty', False, 0, F(ORDER, [], refused={}, unreadable={}), '',
     (ORDER, [], [])),
    ('a success that says something was refused is not believed', False, 0,
     F(['vswr-max', 'serial-nr'], [], refused={'key': {}}, unreadable={}), '',
     ('failed', 'unexpected output from trelbts-util --file (status 0): stdout: '
      '{"written":["vswr-max","serial-nr"],"unchanged":[],"refused":{"key":{}},"unreadable":{}}; '
      'stderr: nothing',
      {'problems': [], 'written': ['vswr-max', 'serial-nr'], 'unchanged': [], 'changed': True,
       'refused': {'key': {}}, 'unreadable': {}})),
    ('a refusal that wants what the task did not send is no object of this run', False, 1,
     F([], [], refused={'vswr-max': {'want': 3, 'have': 31}}, unreadable={}), '',
     ('failed', 'unexpected output from trelbts-util --file (status 1): stdout: '
      '{"written":[],"unchanged":[],"refused":{"vswr-max":{"want":3,"have":31}},"unreadable":{}}; '
      'stderr: nothing', {'problems': [], 'changed': True})),
    ('a crash after the object', False, -11, F(['vswr-max'], []), '',
     ('failed', 'trelbts-util --file ended with status -11: no message',
      {'problems': [], 'written': ['vswr-max'], 'unchanged': [], 'changed': True})),
]


@pytest.mark.parametrize('what,dry,rc,out,err,want', RUNS, ids=[c[0] for c in RUNS])
def test_provisioning(what, dry, rc, out, err, want):
    assert outcome(provisioning, T, VALUES_SET, ORDER, rc, out, err, dry) == want


def test_diff_shows_the_key_only_as_the_mask():
    values = {'vswr-max': 30, 'serial-nr': 7, 'key': 4242}
    got = diff(values, ORDER, {'serial-nr': -1, 'key': DIFFERS})
    assert got == {'before': 'serial-nr=-1\nkey=******** (old)\n',
                   'after': 'vswr-max=30\nserial-nr=7\nkey=******** (new)\n'}
    same = diff({'key': 4242}, ['key'], {'key': 4242})
    assert same == {'before': 'key=********\n', 'after': 'key=********\n'}


# Output that carries the key's value, from a tool that should not print it; none may
# come back.
KEY_OUTPUT = [
    (inventory, (T, 0, J(parameters={'key': 987654}, unreadable={}), '')),
    (inventory, (T, 0, J(parameters={'serial-nr': 1}, unreadable={}) + 'key=987654\n', '')),
    (inventory, (T, 0, 'key=987654\n', '')),
    (verify, (T, {'key': 4242}, ['key'], 1,
              C(False, {'key': {'want': 4242, 'have': 987654}}), '')),
    (verify, (T, {'key': 4242}, ['key'], 1, 'key: want 4242, have 987654\n', '')),
    (provisioning, (T, {'key': 4242}, ['key'], 0, 'Success setting key=987654\n', '', False)),
    (provisioning, (T, {'key': 4242}, ['key'], 0, F(['key'], []) + 'Unchanged key=987654\n', '', True)),
    (provisioning, (T, {'key': 4242}, ['key'], 2, '', "-:1: bad value `987654x'\n", False)),
    (provisioning, (T, {'key': 4242}, ['key'], 1,
                    F([], [], refused={'key': {'want': 4242, 'have': 987654}}, unreadable={}),
                    'key: Parameter is already set!\n', False)),
]


@pytest.mark.parametrize('fn,args', KEY_OUTPUT)
def test_no_key_value_comes_back(fn, args):
    got = outcome(fn, *args)
    assert got[0] == 'failed'
    assert '987654' not in repr(got) and '4242' not in repr(got)


@pytest.mark.parametrize('line,codes,want', [
    ('key: want 1, have 2', None, 'key: want ********, have ********'),
    ('Would set key=3', None, 'Would set key=********'),
    ("key: bad value `3x'", None, "key: bad value `********x'"),
    ('key: Error -5', None, 'key: Error ********'),
    ('key: Error -5', {'key': -5}, 'key: Error -5'),
    ('key: Error -5', {'vswr-max': -5}, 'key: Error ********'),
    ('key-max: want 1', None, 'key-max: want 1'),
    ('serial-nr: want 1, have 2', None, 'serial-nr: want 1, have 2'),
    ('{"parameters":{"key":77,"serial-nr":1}}', None, '{"parameters":{"key":"********","serial-nr":1}}'),
    ('{"differences":{"key":{"want":1,"have":2}}}', None, '{"differences":{"key":"********"}}'),
    ('{"differences":{"key":{}},"written":["key"]}', None, '{"differences":{"key":{}},"written":["key"]}'),
])
def test_mask_line(line, codes, want):
    assert mask_line(line, codes=codes) == want
