-- Wireshark dissector for the unit protocol on UDP port 33334: requests,
-- write commands and replies ("{", code, "}", payload), the transfer
-- announcement and the SYSBLOCK / FILBLOCK block packets.
-- Install: see tools/dissector/README.md.

local UNIT_PORT = 33334

local proto = Proto("veltra", "VELTRA unit protocol")

local code_names = {
  [1] = "DHCP", [2] = "NTP", [3] = "HOSTNAME", [10] = "GATEWAY", [11] = "NETMASK",
  [12] = "STATIC_IP", [13] = "MAC", [14] = "NTP_SERVER", [15] = "DYNAMIC_IP",
  [16] = "NTP_STATIC", [20] = "MAIL_NAME", [21] = "MAIL_PASS", [22] = "MAIL_SMTP",
  [23] = "MAIL_RCPT", [200] = "UNIT_QUERY", [255] = "BLOCK_ACK",
}
-- How each setting's value travels; for text, the reply index where reading stops.
local kinds = {
  [1] = "flag", [2] = "flag", [16] = "flag",
  [10] = "ipv4", [11] = "ipv4", [12] = "ipv4", [14] = "ipv4", [15] = "ipv4",
  [13] = "mac",
  [3] = "text", [20] = "text", [21] = "text", [22] = "text", [23] = "text",
}
local text_bounds = { [3] = 16, [20] = 34, [21] = 19, [22] = 24, [23] = 34 }

-- Every code with its name, read codes included ("read HOSTNAME").
local header_codes = {}
for code, name in pairs(code_names) do header_codes[code] = name end
for code, kind in pairs(kinds) do header_codes[code + 100] = "read " .. code_names[code] end

local f = {
  code = ProtoField.uint8("veltra.code", "Code", base.DEC, header_codes),
  kind = ProtoField.string("veltra.kind", "Datagram"),
  setting = ProtoField.string("veltra.setting", "Setting"),
  flag = ProtoField.bool("veltra.flag", "On"),
  ipv4 = ProtoField.ipv4("veltra.ipv4", "Address"),
  mac = ProtoField.ether("veltra.mac", "MAC"),
  text = ProtoField.string("veltra.text", "Text"),
  query = ProtoField.string("veltra.query", "Unit answer"),
  ack = ProtoField.uint16("veltra.ack", "Acknowledged block", base.DEC),
  size = ProtoField.uint24("veltra.size", "File size", base.DEC),
  tag = ProtoField.string("veltra.block.tag", "Tag"),
  number = ProtoField.uint16("veltra.block.number", "Block number", base.DEC),
  sum = ProtoField.uint16("veltra.block.sum", "Block sum", base.HEX),
  sum_ok = ProtoField.bool("veltra.block.sum_ok", "Block sum matches the data"),
  data_len = ProtoField.uint16("veltra.block.data_len", "Data bytes", base.DEC),
  data = ProtoField.bytes("veltra.block.data", "Data"),
  last = ProtoField.bool("veltra.block.last", "Last block"),
  whole = ProtoField.uint16("veltra.block.whole_sum", "Whole-file sum", base.HEX),
}
proto.fields = f

local e_bad_sum = ProtoExpert.new("veltra.block.bad_sum", "Block sum does not match the data",
                                  expert.group.CHECKSUM, expert.severity.WARN)
local e_short = ProtoExpert.new("veltra.short", "Datagram too short for its layout",
                                expert.group.MALFORMED, expert.severity.WARN)
proto.experts = { e_bad_sum, e_short }

-- The announced size per conversation, noted on the first pass and looked up
-- by frame afterwards, tells the last block from the others.
local announced = {}      -- conversation key -> size, while dissecting in order
local size_at_frame = {}  -- frame number -> size in force

local function conversation(pinfo)
  local unit, other = tostring(pinfo.dst), tostring(pinfo.src) .. ":" .. pinfo.src_port
  if pinfo.src_port == UNIT_PORT then unit, other = tostring(pinfo.src), tostring(pinfo.dst) .. ":" .. pinfo.dst_port end
  return unit .. "|" .. other
end

local function text_until_nul(tvb, from, stop)
  local out = {}
  for i = from, stop - 1 do
    local b = tvb(i, 1):uint()
    if b == 0 then break end
    out[#out + 1] = string.char(b)
  end
  return table.concat(out)
end

local function byte_sum(tvb, from, n)
  local s = 0
  for i = from, from + n - 1 do s = s + tvb(i, 1):uint() end
  return s % 65536
end

local function value(tree, tvb, code, from, reply)
  local len = tvb:len()
  local kind = kinds[code]
  tree:add(f.setting, code_names[code])
  if kind == "flag" then
    if len <= from then tree:add_proto_expert_info(e_short); return "" end
    local on = tvb(from, 1):uint() == 1
    tree:add(f.flag, tvb(from, 1), on)
    return on and "on" or "off"
  elseif kind == "ipv4" then
    if len < from + 4 then tree:add_proto_expert_info(e_short); return "" end
    tree:add(f.ipv4, tvb(from, 4))
    return tostring(tvb(from, 4):ipv4())
  elseif kind == "mac" then
    if len < from + 6 then tree:add_proto_expert_info(e_short); return "" end
    tree:add(f.mac, tvb(from, 6))
    return tostring(tvb(from, 6):ether())
  else
    local stop = len
    if reply then stop = math.min(len, text_bounds[code]) end
    local text = text_until_nul(tvb, from, stop)
    if #text > 0 then tree:add(f.text, tvb(from, #text), text) else tree:add(f.text, text) end
    return '"' .. text .. '"'
  end
end

local function dissect_block(tvb, pinfo, tree, tag)
  local len = tvb:len()
  tree:add(f.tag, tvb(0, #tag))
  if len < 15 then tree:add_proto_expert_info(e_short); return tag end
  local number = tvb(11, 2):uint()
  local system = tag == "{SYSBLOCK}"
  tree:add(f.number, tvb(11, 2))
  local size = size_at_frame[pinfo.number]
  local n, last
  if size then
    local offset = (number - (system and 0 or 513)) * 256
    n = math.max(0, math.min(256, size - offset))
    last = offset + n == size
  end
  if not n or 15 + n + (last and 2 or 0) ~= len then
    -- No announcement seen, or the packet does not fit it: a full block is
    -- 271 bytes, anything else is a last block with its whole-file sum.
    last = len ~= 271
    n = last and math.max(0, len - 17) or 256
  end
  local sum = tvb(13, 2):uint()
  local sum_item = tree:add(f.sum, tvb(13, 2))
  local ok = byte_sum(tvb, 15, n) == sum
  tree:add(f.sum_ok, ok):set_generated()
  if not ok then sum_item:add_proto_expert_info(e_bad_sum) end
  tree:add(f.data_len, n):set_generated()
  if n > 0 then tree:add(f.data, tvb(15, n)) end
  tree:add(f.last, last):set_generated()
  local info = string.format("%s %d, %d bytes, sum 0x%04X %s", tag:sub(2, -2), number, n, sum, ok and "ok" or "WRONG")
  if last then
    tree:add(f.whole, tvb(15 + n, 2))
    info = info .. string.format(", last, whole-file sum 0x%04X", tvb(15 + n, 2):uint())
  end
  return info
end

function proto.dissector(tvb, pinfo, tree)
  local len = tvb:len()
  if len == 0 then return 0 end
  pinfo.cols.protocol = "VELTRA"
  local t = tree:add(proto, tvb())
  local to_unit = pinfo.dst_port == UNIT_PORT
  local key = conversation(pinfo)
  if not pinfo.visited then size_at_frame[pinfo.number] = announced[key] end
  local bytes = tvb:raw()
  local info

  if bytes:sub(1, 11) == "{NEWSYSTEM}" then
    t:add(f.kind, "announcement")
    t:add(f.tag, tvb(0, 11))
    if len >= 15 then
      t:add(f.size, tvb(12, 3))
      if not pinfo.visited then announced[key] = tvb(12, 3):uint() end
      info = "NEWSYSTEM, " .. tvb(12, 3):uint() .. " bytes"
    else
      t:add_proto_expert_info(e_short)
      info = "NEWSYSTEM, too short"
    end
  elseif bytes:sub(1, 10) == "{SYSBLOCK}" or bytes:sub(1, 10) == "{FILBLOCK}" then
    t:add(f.kind, "block")
    info = dissect_block(tvb, pinfo, t, bytes:sub(1, 10))
  else
    if len < 2 then
      t:add_proto_expert_info(e_short)
      pinfo.cols.info = "too short"
      return len
    end
    local code = tvb(1, 1):uint()
    t:add(f.code, tvb(1, 1))
    local name = header_codes[code] or ("unknown code " .. code)
    if code == 200 then
      if to_unit then
        t:add(f.kind, "request")
        info = "UNIT_QUERY"
      else
        t:add(f.kind, "reply")
        local answer = len > 3 and tvb(3):raw() or ""
        t:add(f.query, len > 3 and tvb(3) or tvb(0, 0), answer)
        info = "UNIT_QUERY reply: " .. answer
      end
    elseif code == 255 and not to_unit then
      t:add(f.kind, "reply")
      local hi = len > 3 and tvb(3, 1):uint() or 0
      local lo = len > 4 and tvb(4, 1):uint() or 0
      t:add(f.ack, tvb(math.min(3, len - 1), math.max(0, math.min(2, len - 3))), hi * 256 + lo)
      info = "BLOCK_ACK " .. (hi * 256 + lo)
    elseif to_unit and code > 100 and kinds[code - 100] then
      t:add(f.kind, "read request")
      t:add(f.setting, code_names[code - 100])
      info = name
    elseif kinds[code] then
      t:add(f.kind, to_unit and "write command" or "reply")
      info = (to_unit and "write " or "") .. code_names[code] .. " " .. value(t, tvb, code, 3, not to_unit)
    else
      t:add(f.kind, to_unit and "request" or "reply")
      info = name
    end
  end
  pinfo.cols.info = info
  return len
end

function proto.init()
  announced = {}
  size_at_frame = {}
end

DissectorTable.get("udp.port"):add(UNIT_PORT, proto)
