# -*- coding: utf-8 -*-
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# How the modules that take parameter values take them and leave: a secret's value
# stays out of every text Ansible makes of the module's run, the board's log of it
# included, through Ansible's own no_log options alone.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import re

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.validation import check_type_dict
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import DECLARED_SECRET, MASK

# The option that carries the key's value; the key has no other way in.
KEY = 'key'
# A number, white space around it, that a secret's given text spells.
_DIGITS = re.compile(r'\s*[-+]?[0-9]{1,20}\s*\Z')


def _texts(value):
    """The texts by which Ansible finds VALUE in a result: those that it takes of a
    no_log option's value (each string and number within it), and the number that a
    string of digits spells."""
    if isinstance(value, dict):
        value = list(value.values())
    if isinstance(value, (list, tuple)):
        return set().union(*[_texts(v) for v in value]) if value else set()
    if isinstance(value, bool) or value is None or value == '':
        return set()
    texts = set([str(value)])
    if isinstance(value, str) and _DIGITS.match(value):
        texts.add(str(int(value)))
    return texts


class BoardModule(object):
    """An Ansible module with an option of parameter values by name, VALUES_OPTION,
    and the option `key`. The names are the tool's, unknown until it is asked, so the
    values option is no_log as a whole: Ansible logs its invocation as it starts, and
    then shows none of its values. Once the tool has said which parameters are secret
    (learn()), the others are no longer hidden in the result."""

    def __init__(self, values_option, argument_spec, **kwargs):
        spec = dict(argument_spec)
        spec[values_option] = dict(type='raw', no_log=True)
        spec[KEY] = dict(type='raw', no_log=True)
        self.module = AnsibleModule(argument_spec=spec, **kwargs)
        self.option = values_option
        self.params = self.module.params
        self.secret = None
        self.given = None
        self._parsed = False

    @property
    def secret_names(self):
        return DECLARED_SECRET if self.secret is None else self.secret

    def values(self):
        """The values option as name to value (None when not given), with the key
        option's value under its name. Text that is no dict, and the key given inside
        the option, fail the task; every value stays hidden in the result meanwhile."""
        given = self.params[self.option]
        if given is not None:
            try:
                given = check_type_dict(given)
            except (TypeError, ValueError):
                given = None
            # Text may read as a set, or as a dict of names that are not text; the
            # failure is left outside the handler, so that it carries no traceback.
            if not isinstance(given, dict) or not all(isinstance(n, str) for n in given):
                self.leave(failed=True, msg='%s: not a dict of parameter values, nor the text of one '
                           '(a JSON object, or NAME=VALUE pairs)' % self.option)
            self.given = given
            for value in given.values():
                self.module.no_log_values.update(_texts(value))
            self._parsed = True
            inside = sorted(set(given) & DECLARED_SECRET)
            if inside:
                self.leave(failed=True, msg='%s: %s: give it through the option %s, which no log '
                           'or result shows' % (self.option, ', '.join(inside), KEY))
        key = self.params[KEY]
        if key is None:
            return given
        self.module.no_log_values.update(_texts(key))
        return dict(given or {}, **{KEY: key})

    def learn(self, secret):
        """SECRET, the names the tool lists as secret, hidden from now on; the other
        values of the option shown again, but where a secret's value has the same text."""
        self.secret = frozenset(secret) | frozenset([KEY])
        given = self.given or {}
        keep = set()
        for n in self.secret:
            keep |= _texts(given.get(n)) | (_texts(self.params[KEY]) if n == KEY else set())
        self.module.no_log_values |= keep
        for n, v in given.items():
            if n not in self.secret:
                self.module.no_log_values -= _texts(v) - keep

    def _invocation(self):
        args = dict(self.params)
        given = args[self.option]
        if given is not None:
            if not self._parsed:
                args[self.option] = MASK
            else:
                args[self.option] = dict((n, MASK if (self.secret is None or n in self.secret) and v is not None else v)
                                         for n, v in self.given.items())
        if args[KEY] is not None:
            args[KEY] = MASK
        return {'module_args': args}

    def leave(self, failed=False, **result):
        """Ends the module with RESULT, whose invocation shows every value that may be
        secret as the mask, 0 included."""
        result['invocation'] = self._invocation()
        result.setdefault('changed', False)
        if failed:
            self.module.fail_json(**result)
        self.module.exit_json(**result)
