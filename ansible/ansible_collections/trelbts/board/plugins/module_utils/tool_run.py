# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# How both modules run the tool on the board.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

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


def run(module, args, data=None):
    """Status, stdout and stderr of one run; a tool that cannot be started is a
    ToolFailure, so that the module reports it as it reports the rest."""
    try:
        return module.run_command(args, data=data, binary_data=True, handle_exceptions=False)
    except OSError as e:
        raise ToolFailure('%s: %s' % (args[0], e.strerror))
