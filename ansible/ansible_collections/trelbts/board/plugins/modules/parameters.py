#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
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
    locking, its write-once rule and its system-log record of every change apply.
  - It runs the tool with C(--json) and reads only the one JSON object that the tool
    prints. Output that is not one object (nothing at all, more lines, a tool too old
    to know C(--json)) fails the task with the tool's output in the message.
  - It first asks the tool for its parameter names and which of them are secret
    (C(trelbts-util --json --version)),
    then compares the board with I(values) (C(trelbts-util --json --check -)). When
    every parameter already holds its value, nothing is written and C(changed) is
    false.
  - Otherwise it runs the values as a provisioning file (C(trelbts-util --json --file
    -)). The tool locks and checks every parameter named before the first write, so a
    refusal writes nothing. A parameter that holds its value already is not written.
  - In check mode it makes the tool's dry run (C(-n)) instead, which makes the same
    checks under the same locks and writes nothing; a refusal fails as it would for real.
  - "A refusal of a set value says what the board holds and what the task wants, as in
    C(serial-nr: Parameter is already set! (the board holds 1234567, the task wants
    42)), and the task returns the tool's I(refused) and I(unreadable); the key's values
    are never said. A tool that does not list them in its result object fails with its
    own lines only."
  - A value that is set (anything but the erased patterns -1, 255 and 65535) is
    overwritten only with I(void_warranty). Overriding a set value voids the board's
    warranty.
  - A value that is an erased pattern (-1, 255 or 65535, in any spelling) erases its
    parameter, and is taken only with I(void_warranty); without it the task fails
    naming the parameter, before the tool is run.
  - The key's value is given through I(key), alone or beside I(values).
  - "Writing needs the rights to write the parameter files, on most boards root
    (C(become: true))."
options:
  values:
    description:
      - The parameters to set, by name, to their int32 values. Any name that the board's
        C(trelbts-util) knows but C(key), which I(key) gives; parameters not named are
        neither read nor written.
      - "A dict, or the text of one (a JSON object, or C(NAME=VALUE) pairs); other text
        fails the task without showing it."
      - A value is an integer or a string of ASCII decimal digits with an optional sign,
        from -2147483648 to 2147483647. Anything else (a boolean, a float, C("1_000"),
        C("0x1F"), digits of other scripts, a null) fails the task, naming the
        parameter, before the board is touched.
      - YAML reads unquoted C(yes), C(no), C(on), C(off), C(true) and C(false) as
        booleans, and turns unquoted C(010), C(0x1F) and C(1_000) into the integers 8,
        31 and 1000 before the module sees them. Write plain decimals, or quote them
        (C("010") is 10).
      - The option is C(no_log) as a whole, since the names that the tool lists as
        secret (C(trelbts-util --json --version)) are not known before it is asked;
        Ansible's log of the module's invocation on the board shows none of its values,
        nor does the result until the tool has said which are secret; then only those
        stay hidden.
      - The value of every parameter that the tool lists as secret never appears in the
        result, the diff or a log line of the module; the diff shows C(********), marked
        C((old)) and C((new)) when it changes. As Ansible does for every secret option,
        it is hidden wherever it appears in other text of the result, so a short secret
        hides those digits of other values too.
      - One of I(values) and I(key) is required.
    type: raw
  void_warranty:
    description:
      - Overwrite values that are already set (C(--void-warranty)), and write values
        that are an erased pattern, which erase their parameters. This voids the
        board's warranty.
    type: bool
    default: false
extends_documentation_fragment:
  - trelbts.board.board
  - trelbts.board.board.key
attributes:
  check_mode:
    description: Can run in check mode and return what would change.
    support: full
    details: The tool's dry run, under the same locks and checks as the real run.
  diff_mode:
    description: Returns what changes, or would, in diff mode.
    support: full
    details: C(NAME=VALUE) lines of the parameters in I(values) and of the key, before and
      after, in the result of every run that reaches the board; Ansible shows them in
      diff mode.
notes:
  - The comparison and the write are two runs of the tool; a parameter that another
    program sets to its value in between is reported under C(unchanged).
  - A write that fails stops the tool's run; C(written) then lists the parameters whose
    files hold their new values, and C(changed) is true when there is one. A run whose
    output holds no result object fails with C(changed) true, since what it wrote
    cannot be known; a dry run writes nothing and says C(changed) false.
  - Lines the tool prints on standard error in a run that succeeds (such as a change
    whose system-log record was dropped) are returned as warnings.
seealso:
  - module: trelbts.board.parameters_info
  - module: trelbts.board.board_facts
author:
  - trelbts-util maintainers (@trelbts)
'''

EXAMPLES = r'''
- name: Limits of board class B
  trelbts.board.parameters:
    values:
      temp-pa-max: 100
      vswr-max: 30
  become: true

- name: Give the board its serial number, once
  trelbts.board.parameters:
    values:
      serial-nr: "{{ serial }}"
  become: true

- name: Give the board its key, from a vaulted variable
  trelbts.board.parameters:
    key: "{{ vault_board_key }}"
  become: true

- name: The serial number from the inventory and the key from the vault, in one run
  trelbts.board.parameters:
    values:
      serial-nr: "{{ serial }}"
    key: "{{ vault_board_key }}"
  become: true

- name: Correct a serial number that was set wrongly, voiding the warranty
  trelbts.board.parameters:
    values:
      serial-nr: "0001234567"
    void_warranty: true
  become: true
'''

RETURN = r'''
written:
  description:
    - The parameters written, in catalogue order; in check mode those that would be.
    - On a failed write, those whose files hold their new values when the run stopped.
  returned: always, but after a run of the tool that printed no result object
  type: list
  elements: str
  sample: ["vswr-max", "serial-nr"]
unchanged:
  description: The parameters that already held their values and were not written.
  returned: always, but after a run of the tool that printed no result object
  type: list
  elements: str
  sample: ["temp-pa-max"]
problems:
  description:
    - "On failure, the reasons, each naming its parameter, for example
      C(serial-nr: Parameter is already set!), C(vswr-max: Error -2) or the refusal of
      a value; C(msg) joins them."
  returned: failure
  type: list
  elements: str
  sample: ["serial-nr: Parameter is already set! (the board holds 1234567, the task wants 42)"]
refused:
  description:
    - Each parameter the tool refused to write, by name, to what the task wants and
      what the board holds; a secret one, such as C(key), to an empty dict.
  returned: failure of the write or dry run, when the tool lists them
  type: dict
  sample: {"serial-nr": {"want": 42, "have": 1234567}, "key": {}}
unreadable:
  description:
    - Each parameter that could not be read or opened before writing, by name, to the
      code of its error line.
  returned: failure of the write or dry run, when the tool lists them
  type: dict
  sample: {"vswr-max": -2}
write_errors:
  description:
    - Each parameter whose write failed, by name, to the code of its first error. A
      parameter whose file holds its new value all the same is in I(written) too.
  returned: failure of the write, when the tool lists them
  type: dict
  sample: {"serial-nr": -28}
  version_added: 2.2.0
'''

from ansible_collections.trelbts.board.plugins.module_utils.board_module import BoardModule
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import (
    ToolFailure, catalogue, checked_values, diff, erased_problems, provisioning, provisioning_text, verify)
from ansible_collections.trelbts.board.plugins.module_utils.tool_run import find_tool, run


def main():
    board = BoardModule('values', argument_spec=dict(
        void_warranty=dict(type='bool', default=False),
        tool=dict(type='str', default='trelbts-util'),
    ), required_one_of=[['values', 'key']], supports_check_mode=True)
    module = board.module
    given = board.values()
    if not given:
        board.leave(changed=False, written=[], unchanged=[])
    try:
        tool = find_tool(module)
        names, secret = catalogue(tool, *run(module, [tool, '--json', '--version']))
        board.learn(secret)
        secret = board.secret
        values = checked_values(given, secret)
        text, order = provisioning_text(values, names)
        if not module.params['void_warranty']:
            problems = erased_problems(dict((n, values[n]) for n in order), secret)
            if problems:
                raise ToolFailure('; '.join(problems), problems=problems)
        rc, out, err = run(module, [tool, '--json', '--check', '-'], text)
        current, differs, notes = verify(tool, values, order, rc, out, err, secret)
        result = dict(changed=False, written=[], unchanged=list(order))
        if differs:
            args = [tool, '--json'] + (['--void-warranty'] if module.params['void_warranty'] else [])
            args += ['-n'] if module.check_mode else []
            rc, out, err = run(module, args + ['--file', '-'], text)
            written, unchanged, notes = provisioning(tool, values, order, rc, out, err,
                                                     module.check_mode, secret)
            result = dict(changed=bool(written), written=written, unchanged=unchanged)
    except ToolFailure as e:
        failure = e
    else:
        failure = None
    # Left outside the handler, so that the failure carries no traceback.
    if failure is not None:
        # Failures before the write changed nothing; the write's own say what it did.
        if 'changed' not in failure.result:
            failure.result.update(changed=False, written=[], unchanged=[])
        board.leave(failed=True, msg=failure.msg, **failure.result)
    for line in notes:
        module.warn(line)
    # Ansible shows the diff in diff mode only.
    result['diff'] = diff(values, order, current, secret)
    board.leave(**result)


if __name__ == '__main__':
    main()
