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


def test_every_version_added_is_a_release_of_the_changelog():
    with open(os.path.join(TOP, 'galaxy.yml')) as f:
        version = yaml.safe_load(f)['version']
    with open(os.path.join(TOP, 'changelogs', 'changelog.yaml')) as f:
        released = set(yaml.safe_load(f)['releases'])
    fragments = os.listdir(os.path.join(TOP, 'changelogs', 'fragments'))
    # The version being made has fragments, and is no release yet, but newer than each.
    assert version not in released and fragments
    assert all(tuple(map(int, r.split('.'))) < tuple(map(int, version.split('.'))) for r in released)
    docs = []
    for d in ('modules', 'doc_fragments'):
        for n in os.listdir(os.path.join(TOP, 'plugins', d)):
            if n.endswith('.py'):
                with open(os.path.join(TOP, 'plugins', d, n)) as f:
                    docs.append(f.read())
    cited = set()
    for text in docs:
        cited.update(line.split(':', 1)[1].strip() for line in text.splitlines()
                     if line.strip().startswith('version_added:'))
    assert cited and cited <= released | set([version]), cited - released
    assert version in cited
