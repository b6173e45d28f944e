#!/usr/bin/env bash
# The Ansible collection as an operator uses it: built into its release
# artefact and installed from it, its documentation read by ansible-doc, and
# plays run with connection: local against veltra-sim units. The hall site
# (site host "hall") has three units on 127.0.232.1-3 and a silent one on
# .9; the yard site ("yard") two units on 127.0.233.1-2 and one that goes
# away, known from a saved report. Any sanitizer report fails the test.
set -euo pipefail
collection_src=$(realpath "$1")
veltra=$(realpath "$2")
sim_bin=$(realpath "$3")
[ -x /usr/bin/python3 ] && command -v ansible-playbook >/dev/null || { echo "SKIP: ansible-core is not installed"; exit 77; }

source "$(dirname "$0")/../support/process_test.sh"
here=$(cd "$(dirname "$0")" && pwd)
# veltra on the path, as the package installs it.
export PATH=$(dirname "$veltra"):$PATH VELTRA_DATA_DIR=$work/data HOME=$work/home
export ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_REMOTE_TEMP=$work/ansible-tmp
export ANSIBLE_COLLECTIONS_PATH=$work/collections ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_DEPRECATION_WARNINGS=0
export ANSIBLE_INVENTORY_UNPARSED_WARNING=0
mkdir -p "$HOME" "$work/reports"
cd "$work"  # no ansible.cfg but the test's own

# play NAME EXPECTED_CODE ARGS...: ansible-playbook -v, its output in $work/NAME.out.
play() {
  local name=$1 expected=$2 code=0; shift 2
  ansible-playbook -v "$@" >"$work/$name.out" 2>"$work/$name.err" || code=$?
  echo "--- ansible-playbook $* (exit $code)"
  [ "$code" -eq "$expected" ] || { fail "$name: exit $code, expected $expected"; tail -n 20 "$work/$name.out" "$work/$name.err"; }
}

# expect_recap WHAT NAME HOST:OK:CHANGED:FAILED...: each host's line in the play's recap.
expect_recap() {
  local what=$1 name=$2 want host ok changed failed; shift 2
  for want in "$@"; do
    IFS=: read -r host ok changed failed <<<"$want"
    grep -qE "^$host +: ok=$ok +changed=$changed +unreachable=0 +failed=$failed " "$work/$name.out" ||
      fail "$what: $host: $(grep -E "^$host +:" "$work/$name.out" || echo 'not in the recap'), expected ok=$ok changed=$changed failed=$failed"
  done
}

writes() { grep -c ' write ' "$work/$1.log" || true; }

# --- The release artefact and its documentation.
ansible-galaxy collection build --output-path "$work/dist" "$collection_src" >"$work/build.out" 2>&1 ||
  fail "the collection does not build: $(cat "$work/build.out")"
ansible-galaxy collection install -p "$work/collections" "$work"/dist/veltra-units-*.tar.gz >"$work/install.out" 2>&1 ||
  fail "the artefact does not install: $(cat "$work/install.out")"
for plugin in module:unit_settings module:unit_upload module:unit_facts inventory:site; do
  # ansible-doc says 0 even for a plugin it cannot find or read: what it printed tells.
  name=veltra.units.${plugin#*:}
  ansible-doc -t "${plugin%%:*}" "$name" >"$work/doc.out" 2>"$work/doc.err" || true
  grep -q "^> ${name^^} " "$work/doc.out" && grep -q '^OPTIONS' "$work/doc.out" && ! grep -q 'ERROR' "$work/doc.err" ||
    fail "ansible-doc $name: $(cat "$work/doc.err")"
done

# --- The hall: three units of their own subnet, and one that never answers.
for i in 1 2 3; do
  printf 'MAC=02-00-00-00-02-3%d\nDHCP=0\nSTATIC_IP=127.0.232.%d\nGATEWAY=127.0.232.254\n' "$i" "$i" >"$work/unit$i.txt"
  start_sim "unit$i" --address "127.0.232.$i" --settings "$work/unit$i.txt" --log "$work/unit$i.log" \
    --save-dir "$work/saved$i"
done
start_sim gone --address 127.0.232.9 --silent

cat >"$work/hall.yml" <<'EOF'
all:
  hosts:
    hall: {ansible_connection: local}
    yard: {ansible_connection: local}
  children:
    hall_units:
      hosts:
        unit1: {veltra_address: 127.0.232.1}
        unit2: {veltra_address: 127.0.232.2}
        unit3: {veltra_address: 127.0.232.3}
        gone: {veltra_address: 127.0.232.9}
      vars:
        veltra_site_host: hall
EOF
cp "$here/ntp.yml" "$here/upload.yml" "$work/"
ntp=(-i "$work/hall.yml" "$work/ntp.yml" -e targets=hall_units)
units=(unit1 unit2 unit3)

# Check mode with diff: the old and new values, the password only as changed; no write.
code=0
ansible-playbook "${ntp[@]}" --check --diff -v >"$work/check.out" 2>"$work/check.err" || code=$?
[ "$code" -eq 2 ] || fail "check mode: exit $code, expected 2 (the silent unit fails)"
expect_count "diff: the old NTP_SERVER" check.out '^-NTP_SERVER=192\.168\.1\.2$' 3
expect_count "diff: the new NTP_SERVER" check.out '^\+NTP_SERVER=10\.0\.0\.2$' 3
expect_count "diff: the password as changed" check.out '^\+MAIL_PASS=\(changed\)$' 3
expect_count "the password itself, anywhere" check.out 'n3w-secret' 0
for u in "${units[@]}"; do [ "$(writes "$u")" -eq 0 ] || fail "check mode wrote to $u"; done
expect_recap "check mode" check unit1:1:1:0 unit2:1:1:0 unit3:1:1:0 gone:0:0:1

# Applied twice: written once, then nothing to do. The silent unit fails alone, each time.
play apply 2 "${ntp[@]}"
expect_recap "the first run" apply unit1:1:1:0 unit2:1:1:0 unit3:1:1:0 gone:0:0:1
expect_count "the silent unit's task, in veltra's words" apply.out '^fatal: \[gone -> hall\]: FAILED! => .*"msg": "127\.0\.232\.9: no response"' 1
for u in "${units[@]}"; do [ "$(writes "$u")" -eq 13 ] || fail "$u: $(writes "$u") write commands, expected 13"; done
play again 2 "${ntp[@]}"
expect_recap "the second run" again unit1:1:0:0 unit2:1:0:0 unit3:1:0:0 gone:0:0:1
for u in "${units[@]}"; do [ "$(writes "$u")" -eq 13 ] || fail "the second run wrote to $u"; done
"$veltra" get 127.0.232.2 --show-secrets >"$work/unit2.get"
expect_count "the unit holds the new values" unit2.get '^(NTP_SERVER=10\.0\.0\.2|NTP_STATIC=on|MAIL_PASS=n3w-secret)$' 3

# A value veltra refuses fails that task with veltra's words, in check mode too.
play refused 2 "${ntp[@]}" --check -e targets=unit1 -e ntp_server=10.0.0.300
expect_count "the refusal, in veltra's words" refused.out '^fatal: \[unit1 -> hall\]: FAILED! => .*"msg": "127\.0\.232\.1: NTP_SERVER: expected a dotted IPv4 address' 1

# --- Uploads: sent where the audit log has no record of the file, skipped where it has.
head -c 20000 /dev/urandom >"$work/firmware.bin"
saved() { grep -c 'upload saved as' "$work/$1.log" || true; }
play upload1 0 -i "$work/hall.yml" "$work/upload.yml" -e firmware="$work/firmware.bin" -e targets=unit1
expect_recap "the first upload" upload1 unit1:1:1:0
play upload2 0 -i "$work/hall.yml" "$work/upload.yml" -e firmware="$work/firmware.bin" -e targets=unit1,unit2
expect_recap "the second upload" upload2 unit1:1:0:0 unit2:1:1:0
[ "$(saved unit1)" -eq 1 ] && [ "$(saved unit2)" -eq 1 ] && [ "$(saved unit3)" -eq 0 ] ||
  fail "uploads received: unit1 $(saved unit1), unit2 $(saved unit2), unit3 $(saved unit3); expected 1, 1, 0"
expect_count "the skip says why" upload2.out '^ok: \[unit1 -> hall\] => .*"msg": "127\.0\.232\.1 already has firmware\.bin \(sha256 ' 1

# --- Facts.
cat >"$work/facts.yml" <<'EOF'
- hosts: unit2
  gather_facts: false
  tasks:
    - veltra.units.unit_facts:
        host: "{{ veltra_address }}"
      delegate_to: "{{ veltra_site_host }}"
    - ansible.builtin.assert:
        that:
          - veltra_settings.NTP_SERVER == '10.0.0.2'
          - veltra_settings.MAIL_PASS == '********'
          - veltra_mac == '02-00-00-00-02-32'
EOF
play facts 0 -i "$work/hall.yml" "$work/facts.yml"
expect_recap "facts" facts unit2:2:0:0

# --- Units named by MAC: alone (placed by the remembered inventory), or
# beside an address where veltra finds another unit and refuses it.
"$veltra" inventory --range 127.0.232.0/28 --timeout 300 >/dev/null 2>&1 || fail "the hall's inventory"
cat >"$work/macs.yml" <<'EOF'
- hosts: hall
  gather_facts: false
  tasks:
    - name: The second unit by its MAC alone
      veltra.units.unit_settings:
        mac: 02-00-00-00-02-32
        settings: {HOSTNAME: hall-2}
    - name: The first unit's address with the second unit's MAC
      veltra.units.unit_settings:
        host: 127.0.232.1
        mac: 02-00-00-00-02-32
        settings: {HOSTNAME: hall-1}
      ignore_errors: true
    - name: The third unit's firmware by its MAC alone
      veltra.units.unit_upload:
        mac: 02-00-00-00-02-33
        system: "{{ firmware }}"
    - name: The same by its address, which the audit log knows by the MAC
      veltra.units.unit_upload:
        host: 127.0.232.3
        system: "{{ firmware }}"
EOF
unit1_writes=$(writes unit1)
play macs 0 -i "$work/hall.yml" "$work/macs.yml" -e firmware="$work/firmware.bin"
expect_count "the second unit named by MAC" macs.out '^changed: \[hall\] => .*"mac": "02-00-00-00-02-32"' 1
expect_count "another unit at the address, in veltra's words" macs.out \
  '^fatal: \[hall\]: FAILED! => .*"msg": "127\.0\.232\.1 02-00-00-00-02-32: .*a different unit answers at' 1
[ "$(writes unit1)" -eq "$unit1_writes" ] || fail "the refused unit was written to"
"$veltra" get 127.0.232.2 >"$work/unit2.name"
expect_count "the second unit's new name" unit2.name '^HOSTNAME=hall-2$' 1
[ "$(saved unit3)" -eq 1 ] || fail "the third unit received $(saved unit3) uploads, expected 1"
expect_count "the upload by address, skipped" macs.out '^ok: \[hall\] => .*"msg": "127\.0\.232\.3 already has firmware\.bin' 1

# --- The inventory plugin: the hall by veltra run now, the yard by its saved
# report, and the dock, whose report has not come yet, without units.
start_sim yard --units 2 --first 127.0.233.1
printf 'MAC=02-00-00-00-03-33\n' >"$work/lone.txt"
start_sim lone --address 127.0.233.3 --settings "$work/lone.txt"
lone_pid=${pids[-1]}
VELTRA_DATA_DIR=$work/yard-data "$veltra" inventory --range 127.0.233.0/29 --timeout 300 >/dev/null 2>&1 ||
  fail "the yard's first inventory"
kill "$lone_pid"
wait "$lone_pid" 2>/dev/null || true
VELTRA_DATA_DIR=$work/yard-data "$veltra" inventory --range 127.0.233.0/29 --timeout 300 \
  -o "$work/reports/yard.json" >/dev/null 2>&1 || fail "the yard's report"
cat >"$work/units.veltra.yml" <<EOF
plugin: veltra.units.site
sites:
  - site_host: hall
    command: [veltra, inventory, --json, --no-remember, --range, 127.0.232.0/28, --timeout, "300"]
  - site_host: yard
    report: reports/yard.json
  - site_host: dock
    report: reports/dock.json
groups:
  ntp_wrong: "veltra_settings.NTP_SERVER is defined and veltra_settings.NTP_SERVER != '10.0.0.2'"
EOF
cat >"$work/sites.yml" <<'EOF'
all:
  hosts:
    hall: {ansible_connection: local}
    yard: {ansible_connection: local}
EOF
# What the plugin made, checked by Ansible itself.
cat >"$work/groups.yml" <<'EOF'
- hosts: localhost
  connection: local
  gather_facts: false
  vars:
    hall: ["02-00-00-00-02-31", "02-00-00-00-02-32", "02-00-00-00-02-33"]
    yard: ["00-1A-2B-3C-4D-5E", "00-1A-2B-3C-4D-5F"]
    gone: ["02-00-00-00-03-33"]
    unit: "{{ hostvars['02-00-00-00-02-32'] }}"
  tasks:
    - ansible.builtin.assert:
        that:
          - groups.veltra_site_hall | sort == hall
          - groups.veltra_site_yard | sort == (yard + gone) | sort
          - groups.veltra_subnet_127_0_232_0_24 | sort == hall
          - groups.veltra_online | sort == (hall + yard) | sort
          - groups.veltra_offline == gone
          # The yard's units share the simulated units' STATIC_IP and answer outside their subnet.
          - groups.veltra_finding_shared_static_ip | sort == yard
          - groups.veltra_finding_outside_subnet | sort == yard
          - groups.ntp_wrong | sort == (yard + gone) | sort
          - unit.veltra_site_host == 'hall'
          - unit.veltra_address == '127.0.232.2'
          - unit.veltra_settings.NTP_SERVER == '10.0.0.2'
          - "'MAIL_PASS' not in unit.veltra_settings"
          - hostvars['02-00-00-00-03-33'].veltra_status == 'offline'
EOF
play groups 0 -i "$work/sites.yml" -i "$work/units.veltra.yml" "$work/groups.yml"
expect_recap "the inventory plugin's groups and variables" groups localhost:1:0:0
expect_count "the site without a report" groups.err 'no report yet for site dock' 1

# As docs/ansible.md shows it: a play on the units whose NTP_SERVER is wrong, each on its own site host.
play wrong 2 -i "$work/sites.yml" -i "$work/units.veltra.yml" "$work/ntp.yml" -e targets=ntp_wrong
expect_recap "NTP on the units that had it wrong" wrong \
  00-1A-2B-3C-4D-5E:1:1:0 00-1A-2B-3C-4D-5F:1:1:0 02-00-00-00-03-33:0:0:1

fail_on_sanitizer_reports
exit $status
