// A folder of a test's own under the system's temporary folder, removed with
// all it holds when the test is done.
#pragma once

#include <filesystem>

namespace ranvel::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace ranvel::testing
