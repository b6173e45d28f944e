#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import annotations

DOCUMENTATION = r'''
module: unit_facts
short_description: One VELTRA unit's settings as facts
description:
  - Reads the unit's fourteen settings with C(veltra get) and sets them as
    facts, C(veltra_settings) by key and C(veltra_mac), of the host the task
    is for. With C(delegate_to) that is the unit's inventory host, not the
    site host.
  - The mail password is masked (C(********)), as veltra masks it.
  - A unit that does not answer, or answers for only some settings, fails
    its task with veltra's words.
version_added: 0.1.0
extends_documentation_fragment:
  - veltra.units.unit
author:
  - VELTRA UDP Remote Setup developers
'''

EXAMPLES = r'''
- name: What each unit holds
  veltra.units.unit_facts:
    host: "{{ veltra_address }}"
  delegate_to: "{{ veltra_site_host }}"

- ansible.builtin.debug:
    msg: "{{ inventory_hostname }} takes its time from {{ veltra_settings.NTP_SERVER }}"
'''

RETURN = r'''
ansible_facts:
  description: The unit's settings.
  returned: always
  type: complex
  contains:
    veltra_settings:
      description: The settings by key; flags true or false, addresses and the MAC strings.
      type: dict
      sample: {"DHCP": false, "NTP_SERVER": "10.0.0.2", "HOSTNAME": "hall-1"}
    veltra_mac:
      description: The unit's MAC.
      type: str
      sample: 00-1A-2B-3C-4D-5E
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.veltra.units.plugins.module_utils.veltra import (
    UNIT_ARGUMENTS, UNIT_REQUIRED_ONE_OF, Veltra)


def main():
    module = AnsibleModule(argument_spec=dict(**UNIT_ARGUMENTS), required_one_of=UNIT_REQUIRED_ONE_OF,
                           supports_check_mode=True)
    settings = Veltra(module).settings()['settings']
    module.exit_json(changed=False, ansible_facts=dict(veltra_settings=settings, veltra_mac=settings.get('MAC')))


if __name__ == '__main__':
    main()
