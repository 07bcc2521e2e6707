#pragma once
// One player per settings folder: a second launch hands its files to the
// running one, which comes to the front, and ends. They meet on a local socket
// in the user's runtime folder, named after the settings folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

// Sends `files` to the running player and waits a little for its answer;
// true when one listens.
bool hand_to_running_player(const std::vector<std::string>& files);

class InstanceServer {
 public:
  // `arrived` gets the files of every later launch (possibly none).
  explicit InstanceServer(std::function<void(const std::vector<std::string>&)> arrived);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  // Listens; false when the socket cannot be made.
  bool listen();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The socket's path, for tests and --help: in $XDG_RUNTIME_DIR when it is
// the user's own private folder, else in a private "tunewell-UID" folder of
// the temporary folder; "" when that folder is not this user's alone (then
// launches are not handed over).
std::string instance_socket_path();

}  // namespace desktop
