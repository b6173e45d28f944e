# -*- coding: utf-8 -*-
from __future__ import annotations

DOCUMENTATION = r'''
name: site
short_description: The VELTRA units that each site host sees
description:
  - Makes an inventory host of every unit in a veltra inventory of each
    site, named by its MAC (by MAC@address where two units answer with one
    MAC, by its address where none was read), with the site host it is
    reached through and its settings as host variables.
  - A site's units come from a saved report (C(veltra inventory -o
    FILE.json), as the example timer of the Debian package writes it), or
    from a command that prints C(veltra inventory --json), such as veltra
    run through ssh on the site host.
  - Groups, all prefixed C(veltra_) - C(veltra_units) (every unit);
    C(veltra_site_SITE); C(veltra_online) and C(veltra_offline);
    C(veltra_subnet_A_B_C_D_PREFIX), the subnet of the address the unit
    answered from under its NETMASK; C(veltra_finding_KIND) for every
    finding about the unit (shared_mac, shared_static_ip,
    static_ip_in_use, outside_subnet).
  - Host variables - C(veltra_site_host) (for C(delegate_to)),
    C(veltra_address), C(veltra_mac), C(veltra_interface),
    C(veltra_answer), C(veltra_status) (online or offline),
    C(veltra_last_seen), C(veltra_change) (new, back, changed or none),
    C(veltra_settings) (by key, never the mail password; empty when not
    read), C(veltra_findings) (their texts) and C(veltra_finding_kinds).
  - With C(groups) and C(keyed_groups) more groups are made from these
    variables, such as every unit whose NTP_SERVER is wrong.
version_added: 0.1.0
extends_documentation_fragment:
  - constructed
options:
  plugin:
    description: This plugin's name, so that Ansible takes the file for it.
    required: true
    choices: ['veltra.units.site']
    type: str
  sites:
    description:
      - The sites, each with the site host its units are reached through
        and where its units come from (I(report) or I(command)).
    required: true
    type: list
    elements: dict
    suboptions:
      site_host:
        description: The inventory name of the host that runs veltra at the site.
        required: true
        type: str
      report:
        description:
          - A report written by C(veltra inventory -o FILE.json), or the output of
            C(veltra inventory --json) saved to a file. A relative path is taken
            from this inventory file's folder. A report that is not there yet
            gives that site no units, with a warning.
        type: path
      command:
        description:
          - A command, as a list of arguments, that prints C(veltra inventory
            --json) or a report, run where the inventory is read.
        type: list
        elements: str
  command_timeout:
    description: Seconds a site's I(command) may take before the site is given up.
    type: int
    default: 300
'''

EXAMPLES = r'''
# units.veltra.yml
plugin: veltra.units.site
sites:
  - site_host: plant-north
    report: reports/plant-north.json
  - site_host: shop-south
    command: [ssh, shop-south, veltra, inventory, --json, --no-remember, --range, 10.2.0.0/24]
groups:
  # Every unit read whose NTP_SERVER is not the one it should use.
  ntp_wrong: "veltra_settings.NTP_SERVER is defined and veltra_settings.NTP_SERVER != '10.0.0.2'"
keyed_groups:
  # veltra_dhcp_True, veltra_dhcp_False
  - key: veltra_settings.DHCP
    prefix: veltra_dhcp
'''

import ipaddress
import json
import os
import re
import subprocess

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.text.converters import to_native, to_text
from ansible.plugins.inventory import BaseInventoryPlugin, Constructable


def group_part(text):
    return re.sub(r'[^A-Za-z0-9_]', '_', text)


def rows_and_findings(text, source):
    """The unit rows and the findings of a report, or of JSON lines."""
    stripped = text.strip()
    if not stripped:
        return [], []
    try:
        whole = json.loads(stripped)
    except ValueError:
        whole = None
    if isinstance(whole, dict) and whole.get('format') == 'veltra-inventory-report':
        return whole.get('units', []), whole.get('findings', [])
    rows, findings = [], []
    for n, line in enumerate(stripped.splitlines(), 1):
        try:
            obj = json.loads(line)
        except ValueError:
            raise AnsibleParserError('%s: line %d is not veltra inventory JSON: %s' % (source, n, line[:80]))
        if not isinstance(obj, dict):
            raise AnsibleParserError('%s: line %d is not a JSON object' % (source, n))
        (findings if 'finding' in obj else rows).append(obj)
    return rows, findings


def subnet_of(row):
    netmask = (row.get('settings') or {}).get('NETMASK')
    try:
        return ipaddress.IPv4Network('%s/%s' % (row.get('address'), netmask), strict=False)
    except (ValueError, TypeError):
        return None


class InventoryModule(BaseInventoryPlugin, Constructable):
    NAME = 'veltra.units.site'

    def verify_file(self, path):
        return super().verify_file(path) and path.endswith(('veltra.yml', 'veltra.yaml'))

    def parse(self, inventory, loader, path, cache=True):
        super().parse(inventory, loader, path, cache)
        self._read_config_data(path)
        folder = os.path.dirname(path)
        units = self.inventory.add_group('veltra_units')
        sites = []
        for site in self.get_option('sites'):
            if not site.get('site_host'):
                raise AnsibleParserError('%s: every site needs its site_host' % path)
            if bool(site.get('report')) == bool(site.get('command')):
                raise AnsibleParserError('%s: site %s needs one of report and command' % (path, site['site_host']))
            rows, findings = self._site_units(site, folder)
            sites.append((site['site_host'], rows, findings))
        macs = {}
        for _, rows, _ in sites:
            for row in rows:
                if row.get('mac'):
                    macs[row['mac']] = macs.get(row['mac'], 0) + 1
        for site_host, rows, findings in sites:
            for row in rows:
                self._add_unit(site_host, row, findings, macs, units)

    def _site_units(self, site, folder):
        if site.get('report'):
            source = os.path.join(folder, site['report'])
            if not os.path.exists(source):
                # A site whose report has not been fetched yet has no units
                # to show; the other sites stand.
                self.display.warning('no report yet for site %s: %s' % (site['site_host'], source))
                return [], []
            try:
                with open(source, 'rb') as f:
                    text = to_text(f.read())
            except OSError as e:
                raise AnsibleParserError('%s: cannot read the report: %s' % (source, to_native(e)))
            return rows_and_findings(text, source)
        command = [to_native(a) for a in site['command']]
        source = ' '.join(command)
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=self.get_option('command_timeout'))
        except (OSError, subprocess.TimeoutExpired) as e:
            raise AnsibleParserError('%s: %s' % (source, to_native(e)))
        # veltra inventory says 1 when some unit's settings could not all be
        # read and 3 when no unit answered; the rows it printed still stand.
        if done.returncode not in (0, 1, 3):
            said = to_text(done.stderr).strip().replace('\n', '; ')
            raise AnsibleParserError('%s: exit code %d: %s' % (source, done.returncode, said))
        return rows_and_findings(to_text(done.stdout), source)

    def _add_unit(self, site_host, row, findings, macs, units):
        mac, address = row.get('mac'), row.get('address')
        if not mac:
            name = address
        elif macs.get(mac, 0) > 1:
            name = '%s@%s' % (mac, address)
        else:
            name = mac
        self.inventory.add_host(name, group=units)
        texts = row.get('findings') or []
        kinds = sorted(set(f.get('finding') for f in findings if f.get('text') in texts and f.get('finding')))
        online = row.get('status', 'online') == 'online'
        variables = dict(
            veltra_site_host=site_host,
            veltra_address=address,
            veltra_mac=mac,
            veltra_interface=row.get('interface'),
            veltra_answer=row.get('answer'),
            veltra_status='online' if online else 'offline',
            veltra_last_seen=row.get('lastSeen'),
            veltra_change=row.get('change'),
            veltra_settings=row.get('settings') or {},
            veltra_findings=texts,
            veltra_finding_kinds=kinds,
        )
        for key, value in variables.items():
            self.inventory.set_variable(name, key, value)
        groups = ['veltra_site_' + group_part(site_host), 'veltra_online' if online else 'veltra_offline']
        subnet = subnet_of(row)
        if subnet is not None:
            groups.append('veltra_subnet_%s_%d' % (group_part(str(subnet.network_address)), subnet.prefixlen))
        groups += ['veltra_finding_' + group_part(k) for k in kinds]
        for group in groups:
            self.inventory.add_group(group)
            self.inventory.add_child(group, name)
        strict = self.get_option('strict')
        hostvars = self.inventory.get_host(name).get_vars()
        self._set_composite_vars(self.get_option('compose'), hostvars, name, strict=strict)
        self._add_host_to_composed_groups(self.get_option('groups'), hostvars, name, strict=strict)
        self._add_host_to_keyed_groups(self.get_option('keyed_groups'), hostvars, name, strict=strict)
