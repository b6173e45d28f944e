#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import annotations

DOCUMENTATION = r'''
module: unit_upload
short_description: A system or web server file on one VELTRA unit
description:
  - Sends a system file (C(.bin)) or a web server file (C(.wsf)) to the unit
    with C(veltra upload), sending lost datagrams again (I(resend)).
  - The task is idempotent through veltra's audit log on the host it runs
    on. The unit is read first (a unit that does not answer fails its task
    there); if the last upload of that kind to it was this file (the same
    SHA-256 digest) and ended well, nothing is sent and the task is not
    changed, unless I(force).
  - veltra records the MAC it finds at the unit before it sends anything, so
    a record follows its unit when addresses move. A record without a MAC
    (the unit did not say) counts only when this task names the unit by the
    same host as that upload did.
  - In check mode nothing is sent; the task says whether it would send.
version_added: 0.1.0
options:
  system:
    description:
      - The system file to send, on the host the task runs on.
      - One of I(system) and I(wsf) is given.
    type: path
  wsf:
    description:
      - The web server file to send, on the host the task runs on.
    type: path
  resend:
    description:
      - How often a block that meets silence is sent again, in a row
        (veltra's C(--resend)). 0 gives up at the first silence, as the
        settings window does.
    type: int
    default: 15
  force:
    description:
      - Send even when the audit log says that the unit already has the file.
    type: bool
    default: false
extends_documentation_fragment:
  - veltra.units.unit
author:
  - VELTRA UDP Remote Setup developers
'''

EXAMPLES = r'''
- name: The site's web pages on every unit that has not got them yet
  veltra.units.unit_upload:
    host: "{{ veltra_address }}"
    mac: "{{ veltra_mac }}"
    wsf: /srv/veltra/site.wsf
  delegate_to: "{{ veltra_site_host }}"
'''

RETURN = r'''
sha256:
  description: The digest of the file, as the audit log records it.
  returned: when the file could be read
  type: str
mac:
  description: The unit's MAC as read.
  returned: always
  type: str
last_upload:
  description: The audit log's last record of an upload of this kind to the unit, if any.
  returned: always
  type: dict
veltra:
  description: What C(veltra upload --json) reported.
  returned: when the file was sent, or on failure
  type: dict
'''

import hashlib

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.veltra.units.plugins.module_utils.veltra import (
    UNIT_ARGUMENTS, UNIT_REQUIRED_ONE_OF, Veltra)


def digest(path):
    """The file's SHA-256, or None when it cannot be read (veltra then says why)."""
    sha = hashlib.sha256()
    try:
        with open(path, 'rb') as f:
            for block in iter(lambda: f.read(1 << 16), b''):
                sha.update(block)
    except OSError:
        return None
    return sha.hexdigest()


def last_upload(veltra, kind, mac, host):
    """The last record of an upload of this kind to this unit in the audit log."""
    rc, records, err = veltra.run(['audit', '--json'])
    if rc != 0:
        veltra.fail(None, rc, err)
    last = None
    for r in records:
        if r.get('event') != 'upload' or r.get('kind') != kind:
            continue
        if r.get('mac'):
            if mac and r['mac'].upper() == mac.upper():
                last = r
        elif host and r.get('host') == host:
            last = r
    return last


def main():
    module = AnsibleModule(
        argument_spec=dict(
            system=dict(type='path'),
            wsf=dict(type='path'),
            resend=dict(type='int', default=15),
            force=dict(type='bool', default=False),
            **UNIT_ARGUMENTS),
        required_one_of=UNIT_REQUIRED_ONE_OF + [('system', 'wsf')],
        mutually_exclusive=[('system', 'wsf')],
        supports_check_mode=True,
    )
    veltra = Veltra(module)
    kind = 'system' if module.params['system'] else 'wsf'
    path = module.params[kind]
    sha256 = digest(path)

    # The unit as it answers now: a silent one fails here, and its MAC says
    # which records of the log are about it.
    mac = veltra.settings()['settings'].get('MAC')
    last = last_upload(veltra, kind, mac, module.params['host'])
    result = dict(changed=True, mac=mac, sha256=sha256, last_upload=last)
    has_it = last is not None and sha256 is not None and last.get('sha256') == sha256 and last.get('outcome') == 'ok'
    if has_it and not module.params['force']:
        result.update(changed=False, msg='%s already has %s (sha256 %s, uploaded %s)'
                      % (veltra.unit, last.get('file'), sha256[:12], last.get('time')))
        module.exit_json(**result)
    if module.check_mode:
        module.exit_json(**result)

    sent = veltra.unit_command('upload', ['--' + kind, path, '--resend', str(module.params['resend'])])
    result.update(veltra=sent, msg='%s: %s' % (veltra.unit, sent.get('message')))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
