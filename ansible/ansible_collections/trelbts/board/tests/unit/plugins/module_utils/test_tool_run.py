# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# The tool run for real, by small shell scripts in its place: whatever the tool does
# with its standard input, the module gets its status and both of its streams whole.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json

import pytest

from ansible.module_utils import basic
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import ToolFailure
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import run

# More than any pipe holds, so that a tool that reads none of it surely breaks the pipe
# while the text is still being written.
TEXT = 'boot-count=5\n' * (1 << 17)
MUCH = 'x' * (1 << 18)

RUNS = [
    # what it proves, the script, the text on its input, status, stdout, stderr
    ('a tool that exits at once, reading nothing: its status and message',
     'echo "$0: unrecognized option \'--json\'" >&2; exit 2', TEXT,
     2, '', "%(tool)s: unrecognized option '--json'\n"),
    ('a tool that closes its input, then answers at length on both streams',
     'exec 0<&-; head -c %d /dev/zero | tr "\\0" x; echo; echo done >&2; exit 1' % len(MUCH),
     TEXT, 1, MUCH + '\n', 'done\n'),
    ('a tool that reads one line and exits with status 0, saying nothing',
     'read -r line; exit 0', TEXT, 0, '', ''),
    ('a tool that reads every byte', 'wc -c', TEXT, 0, '%d\n' % len(TEXT), ''),
    ('no text: the input is empty, not the module\'s own', 'wc -c', None, 0, '0\n', ''),
]


@pytest.fixture
def module(monkeypatch):
    monkeypatch.setattr(basic, '_ANSIBLE_ARGS', json.dumps({'ANSIBLE_MODULE_ARGS': {}}).encode())
    return basic.AnsibleModule(argument_spec={})


@pytest.mark.parametrize('what,script,text,rc,out,err', RUNS, ids=[r[0] for r in RUNS])
def test_the_tools_answer_whatever_it_reads(module, tmp_path, what, script, text, rc, out, err):
    tool = tmp_path / 'tool'
    tool.write_text('#!/bin/sh\n' + script + '\n')
    tool.chmod(0o755)
    got = run(module, [str(tool), '--json', '--check', '-'], text)
    assert got == (rc, out, err % {'tool': tool})


def test_a_tool_that_cannot_start_says_why(module, tmp_path):
    for path, why in ((tmp_path / 'none', 'No such file or directory'), (tmp_path, 'Permission denied')):
        with pytest.raises(ToolFailure) as e:
            run(module, [str(path), '--json', '--version'], TEXT)
        assert e.value.msg == '%s: %s' % (path, why)
