#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: parameters_info
short_description: Read the board's parameters
version_added: 1.0.0
description:
  - Runs C(trelbts-util --json --all) once on the managed board, with the parameters of
    I(names) if given, and returns every parameter read as data, and the error code of
    each one it could not read. With I(names) or I(expect), it first asks the tool for
    its parameter names and which of them are secret (C(trelbts-util --json
    --version)).
  - It reads only the one JSON object that the tool prints. Output that is not one
    object (nothing at all, more lines, a tool too old to know C(--json)) fails the
    task with the tool's output in the message.
  - The values are one moment of the board, as the tool reads a dump (their shared
    locks are held together until every one is read).
  - Reads only; never reports C(changed). Without I(names), C(gps-fix) and C(key) are
    not read, as C(trelbts-util --all) does not print them.
  - A board where some values cannot be read is not a failure, as long as at least one
    value was read; the others are under C(unreadable).
  - With I(expect), it also checks the board against those values as C(trelbts-util
    --check) checks a provisioning file (C(trelbts-util --json --check -)), and returns I(match) and I(differences); a
    board that differs is not a failure, so one task makes a fleet's report of drift.
  - The key's expected value is given through I(key), beside I(expect) or alone.
  - Reading needs only read access to the parameter files.
options:
  names:
    description:
      - The parameters to read, any that the board's C(trelbts-util) knows but C(key)
        and the others it lists as secret, whose values never enter a result (naming
        one fails the task). A name given twice
        is read once; a name the tool does not know fails the task with the tool's
        message.
      - Empty or not given, every parameter that C(trelbts-util --all) prints.
    type: list
    elements: str
    version_added: 2.0.0
  expect:
    description:
      - The values the board should hold, by parameter name, as I(values) of
        M(trelbts.board.parameters) takes them (the key's through I(key)). A value that
        is no int32 fails the task before the board is read.
      - As I(values), the option is C(no_log) as a whole until the tool has said which
        parameters are secret; the value of every one it lists never appears in the
        result or a log line, and as Ansible does for every secret option, it is hidden
        wherever it appears in other text of the result, so a short secret hides those
        digits of other values too.
    type: raw
    version_added: 2.1.0
extends_documentation_fragment:
  - trelbts.board.board
  - trelbts.board.board.key
attributes:
  check_mode:
    description: Runs the same in check mode; it only reads.
    support: full
  diff_mode:
    description: Returns no diff; it changes nothing.
    support: none
seealso:
  - module: trelbts.board.parameters
  - module: trelbts.board.board_facts
author:
  - trelbts-util maintainers (@trelbts)
'''

EXAMPLES = r'''
- name: Read the board's parameters
  trelbts.board.parameters_info:
  register: board

- name: Show the serial number
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }}: {{ board.parameters['serial-nr'] }}"

- name: Read the GPS fix and the serial number
  trelbts.board.parameters_info:
    names: [gps-fix, serial-nr]
  register: fix

- name: Report the boards that differ from their class's limits, failing none
  trelbts.board.parameters_info:
    expect:
      temp-pa-max: 100
      vswr-max: 30
  register: limits

- name: Show what differs
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }}: {{ limits.differences }}"
  when: not limits.match

- name: Check the key against the vaulted one; the result says only whether it differs
  trelbts.board.parameters_info:
    key: "{{ vault_board_key }}"
  register: keyed

- name: Fail on a board with a parameter that cannot be read
  ansible.builtin.assert:
    that: board.unreadable == {}
'''

RETURN = r'''
parameters:
  description: Each parameter read, by name, to its value.
  returned: when the tool printed its result object
  type: dict
  sample: {"serial-nr": 1234567, "hours-running": 1043, "boot-count": 211, "vswr-max": 30}
unreadable:
  description:
    - Each parameter that could not be read, by name, to the tool's negative error code
      (-2 no file, -5 no number, -11 lock not got in time, ...).
  returned: when the tool printed its result object
  type: dict
  sample: {"vswr-max": -5}
match:
  description: Whether the board holds every value of I(expect), and the key of I(key).
  returned: when I(expect) or I(key) is given
  type: bool
  sample: false
differences:
  description:
    - Each parameter of I(expect) that the board does not hold, by name, to what is
      wanted and what the board holds (C(want), C(have)), or, when it could not be
      read, what is wanted and the tool's error code (C(want), C(unreadable)). A secret
      one, such as C(key), shows neither value (an empty dict, or only C(unreadable)).
  returned: when I(expect) or I(key) is given
  type: dict
  sample: {"vswr-max": {"want": 30, "have": 25}, "key": {}, "gps-fix": {"want": 12, "unreadable": -2}}
'''

from ansible_collections.trelbts.board.plugins.module_utils.board_module import BoardModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    ToolFailure, catalogue, checked_values, drift, inventory, provisioning_text)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def never_read(board, names):
    secret = [n for n in names if n in board.secret_names]
    if secret:
        board.leave(failed=True, msg='%s: not read: its value never enters a result' % ', '.join(secret))


def main():
    board = BoardModule('expect', argument_spec=dict(
        names=dict(type='list', elements='str'),
        tool=dict(type='str', default='trelbts-util'),
    ), supports_check_mode=True)
    module = board.module
    names = []
    for n in module.params['names'] or []:
        if n not in names:
            names.append(n)
    never_read(board, names)
    expect = board.values()
    result = dict(changed=False)
    try:
        tool = find_tool(module)
        # Named parameters and a check need the tool's secret names; a dump has none.
        if names or expect is not None:
            catalogued, secret = catalogue(tool, *run(module, [tool, '--json', '--version']))
            board.learn(secret)
            never_read(board, names)
        wanted = checked_values(expect or {}, board.secret_names)
        rc, out, err = run(module, [tool, '--json', '--all'] + (['--'] + names if names else []))
        result['parameters'], result['unreadable'], notes = inventory(tool, rc, out, err, names, board.secret_names)
        if expect is not None:
            result['match'], result['differences'] = True, {}
        if wanted:
            text, order = provisioning_text(wanted, catalogued)
            rc, out, err = run(module, [tool, '--json', '--check', '-'], text)
            result['match'], result['differences'], more = drift(tool, wanted, order, rc, out, err, board.secret)
            notes += more
    except ToolFailure as e:
        failure = e
    else:
        failure = None
    # Left outside the handler, so that the failure carries no traceback.
    if failure is not None:
        board.leave(failed=True, msg=failure.msg, **failure.result)
    for line in notes:
        module.warn(line)
    board.leave(**result)


if __name__ == '__main__':
    main()
