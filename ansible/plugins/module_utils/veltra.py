# -*- coding: utf-8 -*-
# The one way these modules reach a unit: the veltra program of the host the
# task runs on, asked for JSON. Nothing here knows the units' protocol; what
# a unit said, and every refusal, comes from veltra in its own words.
from __future__ import annotations

import json

# Options every module that names one unit takes (see the doc fragment).
UNIT_ARGUMENTS = dict(
    host=dict(type='str'),
    mac=dict(type='str'),
    timeout=dict(type='int'),
    retries=dict(type='int'),
    veltra=dict(type='path'),
)
UNIT_REQUIRED_ONE_OF = [('host', 'mac')]


def _json_objects(text):
    objects = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('{'):
            try:
                objects.append(json.loads(line))
            except ValueError:
                pass
    return objects


def _said(stderr):
    """veltra's words on standard error, without its name before each line."""
    lines = []
    for line in stderr.splitlines():
        line = line.strip()
        if line.startswith('veltra: '):
            line = line[len('veltra: '):]
        if line:
            lines.append(line)
    return '; '.join(lines)


class Veltra:
    """veltra as one task's module runs it, for the unit the task names."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.binary = params.get('veltra') or module.get_bin_path('veltra', required=True)
        # A unit is named by its address or name, by its MAC, or by both: with
        # both, veltra confirms that the MAC answers at that address first.
        self.target = [v for v in (params.get('host'), params.get('mac')) if v]
        self.options = []
        if params.get('timeout') is not None:
            self.options += ['--timeout', str(params['timeout'])]
        if params.get('retries') is not None:
            self.options += ['--retries', str(params['retries'])]
        self.unit = ' '.join(self.target)

    def run(self, args):
        """veltra ARGS; its exit code, the JSON objects it printed, and its standard error."""
        rc, out, err = self.module.run_command([self.binary] + args, check_rc=False,
                                               environ_update={'LC_ALL': 'C.UTF-8'})
        return rc, _json_objects(out), err

    def unit_command(self, command, args=()):
        """One unit command on the task's unit, as the JSON object veltra
        reported for it. A unit that was silent, failed or was refused fails
        the task with veltra's text; nothing else of the play is touched."""
        rc, objects, err = self.run([command] + self.target + list(args) + self.options + ['--json'])
        result = objects[-1] if objects else None
        # A unit reported ok by a run that still ended badly (an output that
        # could not be written, a stop) is not taken for done.
        if result is None or result.get('status') != 'ok' or rc != 0:
            self.fail(result if result and result.get('status') != 'ok' else None, rc, err)
        return result

    def fail(self, result, rc, err, **extra):
        said = [t for t in ((result or {}).get('message'), (result or {}).get('error')) if t]
        text = ' '.join(said) if said else (_said(err) or 'veltra ended with exit code %d and said nothing' % rc)
        facts = dict(unit=self.unit, rc=rc, stderr=err)
        if result:
            # What the unit held stays out: with --show-secrets it has the password.
            facts['veltra'] = dict((k, v) for k, v in result.items() if k != 'settings')
        facts.update(extra)
        self.module.fail_json(msg='%s: %s' % (self.unit, text), **facts)

    def settings(self, show_secrets=False):
        """The unit's settings by key, as veltra get --json gives them."""
        args = ['--show-secrets'] if show_secrets else []
        return self.unit_command('get', args)
