#!/usr/bin/python
# -*- coding: utf-8 -*-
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
    each one it could not read.
  - It reads only the one JSON object that the tool prints. Output that is not one
    object (nothing at all, more lines, a tool too old to know C(--json)) fails the
    task with the tool's output in the message.
  - The values are one moment of the board, as the tool reads a dump (their shared
    locks are held together until every one is read).
  - Reads only; never reports C(changed). Without I(names), C(gps-fix) and C(key) are
    not read, as C(trelbts-util --all) does not print them.
  - A board where some values cannot be read is not a failure, as long as at least one
    value was read; the others are under C(unreadable).
  - Reading needs only read access to the parameter files.
options:
  names:
    description:
      - The parameters to read, any that the board's C(trelbts-util) knows but C(key),
        whose value never enters a result (naming it fails the task). A name given twice
        is read once; a name the tool does not know fails the task with the tool's
        message.
      - Empty or not given, every parameter that C(trelbts-util --all) prints.
    type: list
    elements: str
    version_added: 2.0.0
  tool:
    description:
      - The tool to run on the board, a path or a name looked up in C(PATH). It must
        know C(--json).
    type: str
    default: trelbts-util
attributes:
  check_mode:
    description: Runs the same in check mode; it only reads.
    support: full
  diff_mode:
    description: Returns no diff; it changes nothing.
    support: none
seealso:
  - module: trelbts.board.parameters
author:
  - Seed 49d61c0b maintainers (!UNKNOWN)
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
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    SECRET, ToolFailure, inventory)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def main():
    module = AnsibleModule(
        argument_spec=dict(
            names=dict(type='list', elements='str'),
            tool=dict(type='str', default='trelbts-util'),
        ),
        supports_check_mode=True,
    )
    names = []
    for n in module.params['names'] or []:
        if n not in names:
            names.append(n)
    secret = [n for n in names if n in SECRET]
    if secret:
        module.fail_json(msg='%s: not read: its value never enters a result' % ', '.join(secret))
    try:
        tool = find_tool(module)
        rc, out, err = run(module, [tool, '--json', '--all'] + (['--'] + names if names else []))
        parameters, unreadable, notes = inventory(tool, rc, out, err, names)
    except ToolFailure as e:
        module.fail_json(msg=e.msg, **e.result)
    for line in notes:
        module.warn(line)
    module.exit_json(changed=False, parameters=parameters, unreadable=unreadable)


if __name__ == '__main__':
    main()
