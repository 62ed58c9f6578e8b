// The container key: read from --key-file or the file PXKT_KEY_FILE names, handed to the
// library and never shown anywhere.
#pragma once

#include <string>

namespace pxkt_cli {

class KeySource {
 public:
  // `keyFileOption` is the value of --key-file, empty when it was not given. A given key file
  // is read at once so that a wrong one is reported even when no container is touched.
  explicit KeySource(std::string keyFileOption);

  // Makes sure the library holds a key; raises Failure naming the way to supply one.
  void Require(const std::string& purpose);

 private:
  void Load(const std::string& path);

  std::string keyFileOption_;
  bool loaded_ = false;
};

// True for names the library reads as enciphered containers.
bool IsContainerName(const std::string& path);

}  // namespace pxkt_cli
