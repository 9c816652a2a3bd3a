# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# What every module of the collection shares: the tool it runs, what it needs on the
# board, and the action group that sets its options once.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  tool:
    description:
      - The tool to run on the board, a path or a name looked up in C(PATH). It must
        know C(--json).
      - Set for every module of the collection at once by C(module_defaults) of the
        action group C(group/trelbts.board.board).
    type: str
    default: trelbts-util
requirements:
  - On the board, a C(trelbts-util) that knows C(--json) (an older one fails the task
    with its own usage message).
  - On the board, Python 3; no other Python package.
attributes:
  platform:
    description: Targets the boards that run C(trelbts-util).
    support: full
    platforms: posix
  action_group:
    description: Use C(group/trelbts.board.board) in C(module_defaults) to set its options.
    support: full
    membership:
      - trelbts.board.board
'''

    # The key's own option; each module says what its value is for.
    KEY = r'''
options:
  key:
    description:
      - The value of the parameter C(key), given by an option of its own so that
        Ansible keeps it out of every log line and result by name (the option is
        C(no_log)). Give it from a vaulted variable.
      - An integer or a string of ASCII decimal digits with an optional sign, as any
        value; a string with anything more (a newline left by reading a file, a space)
        fails the task without showing it. Use C(| trim) on a value read from a file.
      - The key given inside the values by name fails the task; its value is not shown.
    type: raw
    version_added: 2.2.0
'''
