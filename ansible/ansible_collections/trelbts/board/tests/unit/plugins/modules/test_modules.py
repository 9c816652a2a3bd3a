# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# Both modules run whole, as Ansible runs them, against a tool that answers each command
# line with canned output: which runs they make, in what order, and the result they
# print, secrets masked as Ansible masks them.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common import warnings
from ansible_collections.trelbts.board.plugins.module_utils import tool_run
from ansible_collections.trelbts.board.plugins.modules import board_facts, parameters, parameters_info

TOOL = '/opt/trelbts-util'
NAMES = ['temp-pa-max', 'vswr-max', 'gps-fix', 'serial-nr', 'boot-count', 'key']
VERSION = json.dumps({'version': '1.3.0', 'parameter_directory': '/run/x',
                      'parameters': NAMES}) + '\n'


class Board(object):
    """The tool's answers, by command line after the tool, and the runs made."""

    def __init__(self, answers):
        self.answers = answers
        self.runs = []

    def spawn(self, args, data, env):
        assert args[0] == TOOL
        self.runs.append((' '.join(args[1:]), data))
        rc, out, err = self.answers[' '.join(args[1:])]
        return rc, out.encode(), err.encode()


LOGGED = []


def module_run(monkeypatch, capsys, main, answers, **args):
    """The result that MAIN prints, and the runs it made of the tool; what it would
    log on the board in LOGGED. With ANSWERS None, the tool named is run for real."""
    board = Board(answers)
    args.setdefault('tool', TOOL)
    monkeypatch.setattr(basic, '_ANSIBLE_ARGS', json.dumps({'ANSIBLE_MODULE_ARGS': args}).encode())
    if answers is not None:
        monkeypatch.setattr(tool_run, 'spawn', board.spawn)
    monkeypatch.setattr(basic.AnsibleModule, 'log',
                        lambda self, msg, log_args=None: LOGGED.append((msg, log_args)))
    monkeypatch.setattr(warnings, '_global_warnings', [])
    del LOGGED[:]
    with pytest.raises(SystemExit):
        main()
    out = capsys.readouterr().out
    return json.loads(out), board.runs


CHECK = '--json --check -'
FILE = '--json --file -'
TEXT = 'vswr-max=30\nserial-nr=1234567\nkey=4242\n'
DIFFERS = json.dumps({'match': False, 'differences': {
    'serial-nr': {'want': 1234567, 'have': -1}, 'key': {}}, 'unreadable': {}}) + '\n'
WRITTEN = json.dumps({'written': ['serial-nr', 'key'], 'unchanged': ['vswr-max']}) + '\n'
VALUES = {'serial-nr': 1234567, 'vswr-max': '30'}
KEYED = dict(values=VALUES, key='4242')


def test_a_write_asks_the_names_checks_then_writes(monkeypatch, capsys):
    result, runs = module_run(monkeypatch, capsys, parameters.main, {
        '--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''),
        FILE: (0, WRITTEN, 'serial-nr: change not recorded in the system log\n'),
    }, _ansible_diff=True, **KEYED)
    assert runs == [('--json --version', None), (CHECK, TEXT), (FILE, TEXT)]
    assert result['changed'] and 'failed' not in result
    assert (result['written'], result['unchanged']) == (['serial-nr', 'key'], ['vswr-max'])
    assert result['warnings'] == ['serial-nr: change not recorded in the system log']
    assert result['diff'] == {
        'before': 'vswr-max=30\nserial-nr=-1\nkey=******** (old)\n',
        'after': 'vswr-max=30\nserial-nr=1234567\nkey=******** (new)\n'}
    assert '4242' not in json.dumps(result)
    # The invocation, once the tool has said which are secret, shows the others.
    assert result['invocation']['module_args']['values'] == VALUES
    assert result['invocation']['module_args']['key'] == '********'
    assert [m for m, a in LOGGED if m.startswith('Invoked')] != []
    assert '4242' not in repr(LOGGED) and '1234567' not in repr(LOGGED)


def test_check_mode_and_void_warranty_reach_the_run(monkeypatch, capsys):
    dry = json.dumps({'would_write': ['serial-nr', 'key'], 'unchanged': ['vswr-max']}) + '\n'
    result, runs = module_run(monkeypatch, capsys, parameters.main, {
        '--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''),
        '--json --void-warranty -n --file -': (0, dry, 'Will void warranty on write.\n'),
    }, void_warranty=True, _ansible_check_mode=True, **KEYED)
    assert [r[0] for r in runs] == ['--json --version', CHECK, '--json --void-warranty -n --file -']
    assert result['changed'] and result['written'] == ['serial-nr', 'key']
    assert result['warnings'] == ['Will void warranty on write.']


FAILURES = [
    # what it proves, values, the tool's answers, runs made, expected result (subset)
    ('booleans and bad strings fail once the tool has said which are secret, naming each parameter',
     dict(values={'vswr-max': True, 'boot-count': '1_000'}, key='4x4'),
     {'--json --version': (0, VERSION, '')}, ['--json --version'],
     {'changed': False, 'written': [], 'unchanged': [],
      'msg': "vswr-max: a boolean (true) is not a number; YAML reads unquoted yes, no, on, "
             "off, true and false as booleans; boot-count: '1_000' is not a decimal integer "
             "(ASCII digits with an optional sign); key: '********' is not a decimal integer "
             "(ASCII digits with an optional sign)"}),
    ('a name the tool does not know fails before the board is read',
     dict(values={'serial': 1}), {'--json --version': (0, VERSION, '')}, ['--json --version'],
     {'changed': False, 'written': [], 'msg': 'unknown parameter names: serial'}),
    ('a tool too old to know --json fails with its message',
     dict(values={'serial-nr': 1}), {'--json --version': (2, '', "trelbts-util: invalid option -- 'J'\n")},
     ['--json --version'],
     {'changed': False, 'msg': "trelbts-util: invalid option -- 'J'"}),
    ('a check that prints nothing with status 0 is no match',
     dict(values={'serial-nr': 1}), {'--json --version': (0, VERSION, ''), CHECK: (0, '', '')},
     ['--json --version', CHECK],
     {'changed': False, 'msg': 'unexpected output from /opt/trelbts-util --check (status 0): '
                               'stdout: nothing; stderr: nothing'}),
    ('a line after a successful run: changed and written from the object',
     KEYED, {'--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''),
             FILE: (0, WRITTEN + 'provisioned\n', '')},
     ['--json --version', CHECK, FILE],
     {'changed': True, 'written': ['serial-nr', 'key'], 'unchanged': ['vswr-max']}),
    ('a run that printed no object: changed, written unknown',
     KEYED, {'--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''), FILE: (0, '', '')},
     ['--json --version', CHECK, FILE], {'changed': True}),
    ('values written, then a failure: changed, and the values written; an older tool, no code',
     KEYED, {'--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''),
             FILE: (1, json.dumps({'written': ['serial-nr'], 'unchanged': ['vswr-max']}) + '\n',
                    'key: Error -28\n')},
     ['--json --version', CHECK, FILE],
     {'changed': True, 'written': ['serial-nr'], 'msg': 'key: Error ********',
      'problems': ['key: Error ********'], 'write_errors': None}),
    ('the code of a failed write from the tool that lists it',
     KEYED, {'--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''),
             FILE: (1, json.dumps({'written': ['serial-nr'], 'unchanged': ['vswr-max'], 'refused': {},
                                   'unreadable': {}, 'failed': {'key': -28}}) + '\n',
                    'key: Error -28\n')},
     ['--json --version', CHECK, FILE],
     {'changed': True, 'written': ['serial-nr'], 'msg': 'key: Error -28',
      'write_errors': {'key': -28}}),
    ('an erased pattern is no value to provision without void_warranty, judged before any check',
     dict(values={'vswr-max': '0255', 'serial-nr': 5}, key=-1), {'--json --version': (0, VERSION, '')},
     ['--json --version'],
     {'changed': False, 'problems': [
         'vswr-max: 255 is an erased pattern; writing it erases the parameter, '
         'which needs void_warranty',
         'key: ******** is an erased pattern; writing it erases the parameter, '
         'which needs void_warranty']}),
    ('the key inside the values is refused, its value never shown, before the tool runs',
     dict(values={'key': '4242', 'vswr-max': 1}), {}, [],
     {'changed': False, 'msg': 'values: key: give it through the option key, which no log or result shows'}),
    ('values that are no dict, nor the text of one, fail cleanly',
     dict(values='key=4242 foo'), {}, [],
     {'changed': False, 'invocation': {'module_args': {
         'values': '********', 'key': None, 'tool': TOOL, 'void_warranty': False}},
      'msg': 'values: not a dict of parameter values, nor the text of one (a JSON object, or NAME=VALUE pairs)'}),
    ('nor JSON cut short',
     dict(values='{"key": 4242'), {}, [],
     {'changed': False, 'invocation': {'module_args': {
         'values': '********', 'key': None, 'tool': TOOL, 'void_warranty': False}},
      'msg': 'values: not a dict of parameter values, nor the text of one (a JSON object, or NAME=VALUE pairs)'}),
    ('nor text that reads as a set',
     dict(values='{4242, 1}'), {}, [],
     {'changed': False, 'invocation': {'module_args': {
         'values': '********', 'key': None, 'tool': TOOL, 'void_warranty': False}},
      'msg': 'values: not a dict of parameter values, nor the text of one (a JSON object, or NAME=VALUE pairs)'}),
    ('nor a dict whose names are no text',
     dict(values='{1: 4242, "vswr-max": 1}'), {}, [],
     {'changed': False, 'msg': 'values: not a dict of parameter values, nor the text of one '
                               '(a JSON object, or NAME=VALUE pairs)'}),
]


@pytest.mark.parametrize('what,values,answers,runs,want', FAILURES, ids=[c[0] for c in FAILURES])
def test_parameters_failures(monkeypatch, capsys, what, values, answers, runs, want):
    # At -vvv, as a failure of argument validation: no traceback in the result.
    result, made = module_run(monkeypatch, capsys, parameters.main, answers, _ansible_verbosity=3, **values)
    assert result['failed'] and [r[0] for r in made] == runs
    assert 'exception' not in result
    assert dict((k, result.get(k)) for k in want) == want
    if 'written' not in want and want['changed']:
        assert 'written' not in result and 'unchanged' not in result
    assert '4x4' not in json.dumps(result) and '4242' not in json.dumps(result)
    assert '4x4' not in repr(LOGGED) and '4242' not in repr(LOGGED)


def test_nothing_to_set_runs_nothing(monkeypatch, capsys):
    result, runs = module_run(monkeypatch, capsys, parameters.main, {}, values={})
    assert runs == [] and not result['changed'] and result['written'] == []


SECRET_SERIAL = json.dumps({'version': '1.4.0', 'parameter_directory': '/run/x',
                            'parameters': NAMES, 'secret': ['key', 'serial-nr']}) + '\n'
INFO = json.dumps({'parameters': {'gps-fix': 3}, 'unreadable': {'serial-nr': -2}}) + '\n'

INFO_CASES = [
    # what it proves, names, the tool's answers, runs made, expected result (subset)
    ('the dump', None,
     {'--json --all': (0, json.dumps({'parameters': {'serial-nr': 1}, 'unreadable': {}}) + '\n', '')},
     ['--json --all'], {'parameters': {'serial-nr': 1}, 'unreadable': {}}),
    ('names after the options end, each once, once the tool has said which are secret',
     ['gps-fix', 'serial-nr', 'gps-fix'],
     {'--json --version': (0, VERSION, ''),
      '--json --all -- gps-fix serial-nr': (1, INFO, 'serial-nr: Error -2\n')},
     ['--json --version', '--json --all -- gps-fix serial-nr'],
     {'parameters': {'gps-fix': 3}, 'unreadable': {'serial-nr': -2}}),
    ('the key is never read', ['serial-nr', 'key'], {}, [],
     {'failed': True, 'msg': 'key: not read: its value never enters a result'}),
    ('nor a parameter the tool lists as secret', ['serial-nr'],
     {'--json --version': (0, SECRET_SERIAL, '')}, ['--json --version'],
     {'failed': True, 'msg': 'serial-nr: not read: its value never enters a result'}),
    ('a name the tool does not know fails with its message', ['serial'],
     {'--json --version': (0, VERSION, ''),
      '--json --all -- serial': (2, '', "`serial' is not a valid parameter\n")},
     ['--json --version', '--json --all -- serial'], {'failed': True, 'msg': "`serial' is not a valid parameter"}),
]


@pytest.mark.parametrize('what,names,answers,runs,want', INFO_CASES, ids=[c[0] for c in INFO_CASES])
def test_parameters_info(monkeypatch, capsys, what, names, answers, runs, want):
    result, made = module_run(monkeypatch, capsys, parameters_info.main, answers, names=names)
    assert [r[0] for r in made] == runs and not result.get('changed')
    assert dict((k, result.get(k)) for k in want) == want


REFUSED = json.dumps({'written': [], 'unchanged': [], 'refused': {
    'serial-nr': {'want': 1234567, 'have': 7654321}, 'key': {}}, 'unreadable': {'vswr-max': -2}}) + '\n'
REFUSAL_LINES = 'vswr-max: Error -2\nserial-nr: Parameter is already set!\nkey: Parameter is already set!\n'

REFUSALS = [
    # what it proves, check mode, the run's object, expected result (subset)
    ('a refusal says what the board holds, and returns the tool\'s refused and unreadable',
     False, REFUSED,
     {'changed': False, 'written': [],
      'refused': {'serial-nr': {'want': 1234567, 'have': 7654321}, 'key': {}},
      'unreadable': {'vswr-max': -2},
      'problems': ['vswr-max: Error -2',
                   'serial-nr: Parameter is already set! (the board holds 7654321, the task wants 1234567)',
                   'key: Parameter is already set!']}),
    ('the same in check mode', True, REFUSED.replace('"written"', '"would_write"'),
     {'changed': False, 'refused': {'serial-nr': {'want': 1234567, 'have': 7654321}, 'key': {}},
      'msg': 'vswr-max: Error -2; serial-nr: Parameter is already set! (the board holds 7654321, '
             'the task wants 1234567); key: Parameter is already set!'}),
    ('a tool without the members: its lines as they are, and nothing more', False,
     json.dumps({'written': [], 'unchanged': []}) + '\n',
     {'changed': False, 'refused': None, 'unreadable': None,
      'problems': ['vswr-max: Error -2', 'serial-nr: Parameter is already set!',
                   'key: Parameter is already set!']}),
]


@pytest.mark.parametrize('what,check,obj,want', REFUSALS, ids=[c[0] for c in REFUSALS])
def test_a_refusal_tells_what_the_board_holds(monkeypatch, capsys, what, check, obj, want):
    run = '--json -n --file -' if check else FILE
    result, runs = module_run(monkeypatch, capsys, parameters.main, {
        '--json --version': (0, VERSION, ''), CHECK: (1, DIFFERS, ''), run: (1, obj, REFUSAL_LINES),
    }, _ansible_check_mode=check, **KEYED)
    assert result['failed'] and [r[0] for r in runs] == ['--json --version', CHECK, run]
    assert dict((k, result.get(k)) for k in want) == want
    assert '4242' not in json.dumps(result) and '4242' not in repr(LOGGED)


def test_what_the_tool_lists_as_secret_is_hidden_as_the_key_is(monkeypatch, capsys):
    differs = json.dumps({'match': False, 'differences': {'serial-nr': {}, 'key': {}},
                          'unreadable': {}}) + '\n'
    result, runs = module_run(monkeypatch, capsys, parameters.main, {
        '--json --version': (0, SECRET_SERIAL, ''), CHECK: (1, differs, ''), FILE: (0, WRITTEN, ''),
    }, _ansible_diff=True, **KEYED)
    assert result['changed'] and result['written'] == ['serial-nr', 'key']
    assert result['diff']['after'] == 'vswr-max=30\nserial-nr=******** (new)\nkey=******** (new)\n'
    assert result['invocation']['module_args']['values']['serial-nr'] == '********'
    # The board's log of the invocation waits for the tool's list.
    assert [m for m, a in LOGGED if m.startswith('Invoked')] != []
    for text in (json.dumps(result), repr(LOGGED)):
        assert '1234567' not in text and '4242' not in text


def test_a_task_with_no_log_logs_no_invocation(monkeypatch, capsys):
    for no_log, logged in ((False, 1), (True, 0)):
        module_run(monkeypatch, capsys, parameters.main, {
            '--json --version': (0, VERSION, ''), CHECK: (0, json.dumps(
                {'match': True, 'differences': {}, 'unreadable': {}}) + '\n', '')},
            _ansible_no_log=no_log, **KEYED)
        assert len([m for m, a in LOGGED if m.startswith('Invoked')]) == logged


CHECKED = '--json --check -'
ALL = json.dumps({'parameters': {'serial-nr': 7654321, 'vswr-max': 30}, 'unreadable': {}}) + '\n'

EXPECT_CASES = [
    # what it proves, expect, the check's answer (None: no check), expected result (subset)
    ('the board holds what is expected', dict(expect={'vswr-max': 30, 'serial-nr': '7654321'}),
     (0, json.dumps({'match': True, 'differences': {}, 'unreadable': {}}) + '\n', ''),
     {'match': True, 'differences': {}, 'failed': None}),
    ('drift is data, not a failure; the key only that it differs; an unreadable one its code',
     dict(expect={'serial-nr': 1234567, 'vswr-max': 31}, key=4242),
     (1, json.dumps({'match': False,
                     'differences': {'serial-nr': {'want': 1234567, 'have': 7654321}, 'key': {}},
                     'unreadable': {'vswr-max': -5}}) + '\n', 'vswr-max: Error -5\n'),
     {'match': False, 'failed': None, 'warnings': None,
      'differences': {'serial-nr': {'want': 1234567, 'have': 7654321}, 'key': {},
                      'vswr-max': {'want': 31, 'unreadable': -5}}}),
    ('nothing expected is a match, with no check run', dict(expect={}), None,
     {'match': True, 'differences': {}}),
    ('a value that is no number fails before the board is read', dict(expect={'vswr-max': 'x'}), None,
     {'failed': True, 'match': None,
      'msg': "vswr-max: 'x' is not a decimal integer (ASCII digits with an optional sign)"}),
]


@pytest.mark.parametrize('what,expect,check,want', EXPECT_CASES, ids=[c[0] for c in EXPECT_CASES])
def test_parameters_info_expect(monkeypatch, capsys, what, expect, check, want):
    answers = {'--json --version': (0, VERSION, ''), '--json --all': (0, ALL, '')}
    if check:
        answers[CHECKED] = check
    result, runs = module_run(monkeypatch, capsys, parameters_info.main, answers, **expect)
    assert not result.get('changed')
    assert dict((k, result.get(k)) for k in want) == want
    if not want.get('failed'):
        assert result['parameters'] == json.loads(ALL)['parameters']
        assert [r[0] for r in runs] == ['--json --version', '--json --all'] + ([CHECKED] if check else [])
    assert '4242' not in json.dumps(result) and '4242' not in repr(LOGGED)


def test_a_tool_that_reads_none_of_its_text_is_heard(monkeypatch, capsys, tmp_path):
    # Names so many and long that their text (a MiB) cannot fit in a pipe: the module
    # is still writing it when the tool has exited.
    names = ['p%04d-%s' % (i, 'x' * 1000) for i in range(1 << 10)]
    (tmp_path / 'version.json').write_text(json.dumps(
        {'version': '1.3.0', 'parameter_directory': '/run/x', 'parameters': names}) + '\n')
    tool = tmp_path / 'trelbts-util'
    tool.write_text('#!/bin/sh\n'
                    'case " $* " in *" --version "*) exec cat "${0%/*}/version.json" ;; esac\n'
                    'echo "$0: unrecognized option \'--check\'" >&2; exit 2\n')
    tool.chmod(0o755)
    result, runs = module_run(monkeypatch, capsys, parameters.main, None, tool=str(tool),
                              values=dict((n, 1) for n in names))
    assert result['failed'] and not result['changed']
    assert result['msg'] == "%s: unrecognized option '--check'" % tool


# The key's forms, as a playbook may give them: each kept out of the log of the
# invocation and of the result, given through its option or inside the values.
KEY_FORMS = ['987654\n', '987654\r', '98\\7654', ' 987654', '987654\u2028', '987654\t', 987654]


@pytest.mark.parametrize('key', KEY_FORMS, ids=repr)
@pytest.mark.parametrize('main,option', [(parameters.main, 'values'), (parameters_info.main, 'expect')])
def test_the_key_reaches_no_log_in_any_form(monkeypatch, capsys, main, option, key):
    answers = {'--json --version': (0, VERSION, ''),
               '--json --all': (0, ALL, ''),
               CHECK: (1, json.dumps({'match': False, 'differences': {'key': {}}, 'unreadable': {}}) + '\n', ''),
               FILE: (0, json.dumps({'written': ['key'], 'unchanged': []}) + '\n', '')}
    for args in ({option: {'vswr-max': 30}, 'key': key}, {'key': key}, {option: {'key': key, 'vswr-max': 30}}):
        result, runs = module_run(monkeypatch, capsys, main, answers, **args)
        if 'key' in args.get(option, {}):
            assert result['failed'] and runs == []
        elif option not in args:
            # An integer is a key; text with more than its digits is refused, unshown.
            assert bool(result.get('failed')) == (not isinstance(key, int))
        assert LOGGED and not [m for m, a in LOGGED if not m.startswith('Invoked')]
        for text in (json.dumps(result), repr(LOGGED), str(LOGGED)):
            assert '987654' not in text and '98\\\\7654' not in text


def test_values_stay_hidden_until_the_tool_has_said_which_are_secret(monkeypatch, capsys, tmp_path):
    # A task that fails before the tool is asked, and one that fails when it answers.
    for tool, answers in ((str(tmp_path / 'none'), None), (TOOL, {'--json --version': (2, '', 'no\n')})):
        result, runs = module_run(monkeypatch, capsys, parameters.main, answers, tool=tool,
                                  values={'serial-nr': '1234567', 'vswr-max': 31})
        assert result['failed']
        assert result['invocation']['module_args']['values'] == {'serial-nr': '********', 'vswr-max': '********'}
        for text in (json.dumps(result), repr(LOGGED)):
            assert '1234567' not in text and '31' not in text
    # Once the tool lists serial-nr as secret, the others show again.
    result, runs = module_run(monkeypatch, capsys, parameters.main, {
        '--json --version': (0, SECRET_SERIAL, ''), CHECK: (2, '', 'vswr-max: no 31\n')},
        values={'serial-nr': '1234567', 'vswr-max': 31})
    assert result['msg'] == 'vswr-max: no 31'
    assert result['invocation']['module_args']['values'] == {'serial-nr': '********', 'vswr-max': 31}
    assert '1234567' not in json.dumps(result) + repr(LOGGED)


FACTS_VERSION = json.dumps({'version': '1.4.0', 'parameter_directory': '/run/x', 'parameters': NAMES,
                            'secret': ['key']}) + '\n'


@pytest.mark.parametrize('check', [False, True])
def test_board_facts(monkeypatch, capsys, check):
    dump = json.dumps({'parameters': {'temp-pa-max': 255, 'vswr-max': -1, 'serial-nr': 65535,
                                      'boot-count': 3}, 'unreadable': {'gps-fix': -2}}) + '\n'
    result, runs = module_run(monkeypatch, capsys, board_facts.main, {
        '--json --version': (0, FACTS_VERSION, ''), '--json --all': (1, dump, 'gps-fix: Error -2\n')},
        _ansible_check_mode=check)
    assert [r[0] for r in runs] == ['--json --version', '--json --all']
    assert not result['changed'] and 'failed' not in result and 'warnings' not in result
    assert result['ansible_facts'] == {'trelbts_board': {
        'parameters': {'temp-pa-max': 255, 'vswr-max': -1, 'serial-nr': 65535, 'boot-count': 3},
        'unreadable': {'gps-fix': -2}, 'erased': ['temp-pa-max', 'vswr-max', 'serial-nr'],
        'version': '1.4.0', 'parameter_directory': '/run/x'}}


def test_board_facts_never_hold_a_secret(monkeypatch, capsys):
    dump = json.dumps({'parameters': {'key': 987654, 'boot-count': 3}, 'unreadable': {}}) + '\n'
    result, runs = module_run(monkeypatch, capsys, board_facts.main, {
        '--json --version': (0, FACTS_VERSION, ''), '--json --all': (0, dump, '')})
    assert result['failed'] and 'ansible_facts' not in result and '987654' not in json.dumps(result)
