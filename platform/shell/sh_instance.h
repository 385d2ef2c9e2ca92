#pragma once
// The single-instance lock and the channel by which a second start of the
// program hands its start string to the running one: a Unix-domain socket in
// $XDG_RUNTIME_DIR (else in a per-user 0700 folder under the temporary
// folder), mode 0600, talking only to peers of the same user (SO_PEERCRED).
// A socket left by a dead process is replaced; a socket file that belongs to
// another user, or that is no socket, and a folder that is a symbolic link or
// not this user's private folder, are never used: the program then runs as
// the first instance without a channel. A running instance that does not take
// the start string makes the start fail, never run as a second first instance.
// No step waits longer than a few seconds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::platform {

enum class TinstanceRole {
  first,  // this process runs the program (listening when the channel could be made)
  second, // another instance runs and has received the start string: exit
  failed  // another instance runs but did not take the start string (too long,
          // no answer in time): report lastError and exit
};

class TsingleInstance {
public:
  // name: the socket's base name, e.g. "korvane5" (letters, digits, '-', '_', '.').
  explicit TsingleInstance(std::string name);
  // Stops listening and removes the socket file this process made.
  ~TsingleInstance();
  TsingleInstance(const TsingleInstance&) = delete;
  TsingleInstance& operator=(const TsingleInstance&) = delete;

  // Called for each start string received from a later start, on the
  // channel's own thread: post it to the main thread. Set before start().
  // Peers are served side by side, each cut off when its string has not
  // arrived whole within two seconds, so a slow peer holds up no other.
  std::function<void(const std::string& startString)> onReceive;

  // Hands startString to a running instance (role second), or becomes the
  // first instance and listens (role first). When the channel cannot be used
  // the role is first and listening() is false; lastError says why.
  TinstanceRole start(const std::string& startString);
  bool listening() const;
  // The socket's path (valid after start).
  std::string socketPath() const;
  // The folder of the socket: $XDG_RUNTIME_DIR when usable, else a 0700
  // per-user folder under the temporary folder; empty when neither is safe
  // (lastError says why). A folder that is a symbolic link is never used.
  static std::string channelFolder();

  // Sends a start string (at most 1 MiB) to the instance listening at a
  // socket path; false when none answers in time, the string is too long or
  // the peer is not this user.
  static bool send(const std::string& path, const std::string& startString);

  // A start's argument list as one start string and back, so that the
  // channel carries the list as a list: each argument keeps its own bounds
  // whatever bytes it holds ('|', line breaks). The form is a fixed header
  // "korvane-args 1\n" followed, per argument, by its byte count (4 bytes,
  // little-endian) and its bytes. unpackArguments is false, `args` empty,
  // for anything not of that form (a sender of an older kind, a cut string).
  static std::string packArguments(const std::vector<std::string>& args);
  static bool unpackArguments(const std::string& startString, std::vector<std::string>& args);

  struct Impl;

private:
  std::unique_ptr<Impl> fimpl;
};

} // namespace korvane::platform
