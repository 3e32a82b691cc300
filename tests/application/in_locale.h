// The locale's character type for a test's while, as the front ends set it from the environment.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quorvix::test {

class InLocale {
   public:
    explicit InLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        EXPECT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    }
    ~InLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;

   private:
    std::string previous_;
};

}  // namespace quorvix::test
