#include "oper.h"

#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "fdstream.h"
#include "output.h"
#include "words.h"

using ccsim::putline;

COperMaint::COperMaint(std::istream& in, std::ostream& out)
    : m_scid(0), m_dbid(0), m_in(in), m_out(out), m_exit(false), m_ending(CEnding::kEndOfInput) {
  init();
  m_cmd = m_cmdtab.end();
}

COperMaint::~COperMaint() = default;

void COperMaint::assign(long scid, long dbid) {
  m_scid = scid;
  m_dbid = dbid;
}

void COperMaint::init() {
  m_cmdtab.insert(
      {{"REG", 1}, {"UNREG", 2}, {"CALL", 3}, {"DISC", 4}, {"LACT", 5}, {"LREG", 6}, {"EXIT", 7}});
  index();
}

std::size_t COperMaint::slot(std::string_view key) {
  // The length and the first and last bytes, which give the seven keywords slots of their own.
  if (key.empty()) return 0;
  return (key.size() + static_cast<unsigned char>(key.front()) +
          static_cast<unsigned char>(key.back())) %
         kSlots;
}

void COperMaint::index() {
  m_cmdindex.fill(m_cmdtab.end());
  for (auto it = m_cmdtab.begin(); it != m_cmdtab.end(); ++it) {
    std::size_t s = slot(it->first);
    while (m_cmdindex[s] != m_cmdtab.end()) s = (s + 1) % kSlots;
    m_cmdindex[s] = it;
  }
}

COperMaint::CCmdTab::const_iterator COperMaint::find(std::string_view word) const {
  // A free slot ends the search, and there is always one.
  for (std::size_t s = slot(word); m_cmdindex[s] != m_cmdtab.end(); s = (s + 1) % kSlots) {
    if (m_cmdindex[s]->first == word) return m_cmdindex[s];
  }
  return m_cmdtab.end();
}

void COperMaint::doit() {
  // Each line is moved into parse, which moves it on into the command line, so a line's bytes are
  // copied from the input once and then once more only into the message sent. A huge command line
  // is forgotten once it has run, so that nothing of it is held while the next lines run.
  constexpr std::size_t kHuge = 1 << 20;
  ccsim::CLineReader reader(m_in);
  std::string line;
  // Whether a line was too long to be held, unless a device ran out of room with it, which execute
  // has stopped the console for.
  bool toolong = false;
  try {
    while (!m_exit && reader.next(line)) {
      if (parse(std::move(line))) execute();
      if (m_cmdline.size() > kHuge) forget();
    }
  } catch (const std::bad_alloc&) {
    toolong = true;
  } catch (const std::length_error&) {
    toolong = true;
  } catch (...) {
    // Whatever else is thrown passes through; where it left the input bad, the console stops
    // first, as at the loop's end.
    if (m_in.bad()) stop(CEnding::kReadFailed);
    throw;
  }
  if (toolong && !m_exit) {
    // Nothing of the line has run. Where it cannot be unread, the input may be left inside it, and
    // the console stops rather than run the rest of it as a line of its own.
    forget();
    if (reader.unread()) {
      m_ending = CEnding::kTooLong;
    } else {
      stop(CEnding::kTooLong);
    }
  } else if (m_in.bad()) {
    // A read that failed may have left the input inside a line, so it stops the console rather
    // than let a later doit run the rest of that line as a line of its own.
    stop(CEnding::kReadFailed);
  } else if (!m_exit) {
    m_ending = CEnding::kEndOfInput;
  }
  // A huge command line goes before doit returns: one its device ran out of room with, or one
  // kept by an earlier doit that let a failure through.
  if (m_cmdline.size() > kHuge) forget();
}

COperMaint::CEnding COperMaint::ending() const { return m_ending; }

void COperMaint::stop(CEnding ending) {
  if (m_exit) return;
  m_exit = true;
  m_ending = ending;
}

void COperMaint::forget() {
  std::string().swap(m_cmdline);
  m_cmd = m_cmdtab.end();
}

bool COperMaint::parse(std::string line) {
  const std::string_view word = ccsim::firstword(line);
  if (word.empty()) return false;
  m_cmd = find(word);
  if (m_cmd == m_cmdtab.end()) putline(std::cerr, word, ": command not found");
  m_cmdline = std::move(line);
  return m_cmd != m_cmdtab.end();
}

void COperMaint::execute() {
  // Without an accepted command there is nothing to carry out.
  if (m_cmd == m_cmdtab.end()) return;
  long to;
  switch (m_cmd->second) {
    case 1:
    case 2:
    case 6:
      to = m_dbid;
      break;
    case 3:
    case 4:
    case 5:
      to = m_scid;
      break;
    case 7:
      uexit();
      return;
    default:
      putline(std::cerr, "execute error");
      uexit();
      return;
  }
  // What fails before the copy is made has run nothing of the line; after it, the device has the
  // line, and where there is no room stops the console. The copy is made straight into send's
  // parameter, which saves a move of the message.
  bool made = false;
  try {
    send(to, [&] {
      std::string message(m_cmdline);
      made = true;
      return message;
    }());
  } catch (const std::bad_alloc&) {
    if (made) stop(CEnding::kOutOfRoom);
    throw;
  } catch (const std::length_error&) {
    if (made) stop(CEnding::kOutOfRoom);
    throw;
  }
}

void COperMaint::receive(long sender, std::string message) {
  putline(m_out, "OperMaint output from ", ccsim::CDecimal(sender).view(), ", message: ", message);
}

void COperMaint::uexit() {
  stop(CEnding::kExit);
  putline(std::cout, "Exiting on user request");
}
