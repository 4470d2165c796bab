// The message bus: every device has an id and can send text messages to any other device by id.
// Delivery is a direct, synchronous call of the receiver's handler; there is no queue.

#ifndef CCSIM_MESBUS_H_
#define CCSIM_MESBUS_H_

#include <algorithm>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

class CMessageBus {
 public:
  // Takes the next device id and enters the device in the router.
  CMessageBus();
  // Removes the device from the router; later sends to its id fail.
  virtual ~CMessageBus();

  CMessageBus(const CMessageBus&) = delete;
  CMessageBus& operator=(const CMessageBus&) = delete;

  long getid() const;
  // The id as decimal text.
  std::string getsid() const;

  // Delivers message to the device with id to, with this device as sender, and returns once the
  // receiver has handled it. Returns false, and does nothing else, when no such device exists.
  bool send(long to, const std::string& message);

  // Handles a message sent by the device with id sender. This default prints one device line on
  // standard output. message refers to the sender's text for the duration of the call.
  virtual void receive(long sender, const std::string& message);

  // Lists every registered device on standard output: id, tab, address, in ascending id order.
  static void printrouter();

 private:
  long m_id;

  static long sm_busid;
  static std::map<long, CMessageBus*> sm_router;
};

// Word scanning shared by the devices that read command lines and messages. White space is exactly
// space, tab, newline, vertical tab, form feed and carriage return, whatever the locale; every
// other byte belongs to a word.
inline bool iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first word of text, after any leading white space; empty when text has no word. The result
// points into text.
inline std::string_view firstword(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && iswhite(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !iswhite(text[end])) ++end;
  return text.substr(begin, end - begin);
}

// Writes one output line, made of pieces and a newline, to out and flushes it. The line is
// composed first and handed to the stream buffer in one piece, so it reaches the file in one
// write and lines of several streams sharing one file never interleave. A stream that is not
// good is left alone; a failed write sets badbit on it.
inline void putline(std::ostream& out, std::initializer_list<std::string_view> pieces) {
  if (!out.good()) return;
  if (std::ostream* tied = out.tie()) tied->flush();
  std::size_t size = 1;
  for (std::string_view piece : pieces) size += piece.size();
  // On the stack when it is short, so that common lines cost no allocation.
  char small[256];
  std::string large;
  char* line = small;
  if (size > sizeof small) {
    large.resize(size);
    line = large.data();
  }
  char* end = line;
  for (std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  *end = '\n';
  std::streambuf* buf = out.rdbuf();
  const auto n = static_cast<std::streamsize>(size);
  if (buf->sputn(line, n) != n || buf->pubsync() != 0) out.setstate(std::ios::badbit);
}

// Decimal text of n, held in a small buffer that lives as long as this object.
class CDecimal {
 public:
  explicit CDecimal(long n);
  std::string_view view() const { return std::string_view(m_text, m_size); }

 private:
  char m_text[24];
  std::size_t m_size;
};

#endif  // CCSIM_MESBUS_H_
