#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: parameters
short_description: Set the board's parameters to given values
version_added: 1.0.0
description:
  - Brings parameters of the managed board to the values given, through the board's
    C(trelbts-util); the module never touches a parameter file itself, so the tool's
    locking and its write-once rule apply.
  - It first compares the board with I(values) (C(trelbts-util --check -)). When every
    parameter already holds its value, nothing is written and C(changed) is false.
  - Otherwise it runs the values as a provisioning file (C(trelbts-util --file -)). The
    tool locks and checks every parameter named before the first write, so a refusal
    writes nothing. A parameter that holds its value already is not written.
  - In check mode it makes the tool's dry run (C(-n)) instead, which makes the same
    checks under the same locks and writes nothing; a refusal fails as it would for real.
  - A value that is set (anything but the erased patterns -1, 255 and 65535) is
    overwritten only with I(void_warranty). Overriding a set value voids the board's
    warranty.
options:
  values:
    description:
      - The parameters to set, by name, to their int32 values. Parameters not named are
        neither read nor written.
    type: dict
    required: true
    suboptions:
      temp-supply-max:
        description: A temperature limit.
        type: int
      temp-soc-max:
        description: A temperature limit.
        type: int
      temp-fpga-max:
        description: A temperature limit.
        type: int
      temp-rmsdet-max:
        description: A temperature limit.
        type: int
      temp-ocxo-max:
        description: A temperature limit.
        type: int
      temp-tx-max:
        description: A temperature limit.
        type: int
      temp-pa-max:
        description: A temperature limit.
        type: int
      volt-supply-max:
        description: The supply voltage limit.
        type: int
      pwr-supply-max:
        description: A power limit.
        type: int
      pwr-pa-max:
        description: A power limit.
        type: int
      vswr-max:
        description: The VSWR limit.
        type: int
      gps-fix:
        description: The GPS fix.
        type: int
      serial-nr:
        description: The board's serial number.
        type: int
      hours-running:
        description: The count of hours running.
        type: int
      boot-count:
        description: The count of boots.
        type: int
      key:
        description:
          - The key. Its value never appears in the result, the diff or a log line of
            the module; the diff shows C(********), marked C((old)) and C((new)) when it
            changes.
          - Ansible also hides the value wherever it appears in other text of the
            result, as for every secret option, so a short key hides those digits of
            other values too.
        type: int
  void_warranty:
    description:
      - Overwrite values that are already set (C(--void-warranty)). This voids the
        board's warranty.
    type: bool
    default: false
  tool:
    description:
      - The tool to run on the board, a path or a name looked up in C(PATH).
    type: str
    default: trelbts-util
attributes:
  check_mode:
    description: Can run in check mode and return what would change.
    support: full
    details: The tool's dry run, under the same locks and checks as the real run.
  diff_mode:
    description: Returns what changes, or would, in diff mode.
    support: full
    details: C(NAME=VALUE) lines of the parameters in I(values), before and after.
notes:
  - The comparison and the write are two runs of the tool; a parameter that another
    program sets to its value in between is reported under C(unchanged).
  - A failed write stops the tool's run; C(written) then says what was written.
seealso:
  - module: trelbts.board.parameters_info
author:
  - Seed 49d61c0b maintainers (!UNKNOWN)
'''

EXAMPLES = r'''
- name: Limits of board class B
  trelbts.board.parameters:
    values:
      temp-pa-max: 100
      vswr-max: 30

- name: Give the board its serial number, once
  trelbts.board.parameters:
    values:
      serial-nr: "{{ serial }}"

- name: Correct a serial number that was set wrongly, voiding the warranty
  trelbts.board.parameters:
    values:
      serial-nr: 1234567
    void_warranty: true
'''

RETURN = r'''
written:
  description:
    - The parameters written, in catalogue order; in check mode those that would be.
    - On a failed write, those written before it.
  returned: always
  type: list
  elements: str
  sample: ["vswr-max", "serial-nr"]
unchanged:
  description: The parameters that already held their values and were not written.
  returned: always
  type: list
  elements: str
  sample: ["temp-pa-max"]
problems:
  description:
    - "On failure, the tool's error lines, each naming its parameter, for example
      C(serial-nr: Parameter is already set!) or C(vswr-max: Error -2); C(msg) joins
      them."
  returned: failure
  type: list
  elements: str
  sample: ["serial-nr: Parameter is already set!"]
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    MASK, NAMES, SECRET, ToolFailure, diff, provisioning, provisioning_text, verify)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def masked_invocation(module):
    # Ansible hides a no_log value only when it is not false, so 0 would show.
    args = dict(module.params)
    args['values'] = dict((n, MASK if n in SECRET and v is not None else v)
                          for n, v in module.params['values'].items())
    return {'module_args': args}


def main():
    module = AnsibleModule(
        argument_spec=dict(
            values=dict(type='dict', required=True, options=dict(
                (n, dict(type='int', no_log=n in SECRET)) for n in NAMES)),
            void_warranty=dict(type='bool', default=False),
            tool=dict(type='str', default='trelbts-util'),
        ),
        supports_check_mode=True,
    )

    def leave(failed=False, **result):
        result['invocation'] = masked_invocation(module)
        if failed:
            module.fail_json(**result)
        module.exit_json(**result)

    values = module.params['values']
    try:
        text, order = provisioning_text(values)
        if not order:
            leave(changed=False, written=[], unchanged=[])
        tool = find_tool(module)
        rc, out, err = run(module, [tool, '--check', '-'], text)
        current, differs = verify(tool, values, order, rc, out, err)
        result = dict(changed=False, written=[], unchanged=list(order))
        if differs:
            args = [tool] + (['--void-warranty'] if module.params['void_warranty'] else [])
            args += ['-n'] if module.check_mode else []
            rc, out, err = run(module, args + ['--file', '-'], text)
            written, unchanged = provisioning(tool, order, rc, out, err, module.check_mode)
            result = dict(changed=bool(written), written=written, unchanged=unchanged)
    except ToolFailure as e:
        e.result.setdefault('written', [])
        e.result.setdefault('unchanged', [])
        leave(failed=True, msg=e.msg, **e.result)
    if module._diff:
        result['diff'] = diff(values, order, current)
    leave(**result)


if __name__ == '__main__':
    main()
