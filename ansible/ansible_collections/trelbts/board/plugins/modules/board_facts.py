#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: board_facts
short_description: The board's parameters as facts
version_added: 2.2.0
description:
  - "Sets the fact C(trelbts_board) of the managed board from its C(trelbts-util): the
    tool's version and parameter directory (C(trelbts-util --json --version)), and
    every parameter that C(trelbts-util --json --all) reads, as
    M(trelbts.board.parameters_info) reads them without I(names)."
  - The values are one moment of the board, read under the tool's shared locks.
  - A parameter that the tool lists as secret, such as C(key), is never read. Without
    I(names), C(gps-fix) is not read either, as C(trelbts-util --all) does not print it.
  - A board where some values cannot be read is not a failure, as long as at least one
    value was read; the others are under C(unreadable).
  - Reads only; never reports C(changed).
options: {}
extends_documentation_fragment:
  - trelbts.board.board
attributes:
  check_mode:
    description: Runs the same in check mode; it only reads.
    support: full
  diff_mode:
    description: Returns no diff; it changes nothing.
    support: none
  facts:
    description: Sets the fact C(trelbts_board).
    support: full
seealso:
  - module: trelbts.board.parameters_info
  - module: trelbts.board.parameters
author:
  - trelbts-util maintainers (@trelbts)
'''

EXAMPLES = r'''
- name: Gather the board's facts
  trelbts.board.board_facts:

- name: Show the serial number
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }}: {{ ansible_facts.trelbts_board.parameters['serial-nr'] }}"

- name: Fail on a board with a limit that is still erased
  ansible.builtin.assert:
    that: ansible_facts.trelbts_board.erased | select('match', '^(temp|volt|pwr|vswr)-') | list == []
'''

RETURN = r'''
ansible_facts:
  description: The facts of the board.
  returned: success
  type: complex
  contains:
    trelbts_board:
      description: The board's parameters, and the tool that read them.
      returned: success
      type: complex
      contains:
        parameters:
          description: Each parameter read, by name, to its value; never a secret one.
          returned: success
          type: dict
          sample: {"serial-nr": 1234567, "hours-running": 1043, "vswr-max": -1}
        unreadable:
          description: Each parameter that could not be read, by name, to the tool's negative error code.
          returned: success
          type: dict
          sample: {"boot-count": -2}
        erased:
          description:
            - The parameters read that hold an erased pattern (-1, 255 or 65535), in
              catalogue order.
          returned: success
          type: list
          elements: str
          sample: ["vswr-max"]
        version:
          description: The version of the board's C(trelbts-util).
          returned: success
          type: str
          sample: "1.5.0"
        parameter_directory:
          description: The directory where the board's C(trelbts-util) keeps the parameters.
          returned: success
          type: str
          sample: /var/run/trelbts-mgr
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    DECLARED_SECRET, ERASED, ToolFailure, described, inventory)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def main():
    module = AnsibleModule(argument_spec=dict(tool=dict(type='str', default='trelbts-util')),
                           supports_check_mode=True)
    try:
        tool = find_tool(module)
        about = described(tool, *run(module, [tool, '--json', '--version']))
        secret = frozenset(about.get('secret', DECLARED_SECRET)) | DECLARED_SECRET
        rc, out, err = run(module, [tool, '--json', '--all'])
        parameters, unreadable, notes = inventory(tool, rc, out, err, secret=secret)
    except ToolFailure as e:
        failure = e
    else:
        failure = None
    # Left outside the handler, so that the failure carries no traceback.
    if failure is not None:
        result = dict((k, v) for k, v in failure.result.items() if k == 'problems')
        module.fail_json(msg=failure.msg, **result)
    for line in notes:
        module.warn(line)
    erased = [n for n in about['parameters'] if parameters.get(n) in ERASED]
    module.exit_json(changed=False, ansible_facts=dict(trelbts_board=dict(
        parameters=parameters, unreadable=unreadable, erased=erased,
        version=about['version'], parameter_directory=about['parameter_directory'])))


if __name__ == '__main__':
    main()
