// A test of the host program: the program and the module under test, as MARQUILL_HOST and
// MARQUILL_MODULE name them, and a scratch folder of the test's own.
#pragma once

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace marquill_test {

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* host = std::getenv("MARQUILL_HOST");
        const char* module = std::getenv("MARQUILL_MODULE");
        ASSERT_NE(host, nullptr) << "MARQUILL_HOST names the host program";
        ASSERT_NE(module, nullptr) << "MARQUILL_MODULE names the module";
        host_ = host;
        module_ = module;
    }

    std::string host_;
    std::string module_;
    ScratchFolder folder_;
};

} // namespace marquill_test
