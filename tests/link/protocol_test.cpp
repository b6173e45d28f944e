/*
 * Checks the link protocol's byte handling without any socket: the requests built for a unit, the
 * decoding of its replies, the settings table that ties codes, keys, load and write orders and
 * text bounds together, and the text conversions for hex, MAC and IPv4 values and for log lines.
 * Expected bytes are written out by hand with bytes(). Replies are framed with the request
 * builder, since both carry the code as the middle byte of a three-byte header. Settings are
 * checked row by row and then by a full round trip from replies into UnitSettings and back out as
 * write commands.
 */
#include <gtest/gtest.h>

#include "link/core/hex.h"
#include "link/core/log_text.h"
#include "link/core/reply.h"
#include "link/core/requests.h"
#include "link/core/unit_settings.h"

using namespace veltra::link;

namespace {

// Each int is narrowed to one byte, so the tables can write bytes as plain numbers and characters.
Bytes bytes(std::initializer_list<int> v) {
  Bytes out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}
Bytes text_reply(int code, std::string_view payload) {
  // The payload goes in as given, with no zero appended, which is why the text rows add '\0'
  // themselves.
  return build_request(static_cast<std::uint8_t>(code),
                       std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

}  // namespace

TEST(Requests, BuiltBytesMatchTheWire) {
  struct Case {
    const char* what;
    Bytes built;
    Bytes expected;
  };
  // A read request carries the setting's code plus 100: HOSTNAME 3 becomes 0x67, MAC 13 becomes
  // 0x71 and MAIL_RCPT 23 becomes 0x7B.
  const Case cases[] = {
      {"read HOSTNAME", build_read_request(Code::HOSTNAME), bytes({0x7B, 0x67, 0x7D})},
      {"read MAIL_RCPT keeps 0x7B unescaped", build_read_request(Code::MAIL_RCPT), bytes({0x7B, 0x7B, 0x7D})},
      {"read MAC", build_read_request(Code::MAC), bytes({0x7B, 0x71, 0x7D})},
      {"unit query", build_unit_query(), bytes({0x7B, 0xC8, 0x7D})},
      {"DHCP off", write_flag(Code::DHCP, false), bytes({0x7B, 0x01, 0x7D, 0x00})},
      {"NTP_STATIC on", write_flag(Code::NTP_STATIC, true), bytes({0x7B, 0x10, 0x7D, 0x01})},
      {"GATEWAY 192.168.0.1", write_ipv4(Code::GATEWAY, {192, 168, 0, 1}),
       bytes({0x7B, 0x0A, 0x7D, 0xC0, 0xA8, 0x00, 0x01})},
      {"MAC", write_mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
       bytes({0x7B, 0x0D, 0x7D, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})},
      {"empty text is header and one zero", write_text(Code::MAIL_NAME, ""), bytes({0x7B, 0x14, 0x7D, 0x00})},
      {"text then one zero", write_text(Code::HOSTNAME, "abc"), bytes({0x7B, 0x03, 0x7D, 'a', 'b', 'c', 0x00})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
  // Three header bytes, twelve letters and the closing zero: 3 + 12 + 1 = 16.
  EXPECT_EQ(write_text(Code::HOSTNAME, "twelve_chars").size(), 16u);
}

TEST(Replies, FieldsReadFromAZeroFilledCopy) {
  EXPECT_FALSE(ReplyView(bytes({0x7B, 0x01, 0x7D})).flag()) << "three-byte DHCP reply reads as off";
  EXPECT_TRUE(ReplyView(bytes({0x7B, 0x01, 0x7D, 0x01})).flag());
  EXPECT_FALSE(ReplyView(bytes({0x7B, 0x01, 0x7D, 0x02})).flag()) << "only 0x01 means on";
  // Only two address bytes arrived, so the last two read as the padding zeros.
  EXPECT_EQ(ReplyView(bytes({0x7B, 0x0A, 0x7D, 10, 20})).ipv4(), (Ipv4{10, 20, 0, 0}));
  EXPECT_EQ(ReplyView(bytes({0x7B, 0x0D, 0x7D, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})).mac(),
            (Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  // The first payload byte is the high byte: 0x02 * 256 + 0x01 = 513, and with the second byte
  // missing, 0x02 * 256 + 0 = 512.
  EXPECT_EQ(ReplyView(bytes({0x7B, 0xFF, 0x7D, 0x02, 0x01})).block_number(), 513);
  EXPECT_EQ(ReplyView(bytes({0x7B, 0xFF, 0x7D, 0x02})).block_number(), 512);
  EXPECT_EQ(ReplyView(Bytes{}).code(), 0);
  EXPECT_EQ(ReplyView(bytes({0x7B})).at(100000), 0) << "reads past any buffer are zero, not out of bounds";
}

TEST(Replies, TextStopsAtZeroOrAtTheFieldBound) {
  struct Case {
    int code;
    std::string payload;
    std::string expected;
  };
  // Each cut is the setting's reply bound from the table below minus the three header bytes: 16 -
  // 3 = 13 for code 3, 19 - 3 = 16 for 21, 24 - 3 = 21 for 22, and 34 - 3 = 31 for 20 and 23.
  const Case cases[] = {
      {3, std::string("abc\0", 4), "abc"},
      {3, "abcdefghijklmnopqrst", "abcdefghijklm"},  // 13 of 20 letters
      {3, std::string("ab\0cd", 5), "ab"},
      {21, std::string(40, 'p'), std::string(16, 'p')},
      {22, std::string(40, 's'), std::string(21, 's')},
      {20, std::string(40, 'n'), std::string(31, 'n')},
      {23, std::string(40, 'r'), std::string(31, 'r')},
      {3, "", ""},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_reply(text_reply(c.code, c.payload));
    const auto* text = std::get_if<TextReply>(&decoded);
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_EQ(text->text, c.expected) << "code " << c.code;
  }
}

TEST(Replies, DecodeRoutesByCodeByteAlone) {
  EXPECT_TRUE(std::holds_alternative<UnknownReply>(decode_reply(bytes({0x7B}))));
  EXPECT_TRUE(std::holds_alternative<UnknownReply>(decode_reply(bytes({0x7B, 0x00, 0x7D, 1}))));
  // 0x65 is DHCP's code 1 plus 100, the pattern the read requests above follow.
  EXPECT_TRUE(std::holds_alternative<UnknownReply>(decode_reply(bytes({0x7B, 0x65, 0x7D, 1}))))
      << "a read code is not a reply code";
  const auto ack = decode_reply(bytes({0, 0xFF, 0, 0x02, 0x01}));  // bytes 0 and 2 are not examined
  ASSERT_TRUE(std::holds_alternative<BlockAckReply>(ack));
  EXPECT_EQ(std::get<BlockAckReply>(ack).block, 513);

  // A unit-query payload runs to the real end, zero bytes and all, past 201 bytes too.
  std::string payload(300, 'x');
  // Unlike in a text reply, the zero at index 5 must not end the payload.
  payload[5] = '\0';
  const auto query = decode_reply(text_reply(200, payload));
  EXPECT_EQ(std::get<UnitQueryReply>(query).payload, payload);
  EXPECT_EQ(std::get<UnitQueryReply>(decode_reply(text_reply(200, std::string(198, 'q')))).payload.size(), 198u);
  // A bare header still decodes as a unit-query reply, with an empty payload, rather than as an
  // unknown one.
  EXPECT_EQ(std::get<UnitQueryReply>(decode_reply(bytes({0x7B, 0xC8, 0x7D}))).payload, "");
}

namespace {

UnitSettings distinct_settings() {
  UnitSettings s;
  s.dhcp = true;
  s.ntp_static = true;
  s.hostname = "unit-7";
  s.gateway = {192, 168, 0, 1};
  s.netmask = {255, 255, 255, 0};
  s.static_ip = {192, 168, 0, 7};
  s.mac = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  // The zero parts feed the later check that a zero byte survives in the written NTP_SERVER
  // command.
  s.ntp_server = {10, 0, 0, 0};
  s.dynamic_ip = {10, 1, 2, 3};
  s.mail_name = "name";
  s.mail_pass = "secret";
  s.mail_smtp = "smtp.example";
  s.mail_rcpt = "ops@example";
  return s;
}

}  // namespace

// Every row against facts written out here, not taken from the table: its
// code and key, its places in the load and write orders, its text bounds,
// and the member it carries (a distinct value per setting shows a row that
// points at another setting's member).
TEST(Settings, TableRowsMatchTheUnit) {
  const UnitSettings s = distinct_settings();
  struct Row {
    int code;
    const char* key;
    int load, write, bound, limit;
    Bytes reply;
  };
  // load and write are 1-based positions, and write 0 marks DYNAMIC_IP, which has no place in the
  // write order. bound and limit are 0 for every setting that is not text. In each text row the
  // typing limit is 4 below the bound.
  const Row rows[] = {
      {1, "DHCP", 1, 1, 0, 0, bytes({0x7B, 1, 0x7D, 1})},
      {2, "NTP", 2, 2, 0, 0, bytes({0x7B, 2, 0x7D, 0})},
      {16, "NTP_STATIC", 3, 3, 0, 0, bytes({0x7B, 16, 0x7D, 1})},
      {3, "HOSTNAME", 4, 4, 16, 12, text_reply(3, std::string("unit-7") + '\0')},
      {10, "GATEWAY", 5, 6, 0, 0, bytes({0x7B, 10, 0x7D, 192, 168, 0, 1})},
      {11, "NETMASK", 6, 7, 0, 0, bytes({0x7B, 11, 0x7D, 255, 255, 255, 0})},
      {12, "STATIC_IP", 7, 8, 0, 0, bytes({0x7B, 12, 0x7D, 192, 168, 0, 7})},
      {15, "DYNAMIC_IP", 8, 0, 0, 0, bytes({0x7B, 15, 0x7D, 10, 1, 2, 3})},
      {13, "MAC", 9, 5, 0, 0, bytes({0x7B, 13, 0x7D, 0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})},
      {14, "NTP_SERVER", 10, 9, 0, 0, bytes({0x7B, 14, 0x7D, 10, 0, 0, 0})},
      {20, "MAIL_NAME", 11, 10, 34, 30, text_reply(20, std::string("name") + '\0')},
      {21, "MAIL_PASS", 12, 11, 19, 15, text_reply(21, std::string("secret") + '\0')},
      {22, "MAIL_SMTP", 13, 12, 24, 20, text_reply(22, std::string("smtp.example") + '\0')},
      {23, "MAIL_RCPT", 14, 13, 34, 30, text_reply(23, std::string("ops@example") + '\0')},
  };
  ASSERT_EQ(settings_in_load_order().size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    const Setting* row = find_setting(static_cast<std::uint8_t>(r.code));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, find_setting_by_key(r.key));
    EXPECT_EQ(row->key, r.key);
    EXPECT_EQ(settings_in_load_order()[static_cast<std::size_t>(r.load - 1)].code, row->code);
    EXPECT_EQ(row->write_position, r.write);
    EXPECT_EQ(row->reply_bound, r.bound);
    EXPECT_EQ(row->typing_limit, r.limit);
    EXPECT_EQ(row->secret, r.code == 21);
    EXPECT_EQ(setting_datagram(s, *row), r.reply);
  }
  // Neither the unit-query code nor HOSTNAME's read code 103 finds a row.
  EXPECT_EQ(find_setting(byte_of(Code::UNIT_QUERY)), nullptr);
  EXPECT_EQ(find_setting(read_code(Code::HOSTNAME)), nullptr) << "a read code names no row";
  EXPECT_EQ(find_setting_by_key("hostname"), nullptr) << "keys are matched exactly";
}

TEST(Settings, RepliesAndWritesRoundTrip) {
  const UnitSettings s = distinct_settings();
  UnitSettings read;
  // Each reply is decoded and applied to an empty UnitSettings, so the whole-struct comparison
  // catches a reply that lands in the wrong member.
  for (const auto& info : settings_in_load_order())
    EXPECT_TRUE(apply_reply(read, decode_reply(setting_datagram(s, info)))) << info.key;
  EXPECT_EQ(read, s);

  std::vector<Bytes> writes;
  for (const auto& info : settings_in_write_order()) writes.push_back(write_command(s, info.code));
  // Thirteen writes, one fewer than the fourteen rows, because DYNAMIC_IP is never written and
  // write_command throws for it.
  ASSERT_EQ(writes.size(), 13u);
  const std::uint8_t order[] = {1, 2, 16, 3, 13, 10, 11, 12, 14, 20, 21, 22, 23};
  // Byte 1 of each command is its code, and the expected order is the table's write column sorted
  // by position.
  for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i][1], order[i]) << i;
  EXPECT_EQ(writes[8], bytes({0x7B, 0x0E, 0x7D, 10, 0, 0, 0})) << "a zero part stays a zero byte";
  EXPECT_THROW(write_command(s, Code::DYNAMIC_IP), std::invalid_argument);
}

TEST(Text, HexMacAndAddressConversions) {
  EXPECT_EQ(hex_to_int("1a"), 0x1A);
  EXPECT_EQ(hex_to_int("FF"), 255);
  for (const char* bad : {"G1", "_1", " 1", "", "1-"}) {
    try {
      hex_to_int(bad);
      ADD_FAILURE() << bad;
    } catch (const ConversionError& e) {
      // The message quotes the input after a '$', so "G1" gives "'$G1' is not a valid integer
      // value".
      EXPECT_EQ(e.what(), "'$" + std::string(bad) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(format_mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(parse_mac("00-1a-2B-3c-4D-5e"), (Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  EXPECT_THROW(parse_mac("00-1A-2B-3C-4D-5_"), ConversionError);
  EXPECT_EQ(parse_ipv4("10.0.255.1"), (Ipv4{10, 0, 255, 1}));
  // Leading zeros are rejected, as are wrong part counts, empty parts and values above 255.
  for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3", "", "01.2.3.4", "1.2.3.00"})
    EXPECT_FALSE(parse_ipv4(bad)) << bad;
}

TEST(Text, LogEscapesControlBytesOnly) {
  // The length is given as 9 because of the embedded zero. Bytes below 0x20 and 0x7F become \xHH
  // in upper case, while 0xE9 passes through unchanged.
  EXPECT_EQ(escape_control_bytes(std::string("a\tb\nc\0d\x7F\xE9", 9)), "a\\x09b\\x0Ac\\x00d\\x7F\xE9");
}
