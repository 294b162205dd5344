// A folder of the test's own in the system's temporary directory, removed with what it holds when
// the test is done with it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vemo::test {

class TempFolder {
  public:
    // A new folder "vemo-NAME-XXXXXX".
    explicit TempFolder(const std::string& name) {
        std::string pattern = ::testing::TempDir() + "vemo-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "cannot make a folder like " << pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace vemo::test
