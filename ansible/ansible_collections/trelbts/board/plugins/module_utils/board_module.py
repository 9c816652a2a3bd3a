# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# How both modules take parameter values as an option and leave: a secret's value stays
# out of every text Ansible makes of the module's run, the board's log of it included.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

from ansible.module_utils import basic
from ansible.module_utils.common.validation import check_type_dict
from ansible_collections.trelbts.board.plugins.module_utils.tool_output import DECLARED_SECRET, MASK


def values_option(option, **declared):
    """A dict option of parameter values, named OPTION. The names are the tool's, unknown
    here, so each one given is declared as it comes, its value as given: Ansible then
    hides the key's value as a secret option's wherever it would go."""
    given = (basic._load_params() or {}).get(option)
    try:
        given = check_type_dict(given) if given is not None else {}
    except TypeError:
        given = {}
    declared = dict(declared, type='dict')
    if given:
        declared['options'] = dict((n, dict(type='raw', no_log=n in DECLARED_SECRET)) for n in given)
    return declared


class BoardModule(basic.AnsibleModule):
    """A module with a dict option of values (VALUES_OPTION). Ansible logs the
    invocation on the board as the module starts, when only the key is known to be
    secret; this one logs it once the tool has said which parameters are (hide()), or
    as it leaves."""

    def __init__(self, values_option, **kwargs):
        self.values_option = values_option
        self.secret = DECLARED_SECRET
        self._logged = False
        self._starting = True
        super(BoardModule, self).__init__(**kwargs)
        self._starting = False

    def _log_invocation(self):
        # As Ansible's own, never for a task with no_log.
        if not self._starting and not self._logged and not self.no_log:
            self._logged = True
            super(BoardModule, self)._log_invocation()

    def hide(self, values):
        """The values of the secret parameters among VALUES (checked) and the option (as
        given) hidden wherever Ansible shows them. Like Ansible, not a value that is 0
        (it would hide every zero)."""
        given = self.params[self.values_option] or {}
        for n in self.secret:
            for value in (given.get(n), values.get(n)):
                if value and isinstance(value, (int, str)) and not isinstance(value, bool):
                    self.no_log_values.add(str(value))

    def learn(self, secret, values):
        """SECRET, the names the tool lists as secret, hidden from now on, then the
        invocation logged. A name declared secret before stays hidden by Ansible."""
        self.secret = secret
        self.hide(values)
        self._log_invocation()

    def leave(self, failed=False, **result):
        """Logs the invocation if not yet done, then ends the module with RESULT, whose
        invocation shows every secret's value as the mask, 0 included."""
        self._log_invocation()
        args = dict(self.params)
        if args[self.values_option] is not None:
            args[self.values_option] = dict((n, MASK if n in self.secret and v is not None else v)
                                            for n, v in args[self.values_option].items())
        result['invocation'] = {'module_args': args}
        if failed:
            self.fail_json(**result)
        self.exit_json(**result)
