// The message bus: every device has an id and can send text messages to any other device by id.
// Delivery is a direct, synchronous call of the receiver's handler; there is no queue.

#ifndef CCSIM_MESBUS_H_
#define CCSIM_MESBUS_H_

#include <map>
#include <string>
#include <utility>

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
  // The bus itself never throws; what the receiver throws passes through.
  bool send(long to, std::string message);

  // Handles a message sent by the device with id sender; the message is the receiver's own.
  // This default prints one device line on standard output.
  virtual void receive(long sender, std::string message);

  // Lists every registered device on standard output: id, tab, address, in ascending id order.
  static void printrouter();

 private:
  long m_id;

  static long sm_busid;
  static std::map<long, CMessageBus*> sm_router;
};

// Inline, as every line of a script goes through it once or twice.
inline bool CMessageBus::send(long to, std::string message) {
  const auto it = sm_router.find(to);
  if (it == sm_router.end()) return false;
  it->second->receive(m_id, std::move(message));
  return true;
}

#endif  // CCSIM_MESBUS_H_
