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
  - Runs C(trelbts-util --all) once on the managed board and returns every parameter it
    prints as data, and the error code of each one it could not read.
  - The values are one moment of the board, as the tool reads a dump (their shared
    locks are held together until every one is read).
  - Reads only; never reports C(changed). C(gps-fix) and C(key) are not read.
  - A board where some values cannot be read is not a failure, as long as at least one
    value was read; the others are under C(unreadable).
options:
  tool:
    description:
      - The tool to run on the board, a path or a name looked up in C(PATH).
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

- name: Fail on a board with a parameter that cannot be read
  ansible.builtin.assert:
    that: board.unreadable == {}
'''

RETURN = r'''
parameters:
  description: Each parameter read, by name, to its value.
  returned: success
  type: dict
  sample: {"serial-nr": 1234567, "hours-running": 1043, "boot-count": 211, "vswr-max": 30}
unreadable:
  description:
    - Each parameter that could not be read, by name, to the tool's negative error code
      (-2 no file, -5 no number, -11 lock not got in time, ...).
  returned: when the tool ran
  type: dict
  sample: {"vswr-max": -5}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    ToolFailure, inventory)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def main():
    module = AnsibleModule(
        argument_spec=dict(tool=dict(type='str', default='trelbts-util')),
        supports_check_mode=True,
    )
    try:
        tool = find_tool(module)
        rc, out, err = run(module, [tool, '--all'])
        parameters, unreadable = inventory(tool, rc, out, err)
    except ToolFailure as e:
        module.fail_json(msg=e.msg, **e.result)
    module.exit_json(changed=False, parameters=parameters, unreadable=unreadable)


if __name__ == '__main__':
    main()
