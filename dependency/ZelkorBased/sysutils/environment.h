// The process environment (variables, the home folder), the path of the running executable, and
// dynamic libraries: loading, symbol lookup, closing, and the library search path variable.
// The environment belongs to the whole process: callers serialise changes against readers.
#pragma once

#include <string>

namespace ZelkorBased {

// Puts the text of the variable `name` into `value` and returns true; the last error is left as
// it was. When the variable is not set, `value` keeps its content, 10021005
// "get_environment_variable error, name = <name>" + the errno tail is recorded (getenv does not
// set errno, so the tail shows whatever errno holds) and the result is false.
bool get_environment_variable(const std::string& name, std::string& value);

// Sets `name` to `value`, replacing an earlier value, and clears the last error. Returns false
// with 10021008 "set_environment_variable error" + the errno tail when setenv refuses (an empty
// name, or one holding '=').
bool set_environment_variable(const std::string& name, const std::string& value);

// Removes `name` from the environment, whether it was set or not, clears the last error and
// returns true.
bool delete_environment_variable(const std::string& name);

// The value of "HOME"; empty, with the lookup's 10021005 recorded, when it is not set.
std::string get_home_path();

// The full path of the running program's executable (the host program, not the module that holds
// this library), at most 4095 bytes; empty when it cannot be had or is longer. Records nothing.
std::string get_executable_path();

// Appends ":" + `folder` to "LD_LIBRARY_PATH" unless one of its ':'-separated entries is exactly
// `folder`; an unset or empty variable becomes `folder` alone (the lookup of an unset one records
// 10021005 first; a successful set clears the last error). An empty `folder` changes nothing:
// the loader would read the empty entry as the working folder. Entries are compared byte for
// byte: "/opt/lib" and "/opt/lib/" differ.
// The dynamic loader reads "LD_LIBRARY_PATH" once, when the process starts: the change applies
// to programs started from now on, not to load_dll in this process.
void dll_set_load_path(const std::string& folder);

// dlopen(path, RTLD_LAZY) with the loader's default (local) scope. Returns the library handle,
// which the caller gives back with free_dll, or null; dlerror tells why. Records nothing.
void* load_dll(const char* path);

// The address of `name` in the library `handle` (dlsym), or null; null also for a null handle or
// name (a null handle is not taken as "search every library"). Records nothing.
void* get_proc_addr(void* handle, const char* name);

// Closes the library `handle` (dlclose). Returns 0, or non-zero on failure and for a null
// handle. Records nothing.
int free_dll(void* handle);

} // namespace ZelkorBased
