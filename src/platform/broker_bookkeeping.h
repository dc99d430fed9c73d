#pragma once
// What every connection to a broker keeps beside its transport, the desktop's and the
// browser's alike: its state and why, the failures and connections counted, the subscriptions
// and how many the broker has answered, and what waits to be published until it is connected.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mqtt_connection.h"

namespace qv {

class BrokerBookkeeping {
 public:
  BrokerStatus Status() const;
  BrokerState state() const { return state_; }
  bool Connected() const { return state_ == BrokerState::kConnected; }
  // Closed or refused: nothing is tried any more.
  bool Over() const { return state_ == BrokerState::kClosed || state_ == BrokerState::kRefused; }
  const std::vector<std::string>& topics() const { return topics_; }

  // True when `topic` is one more to subscribe to.
  bool AddTopic(const std::string& topic);
  // A message published while not connected, to go out once the connection is made.
  void Hold(const std::string& topic, std::string_view payload, bool retain);

  // The broker took the connection: the subscriptions are to be made again, and what was held
  // goes out now.
  std::vector<BrokerMessage> MadeConnection();
  void SubscriptionAnswered() { ++answered_; }
  // An attempt failed or the connection was lost, because of `why`: the delay before the next
  // attempt.
  std::int64_t Failed(const std::string& why);
  void Refused(std::string why);
  void Closed();

 private:
  BrokerState state_ = BrokerState::kConnecting;
  std::string reason_;
  int failures_ = 0;
  int connections_ = 0;
  bool ever_connected_ = false;
  std::vector<std::string> topics_;
  std::size_t answered_ = 0;            // subscriptions answered since the connection was made
  std::vector<BrokerMessage> waiting_;  // published while not connected (`retained`: retain)
};

}  // namespace qv
