#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import annotations

DOCUMENTATION = r'''
module: unit_settings
short_description: The settings one VELTRA unit should hold
description:
  - Reads the unit with C(veltra get) and compares each setting given with
    what the unit holds. Only when something differs are the settings
    written, with C(veltra set), and then read back (I(verify)); the task
    is C(changed) only then.
  - In check mode nothing is written; C(veltra set --dry-run) reads the unit
    and checks every value, and the task reports what would change.
  - In diff mode the settings given are shown as the unit held them and as
    they are to be; the mail password only as changed.
  - MAC, STATIC_IP and HOSTNAME tell units apart. A task writes them to the
    one unit it names and to no other; give each unit its own (a host
    variable, C({{ inventory_hostname }})), never one value for a group.
version_added: 0.1.0
options:
  settings:
    description:
      - The settings by key, as C(veltra set) names them (DHCP, NTP,
        NTP_STATIC, HOSTNAME, MAC, GATEWAY, NETMASK, STATIC_IP, NTP_SERVER,
        MAIL_NAME, MAIL_SMTP, MAIL_RCPT), in any case. Flags take true or
        false (YAML's on and off too); addresses are dotted IPv4.
      - Keys left out keep the unit's values. The mail password goes in
        I(mail_pass), never here.
    type: dict
    default: {}
  mail_pass:
    description:
      - The mail password the unit should hold. It is kept out of the
        task's output and logs, and diff mode shows it only as changed.
    type: str
  verify:
    description:
      - After writing, read every setting back and fail when the unit does
        not hold what was written.
    type: bool
    default: true
extends_documentation_fragment:
  - veltra.units.unit
author:
  - VELTRA UDP Remote Setup developers
'''

EXAMPLES = r'''
- name: Every unit takes its time from the site's server
  veltra.units.unit_settings:
    host: "{{ veltra_address }}"
    mac: "{{ veltra_mac }}"
    settings:
      NTP: true
      NTP_STATIC: true
      NTP_SERVER: "{{ site_ntp_server }}"
  delegate_to: "{{ veltra_site_host }}"

- name: One unit's own name and address
  veltra.units.unit_settings:
    host: 10.1.0.23
    settings:
      HOSTNAME: hall-23
      DHCP: false
      STATIC_IP: 10.1.0.23
'''

RETURN = r'''
changes:
  description: The settings that differed, old and new (no password values).
  returned: always
  type: list
  elements: dict
  sample: [{"setting": "NTP_SERVER", "old": "192.168.1.2", "new": "10.0.0.2"}]
mac:
  description: The unit's MAC as read.
  returned: always
  type: str
  sample: 00-1A-2B-3C-4D-5E
veltra:
  description: What C(veltra set --json) reported (on a write), or on failure what veltra said of the unit.
  returned: when veltra was asked to write, or on failure
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.veltra.units.plugins.module_utils.veltra import (
    UNIT_ARGUMENTS, UNIT_REQUIRED_ONE_OF, Veltra)

PASSWORD = 'MAIL_PASS'
FLAG_WORDS = {'on': True, '1': True, 'true': True, 'yes': True,
              'off': False, '0': False, 'false': False, 'no': False}


def as_flag(value):
    if isinstance(value, bool):
        return value
    if isinstance(value, int):
        return {1: True, 0: False}.get(value)
    return FLAG_WORDS.get(str(value).strip().lower())


def same(held, wanted, key):
    """Whether the unit already holds the value asked for. What cannot be
    compared counts as different: veltra then takes or refuses it."""
    if held is None:
        return False
    if isinstance(held, bool):
        return as_flag(wanted) is held
    if key == 'MAC':
        return str(wanted).upper().replace(':', '-') == held.upper()
    return str(wanted) == held


def typed(value):
    """The value as typed on veltra's command line."""
    if isinstance(value, bool):
        return 'on' if value else 'off'
    return str(value)


def shown(value, key):
    if key == PASSWORD:
        return '********'
    if isinstance(value, bool):
        return 'on' if value else 'off'
    return '-' if value is None else str(value)


def diff(unit, mac, held, wanted, differing):
    """The settings given, as the unit holds them and as they are to be."""
    before = after = ''
    for key, value in wanted.items():
        name = key.upper()
        before += '%s=%s\n' % (name, shown(held.get(name), name))
        if key not in differing:
            to_be = shown(held.get(name), name)
        elif name == PASSWORD:
            to_be = '(changed)'
        else:
            to_be = shown(value, name)
        after += '%s=%s\n' % (name, to_be)
    return dict(before=before, after=after, before_header='%s (%s), as held' % (unit, mac),
                after_header='%s (%s), as wanted' % (unit, mac))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            settings=dict(type='dict', default={}),
            mail_pass=dict(type='str', no_log=True),
            verify=dict(type='bool', default=True),
            **UNIT_ARGUMENTS),
        required_one_of=UNIT_REQUIRED_ONE_OF,
        supports_check_mode=True,
    )
    veltra = Veltra(module)
    wanted = dict(module.params['settings'])
    if any(k.upper() == PASSWORD for k in wanted):
        module.fail_json(msg='give the mail password as mail_pass, which is kept out of the output, not in settings')
    if module.params['mail_pass'] is not None:
        wanted[PASSWORD] = module.params['mail_pass']

    held = veltra.settings(show_secrets=PASSWORD in wanted)['settings']
    mac = held.get('MAC')
    differing = [k for k, v in wanted.items() if not same(held.get(k.upper()), v, k.upper())]
    changes = []
    for key in differing:
        change = {'setting': key.upper()}
        if key.upper() != PASSWORD:
            change.update(old=held.get(key.upper()), new=wanted[key])
        changes.append(change)
    result = dict(changed=bool(differing), changes=changes, mac=mac)
    if module._diff:
        result['diff'] = diff(veltra.unit, mac, held, wanted, differing)
    if not differing:
        module.exit_json(**result)

    assignments = ['%s=%s' % (k, typed(v)) for k, v in wanted.items()]
    if module.check_mode:
        # veltra's dry run reads the unit again and checks every value, so a
        # value it would refuse fails here too; it sends no write.
        veltra.unit_command('set', assignments + ['--dry-run'])
        module.exit_json(**result)
    written = veltra.unit_command('set', assignments + (['--verify'] if module.params['verify'] else []))
    result['veltra'] = written
    module.exit_json(**result)


if __name__ == '__main__':
    main()
