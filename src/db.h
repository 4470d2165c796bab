// The database device: acknowledges every message with its first word. It keeps no records.

#ifndef CCSIM_DB_H_
#define CCSIM_DB_H_

#include <string>

#include "mesbus.h"

class CDataBase : public CMessageBus {
 public:
  // name is the database file's name; no file is opened, read or created.
  explicit CDataBase(std::string name);
  ~CDataBase() override;

  // Answers the sender with the message's first word and " OK", or "Sorry?" when it has none.
  void receive(long sender, std::string message) override;
};

#endif  // CCSIM_DB_H_
