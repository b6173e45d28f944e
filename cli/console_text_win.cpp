#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "cli/console_text.h"

namespace veltra::cli {
namespace {

// How much of `text` is whole UTF-8 characters: a character cut at the end
// waits for the rest of its bytes.
std::size_t whole_characters(const std::string& text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

// Writes UTF-8 to a console through WriteConsoleW, so that neither the
// console's code page nor the C runtime's treatment of narrow text changes
// a character. Text goes out at each line end and at every flush (the
// progress bar redraws with a flush).
class WideConsoleBuffer : public std::streambuf {
 public:
  explicit WideConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n' && sync() != 0) return traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.find('\n') != std::string::npos && sync() != 0) return 0;
    return n;
  }

  int sync() override {
    const std::size_t whole = whole_characters(pending_);
    if (whole == 0) return 0;
    const int bytes = static_cast<int>(whole);
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, wide.data(), static_cast<int>(wide.size()));
    pending_.erase(0, whole);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
          written == 0)
        return -1;
      done += written;
    }
    return 0;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

HANDLE console_of(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

// Output into a file or a pipe is left alone: it is UTF-8 already. The
// buffers live as long as the streams, which are flushed after every static
// object is gone: they are never freed.
void show_utf8_on_console() {
  if (const HANDLE out = console_of(STD_OUTPUT_HANDLE)) {
    std::cout.flush();
    std::cout.rdbuf(new WideConsoleBuffer(out));
  }
  if (const HANDLE err = console_of(STD_ERROR_HANDLE)) std::cerr.rdbuf(new WideConsoleBuffer(err));
}

}  // namespace veltra::cli
