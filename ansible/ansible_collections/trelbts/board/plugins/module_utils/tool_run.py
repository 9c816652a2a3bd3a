# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# How both modules run the tool on the board.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import os
import subprocess

from ansible.module_utils.common.text.converters import to_bytes, to_native
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import ToolFailure


def find_tool(module):
    """The tool option as a path: as given when it has a slash, else found in PATH (or
    the sbin directories Ansible adds)."""
    tool = module.params['tool']
    if '/' in tool:
        return tool
    path = module.get_bin_path(tool)
    if path is None:
        raise ToolFailure('%s: not found in PATH' % tool)
    return path


def spawn(args, data, env):
    """Status, stdout and stderr (bytes) of ARGS with the text DATA, or nothing, on its
    standard input. Not the module's run_command: it writes all of DATA before reading,
    and a tool that exits before reading it (an old tool refusing an option) makes that
    write raise a broken pipe, the tool's status and message lost. communicate() ends
    the writing there, and reads both streams to their end and waits all the same."""
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL if data is None else subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out, err = proc.communicate(None if data is None else to_bytes(data))
    return proc.returncode, out, err


def run(module, args, data=None):
    """Status, stdout and stderr of one run, in the environment run_command gives; a tool
    that cannot be started is a ToolFailure, so that the module reports it as it reports
    the rest."""
    env = dict(os.environ)
    env.update(module.run_command_environ_update or {})
    try:
        rc, out, err = spawn(args, data, env)
    except OSError as e:
        raise ToolFailure('%s: %s' % (args[0], e.strerror))
    return rc, to_native(out, errors='surrogate_or_strict'), to_native(err, errors='surrogate_or_strict')
