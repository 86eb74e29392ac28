// A test of the host program: the program and the module under test, as MARQUILL_HOST and
// MARQUILL_MODULE name them, and a scratch folder of the test's own.
#pragma once

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

    // The argument vector that runs the host program with `arguments` through execv: pointers
    // into host_ and `arguments`, which must outlive it, and a null at the end.
    std::vector<char*> HostArgv(const std::vector<std::string>& arguments) const
    {
        std::vector<char*> argv{const_cast<char*>(host_.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return argv;
    }

    std::string host_;
    std::string module_;
    ScratchFolder folder_;
};

} // namespace marquill_test
