# -*- coding: utf-8 -*-
# What every module that serves one unit takes: how the unit is named and how
# veltra is asked.
from __future__ import annotations


class ModuleDocFragment:
    DOCUMENTATION = r'''
options:
  host:
    description:
      - The unit's address or host name, as C(veltra) takes it.
      - With I(mac) too, veltra first confirms that this MAC answers at
        this address and refuses the unit otherwise.
    type: str
  mac:
    description:
      - The unit's MAC, C(00-1A-2B-3C-4D-5E). Alone, it names the unit
        through the inventory remembered on the site host (its last address
        there); beside I(host) it is checked at that address.
    type: str
  timeout:
    description:
      - Milliseconds to wait for each reply (veltra's C(--timeout); its
        default is 300).
    type: int
  retries:
    description:
      - How often to ask again after a read without reply (veltra's
        C(--retries); its default is 1).
    type: int
  veltra:
    description:
      - The veltra program on the host the task runs on. By default the
        C(veltra) found on the path.
    type: path
requirements:
  - veltra on the host the task runs on (the Debian package veltra-setup,
    or the Windows zip)
notes:
  - The task runs where veltra can reach the unit, usually the site host,
    with C(delegate_to). Each task serves one unit, so a unit that does not
    answer fails its own task and no other.
  - veltra's audit log and remembered inventory are those of the user the
    task runs as; C(VELTRA_DATA_DIR) in the task's C(environment) names
    another folder.
'''
