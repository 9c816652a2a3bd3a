# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# The action group `board` holds every module of the collection, so that one
# module_defaults entry reaches each of them.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import os

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, '..', '..', '..')


def test_the_board_group_holds_every_module():
    with open(os.path.join(TOP, 'meta', 'runtime.yml')) as f:
        runtime = yaml.safe_load(f)
    modules = sorted(n[:-3] for n in os.listdir(os.path.join(TOP, 'plugins', 'modules'))
                     if n.endswith('.py') and n != '__init__.py')
    assert sorted(runtime['action_groups']['board']) == modules
