# -*- coding: utf-8 -*-
# What both modules do to reach the tool on the board.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


def find_tool(module):
    """The tool option as a path: as given when it has a slash, else found in PATH (or
    the sbin directories Ansible adds), failing the module when it is not there."""
    tool = module.params['tool']
    if '/' in tool:
        return tool
    return module.get_bin_path(tool, required=True)
