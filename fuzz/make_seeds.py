#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz corpora (corpus/<target>/seed-*).
Crashers and inputs the fuzzer found worth keeping live beside them under
other names and are never rewritten by this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "seed-" + name), "wb") as f:
        f.write(bytes(data))


def hdr(code, payload=b""):
    return bytes([0x7B, code, 0x7D]) + payload


# Replies: every code with a plausible payload, and the awkward lengths.
TEXT_CODES = {3: 16, 20: 34, 21: 19, 22: 24, 23: 34}
put("reply_fuzz", "empty", b"")
put("reply_fuzz", "one", b"{")
put("reply_fuzz", "two", b"{\x03")
for code in (1, 2, 16):
    put("reply_fuzz", f"flag-{code}", hdr(code, b"\x01"))
for code in (10, 11, 12, 14, 15):
    put("reply_fuzz", f"ipv4-{code}", hdr(code, bytes([192, 168, 0, 1])))
put("reply_fuzz", "mac", hdr(13, bytes([0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E])))
for code, bound in TEXT_CODES.items():
    put("reply_fuzz", f"text-{code}", hdr(code, b"abc\x00"))
    put("reply_fuzz", f"text-{code}-no-nul", hdr(code, b"x" * (bound + 5)))
put("reply_fuzz", "query", hdr(200, b"VELTRA unit \x00\t\r\nname"))
put("reply_fuzz", "query-201", hdr(200, bytes(range(198))))
put("reply_fuzz", "block-ack", hdr(255, b"\x02\x01"))
put("reply_fuzz", "typed-ip", b"192.168.000.001")
put("reply_fuzz", "typed-mac", b"00-1a-2B-3c-4D-5e")


# .wsf containers.
def wsf(members):
    names = [n for n, _ in members]
    h = 2 + 7 * len(members) + sum(len(n) for n in names)
    out = bytearray([0x5A])
    off = h
    for n, data in members:
        out += bytes([len(n)]) + n + struct.pack(">I", len(data))[1:] + struct.pack(">I", off)[1:]
        off += len(data)
    out.append(0)
    for _, data in members:
        out += data
    return bytes(out)


put("wsf_reader_fuzz", "one", wsf([(b"index.htm", b"<html></html>")]))
put("wsf_reader_fuzz", "two", wsf([(b"a.htm", b"A" * 40), (b"b.gif", bytes(range(256)))]))
put("wsf_reader_fuzz", "zero-size", wsf([(b"empty", b""), (b"x", b"x")]))
put("wsf_reader_fuzz", "no-members", b"\x5A\x00")
put("wsf_reader_fuzz", "truncated", wsf([(b"index.htm", b"<html></html>")])[:12])


# Datagram streams for the simulated unit: two-byte length, then the bytes.
def stream(datagrams):
    out = bytearray()
    for d in datagrams:
        out += struct.pack(">H", len(d)) + d
    return bytes(out)


def announce(size):
    return b"{NEWSYSTEM}\x00" + struct.pack(">I", size)[1:]


def blocks(system, data):
    tag = b"{SYSBLOCK}" if system else b"{FILBLOCK}"
    first = 0 if system else 513
    out = []
    for k in range(0, max(1, (len(data) + 255) // 256)):
        chunk = data[k * 256:(k + 1) * 256]
        pkt = tag + b"\x00" + struct.pack(">HH", first + k, sum(chunk) & 0xFFFF) + chunk
        if (k + 1) * 256 >= len(data):
            pkt += struct.pack(">H", sum(data) & 0xFFFF)
        out.append(pkt)
    return out


reads = [hdr(c + 100) for c in (1, 2, 16, 3, 10, 11, 12, 15, 13, 14, 20, 21, 22, 23)]
writes = [hdr(1, b"\x01"), hdr(3, b"unit-7\x00"), hdr(10, bytes([10, 0, 0, 1])),
          hdr(13, bytes([1, 2, 3, 4, 5, 6])), hdr(20, b"mail\x00"), hdr(23, b"x" * 40 + b"\x00")]
put("sim_protocol_fuzz", "settings", stream([hdr(200)] + reads + writes + reads))
web = bytes((i * 7) & 0xFF for i in range(300))
put("sim_protocol_fuzz", "web-upload", stream([announce(len(web))] + blocks(False, web)))
sysf = bytes((i * 13) & 0xFF for i in range(257))
b = blocks(True, sysf)
put("sim_protocol_fuzz", "system-upload-repeat", stream([announce(len(sysf)), b[0], b[0], b[1]]))


# The files people and other programs write: JSON scanned strictly, CSV and
# CSV plans, settings documents, the audit log, the remembered inventory and
# host lists.
put("strict_json_fuzz", "object", b'{"a": 1, "b": {"a": [true, null, "a"]}}')
put("strict_json_fuzz", "repeated", b'{"x": {"k": 1, "k": 2}}')
put("strict_json_fuzz", "repeated-escaped", b'{"\\u0061\\/": 1, "a/": 2}')
put("strict_json_fuzz", "pair", b'{"\\ud83d\\ude00": 1, "\xf0\x9f\x98\x80": 2}')
put("strict_json_fuzz", "lone-surrogates", b'{"\\ud800": 1, "\\udc00x": 2}')
put("strict_json_fuzz", "raw-control", b'[{"a": "x\x01y"}, {"a": 1}]')

put("csv_fuzz", "plain", b"host,HOSTNAME\r\n127.0.0.1,hall-1\r\n")
put("csv_fuzz", "quoted", b'a,"b,c","say ""hi""","two\nlines"\n\n,\n""\n')
put("csv_fuzz", "bom", b"\xef\xbb\xbfhost\n127.0.0.1")
put("csv_fuzz", "unclosed", b'a\n"b\nc')
put("csv_fuzz", "rows", b"\xef\xbb\xbfa\x1f \x1f\x1e\x1f\"\r\n\x1e")

put("csv_plan_fuzz", "plan",
    b"host,HOSTNAME,NTP,STATIC_IP,MAC,MAIL_NAME\r\n"
    b"127.0.0.1,hall-1,on,10.0.0.1,02-00-00-00-00-01,caf\xc3\xa9\r\n"
    b"hall-2,,off,,,\r\n")
put("csv_plan_fuzz", "one-unit-twice", b"HOST,hostname\n10.0.0.1,a\nname,A\n")
put("csv_plan_fuzz", "refusals", b" host ,DYNAMIC_IP\n010.0.0.1,1.2.3.4,x\n")

put("settings_document_fuzz", "export",
    b'{"format": "veltra-settings", "version": 1, "host": "127.0.0.1", "mac": "00-1A-2B-3C-4D-5E",\n'
    b' "settings": {"DHCP": false, "NTP": true, "HOSTNAME": "hall-1", "STATIC_IP": "10.0.0.1",\n'
    b'  "MAC": "00-1A-2B-3C-4D-5E", "DYNAMIC_IP": "0.0.0.0", "MAIL_NAME": "a\\u0001\\u00ff",\n'
    b'  "MAIL_PASS": "secret"}}\n')
put("settings_document_fuzz", "bare", b'{"ntp": true, "MAIL_SMTP": "smtp.example"}')
put("settings_document_fuzz", "unfit-identity", b'{"mac": "02:00:00:00:00:01", "HOSTNAME": "\\u0100"}')
put("settings_document_fuzz", "repeated", b'{"MAIL_SMTP": "a", "mail_smtp": "b"}')

AUDIT_WRITE = (b'{"event":"write","time":"2024-05-01T10:00:00.000Z","program":"veltra","user":"ops",'
               b'"host":"127.0.0.1","mac":"00-1A-2B-3C-4D-5E","setting":"HOSTNAME","old":"a","new":"b\\t",'
               b'"confirmed":null}\n')
AUDIT_READ_BACK = (b'{"event":"read-back","time":"2024-05-01T10:00:01.000Z","program":"veltra","user":"ops",'
                   b'"host":"127.0.0.1","mac":"00-1A-2B-3C-4D-5E","setting":"HOSTNAME","confirmed":true}\n')
AUDIT_UPLOAD = (b'{"event":"upload","time":"2024-05-01T10:00:02.000Z","program":"veltra","user":"ops",'
                b'"host":"127.0.0.1","mac":null,"kind":"web","file":"site.wsf","size":300,'
                b'"sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","outcome":"failed",'
                b'"reason":"no answer\u0007"}\n')
put("audit_reading_fuzz", "log", AUDIT_WRITE + AUDIT_READ_BACK + b"\r\n" + AUDIT_WRITE.replace(b"127.0.0.1", b"hall-2")
    + AUDIT_UPLOAD)
put("audit_reading_fuzz", "cut-short", AUDIT_WRITE + b'{"event":"write","host":"127.0.0.1","sett')
put("audit_reading_fuzz", "not-ours", b'[1]\n{"event":"other"}\nnot json\n' + AUDIT_READ_BACK)

put("inventory_fuzz", "inventory",
    b'{"format": "veltra-inventory", "version": 1, "time": "2024-05-01T10:00:00Z", "units": [\n'
    b' {"mac": "00-1A-2B-3C-4D-5E", "address": "127.0.0.1", "interface": "lo", "answer": "VELTRA \\u0001",\n'
    b'  "settings": {"HOSTNAME": "hall-1", "NTP": true, "MAIL_PASS": "x"}, "missing": ["MAIL_RCPT"],\n'
    b'  "online": true, "lastSeen": "2024-05-01T10:00:00Z"},\n'
    b' {"mac": null, "address": "127.0.0.2", "interface": null, "answer": "", "settings": null,\n'
    b'  "missing": [], "online": false, "lastSeen": "2024-04-01T10:00:00+02:00"}]}\n')
put("inventory_fuzz", "not-a-unit",
    b'{"format": "veltra-inventory", "version": 1, "time": "2024-05-01T10:00:00Z", "units": [{"address": 1}]}')

put("host_list_fuzz", "list", b"# a re-run's list\n10.0.0.1 02-00-00-00-00-01\nhall-2\n02:00:00:0a:0b:03\n")
put("host_list_fuzz", "one-line", b"10.0.0.1, hall-2\t02-00-00-00-00-02 02-00-00-00-00-03 # done\r\n")
put("host_list_fuzz", "refused", b"10.0.0.1\n010.0.0.2\n")
